#pragma once
// The program's edges to the person and the machine: message boxes, modal
// dialogs, starting other programs and the clock. Forms call these, never the
// Qt statics directly, so that tests can install a scripted double
// (foundation/testing/scripted.h) that records what was shown and answers as
// the test says. No test ever blocks on a real modal loop.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QMessageBox;
class QWidget;

namespace seam {

enum class BoxKind { Error, Information, Warning, YesNo };

// The program's title, on message boxes whose caller gives no caption.
QString programTitle();

// The message box that the production Boxes show (owned by the caller):
// the caption or the program's title, the icon of the kind, and the buttons
// in Thai ("ตกลง"; "ใช่" and "ไม่ใช่" for YesNo, "ไม่ใช่" the default), since
// Qt ships no Thai translation of its standard buttons.
QMessageBox *newMessageBox(QWidget *owner, BoxKind kind, const QString &text, const QString &caption);
// Gives the standard buttons of box their Thai texts ("ตกลง", "ยกเลิก",
// "ใช่", "ไม่ใช่").
void thaiButtonTexts(QMessageBox *box);

// Message boxes.
class Boxes
{
public:
    virtual ~Boxes() = default;
    virtual void error(QWidget *owner, const QString &text, const QString &caption) = 0;
    virtual void information(QWidget *owner, const QString &text, const QString &caption) = 0;
    virtual void warning(QWidget *owner, const QString &text, const QString &caption) = 0;
    // Returns true for Yes.
    virtual bool yesNo(QWidget *owner, const QString &text, const QString &caption) = 0;
};

// Runs a dialog modally and returns its result code (QDialog::exec()).
class Modal
{
public:
    virtual ~Modal() = default;
    virtual int showModal(QDialog *dialog) = 0;
};

// Starts another program without waiting. Arguments are passed as a list,
// never through a shell. The program reads nothing from the terminal and
// writes nothing onto it (its input and output are the null device).
class Launcher
{
public:
    virtual ~Launcher() = default;
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingDirectory = QString()) = 0;
    // Asks the desktop's registry of file types which program opens files of
    // the MIME type, as "xdg-mime query default" answers: the program's
    // .desktop file name, empty when none is registered, std::nullopt when the
    // registry cannot be asked.
    virtual std::optional<QString> defaultApplication(const QString &mimeType)
    {
        Q_UNUSED(mimeType);
        return std::nullopt;
    }
};

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

// The installed implementations. Production ones are installed by default;
// install() takes no ownership and nullptr restores the production one.
Boxes &boxes();
Modal &modal();
Launcher &launcher();
Clock &clock();
void install(Boxes *b);
void install(Modal *m);
void install(Launcher *l);
void install(Clock *c);

// Convenience wrappers used by the forms.
inline void errorBox(QWidget *owner, const QString &text, const QString &caption = QString())
{ boxes().error(owner, text, caption); }
inline void infoBox(QWidget *owner, const QString &text, const QString &caption = QString())
{ boxes().information(owner, text, caption); }
inline void warningBox(QWidget *owner, const QString &text, const QString &caption = QString())
{ boxes().warning(owner, text, caption); }
inline bool yesNoBox(QWidget *owner, const QString &text, const QString &caption = QString())
{ return boxes().yesNo(owner, text, caption); }
inline int showModal(QDialog *dialog) { return modal().showModal(dialog); }

// Opens a file with a viewer command such as "xdg-open" or "libreoffice --calc":
// the command's words, then the file as one more argument.
bool openWith(const QString &viewerCommand, const QString &filePath);

// Opens a saved report file (a workbook, an HTML page) with the viewer command,
// like openWith, without waiting. When the command is xdg-open and the
// desktop's registry knows no program for the file's type, nothing is started;
// then, and when the viewer cannot be started, a warning box tells the user
// where the file was saved so that it can be opened by hand; the file stays
// saved either way. Any other command is started as it stands. Answers false
// when that box was shown.
bool openSavedFile(QWidget *owner, const QString &viewerCommand, const QString &filePath);
// The texts of that warning box.
QString viewerNotStartedText(const QString &filePath);
QString noProgramForTypeText(const QString &filePath);

} // namespace seam
