#pragma once
// Scripted doubles for the seams of foundation/seams.h, for tests only.
// ScriptedSeams installs all four on construction and restores the production
// ones on destruction:
//
//     ScriptedSeams ui;
//     ui.boxes.yesNoAnswers << true;                 // answer the next Yes/No box
//     ui.modal.expect([](QDialog *d) {               // drive the next modal dialog
//         d->findChild<QLineEdit *>("EDIT1")->setText("x");
//         return QDialog::Accepted;
//     });
//     ... exercise the form ...
//     QCOMPARE(ui.boxes.shown.last().text, QString("..."));
#include "foundation/seams.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

namespace scripted {

struct BoxRecord
{
    seam::BoxKind kind;
    QString text;
    QString caption;
    QString ownerName; // objectName of the owner widget, empty when none
};

class Boxes final : public seam::Boxes
{
public:
    QList<BoxRecord> shown;
    QList<bool> yesNoAnswers; // consumed in order; when empty, defaultYesNo
    bool defaultYesNo = false;

    void error(QWidget *owner, const QString &text, const QString &caption) override;
    void information(QWidget *owner, const QString &text, const QString &caption) override;
    void warning(QWidget *owner, const QString &text, const QString &caption) override;
    bool yesNo(QWidget *owner, const QString &text, const QString &caption) override;

    // Texts of the boxes shown, in order; handy for QCOMPARE against a list.
    QStringList texts() const;
    void clear() { shown.clear(); }
};

class Modal final : public seam::Modal
{
public:
    using Handler = std::function<int(QDialog *)>;
    // Class names (metaObject()->className()) of the dialogs shown, in order.
    QStringList shownClasses;
    // Result for a dialog with no handler queued (rejected, like closing it).
    int defaultResult = QDialog::Rejected;

    // Queues a handler for the next dialog shown. It may drive the dialog's
    // widgets (which may call accept()/done()) and returns the exec() result,
    // usually dialog->result().
    void expect(Handler h) { m_handlers.append(std::move(h)); }
    int pending() const { return int(m_handlers.size()); }
    int showModal(QDialog *dialog) override;

private:
    QList<Handler> m_handlers;
};

struct Launch
{
    QString program;
    QStringList arguments;
    QString workingDirectory;
};

class Launcher final : public seam::Launcher
{
public:
    QList<Launch> started;
    bool succeed = true;
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory) override;

    // The registry of file types: the MIME types asked, in order, and the
    // answer for every one (empty: no program registered; std::nullopt: the
    // registry cannot be asked).
    QStringList askedTypes;
    std::optional<QString> registeredProgram = QStringLiteral("scripted-viewer.desktop");
    std::optional<QString> defaultApplication(const QString &mimeType) override;
};

class Clock final : public seam::Clock
{
public:
    QDateTime fixed = QDateTime(QDate(2019, 5, 15), QTime(10, 0));
    QDateTime now() const override { return fixed; }
};

struct ScriptedSeams
{
    Boxes boxes;
    Modal modal;
    Launcher launcher;
    Clock clock;
    ScriptedSeams();
    ~ScriptedSeams();
    ScriptedSeams(const ScriptedSeams &) = delete;
    ScriptedSeams &operator=(const ScriptedSeams &) = delete;
};

} // namespace scripted

using ScriptedSeams = scripted::ScriptedSeams;
