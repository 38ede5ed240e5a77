#pragma once
// The program's edges to the person and the machine: message boxes, modal
// dialogs, starting other programs and the clock. Forms call these, never the
// Qt statics directly, so that tests can install a scripted double
// (foundation/testing/scripted.h) that records what was shown and answers as
// the test says. No test ever blocks on a real modal loop.
//
// These are interfaces only, without widgets: the boxes and the modal loop
// on the screen are those of controls/messagebox.h, which main() makes the
// program's own. Until then a box is written to the log (a question answered
// No) and a modal dialog is not shown (answered 0, rejected), so that a
// program without a screen never waits for one.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

namespace seam {

enum class BoxKind { Error, Information, Warning, YesNo };

// The program's title, on message boxes whose caller gives no caption.
QString programTitle();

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

// The installed implementations. The program's own are installed by default
// (the launcher of processes and the system clock here, the boxes and the
// modal loop once main() made the widget ones its own); install() takes no
// ownership and nullptr restores the program's own.
Boxes &boxes();
Modal &modal();
Launcher &launcher();
Clock &clock();
void install(Boxes *b);
void install(Modal *m);
void install(Launcher *l);
void install(Clock *c);
// Makes an implementation the program's own, and installs it unless another
// one is installed now; nullptr goes back to the one that shows nothing.
void setDefault(Boxes *b);
void setDefault(Modal *m);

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

} // namespace seam
