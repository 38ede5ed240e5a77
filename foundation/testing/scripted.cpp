/*
 * Records every box, dialog, launch and registry question the forms ask for, instead of showing or
 * starting anything, and answers from what the test queued. Yes/No answers and modal handlers are
 * taken first in, first out; when a queue is empty, the fixed default answers. ScriptedSeams
 * installs its four members when made and puts the program's own back when it goes, so it must
 * outlive every form call made through the seams.
 */
#include "foundation/testing/scripted.h"

#include <QWidget>

namespace scripted {
namespace {
QString nameOf(QWidget *w) { return w ? w->objectName() : QString(); }
} // namespace

void Boxes::error(QWidget *owner, const QString &text, const QString &caption)
{ shown.append({seam::BoxKind::Error, text, caption, nameOf(owner)}); }

void Boxes::information(QWidget *owner, const QString &text, const QString &caption)
{ shown.append({seam::BoxKind::Information, text, caption, nameOf(owner)}); }

void Boxes::warning(QWidget *owner, const QString &text, const QString &caption)
{ shown.append({seam::BoxKind::Warning, text, caption, nameOf(owner)}); }

bool Boxes::yesNo(QWidget *owner, const QString &text, const QString &caption)
{
    shown.append({seam::BoxKind::YesNo, text, caption, nameOf(owner)});
    // An unscripted question gets defaultYesNo, which is false unless the test sets it, so the
    // answer is No.
    return yesNoAnswers.isEmpty() ? defaultYesNo : yesNoAnswers.takeFirst();
}

QStringList Boxes::texts() const
{
    QStringList out;
    for (const auto &b : shown)
        out << b.text;
    return out;
}

int Modal::showModal(QDialog *dialog)
{
    shownClasses << QString::fromLatin1(dialog->metaObject()->className());
    if (m_handlers.isEmpty()) {
        // The dialog is closed with the same code that is returned, so its result() agrees; a
        // queued handler decides both itself.
        dialog->done(defaultResult);
        return defaultResult;
    }
    Handler h = m_handlers.takeFirst();
    return h(dialog);
}

bool Launcher::startDetached(const QString &program, const QStringList &arguments,
                             const QString &workingDirectory)
{
    started.append({program, arguments, workingDirectory});
    // The launch is recorded even when it fails; an empty program name fails even with succeed
    // set.
    return succeed && !program.isEmpty();
}

std::optional<QString> Launcher::defaultApplication(const QString &mimeType)
{
    askedTypes << mimeType;
    return registeredProgram;
}

ScriptedSeams::ScriptedSeams()
{
    seam::install(&boxes);
    seam::install(&modal);
    seam::install(&launcher);
    seam::install(&clock);
}

ScriptedSeams::~ScriptedSeams()
{
    seam::install(static_cast<seam::Boxes *>(nullptr));
    seam::install(static_cast<seam::Modal *>(nullptr));
    seam::install(static_cast<seam::Launcher *>(nullptr));
    seam::install(static_cast<seam::Clock *>(nullptr));
}

} // namespace scripted
