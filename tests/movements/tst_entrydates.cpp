// The date of the entry dialogs' add mode is a Christian-era field: years
// 1957 to 2099. A Buddhist-era year typed by habit (15/01/2562) must not be
// stored as the year 2562 AD: the dialog refuses it, as it refuses an
// impossible date, with the box of a wrong date, the focus on the date and
// its hint (the era and an example) beside it, and saves nothing. An empty
// date is incomplete input.
#include "formdriver.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "movements/allotment.h"
#include "movements/disbursement.h"
#include "movements/form_cutbudget2.h"
#include "movements/form_incbudget2.h"
#include "movements/form_transbudget2.h"
#include "movements/movementcommon.h"
#include "movementfixture.h"
#include "shell/sharedstate.h"

#include <QComboBox>
#include <QRadioButton>
#include <QToolTip>
#include <QtTest>
#include <memory>

using namespace formdriver;
using movtest::kActA;
using movtest::kActB;

namespace {

// Per-dialog expectations: the table whose row count shows whether anything was saved, the column
// searched for the saved date, the object name of the date edit, and the box expected when an
// empty date is refused.
struct DialogKind
{
    const char *table;
    const char *dateColumn;
    const char *dateEdit;
    QString refusal;
};

// Any name other than the cut or income dialog gets the transfer values, so a misspelt dialog name
// would silently test the transfer table.
DialogKind kindOf(const QString &dialog)
{
    // Only the cut dialog refuses an empty date with kMsgIncomplete; the other two use
    // kMsgIncompleteEntry.
    if (dialog == QLatin1String("FORM_CUTBUDGET2"))
        return {"mis.ActivityPaid", "CutPaid_Date", "CUTPAID_DATE", movements::kMsgIncomplete};
    if (dialog == QLatin1String("FORM_INCBUDGET2"))
        return {"mis.ActivityIncome", "Income_Date", "INCOME_DATE", movements::kMsgIncompleteEntry};
    return {"mis.ActivityTransfer", "Transfer_Date", "TRANSFER_DATE", movements::kMsgIncompleteEntry};
}

// The add-mode dialog on kActA with every other field valid.
std::unique_ptr<QDialog> openFilled(const QString &dialog)
{
    // The same three constructor arguments go to every dialog, so the date is the only field that
    // varies between rows.
    const QStringList args{kActA, QStringLiteral("0"), QString()};
    if (dialog == QLatin1String("FORM_CUTBUDGET2")) {
        // The shared list gets a row with the same text later typed into PAID_GITEM.
        shell::state().gaPaidGItem = {Row{"วัสดุสำนักงาน", "2201"}};
        auto d = std::make_unique<FORM_CUTBUDGET2>(nullptr, args);
        setText(d.get(), "ITEM", QStringLiteral("ซื้อวัสดุสำนักงาน"));
        setText(d.get(), "REMARK", QStringLiteral("ใช้ในภาคเรียนที่ 1"));
        child<QComboBox>(d.get(), "PAID_GITEM")->setEditText(QStringLiteral("วัสดุสำนักงาน"));
        child<QRadioButton>(d.get(), "PROCESSTYPE1")->setChecked(true);
        setText(d.get(), "CUT_AMT", QStringLiteral("100.00"));
        return d;
    }
    if (dialog == QLatin1String("FORM_INCBUDGET2")) {
        auto d = std::make_unique<FORM_INCBUDGET2>(nullptr, args);
        setText(d.get(), "ITEM", QStringLiteral("งวดที่ 2"));
        setText(d.get(), "INCOME_AMT", QStringLiteral("100.00"));
        return d;
    }
    auto d = std::make_unique<FORM_TRANSBUDGET2>(nullptr, args);
    setText(d.get(), "ITEM", QStringLiteral("โอนให้ ข"));
    setText(d.get(), "TRANSFER_AMT", QStringLiteral("10.00"));
    // The transfer also names kActB as its second activity.
    setText(d.get(), "ACT_ID2", kActB);
    return d;
}

} // namespace

