// Codes typed in lower or mixed case, on the real SQLite and PostgreSQL
// databases of the fixture. SQLite compares code columns without case;
// PostgreSQL compares them as stored (upper case), so the forms upper-case
// what is typed before looking it up or saving it. Either way a typed code
// finds the rows a comparison without case finds, and what is saved is the
// stored code.
#include "foundation/dbaccess/sqlerrorguard.h"
#include "formdriver.h"
#include "movementfixture.h"
#include "movements/form_cutbudget1.h"
#include "movements/formbbudget1.h"
#include "movements/formbbudget2.h"
#include "shell/sharedstate.h"

#include <QLineEdit>
#include <QtTest>

using namespace formdriver;

namespace {

const QString kId = QStringLiteral("BA1001010122");

// A sub-activity whose id holds letters, with three disbursements: one
// active, one cancelled by a lower-case mark, one by an upper-case mark.
const QStringList kRows = {
    "delete from mis.ActivityBlock1",
    "insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt, Paid_Amt)"
    " values ('2562', 'BA1001010122', 'ย่อยที่มีตัวอักษร', '01000', '1', 1000.00, 100.00)",
    "insert into mis.ActivityPaid (Budget_Year, CutPaid_No, CutPaid_Date, Act_Id, Item, Cut_Amt, chk) values"
    " ('2562', '62000101', '2019-03-05', 'BA1001010122', 'ซื้อปากกา', 100.00, 'A'),"
    " ('2562', '62000102', '2019-03-06', 'BA1001010122', 'ยกเลิกแล้ว', 30.00, 'x'),"
    " ('2562', '62000103', '2019-03-07', 'BA1001010122', 'ยกเลิกแล้ว', 20.00, 'X')",
};

void typedRows()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    forEachBackend([](const QString &b) {
        QTest::newRow(qPrintable(b + ": upper case")) << b << "BA1001010122" << true;
        QTest::newRow(qPrintable(b + ": lower case")) << b << "ba1001010122" << true;
        QTest::newRow(qPrintable(b + ": mixed case")) << b << "bA1001010122" << true;
        QTest::newRow(qPrintable(b + ": another id in lower case")) << b << "bz1001010122" << false;
    });
}

} // namespace

class TstTypedCodes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_dbs.init(&error), qPrintable(error));
    }
    void init() { shell::resetSharedState(); }

    // What the databases do with a code compared as typed: the reason the
    // forms upper-case it.
    void databasesCompareCodes_data()
    {
        movtest::addBackendColumn();
        forEachBackend([](const QString &b) { QTest::newRow(qPrintable(b)) << b; });
    }
    void databasesCompareCodes()
    {
        QFETCH(QString, backend);
        budgetdb::TestDb *db = useWith(m_dbs, backend, kRows);
        if (!db)
            return;
        const bool sqlite = backend == QLatin1String("sqlite");
        QCOMPARE(count(db, "select count(*) from mis.Activity where Act_Id='ba1001010122'"), sqlite ? 1 : 0);
        QCOMPARE(count(db, "select count(*) from mis.Activity where Act_Id='BA1001010122'"), 1);
        // The marks list both letters: the same rows on both.
        QCOMPARE(count(db, "select count(*) from mis.ActivityPaid where Act_Id='BA1001010122'"
                           " and chk not in ('x','X')"),
                 1);
    }

    // The disbursement list form: the header and the list of the id typed.
    void listFormLookup_data() { typedRows(); }
    void listFormLookup()
    {
        QFETCH(QString, backend);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        budgetdb::TestDb *db = useWith(m_dbs, backend, kRows);
        if (!db)
            return;
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        FORM_CUTBUDGET1 form;
        child<QLineEdit>(&form, "ACT_ID")->setText(typed);
        click(&form, "FINDACT");
        QCOMPARE(ui.boxes.texts(), found ? QStringList() : QStringList{kMsgNotFound});
        QCOMPARE(form.shownActId(), found ? kId : QString());
        QCOMPARE(text(&form, "BUDGET_AMT"), found ? QStringLiteral("1,000.00") : QStringLiteral("0.00"));
        QStringList numbers;
        for (const QStringList &r : listRows(form.listItem()))
            numbers << r.first();
        // Both cancelled disbursements stay out of the list.
        QCOMPARE(numbers, found ? QStringList{"62000101"} : QStringList());
    }

    // The carry-over reservation: looked up by the typed id, saved with the
    // stored id.
    void reservationSave_data() { typedRows(); }
    void reservationSave()
    {
        QFETCH(QString, backend);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        budgetdb::TestDb *db = useWith(m_dbs, backend, kRows);
        if (!db)
            return;
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        FORMBBUDGET1 form;
        QString shownAfterLookup;
        ui.modal.expect([&](QDialog *d) {
            setText(d, "ACT_ID", typed);
            click(d, "FIND");
            shownAfterLookup = text(d, "ACT_ID");
            setText(d, "REMARK", "เหตุผลที่ขอกัน");
            setText(d, "BLOCK_AMT", "100");
            click(d, "SAVE");
            return d->result();
        });
        click(&form, "ADD");
        QCOMPARE(shownAfterLookup, found ? kId : typed);
        QCOMPARE(count(db, "select count(*) from mis.ActivityBlock1"), found ? 1 : 0);
        if (found) {
            QCOMPARE(db->scalar("DB_MIS1", "select Act_Id from mis.ActivityBlock1").toString(), kId);
            QVERIFY(ui.boxes.shown.isEmpty());
        }
    }

    // The entry field shows what is typed in upper case.
    void entryFieldUpperCases()
    {
        FORMBBUDGET2 dlg;
        auto *edit = child<QLineEdit>(&dlg, "ACT_ID");
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("ba10"));
        QCOMPARE(edit->text(), QStringLiteral("BA10"));
        QCOMPARE(dlg.ACT_ID(), QStringLiteral("BA10"));
    }

private:
    movtest::MovementDbs m_dbs;
};

QTEST_MAIN(TstTypedCodes)
#include "tst_typedcodes.moc"
