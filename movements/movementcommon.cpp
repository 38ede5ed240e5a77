/*
 * Holds helpers that the movement dialogs share for building controls and reading their values.
 * Amount edits read through Amount::fromValue and write through amountText, and makeAmountEdit
 * adds the validator and the reformat on leaving. Date edits use a day/month/year mask in the
 * Christian era. The other helpers pick a failure text, open the working year's database, build
 * the sub-activity view query, and make Enter in a line edit move focus to the next input.
 */
#include "movements/movementcommon.h"

#include "controls/datefield.h"
#include "foundation/numbers.h"
#include "foundation/sqltext.h"
#include "foundation/thaidate.h"
#include "shell/formstyle.h"
#include "shell/sharedstate.h"
#include "shell/yeardatabase.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QWidget>

namespace movements {

// Surrounding spaces are trimmed before the text is read.
Amount amountOf(const QLineEdit *edit) { return Amount::fromValue(edit->text().trimmed()); }

void setAmount(QLineEdit *edit, Amount a) { edit->setText(amountText(a)); }

void makeAmountEdit(QLineEdit *edit, bool readOnly)
{
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setReadOnly(readOnly);
    if (!readOnly) {
        // Up to eleven digits before the point (the picture's width; thousands
        // commas do not count), two after: every amount typed fits the amount
        // columns.
        static const QRegularExpression re(QStringLiteral("^(?=,*(?:[0-9],*){0,11}(?:\\.|$))[0-9,]*(\\.[0-9]{0,2})?$"));
        // For example, "12,345,678,901.25" has eleven digits before the point and passes, but a
        // twelfth digit is refused. The validator is parented to the edit.
        edit->setValidator(new QRegularExpressionValidator(re, edit));
        // Leaving the edit rewrites its text in the standard amount form.
        QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] { setAmount(edit, amountOf(edit)); });
    }
    // Every amount edit starts at zero.
    setAmount(edit, Amount());
}

QString failureText(FailureCause cause, const QString &plain, const QString &unknown)
{
    // RecordBusy gets the shared busy text whatever the caller passed, OutcomeUnknown gets the
    // caller's unknown text, and NoCause falls through to the plain text.
    switch (cause) {
    case FailureCause::RecordBusy:
        return kMsgRecordBusy;
    case FailureCause::OutcomeUnknown:
        return unknown;
    case FailureCause::NoCause:
        break;
    }
    return plain;
}

std::unique_ptr<DB_KELD1> yearRuleDb()
{
    // Returns the database that shell::yearDatabase gives for the working budget year.
    return shell::yearDatabase(shell::state().gcBudgetYear);
}

QString activityViewSql(const QString &actId)
{
    // Both values are quoted through QZ_SQLSTRING, and the view is filtered to the working year.
    return QStringLiteral("select * from mis.v_Activity2  where  Budget_Year=") + QZ_SQLSTRING(shell::state().gcBudgetYear)
        + QStringLiteral(" and act_id=") + QZ_SQLSTRING(actId);
}

namespace {

class EnterToNext : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Only a Return or Enter with no modifiers is handled.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && key->modifiers() == Qt::NoModifier) {
                if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
                    // The signal is emitted here so that handlers such as the amount reformat run
                    // before focus leaves the edit.
                    emit edit->editingFinished();
                    QWidget *next = edit->nextInFocusChain();
                    // Walks the focus chain past widgets that take no tab focus, are disabled, or
                    // are hidden in the window. Stopping when it reaches the edit again keeps a
                    // form with a single input from looping.
                    while (next && next != edit
                           && (!(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled()
                               || !next->isVisibleTo(edit->window())))
                        next = next->nextInFocusChain();
                    if (next && next != edit)
                        next->setFocus(Qt::TabFocusReason);
                    // For line edits the key is consumed even when no next input was found.
                    return true;
                }
            }
        }
        // Other keys and other watched objects are passed on as usual.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void enterMovesToNextInput(QWidget *form)
{
    // One filter, owned by the form, serves every line edit that exists now; edits created later
    // are not covered.
    auto *filter = new EnterToNext(form);
    for (QLineEdit *edit : form->findChildren<QLineEdit *>())
        edit->installEventFilter(filter);
}

QLabel *makeLabel(QWidget *form, int number, const QString &text, const QRect &r, const QFont &font,
                  const QColor &background)
{
    auto *l = new QLabel(text, form);
    // Names are "LABEL" followed by the number, so 121 gives "LABEL121".
    l->setObjectName(QStringLiteral("LABEL%1").arg(number));
    l->setGeometry(r);
    l->setFont(font);
    shell::setBackground(l, background);
    return l;
}

QLineEdit *makeEdit(QWidget *form, const char *name, const QRect &r, const QFont &font, bool readOnly)
{
    auto *e = new QLineEdit(form);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(r);
    e->setFont(font);
    e->setReadOnly(readOnly);
    return e;
}

QPushButton *makeButton(QWidget *form, const char *name, const QString &text, const QRect &r, const QFont &font)
{
    auto *b = new QPushButton(text, form);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    b->setFont(font);
    // With auto-default off, a focused button does not become the dialog's default button.
    b->setAutoDefault(false);
    return b;
}

namespace {
const QString kDateForm = QStringLiteral("dd/MM/yyyy");
}

void makeDateEdit(QLineEdit *edit)
{
    // The mask accepts only a digit in each position.
    edit->setInputMask(QStringLiteral("00/00/0000"));
    datefield::setEra(edit, DateEra::Christian);
}

QDate dateOf(const QLineEdit *edit)
{
    // A Buddhist-era year typed by habit (15/01/2562) would be stored as the
    // year 2562 AD: it is no date of the field.
    return readFieldDate(edit->text(), DateEra::Christian).date;
}

// For example, 15 January 2019 is written as "15/01/2019".
void setDate(QLineEdit *edit, const QDate &date) { edit->setText(date.toString(kDateForm)); }

} // namespace movements
