#include "reports/common/viewer.h"

#include "foundation/seams.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

namespace seam {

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

QString diskFullText(const QString &filePath)
{
    const QFileInfo file(filePath);
    return QStringLiteral("พื้นที่ดิสก์เต็ม ไม่สามารถเขียนไฟล์รายงาน %1 ลงในโฟลเดอร์รายงาน %2 ได้ "
                          "กรุณาลบไฟล์ที่ไม่ใช้ออกจากดิสก์นั้นแล้วลองใหม่อีกครั้ง")
        .arg(file.fileName(), file.absolutePath());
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
