/*
 * Holds the program's replaceable services (message boxes, modal display, process launching and
 * the clock) as pointers behind boxes(), modal(), launcher() and clock(). Until others are
 * installed, boxes only log through qWarning, a question answers no and a modal dialog answers 0
 * without being shown. install() replaces a service and a null pointer restores its default;
 * setDefault() changes the default for boxes or modal, moving the current service along only while
 * the default is the one in use. openWith() splits a viewer command and starts it detached with
 * the file as last argument.
 */
#include "foundation/seams.h"

#include <QProcess>

namespace seam {
namespace {

// Before the program has boxes and a modal loop on the screen: nothing is
// shown and nothing waits.
class LogBoxes final : public Boxes
{
public:
    void error(QWidget *, const QString &text, const QString &) override { log("error", text); }
    void information(QWidget *, const QString &text, const QString &) override { log("information", text); }
    void warning(QWidget *, const QString &text, const QString &) override { log("warning", text); }
    // With no one to answer, the question is logged and taken as no, so a caller asking this early
    // takes its no branch.
    bool yesNo(QWidget *, const QString &text, const QString &) override
    {
        log("question, answered no", text);
        return false;
    }

private:
    static void log(const char *kind, const QString &text) { qWarning("%s: %s", kind, qUtf8Printable(text)); }
};

class UnshownModal final : public Modal
{
public:
    // The dialog is never shown; 0 is also what Cancel answers in OKCANCELBOX.
    int showModal(QDialog *) override { return 0; }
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
        // All three channels go to the null device, so the viewer neither reads from nor writes to
        // the program's terminal.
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
        // Waits at most 3 s to start and 5 s to finish; a hung query is killed and reaped for up
        // to 1 s. Any failure or nonzero exit answers nullopt, while an empty output answers an
        // empty text.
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

LogBoxes g_logBoxes;
UnshownModal g_unshownModal;
QtLauncher g_qtLauncher;
SystemClock g_systemClock;

// Current and default pointers are kept apart so install(nullptr) returns to whatever setDefault()
// set, not only to the built-in objects.
Boxes *g_defaultBoxes = &g_logBoxes;
Modal *g_defaultModal = &g_unshownModal;
Boxes *g_boxes = g_defaultBoxes;
Modal *g_modal = g_defaultModal;
Launcher *g_launcher = &g_qtLauncher;
Clock *g_clock = &g_systemClock;

} // namespace

QString programTitle() { return QStringLiteral("โปรแกรมควบคุมระบบงบประมาณ"); }

Boxes &boxes() { return *g_boxes; }
Modal &modal() { return *g_modal; }
Launcher &launcher() { return *g_launcher; }
Clock &clock() { return *g_clock; }
void install(Boxes *b) { g_boxes = b ? b : g_defaultBoxes; }
void install(Modal *m) { g_modal = m ? m : g_defaultModal; }
void install(Launcher *l) { g_launcher = l ? l : &g_qtLauncher; }
void install(Clock *c) { g_clock = c ? c : &g_systemClock; }

void setDefault(Boxes *b)
{
    // If g_boxes still points at the old default, it moves to the new one; when another Boxes was
    // installed, that one stays and only the fallback changes.
    const bool ownInstalled = g_boxes == g_defaultBoxes;
    g_defaultBoxes = b ? b : &g_logBoxes;
    if (ownInstalled)
        g_boxes = g_defaultBoxes;
}

void setDefault(Modal *m)
{
    const bool ownInstalled = g_modal == g_defaultModal;
    g_defaultModal = m ? m : &g_unshownModal;
    if (ownInstalled)
        g_modal = g_defaultModal;
}

bool openWith(const QString &viewerCommand, const QString &filePath)
{
    // Example: the command "viewer --page 1" with file /tmp/a.pdf starts viewer with the arguments
    // --page, 1 and /tmp/a.pdf; a blank command starts xdg-open with the file alone.
    QStringList words = QProcess::splitCommand(viewerCommand.trimmed());
    if (words.isEmpty())
        words << QStringLiteral("xdg-open");
    const QString program = words.takeFirst();
    words << filePath;
    return launcher().startDetached(program, words);
}

} // namespace seam