class TstEntryDates : public QObject
{
    Q_OBJECT
    movtest::MovementDbs m_dbs;

private slots:
    // Sets up the databases once; a failure stops the run with the returned error text.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_dbs.init(&error), qPrintable(error));
    }

    void typedDate_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("stored"); // invalid: refused
        QTest::addColumn<bool>("wrongDate"); // refused as a wrong date, not as incomplete
        // Each of the three dialogs gets the same nine rows. The row helper defaults wrong to
        // true, so only the empty date expects the incomplete-input box.
        for (const char *dialog : {"FORM_CUTBUDGET2", "FORM_INCBUDGET2", "FORM_TRANSBUDGET2"}) {
            const auto row = [&](const char *what, const char *typed, QDate stored, bool wrong = true) {
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(dialog), QLatin1String(what))))
                    << QStringLiteral("sqlite") << QString::fromLatin1(dialog) << QString::fromLatin1(typed) << stored
                    << wrong;
            };
            row("Christian year", "15/01/2019", QDate(2019, 1, 15));
            row("first year taken", "01/01/1957", QDate(1957, 1, 1));
            row("last year of the calendar", "31/12/2099", QDate(2099, 12, 31));
            // 2562 is past 2099, so it is refused as a wrong date, like 2100; 1956 falls below the
            // first year taken, 1957.
            row("Buddhist-era year", "15/01/2562", QDate());
            row("year after the calendar", "01/01/2100", QDate());
            row("year before 2500 BE", "31/12/1956", QDate());
            row("impossible date", "31/02/2019", QDate());
            row("Buddhist-era impossible date", "31/02/2562", QDate());
            row("empty date", "", QDate(), false);
        }
    }

    void typedDate()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, typed);
        QFETCH(QDate, stored);
        QFETCH(bool, wrongDate);
        MOVTEST_USE(m_dbs, db);
        const DialogKind kind = kindOf(dialog);
        // Counting the rows before and after the click shows whether the save wrote anything.
        const QString count = QStringLiteral("select count(*) from %1").arg(QLatin1String(kind.table));
        const qint64 before = db->scalar("DB_MIS1", count).toLongLong();

        dbaccess::SqlErrorGuard guard;
        // ui.boxes records the message boxes the dialog raises.
        ScriptedSeams ui;
        std::unique_ptr<QDialog> d = openFilled(dialog);
        d->show();
        // The window must be shown before focus and tooltip visibility can be checked.
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QLineEdit *date = child<QLineEdit>(d.get(), kind.dateEdit);
        const QString hint = QStringLiteral("วัน/เดือน/ปี ค.ศ. เช่น 31/12/2019");
        QCOMPARE(date->toolTip(), hint);
        date->setText(typed);
        // Confirms the edit kept the typed text, so a refusal cannot come from the edit rewriting
        // it.
        if (!typed.isEmpty())
            QCOMPARE(date->text(), typed);
        QPushButton *save = child<QPushButton>(d.get(), "SAVE");
        // Focus starts on SAVE, so a later focus on the date edit proves that the dialog moved it
        // back.
        save->setFocus();
        QTest::mouseClick(save, Qt::LeftButton);

        const qint64 after = db->scalar("DB_MIS1", count).toLongLong();
        // An invalid expected date marks a refused row: exactly one box, and an unchanged row
        // count.
        if (!stored.isValid()) {
            QCOMPARE(ui.boxes.texts(), QStringList{wrongDate ? kMsgWrongDate : kind.refusal});
            QCOMPARE(after, before);
            if (wrongDate) {
                QCOMPARE(d->focusWidget(), date);
                QVERIFY(QToolTip::isVisible());
                QCOMPARE(QToolTip::text(), hint);
                // Hiding the tooltip keeps it from carrying over into the next data row's
                // visibility check.
                QToolTip::hideText();
                QCOMPARE(date->text(), typed); // kept for correction
            }
            return;
        }
        // On success, exactly one kMsgAdded box is expected; the failure text joins all recorded
        // boxes with '|'.
        QVERIFY2(ui.boxes.texts() == QStringList{kMsgAdded}, qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(after, before + 1);
        // The saved row holds the typed date (the fixture has none on these days).
        const qint64 match =
            db->scalar("DB_MIS1", QStringLiteral("select count(*) from %1 where %2 >= '%3' and %2 < '%4'")
                                      .arg(QLatin1String(kind.table), QLatin1String(kind.dateColumn),
                                           stored.toString(Qt::ISODate), stored.addDays(1).toString(Qt::ISODate)))
                .toLongLong();
        // The query takes the whole day, from the date up to the next day, so a stored time part
        // still matches. For example, 15/01/2019 searches from 2019-01-15 up to, but not
        // including, 2019-01-16.
        QCOMPARE(match, qint64(1));
    }
};

// Generates main(), which runs every private slot of TstEntryDates; typedDate runs once per data
// row.
QTEST_MAIN(TstEntryDates)
#include "tst_entrydates.moc"
