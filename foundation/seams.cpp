#include "foundation/seams.h"

#include <QDialog>
#include <QMessageBox>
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

} // namespace seam
