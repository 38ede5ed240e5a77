#include "foundation/seams.h"

#include "foundation/titlebar.h"

#include <QDialog>
#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <algorithm>
#include <memory>

namespace seam {
namespace {

class QtBoxes final : public Boxes
{
public:
    void error(QWidget *owner, const QString &text, const QString &caption) override
    { run(owner, BoxKind::Error, text, caption); }
    void information(QWidget *owner, const QString &text, const QString &caption) override
    { run(owner, BoxKind::Information, text, caption); }
    void warning(QWidget *owner, const QString &text, const QString &caption) override
    { run(owner, BoxKind::Warning, text, caption); }
    bool yesNo(QWidget *owner, const QString &text, const QString &caption) override
    { return run(owner, BoxKind::YesNo, text, caption) == QMessageBox::Yes; }

private:
    static int run(QWidget *owner, BoxKind kind, const QString &text, const QString &caption)
    {
        const std::unique_ptr<QMessageBox> box(newMessageBox(owner, kind, text, caption));
        return box->exec();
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
        // The viewer talks to the desktop, not to the terminal the program
        // was started from: its messages would only bury the program's own.
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setWorkingDirectory(workingDirectory);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        return process.startDetached();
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

QString programTitle() { return QStringLiteral("โปรแกรมควบคุมระบบงบประมาณ"); }

void thaiButtonTexts(QMessageBox *box)
{
    const struct
    {
        QMessageBox::StandardButton button;
        const char *text;
    } texts[] = {{QMessageBox::Ok, "ตกลง"}, {QMessageBox::Cancel, "ยกเลิก"},
                 {QMessageBox::Yes, "ใช่"}, {QMessageBox::No, "ไม่ใช่"}};
    for (const auto &t : texts)
        if (QAbstractButton *b = box->button(t.button))
            b->setText(QString::fromUtf8(t.text));
}

QMessageBox *newMessageBox(QWidget *owner, BoxKind kind, const QString &text, const QString &caption)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case BoxKind::Error: icon = QMessageBox::Critical; break;
    case BoxKind::Information: icon = QMessageBox::Information; break;
    case BoxKind::Warning: icon = QMessageBox::Warning; break;
    case BoxKind::YesNo:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    }
    auto *box = new QMessageBox(icon, caption.isEmpty() ? programTitle() : caption, text, buttons, owner);
    box->setObjectName(QStringLiteral("MESSAGEBOX"));
    box->setDefaultButton(kind == BoxKind::YesNo ? QMessageBox::No : QMessageBox::Ok);
    thaiButtonTexts(box);
    // Qt leaves room for little more than the title's text; the title bar's
    // icon and buttons take more.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        const QMargins m = grid->contentsMargins();
        grid->addItem(new QSpacerItem(std::max(0, titleBarWidth(box) - m.left() - m.right()), 0, QSizePolicy::Fixed,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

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
    // its type; with none it fails after it was started, or falls back to
    // whatever program it finds, which may not run on this desktop (a
    // spreadsheet program without a display crashes and leaves its lock beside
    // the file). Ask the registry first and start nothing when it knows no
    // program for the type; when it cannot be asked, xdg-open decides.
    QStringList words = QProcess::splitCommand(viewerCommand.trimmed());
    const bool viaRegistry = words.isEmpty() || QFileInfo(words.first()).fileName() == QLatin1String("xdg-open");
    std::optional<QString> registered;
    if (viaRegistry) {
        const QString mimeType = QMimeDatabase().mimeTypeForFile(filePath, QMimeDatabase::MatchExtension).name();
        registered = launcher().defaultApplication(mimeType);
    }
    if (registered && registered->isEmpty()) {
        warningBox(owner, noProgramForTypeText(filePath));
        return false;
    }
    if (!openWith(viewerCommand, filePath)) {
        warningBox(owner, viewerNotStartedText(filePath));
        return false;
    }
    return true;
}

} // namespace seam
