#include "foundation/seams.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>

namespace seam {
namespace {

class QtBoxes final : public Boxes
{
public:
    void error(QWidget *owner, const QString &text, const QString &caption) override
    { QMessageBox::critical(owner, caption, text); }
    void information(QWidget *owner, const QString &text, const QString &caption) override
    { QMessageBox::information(owner, caption, text); }
    void warning(QWidget *owner, const QString &text, const QString &caption) override
    { QMessageBox::warning(owner, caption, text); }
    bool yesNo(QWidget *owner, const QString &text, const QString &caption) override
    {
        return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
};

class QtModal final : public Modal
{
public:
    int showModal(QDialog *dialog) override { return dialog->exec(); }
};

class QtLauncher final : public Launcher
{
public:
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory) override
    {
        if (program.isEmpty())
            return false;
        return QProcess::startDetached(program, arguments, workingDirectory);
    }

    std::optional<QString> defaultApplication(const QString &mimeType) override
    {
        // A short query of the registry; the viewer itself is never waited on.
        QProcess query;
        query.setProcessChannelMode(QProcess::SeparateChannels);
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
        if (!query.waitForStarted(3000))
            return std::nullopt;
        if (!query.waitForFinished(5000)) {
            query.kill();
            query.waitForFinished(1000);
            return std::nullopt;
        }
        if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
            return std::nullopt;
        return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    }
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

QtBoxes g_qtBoxes;
QtModal g_qtModal;
QtLauncher g_qtLauncher;
SystemClock g_systemClock;

Boxes *g_boxes = &g_qtBoxes;
Modal *g_modal = &g_qtModal;
Launcher *g_launcher = &g_qtLauncher;
Clock *g_clock = &g_systemClock;

} // namespace

Boxes &boxes() { return *g_boxes; }
Modal &modal() { return *g_modal; }
Launcher &launcher() { return *g_launcher; }
Clock &clock() { return *g_clock; }
void install(Boxes *b) { g_boxes = b ? b : &g_qtBoxes; }
void install(Modal *m) { g_modal = m ? m : &g_qtModal; }
void install(Launcher *l) { g_launcher = l ? l : &g_qtLauncher; }
void install(Clock *c) { g_clock = c ? c : &g_systemClock; }

bool openWith(const QString &viewerCommand, const QString &filePath)
{
    QStringList words = QProcess::splitCommand(viewerCommand.trimmed());
    if (words.isEmpty())
        words << QStringLiteral("xdg-open");
    const QString program = words.takeFirst();
    words << filePath;
    return launcher().startDetached(program, words);
}

namespace {

QString shownPath(const QString &filePath)
{
    return QDir::toNativeSeparators(QFileInfo(filePath).absoluteFilePath());
}

// The kind of program that opens the file, for the user's hint.
QString programKind(const QString &filePath)
{
    const QString suffix = QFileInfo(filePath).suffix().toLower();
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls"))
        return QStringLiteral("โปรแกรมตารางคำนวณ เช่น LibreOffice Calc");
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return QStringLiteral("เว็บเบราว์เซอร์ เช่น Firefox");
    return QStringLiteral("โปรแกรมที่เปิดไฟล์ชนิดนี้ได้");
}

} // namespace

QString viewerNotStartedText(const QString &filePath)
{
    return QStringLiteral("ไม่สามารถเปิดโปรแกรมแสดงรายงานได้\nรายงานบันทึกไว้ที่\n%1\nกรุณาเปิดไฟล์นี้เองด้วย%2")
        .arg(shownPath(filePath), programKind(filePath));
}

QString noProgramForTypeText(const QString &filePath)
{
    const QString suffix = QFileInfo(filePath).suffix();
    return QStringLiteral("ไม่พบโปรแกรมสำหรับเปิดไฟล์%1ในเครื่องนี้\nรายงานบันทึกไว้ที่\n%2\n"
                          "กรุณาติดตั้ง%3 แล้วเปิดไฟล์นี้เอง")
        .arg(suffix.isEmpty() ? QString() : QStringLiteral(" .") + suffix + QLatin1Char(' '), shownPath(filePath),
             programKind(filePath));
}

bool openSavedFile(QWidget *owner, const QString &viewerCommand, const QString &filePath)
{
    // xdg-open hands the file to the program that the desktop registers for
    // its type; with none it fails after it was started, seen only on standard
    // error. Ask the registry first, then start the viewer anyway: xdg-open may
    // still find a fallback.
    QStringList words = QProcess::splitCommand(viewerCommand.trimmed());
    const bool viaRegistry = words.isEmpty() || QFileInfo(words.first()).fileName() == QLatin1String("xdg-open");
    std::optional<QString> registered;
    if (viaRegistry) {
        const QString mimeType = QMimeDatabase().mimeTypeForFile(filePath, QMimeDatabase::MatchExtension).name();
        registered = launcher().defaultApplication(mimeType);
    }
    if (!openWith(viewerCommand, filePath)) {
        warningBox(owner, viewerNotStartedText(filePath));
        return false;
    }
    if (registered && registered->isEmpty()) {
        warningBox(owner, noProgramForTypeText(filePath));
        return false;
    }
    return true;
}

} // namespace seam
