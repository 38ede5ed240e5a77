// The money rules of the saves and cancellations when something goes wrong,
// on the real SQLite and PostgreSQL databases of the fixture:
//   - a transfer whose receiver has spent it cannot be cancelled;
//   - an amount cut back to the balance by the save click is not saved in
//     that click;
//   - a lost answer to COMMIT is settled from the save's own transaction
//     (PostgreSQL: its id; SQLite: its row holding what it wrote), never
//     from a row another clerk stored under the freed number meanwhile;
//   - a cancellation whose COMMIT answer was lost is told done, not done or
//     not known;
//   - a client stalled inside a save makes another client's save fail within
//     the lock wait limit instead of waiting, and nothing of it is written;
//   - a save or cancellation whose lock wait runs out says that another
//     user is working on the record;
//   - a save that waits for two records held by others gives up once the
//     lock wait limit has passed in all, not after each wait on its own;
//   - clerks queued one behind the other for a held counter row each give up
//     within the lock wait limit in all, though each statement waits twice;
//   - a save that only runs long, without waiting for a lock, is no busy
//     record: saved, or told as a plain failure when its statement is cut;
//   - a cancel of the lock wait watch that ended no statement (the wait had
//     ended meanwhile) does not make a later statement's cut a busy record;
//   - a failed save shows no document number;
//   - amounts up to what the columns hold are read back exact.
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "formdriver.h"
#include "movementfixture.h"
#include "movements/disbursement.h"
#include "movements/form_cutbudget1.h"
#include "movements/form_cutbudget2.h"
#include "movements/form_transbudget1.h"
#include "movements/form_transbudget2.h"
#include "movements/movementcommon.h"
#include "movements/movementsave.h"
#include "movements/transfer.h"
#include "shell/sharedstate.h"
#include "tcpproxy.h"

#include <QComboBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace formdriver;
using movtest::kActA;
using movtest::kActB;

namespace {

qint64 sumOf(budgetdb::TestDb *db, const char *column, const QString &act)
{
    return movtest::satang(db->scalar("DB_MIS1", QStringLiteral("select %1 from mis.Activity where Budget_Year='2562'"
                                                                " and act_id='%2'")
                                                     .arg(QLatin1String(column), act)));
}

movements::TransferInput transfer(const QString &from, const QString &to, qint64 satang)
{
    return movtest::transferInput(from, to, satang);
}

// The position of a document's row in a movement list (its number first),
// -1 when it is not there.
int rowOf(QZ_LISTVIEW *list, const QString &number)
{
    const QList<QStringList> rows = listRows(list);
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].first() == number)
            return i;
    return -1;
}

// The disbursement entry's inputs but the amount.
void fillDisbursement(QWidget *dlg, const QString &expenseItem)
{
    setText(dlg, "CUTPAID_DATE", QStringLiteral("15/05/2019"));
    setText(dlg, "ITEM", QStringLiteral("ซื้อวัสดุ"));
    setText(dlg, "REMARK", QStringLiteral("ใช้ในภาคเรียนที่ 1"));
    child<QComboBox>(dlg, "PAID_GITEM")->setEditText(expenseItem);
}

// Sets the wait limits of the connections opened while it lives (no
// connection kept open from before is used again).
class Limits
{
public:
    explicit Limits(int lockWaitMs, int statementMs = 0) : m_old(dbconn::limits())
    {
        dbconn::Limits l = m_old;
        l.lockWaitMs = lockWaitMs;
        if (statementMs > 0)
            l.statementMs = statementMs;
        dbconn::setLimits(l);
        dbconn::forgetIdle();
        dbconn::closeIdle();
    }
    ~Limits()
    {
        dbconn::setLimits(m_old);
        dbconn::forgetIdle();
        dbconn::closeIdle();
    }

private:
    dbconn::Limits m_old;
};

// A save's statement of the slow-save cases: 10.00 more paid on kActB.
void queueTenBahtPaid(DB_KELD1 &d, const QString &)
{
    d.GS_ADDSTATEMENT(QStringLiteral("update mis.Activity set Paid_Amt=Paid_Amt+10"
                                     " where Budget_Year='2562' and act_id='%1'")
                          .arg(kActB));
    d.gsExpectRows(1);
}

// Removes the commit fault at the end of a test, whatever happens.
struct CommitFault
{
    explicit CommitFault(std::function<bool(DbComponent &)> f) { dbaccess::testing::setCommitFault(std::move(f)); }
    ~CommitFault() { dbaccess::testing::setCommitFault({}); }
};

// While it lives, DB_MIS1 of the working folder is reached as a login of
// its own that may read and write every table of the year (not a
// superuser, whose rights nobody can take away), and DB_ADMIN as the
// test's superuser, as DB_MIS1 was. The role goes at the end.
class ClerkLogin
{
public:
    explicit ClerkLogin(budgetdb::TestDb *db)
        : m_db(db)
        , m_role(QStringLiteral("budget_saver_%1_%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->bounded(1000000)))
    {
        QSettings ini(dbconn::connectionsFile(), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("DB_MIS1"));
        for (const QString &k : ini.childKeys())
            m_admin.insert(k, ini.value(k));
        ini.endGroup();
    }
    ~ClerkLogin()
    {
        QSettings ini(dbconn::connectionsFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("DB_MIS1/user"), m_admin.value(QStringLiteral("user")));
        ini.remove(QStringLiteral("DB_ADMIN"));
        ini.sync();
        dbconn::forgetIdle();
        dbconn::closeIdle();
        for (const QString &sql : {QStringLiteral("DROP OWNED BY %1").arg(m_role), QStringLiteral("DROP ROLE %1").arg(m_role)})
            m_db->exec(QStringLiteral("DB_MIS61"), sql);
    }
    bool make(QString *error)
    {
        {
            QSettings ini(dbconn::connectionsFile(), QSettings::IniFormat);
            for (auto it = m_admin.cbegin(); it != m_admin.cend(); ++it)
                ini.setValue(QStringLiteral("DB_ADMIN/") + it.key(), it.value());
            ini.sync();
        }
        for (const QString &sql : {QStringLiteral("CREATE ROLE %1 LOGIN").arg(m_role),
                                   QStringLiteral("GRANT USAGE ON SCHEMA mis TO %1").arg(m_role),
                                   QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA mis, public"
                                                  " TO %1").arg(m_role)})
            if (!admin(sql, error))
                return false;
        QSettings ini(dbconn::connectionsFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("DB_MIS1/user"), m_role);
        ini.sync();
        dbconn::forgetIdle();
        dbconn::closeIdle();
        return true;
    }
    // Runs `sql` as the superuser, "%1" standing for the clerk's role.
    bool admin(const QString &sql, QString *error = nullptr) const
    {
        return m_db->exec(QStringLiteral("DB_ADMIN"), QString(sql).replace(QStringLiteral("%1"), m_role), error);
    }
    qint64 marks() const { return m_db->scalar(QStringLiteral("DB_ADMIN"), "select count(*) from mis.SaveMark").toLongLong(); }

private:
    budgetdb::TestDb *m_db;
    QString m_role;
    QHash<QString, QVariant> m_admin;
};

// Counts the program's log lines that hold `text` while it lives; the
// others go on as before.
class LogLines
{
public:
    explicit LogLines(const QString &text)
    {
        s_text = text;
        s_count = 0;
        s_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &line) {
            if (line.contains(s_text))
                ++s_count;
            else if (s_previous)
                s_previous(type, context, line);
        });
    }
    ~LogLines() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    static inline QString s_text;
    static inline std::atomic<int> s_count{0};
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

class TstSaveFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void transferCancelKeepsReceiverAboveZero_data();
    void transferCancelKeepsReceiverAboveZero();
    void transferCancelFromTheList_data();
    void transferCancelFromTheList();
    void amountCutOnSaveIsNotSaved_data();
    void amountCutOnSaveIsNotSaved();
    void lostCommitAnswer_data();
    void lostCommitAnswer();
    void lostCommitWhileAnotherSaves_data();
    void lostCommitWhileAnotherSaves();
    void markRefusedWhileRunning_data();
    void markRefusedWhileRunning();
    void lostCancelAnswer_data();
    void lostCancelAnswer();
    void lostCommitAnswerInTheDialog_data();
    void lostCommitAnswerInTheDialog();
    void stalledClientDoesNotBlockOthers_data();
    void stalledClientDoesNotBlockOthers();
    void lockWaitSaysAnotherUser_data();
    void lockWaitSaysAnotherUser();
    void lockWaitsEndWithinTheLimitInAll_data();
    void lockWaitsEndWithinTheLimitInAll();
    void queuedClerksEndWithinTheLimit_data();
    void queuedClerksEndWithinTheLimit();
    void slowSaveIsNoBusyRecord_data();
    void slowSaveIsNoBusyRecord();
    void watchCancelThatEndedNoWait_data();
    void watchCancelThatEndedNoWait();
    void failedSaveShowsNoNumber_data();
    void failedSaveShowsNoNumber();
    void largestAmountsReadBackExact_data();
    void largestAmountsReadBackExact();

private:
    movtest::MovementDbs m_dbs;
};

void TstSaveFaults::initTestCase()
{
    QString error;
    QVERIFY2(m_dbs.init(&error), qPrintable(error));
}

void TstSaveFaults::init() { shell::resetSharedState(); }

void TstSaveFaults::transferCancelKeepsReceiverAboveZero_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<qint64>("amount");    // transferred
    QTest::addColumn<qint64>("spent");     // what the receiver disburses after the transfer
    QTest::addColumn<QString>("shortfall"); // empty: cancelled; else the refusal names it
    // kActB: budget 100,000.00, in 5,000.00, out 2,000.00, paid 40,000.00:
    // balance 63,000.00. A transfer of 500.00 from kActA raises it to
    // 63,500.00; taking it back needs 500.00 of that left.
    // kActA: balance 850.00; 1,234.50 from kActB raise it to 2,084.50.
    forEachBackend([](const QString &b) {
        QTest::newRow(qPrintable(b + ": nothing spent")) << b << kActA << kActB << qint64(50000) << qint64(0) << QString();
        QTest::newRow(qPrintable(b + ": exactly the amount left"))
            << b << kActA << kActB << qint64(50000) << qint64(6300000) << QString();
        QTest::newRow(qPrintable(b + ": one satang too little left"))
            << b << kActA << kActB << qint64(50000) << qint64(6300001) << QStringLiteral("0.01");
        QTest::newRow(qPrintable(b + ": all spent"))
            << b << kActA << kActB << qint64(50000) << qint64(6350000) << QStringLiteral("500.00");
        QTest::newRow(qPrintable(b + ": all spent, thousands"))
            << b << kActB << kActA << qint64(123450) << qint64(208450) << QStringLiteral("1,234.50");
    });
}

void TstSaveFaults::transferCancelKeepsReceiverAboveZero()
{
    QFETCH(QString, sender);
    QFETCH(QString, receiver);
    QFETCH(qint64, amount);
    QFETCH(qint64, spent);
    QFETCH(QString, shortfall);
    const bool cancelled = shortfall.isEmpty();
    MOVTEST_USE(m_dbs, db);
    dbaccess::SqlErrorGuard guard;
    DB_MIS1 conn;
    const movements::TransferSaved saved = movements::saveTransfer(conn, transfer(sender, receiver, amount));
    QCOMPARE(saved.outcome.kind, movements::SaveOutcome::Saved);
    if (spent > 0) {
        const movements::DisbursementSaved paid = movements::saveDisbursement(conn, movtest::disbursementInput(receiver, spent));
        QCOMPARE(paid.outcome.kind, movements::SaveOutcome::Saved);
    }
    const qint64 outS = sumOf(db, "TransferOut_Amt", sender);
    const qint64 inR = sumOf(db, "TransferIn_Amt", receiver);

    const movements::CancelOutcome out =
        movements::cancelTransfer(conn, QStringLiteral("2562"), saved.outcome.number, sender, QStringLiteral("-"));
    QCOMPARE(out.kind, cancelled ? movements::CancelOutcome::Cancelled : movements::CancelOutcome::Refused);
    if (!cancelled) {
        // The failure box's text, then why: the receiver and how far below
        // zero its balance would go.
        QCOMPARE(out.refusal, QStringLiteral("ไม่สามารถทำการลบข้อมูลได้\nกิจกรรม %1 ที่รับโอนได้ใช้เงินไปแล้ว"
                                             " ยอดคงเหลือจะติดลบ %2 บาท")
                                  .arg(receiver, shortfall));
    }
    const QString chk =
        db->scalar("DB_MIS1", "select chk from mis.ActivityTransfer where Transfer_No='" + saved.outcome.number + "'")
            .toString()
            .trimmed();
    QCOMPARE(chk, cancelled ? QStringLiteral("X") : QString());
    QCOMPARE(sumOf(db, "TransferOut_Amt", sender), cancelled ? outS - amount : outS);
    QCOMPARE(sumOf(db, "TransferIn_Amt", receiver), cancelled ? inR - amount : inR);
    // The receiver's balance never goes below zero.
    const qint64 balance = sumOf(db, "Budget_Amt", receiver) + sumOf(db, "TransferIn_Amt", receiver)
        - sumOf(db, "TransferOut_Amt", receiver) - sumOf(db, "Paid_Amt", receiver);
    QVERIFY2(balance >= 0, qPrintable(QString::number(balance)));
}

void TstSaveFaults::transferCancelFromTheList_data()
{
    movtest::addBackendColumn();
    forEachBackend([](const QString &b) { QTest::newRow(qPrintable(b)) << b; });
}

// The list's cancel button: the refusal, made inside the cancellation's
// transaction, shows the failure box's text with the receiver's shortfall,
// and nothing changes.
void TstSaveFaults::transferCancelFromTheList()
{
    MOVTEST_USE(m_dbs, db);
    dbaccess::SqlErrorGuard guard;
    QString number;
    {
        DB_MIS1 conn;
        const movements::TransferSaved saved = movements::saveTransfer(conn, transfer(kActA, kActB, 50000));
        QCOMPARE(saved.outcome.kind, movements::SaveOutcome::Saved);
        number = saved.outcome.number;
        QCOMPARE(movements::saveDisbursement(conn, movtest::disbursementInput(kActB, 6350000)).outcome.kind,
                 movements::SaveOutcome::Saved);
    }
    ScriptedSeams ui;
    FORM_TRANSBUDGET1 form;
    setText(&form, "ACT_ID", kActA);
    click(&form, "FINDACT");
    const int at = rowOf(form.listItem(), number);
    QVERIFY(at >= 0);
    form.listItem()->ITEMNO(at + 1);
    answerConfirm(ui, true);
    click(&form, "DEL");
    QCOMPARE(ui.boxes.texts(),
             QStringList{QStringLiteral("ไม่สามารถทำการลบข้อมูลได้\nกิจกรรม 101001010241 ที่รับโอนได้ใช้เงินไปแล้ว"
                                        " ยอดคงเหลือจะติดลบ 500.00 บาท")});
    QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::Error);
    QCOMPARE(sumOf(db, "TransferIn_Amt", kActB), 550000);
    QCOMPARE(db->scalar("DB_MIS1", "select chk from mis.ActivityTransfer where Transfer_No='" + number + "'")
                 .toString()
                 .trimmed(),
             QString());
}

void TstSaveFaults::amountCutOnSaveIsNotSaved_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<bool>("focusOnAmount"); // the save click takes the focus from the amount edit
    forEachBackend([](const QString &b) {
        QTest::newRow(qPrintable(b + ": save pressed")) << b << false;
        QTest::newRow(qPrintable(b + ": focus leaves the amount for the save button")) << b << true;
    });
}

// kActB opens at 63,000.00. 70,000.00 typed and Save pressed at once: the
// amount is cut back to 63,000.00 and shown with the limit, nothing is
// saved; the second Save takes the cut amount.
void TstSaveFaults::amountCutOnSaveIsNotSaved()
{
    QFETCH(bool, focusOnAmount);
    MOVTEST_USE(m_dbs, db);
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_CUTBUDGET1 form;
    setText(&form, "ACT_ID", kActB);
    click(&form, "FINDACT");
    QString afterFirst, cutAsFocusLeft;
    QStringList boxesAfterFirst;
    qint64 paidAfterFirst = -1;
    ui.modal.expect([&](QDialog *d) {
        auto *dlg = qobject_cast<FORM_CUTBUDGET2 *>(d);
        fillDisbursement(dlg, QStringLiteral("เงินอุดหนุนทั่วไป"));
        auto *amount = child<QLineEdit>(dlg, "CUT_AMT");
        if (focusOnAmount) {
            // The user types the amount into its edit and clicks Save.
            dlg->show();
            QApplication::setActiveWindow(dlg);
            amount->setFocus(Qt::OtherFocusReason);
            amount->setText(QStringLiteral("70,000.00"));
            child<QPushButton>(dlg, "SAVE")->setFocus(Qt::MouseFocusReason);
            // The edit has lost the focus to the save button: cut already.
            if (QApplication::focusWidget() == child<QPushButton>(dlg, "SAVE"))
                cutAsFocusLeft = amount->text();
        } else {
            amount->setText(QStringLiteral("70,000.00"));
        }
        click(dlg, "SAVE");
        afterFirst = amount->text() + QLatin1Char('|') + text(dlg, "BALANCE_AMT") + QLatin1Char('|')
            + text(dlg, "CUTPAID_NO");
        boxesAfterFirst = ui.boxes.texts();
        paidAfterFirst = sumOf(db, "Paid_Amt", kActB);
        click(dlg, "SAVE");
        return d->result();
    });
    click(&form, "ADD");
    if (focusOnAmount)
        QCOMPARE(cutAsFocusLeft, QStringLiteral("63,000.00"));
    QCOMPARE(afterFirst, QStringLiteral("63,000.00|0.00|"));
    QCOMPARE(boxesAfterFirst, QStringList{QStringLiteral("ใส่ยอดตั้งเกินยอดงวดเงิน! (63000.00)")});
    QCOMPARE(paidAfterFirst, 4000000);
    QCOMPARE(ui.boxes.texts(),
             (QStringList{QStringLiteral("ใส่ยอดตั้งเกินยอดงวดเงิน! (63000.00)"), kMsgAdded}));
    QCOMPARE(sumOf(db, "Paid_Amt", kActB), 10300000);
}

void TstSaveFaults::lostCommitAnswer_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<bool>("storedBeforeLost");
    QTest::addColumn<bool>("markTable");
    forEachBackend([](const QString &b) {
        QTest::newRow(qPrintable(b + ": stored, answer lost")) << b << true << true;
        QTest::newRow(qPrintable(b + ": not stored, answer lost")) << b << false << true;
        QTest::newRow(qPrintable(b + ": no mark table, stored, answer lost")) << b << true << false;
        QTest::newRow(qPrintable(b + ": no mark table, undone, answer lost")) << b << false << false;
    });
}

// The commit's answer does not arrive: when the document reached the
// database the save reports it saved with its number (a second save would
// pay twice); when it did not, the save failed and the number stays free.
// A database made before the table of the transactions' marks, not yet
// upgraded, saves as before, without a mark, and a save whose commit answer
// is lost is told that its outcome is not known, stored or not.
void TstSaveFaults::lostCommitAnswer()
{
    QFETCH(bool, storedBeforeLost);
    QFETCH(bool, markTable);
    MOVTEST_USE(m_dbs, db);
    dbaccess::SqlErrorGuard guard;
    if (!markTable) {
        QString error;
        QVERIFY2(movtest::run(*db, QStringLiteral("DB_MIS1"),
                              {QStringLiteral("ALTER TABLE mis.SaveMark RENAME TO SaveMarkAway")}, &error),
                 qPrintable(error));
    }
    dbaccess::testing::forgetMarkTables();
    const auto putBack = qScopeGuard([db, markTable] {
        if (!markTable) {
            QString why;
            movtest::run(*db, QStringLiteral("DB_MIS1"),
                         {QStringLiteral("ALTER TABLE mis.SaveMarkAway RENAME TO SaveMark")}, &why);
        }
        dbaccess::testing::forgetMarkTables();
    });
    if (!markTable) {
        // Saves without the table go on as before.
        DB_MIS1 conn;
        const movements::TransferSaved saved = movements::saveTransfer(conn, transfer(kActA, kActB, 1000));
        QCOMPARE(saved.outcome.kind, movements::SaveOutcome::Saved);
    }
    const qint64 rowsBefore = count(db, "select count(*) from mis.ActivityTransfer");
    const qint64 counterBefore = count(db, "select Transfer_No from mis.RunNo");
    movements::TransferSaved saved;
    {
        CommitFault fault([storedBeforeLost](DbComponent &c) {
            if (storedBeforeLost)
                c.commitTransaction();
            else
                c.rollbackTransaction();
            return false;
        });
        DB_MIS1 conn;
        saved = movements::saveTransfer(conn, transfer(kActA, kActB, 500));
    }
    const qint64 stored = storedBeforeLost ? 1 : 0;
    QCOMPARE(count(db, "select count(*) from mis.ActivityTransfer"), rowsBefore + stored);
    QCOMPARE(count(db, "select Transfer_No from mis.RunNo"), counterBefore + stored);
    if (!markTable) {
        QCOMPARE(saved.outcome.kind, movements::SaveOutcome::Failed);
        QCOMPARE(saved.outcome.number, QString());
        QCOMPARE(saved.outcome.cause, movements::FailureCause::OutcomeUnknown);
    } else if (storedBeforeLost) {
        QCOMPARE(saved.outcome.kind, movements::SaveOutcome::Saved);
        QCOMPARE(saved.outcome.number, QStringLiteral("62%1").arg(counterBefore, 6, 10, QLatin1Char('0')));
    } else {
        QCOMPARE(saved.outcome.kind, movements::SaveOutcome::Failed);
        QCOMPARE(saved.outcome.number, QString());
        QCOMPARE(saved.outcome.cause, movements::FailureCause::NoCause);
    }
}

void TstSaveFaults::lostCommitWhileAnotherSaves_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<bool>("storedBeforeLost");
    forEachBackend([](const QString &b) {
        QTest::newRow(qPrintable(b + ": undone, another clerk takes the number")) << b << false;
        QTest::newRow(qPrintable(b + ": stored, another clerk saves after it")) << b << true;
    });
}

// The first clerk's commit answer is lost. Before the first clerk learns
// what became of it, its transaction is over (undone: its session was ended
// before the COMMIT reached the server; or stored) and a second clerk saves a
// transfer of another amount on the same counter. Undone: the second clerk
// gets the freed number, and the first clerk is told the save failed (its
// transaction's mark is not stored), never "saved" under the other's
// number. Stored: the first clerk is told saved
// with its own number, the second gets the next one.
void TstSaveFaults::lostCommitWhileAnotherSaves()
{
    QFETCH(bool, storedBeforeLost);
    MOVTEST_USE(m_dbs, db);
    dbaccess::SqlErrorGuard guard;
    const qint64 rowsBefore = count(db, "select count(*) from mis.ActivityTransfer");
    const qint64 counterBefore = count(db, "select Transfer_No from mis.RunNo");
    const auto numberAt = [](qint64 counter) { return QStringLiteral("62%1").arg(counter, 6, 10, QLatin1Char('0')); };

    movements::SaveOutcome second;
    bool firstDone = false;
    movements::TransferSaved first;
    {
        CommitFault fault([&](DbComponent &c) {
            if (firstDone) // the second clerk's commit goes through
                return c.commitTransaction();
            firstDone = true;
            if (storedBeforeLost)
                c.commitTransaction();
            else
                c.rollbackTransaction();
            DB_MIS1 other; // the second clerk, on a connection of its own
            second = movements::saveTransfer(other, transfer(kActB, kActA, 2500)).outcome;
            return false; // the first clerk's answer is lost
        });
        DB_MIS1 conn;
        first = movements::saveTransfer(conn, transfer(kActA, kActB, 1000));
    }
    QVERIFY(firstDone);
    const QString firstNumber = numberAt(counterBefore);
    const QString secondNumber = numberAt(counterBefore + (storedBeforeLost ? 1 : 0));
    QCOMPARE(second.kind, movements::SaveOutcome::Saved);
    QCOMPARE(second.number, secondNumber);
    QCOMPARE(count(db, "select count(*) from mis.ActivityTransfer where Transfer_No='" + secondNumber
                           + "' and Act_Id='" + kActB + "'"),
             1);
    const qint64 firstRows =
        count(db, "select count(*) from mis.ActivityTransfer where Act_Id='" + kActA + "' and Act_Id2='" + kActB
                      + "' and Transfer_No>='" + firstNumber + "'");
    if (storedBeforeLost) {
        QCOMPARE(first.outcome.kind, movements::SaveOutcome::Saved);
        QCOMPARE(first.outcome.number, firstNumber);
        QCOMPARE(firstRows, 1);
        QCOMPARE(count(db, "select count(*) from mis.ActivityTransfer"), rowsBefore + 2);
        QCOMPARE(count(db, "select Transfer_No from mis.RunNo"), counterBefore + 2);
    } else {
        QCOMPARE(first.outcome.kind, movements::SaveOutcome::Failed);
        QCOMPARE(first.outcome.number, QString());
        QCOMPARE(first.outcome.cause, movements::FailureCause::NoCause);
        QCOMPARE(firstRows, 0);
        QCOMPARE(count(db, "select count(*) from mis.ActivityTransfer"), rowsBefore + 1);
        QCOMPARE(count(db, "select Transfer_No from mis.RunNo"), counterBefore + 1);
    }
}

void TstSaveFaults::markRefusedWhileRunning_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<bool>("cancellation"); // else a disbursement (the mark with the counter's statement)
    QTest::newRow("postgres: disbursements") << "postgres" << false;
    QTest::newRow("postgres: cancellations of transfers") << "postgres" << true;
}

// The rights on mis.SaveMark taken from the program's login while the
// program runs, and given back. A save never fails for its mark: each is
// saved, without a mark while the rights are away (its first try, refused
// on the mark, stores nothing and is run again without one), the log says
// once that the database saves without marks, and once the rights are back
// the saves write their marks again. Each step: disbursements of 10.00 of
// kActB (numbers from 62000042 on), or the cancellation of one of three
// transfers of 1.00 from kActA saved before.
void TstSaveFaults::markRefusedWhileRunning()
{
    QFETCH(bool, cancellation);
    MOVTEST_USE(m_dbs, db);
    ClerkLogin clerk(db);
    QString error;
    QVERIFY2(clerk.make(&error), qPrintable(error));
    dbaccess::testing::forgetMarkTables();
    const auto forget = qScopeGuard([] { dbaccess::testing::forgetMarkTables(); });
    dbaccess::SqlErrorGuard guard;
    QStringList transfers;
    if (cancellation) {
        for (int i = 0; i < 3; ++i) {
            DB_MIS1 conn;
            const movements::TransferSaved saved = movements::saveTransfer(conn, transfer(kActA, kActB, 100));
            QCOMPARE(saved.outcome.kind, movements::SaveOutcome::Saved);
            transfers << saved.outcome.number;
        }
    }
    const qint64 marksBefore = clerk.marks();
    int step = 0;
    // One save of the step's kind; what it answered.
    const auto saveOne = [&]() -> QString {
        DB_MIS1 conn;
        const int i = step++;
        if (cancellation) {
            const movements::CancelOutcome out =
                movements::cancelTransfer(conn, QStringLiteral("2562"), transfers.at(i), kActA, QStringLiteral("-"));
            const QString chk = count(db, "select count(*) from mis.ActivityTransfer where Transfer_No='" + transfers.at(i)
                                               + "' and chk='X'") == 1 ? QStringLiteral("X") : QStringLiteral("-");
            return (out.kind == movements::CancelOutcome::Cancelled ? QStringLiteral("cancelled ") : QStringLiteral("failed "))
                + chk;
        }
        const movements::SaveOutcome out = movements::saveDisbursement(conn, movtest::disbursementInput(kActB, 1000)).outcome;
        return out.kind == movements::SaveOutcome::Saved ? QStringLiteral("saved ") + out.number : QStringLiteral("failed");
    };
    const auto told = [&](int i) {
        return cancellation ? QStringLiteral("cancelled X") : QStringLiteral("saved 6200004%1").arg(2 + i);
    };
    LogLines withoutMarks(QStringLiteral("saves without marks"));

    QCOMPARE(saveOne(), told(0));
    QCOMPARE(clerk.marks(), marksBefore + 1);
    QCOMPARE(withoutMarks.count(), 0);

    QVERIFY2(clerk.admin(QStringLiteral("REVOKE ALL ON mis.SaveMark FROM %1"), &error), qPrintable(error));
    guard.expect(1); // the first try, refused on its mark
    QCOMPARE(saveOne(), told(1));
    QCOMPARE(clerk.marks(), marksBefore + 1);
    QCOMPARE(withoutMarks.count(), 1);
    // The next one asks first, and writes no mark.
    if (!cancellation) {
        QCOMPARE(saveOne(), told(2));
        QCOMPARE(clerk.marks(), marksBefore + 1);
        QCOMPARE(withoutMarks.count(), 1);
    }

    QVERIFY2(clerk.admin(QStringLiteral("GRANT SELECT, INSERT, DELETE ON mis.SaveMark TO %1"), &error),
             qPrintable(error));
    QCOMPARE(saveOne(), told(cancellation ? 2 : 3));
    QCOMPARE(clerk.marks(), marksBefore + 2);
    QCOMPARE(withoutMarks.count(), 1);
    if (!cancellation)
        QCOMPARE(sumOf(db, "Paid_Amt", kActB), 4000000 + 4 * 1000);
}

void TstSaveFaults::lostCancelAnswer_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<bool>("disbursement"); // else a transfer
    QTest::addColumn<bool>("storedBeforeLost");
    forEachBackend([](const QString &b) {
        for (const bool disbursement : {false, true}) {
            const QString kind = disbursement ? QStringLiteral(": disbursement") : QStringLiteral(": transfer");
            QTest::newRow(qPrintable(b + kind + ", cancellation stored, answer lost")) << b << disbursement << true;
            QTest::newRow(qPrintable(b + kind + ", cancellation undone, answer lost")) << b << disbursement << false;
        }
    });
}

// A cancellation from the movement's list whose commit answer is lost,
// told by its transaction's mark: the cancelled box (and a disbursement's
// procurement documents marked as after any cancellation) when stored, the
// failure box when undone.
void TstSaveFaults::lostCancelAnswer()
{
    QFETCH(bool, disbursement);
    QFETCH(bool, storedBeforeLost);
    MOVTEST_USE(m_dbs, db);
    dbaccess::SqlErrorGuard guard;
    QString number = QStringLiteral("62000001"); // the fixture's disbursement of 150.00, with procurement heads
    if (!disbursement) {
        DB_MIS1 conn;
        const movements::TransferSaved saved = movements::saveTransfer(conn, transfer(kActA, kActB, 1000));
        QCOMPARE(saved.outcome.kind, movements::SaveOutcome::Saved);
        number = saved.outcome.number;
    }
    const char *sum = disbursement ? "Paid_Amt" : "TransferOut_Amt";
    const qint64 before = sumOf(db, sum, kActA);
    ScriptedSeams ui;
    {
        CommitFault fault([storedBeforeLost](DbComponent &c) {
            if (storedBeforeLost)
                c.commitTransaction();
            else
                c.rollbackTransaction();
            return false;
        });
        std::unique_ptr<QWidget> form;
        QZ_LISTVIEW *list = nullptr;
        if (disbursement) {
            auto *f = new FORM_CUTBUDGET1;
            form.reset(f);
            setText(f, "ACT_ID", kActA);
            click(f, "FINDACT");
            list = f->listItem();
        } else {
            auto *f = new FORM_TRANSBUDGET1;
            form.reset(f);
            setText(f, "ACT_ID", kActA);
            click(f, "FINDACT");
            list = f->listItem();
        }
        const int at = rowOf(list, number);
        QVERIFY(at >= 0);
        list->ITEMNO(at + 1);
        answerConfirm(ui, true);
        click(form.get(), "DEL");
    }
    const bool cancelled = storedBeforeLost;
    const QString box = cancelled ? kMsgCancelled : kMsgCancelFailed;
    QCOMPARE(ui.boxes.texts(), QStringList{box});
    QCOMPARE(ui.boxes.shown.first().kind, cancelled ? seam::BoxKind::Information : seam::BoxKind::Error);
    const QString chk = db->scalar("DB_MIS1", QStringLiteral("select chk from %1 where %2='%3'")
                                                  .arg(disbursement ? QStringLiteral("mis.ActivityPaid")
                                                                    : QStringLiteral("mis.ActivityTransfer"),
                                                       disbursement ? QStringLiteral("CutPaid_No")
                                                                    : QStringLiteral("Transfer_No"),
                                                       number))
                            .toString()
                            .trimmed();
    QCOMPARE(chk, storedBeforeLost ? QStringLiteral("X") : QString());
    QCOMPARE(sumOf(db, sum, kActA), storedBeforeLost ? before - (disbursement ? 15000 : 1000) : before);
    if (disbursement)
        QCOMPARE(count(db, "select count(*) from mis.gf_buy_head where CutPaid_No='62000001' and chk='X'"),
                 cancelled ? 1 : 0);
}

void TstSaveFaults::lostCommitAnswerInTheDialog_data()
{
    movtest::addBackendColumn();
    forEachBackend([](const QString &b) { QTest::newRow(qPrintable(b)) << b; });
}

// The dialog of a disbursement whose commit answer was lost but which is
// stored: the success box, the number, the dialog closes (no second payment).
void TstSaveFaults::lostCommitAnswerInTheDialog()
{
    MOVTEST_USE(m_dbs, db);
    dbaccess::SqlErrorGuard guard;
    CommitFault fault([](DbComponent &c) {
        c.commitTransaction();
        return false;
    });
    ScriptedSeams ui;
    FORM_CUTBUDGET1 form;
    setText(&form, "ACT_ID", kActA);
    click(&form, "FINDACT");
    QString number, chkOk;
    ui.modal.expect([&](QDialog *d) {
        auto *dlg = qobject_cast<FORM_CUTBUDGET2 *>(d);
        fillDisbursement(dlg, QStringLiteral("วัสดุสำนักงาน"));
        setText(dlg, "CUT_AMT", QStringLiteral("100.00"));
        click(dlg, "SAVE");
        number = text(dlg, "CUTPAID_NO");
        chkOk = dlg->CHKOK();
        return d->result();
    });
    click(&form, "ADD");
    // The counter stood at 41: the disbursement number is the counter plus one.
    QCOMPARE(number, QStringLiteral("62000042"));
    QCOMPARE(chkOk, QStringLiteral("1"));
    QCOMPARE(ui.boxes.texts(), QStringList{kMsgAdded});
    QCOMPARE(count(db, "select count(*) from mis.ActivityPaid where CutPaid_No='62000042'"), 1);
}

void TstSaveFaults::stalledClientDoesNotBlockOthers_data()
{
    movtest::addBackendColumn();
    forEachBackend([](const QString &b) { QTest::newRow(qPrintable(b)) << b; });
}

// Client 1 stops inside its save (it holds the counter row and its other
// locks, just before the commit). Client 2's save meanwhile fails once the
// lock wait limit has passed instead of waiting for client 1: nothing of it
// is written. Client 1 then goes on and its save counts.
void TstSaveFaults::stalledClientDoesNotBlockOthers()
{
    MOVTEST_USE(m_dbs, db);
    dbaccess::SqlErrorGuard guard;
    guard.expect(1); // client 2's lock wait ends in a driver error
    const Limits limits(800);
    const qint64 rowsBefore = count(db, "select count(*) from mis.ActivityTransfer");
    const qint64 paidBefore = count(db, "select count(*) from mis.ActivityPaid");
    const qint64 counterBefore = count(db, "select Transfer_No from mis.RunNo");

    movements::SaveOutcome second;
    qint64 waitedMs = -1;
    bool inside = false;
    CommitFault fault([&](DbComponent &c) {
        if (!inside) {
            inside = true;
            DB_MIS1 other; // another user, on a connection of its own
            QElapsedTimer t;
            t.start();
            second = movements::saveDisbursement(other, movtest::disbursementInput(kActB, 1000)).outcome;
            waitedMs = t.elapsed();
        }
        return c.commitTransaction();
    });
    DB_MIS1 conn;
    const movements::TransferSaved first = movements::saveTransfer(conn, transfer(kActA, kActB, 1000));

    QCOMPARE(second.kind, movements::SaveOutcome::Failed);
    QCOMPARE(second.number, QString());
    qInfo("the second save gave up after %lld ms (lock wait limit 800 ms)", waitedMs);
    QVERIFY2(waitedMs < 60000, "the second save waited far beyond the limit"); // a sanity bound only
    QCOMPARE(first.outcome.kind, movements::SaveOutcome::Saved);
    QCOMPARE(count(db, "select count(*) from mis.ActivityPaid"), paidBefore);
    QCOMPARE(count(db, "select CutPaid_No from mis.RunNo"), 41);
    QCOMPARE(count(db, "select count(*) from mis.ActivityTransfer"), rowsBefore + 1);
    QCOMPARE(count(db, "select Transfer_No from mis.RunNo"), counterBefore + 1);
    QCOMPARE(sumOf(db, "Paid_Amt", kActB), 4000000);
}

void TstSaveFaults::lockWaitSaysAnotherUser_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("held");    // what another user holds, in an open transaction
    QTest::addColumn<bool>("cancelling"); // the list's cancel button instead of a save
    // SQLite: the other user's transaction holds the database's write lock.
    QTest::newRow("sqlite: save") << "sqlite" << "BEGIN IMMEDIATE" << false;
    QTest::newRow("sqlite: cancellation") << "sqlite" << "BEGIN IMMEDIATE" << true;
    QTest::newRow("postgres: save, counter row held")
        << "postgres" << "select * from mis.RunNo for update" << false;
    QTest::newRow("postgres: save, sub-activity row held")
        << "postgres" << "select * from mis.Activity where act_id='101001010122' for update" << false;
    QTest::newRow("postgres: cancellation, document held")
        << "postgres" << "select * from mis.ActivityPaid where CutPaid_No='62000001' for update" << true;
}

// Another user holds a record that the save or cancellation needs (on
// SQLite: the database) longer than the lock wait limit: the box says that
// another user is working on it (not that the input is incomplete), and
// nothing is written.
void TstSaveFaults::lockWaitSaysAnotherUser()
{
    QFETCH(QString, held);
    QFETCH(bool, cancelling);
    MOVTEST_USE(m_dbs, db);
    const QString busy = QStringLiteral("มีผู้ใช้อื่นกำลังทำงานกับข้อมูลนี้อยู่ กรุณารอสักครู่แล้วลองใหม่อีกครั้ง");
    const Limits limits(800);
    QSqlDatabase other = db->open(QStringLiteral("DB_MIS1"));
    QVERIFY(other.isOpen());
    {
        QSqlQuery q(other);
        if (db->backend() == budgetdb::TestDb::PostgreSQL)
            QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QVERIFY2(q.exec(held), qPrintable(q.lastError().text()));
    }
    dbaccess::SqlErrorGuard guard;
    guard.expect(1); // the lock wait that ran out
    ScriptedSeams ui;
    FORM_CUTBUDGET1 form;
    setText(&form, "ACT_ID", kActA);
    click(&form, "FINDACT");
    if (cancelling) {
        const int at = rowOf(form.listItem(), QStringLiteral("62000001"));
        QVERIFY(at >= 0);
        form.listItem()->ITEMNO(at + 1);
        answerConfirm(ui, true);
        click(&form, "DEL");
    } else {
        ui.modal.expect([&](QDialog *d) {
            auto *dlg = qobject_cast<FORM_CUTBUDGET2 *>(d);
            fillDisbursement(dlg, QStringLiteral("วัสดุสำนักงาน"));
            setText(dlg, "CUT_AMT", QStringLiteral("100.00"));
            click(dlg, "SAVE");
            return d->result();
        });
        click(&form, "ADD");
    }
    {
        QSqlQuery q(other);
        q.exec(QStringLiteral("ROLLBACK"));
    }
    dbconn::close(other);
    QCOMPARE(ui.boxes.texts(), QStringList{busy});
    QCOMPARE(count(db, "select CutPaid_No from mis.RunNo"), 41);
    QCOMPARE(sumOf(db, "Paid_Amt", kActA), 30000);
    QCOMPARE(count(db, "select count(*) from mis.ActivityPaid where chk='X'"), 1);
}

void TstSaveFaults::lockWaitsEndWithinTheLimitInAll_data()
{
    movtest::addBackendColumn();
    forEachBackend([](const QString &b) { QTest::newRow(qPrintable(b)) << b; });
}

// Another user holds the first thing a save waits for (PostgreSQL: the
// counter row; SQLite: the database's write lock) for 60% of the lock wait
// limit from the moment the save begins, and a second one (PostgreSQL: the
// sub-activity's row; SQLite: a read of another program, which keeps the
// save's COMMIT waiting) for 145%. Each wait alone is within the limit, both
// together are not: the save gives up once the limit has passed in all, with
// the box that another user is working on the record, and writes nothing.
// Were each wait given the limit of its own, the second would end at 160% of
// the limit, after the second holder let go, and the save would go through.
// On PostgreSQL the server is told, before the second wait, only what is left
// (seen on the way to it), as the lock_timeout; the statements keep the
// session's statement limit.
void TstSaveFaults::lockWaitsEndWithinTheLimitInAll()
{
    MOVTEST_USE(m_dbs, db);
    const bool postgres = db->backend() == budgetdb::TestDb::PostgreSQL;
    const int limitMs = 6000;
    const QString busy = QStringLiteral("มีผู้ใช้อื่นกำลังทำงานกับข้อมูลนี้อยู่ กรุณารอสักครู่แล้วลองใหม่อีกครั้ง");
    std::optional<ThroughProxy> route;
    if (postgres) {
        route.emplace();
        QVERIFY(route->proxy->listening());
    }
    const Limits limits(limitMs);

    // The two holders, each in a thread of its own: each takes its lock,
    // says so, and lets go the given time after the save began.
    std::mutex lock;
    std::condition_variable wake;
    int held = 0;
    bool saveBegun = false;
    auto holder = [&](const QStringList &statements, int holdMs) {
        QSqlDatabase c = dbconn::open(dbconn::resolve(QStringLiteral("DB_MIS1")));
        {
            QSqlQuery q(c);
            for (const QString &sql : statements)
                q.exec(sql);
            std::unique_lock<std::mutex> hold(lock);
            ++held;
            wake.notify_all();
            wake.wait(hold, [&] { return saveBegun; });
            hold.unlock();
            QThread::msleep(holdMs);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        dbconn::close(c);
    };
    std::thread second(holder,
                       QStringList{QStringLiteral("BEGIN"),
                                   postgres ? QStringLiteral("select * from mis.Activity where act_id='%1' for update")
                                                  .arg(kActA)
                                            : QStringLiteral("select count(*) from mis.RunNo")},
                       limitMs * 145 / 100);
    std::thread first(holder,
                      postgres ? QStringList{QStringLiteral("BEGIN"), QStringLiteral("select * from mis.RunNo for update")}
                               : QStringList{QStringLiteral("BEGIN IMMEDIATE")},
                      limitMs * 6 / 10);
    {
        std::unique_lock<std::mutex> hold(lock);
        wake.wait(hold, [&] { return held == 2; });
    }

    dbaccess::SqlErrorGuard guard;
    guard.expect(1); // the lock wait that ran out
    ScriptedSeams ui;
    {
        FORM_CUTBUDGET1 form;
        setText(&form, "ACT_ID", kActA);
        click(&form, "FINDACT");
        ui.modal.expect([&](QDialog *d) {
            auto *dlg = qobject_cast<FORM_CUTBUDGET2 *>(d);
            fillDisbursement(dlg, QStringLiteral("วัสดุสำนักงาน"));
            setText(dlg, "CUT_AMT", QStringLiteral("100.00"));
            {
                std::lock_guard<std::mutex> hold(lock);
                saveBegun = true;
            }
            wake.notify_all();
            click(dlg, "SAVE");
            return d->result();
        });
        click(&form, "ADD");
    }
    first.join();
    second.join();

    QCOMPARE(ui.boxes.texts(), QStringList{busy});
    QCOMPARE(count(db, "select CutPaid_No from mis.RunNo"), 41);
    QCOMPARE(sumOf(db, "Paid_Amt", kActA), 30000);
    if (postgres) {
        // The lock_timeout of the save's transaction, each time it was set:
        // with its BEGIN, then before the sub-activity's row, after about
        // 60% of the limit went by waiting for the counter row.
        static const QRegularExpression set(QStringLiteral("SET LOCAL lock_timeout = (\\d+)"));
        QList<int> given;
        for (auto it = set.globalMatch(QString::fromLatin1(route->proxy->clientData())); it.hasNext();)
            given << it.next().captured(1).toInt();
        qInfo() << "lock_timeout given:" << given;
        // No statement time-out of the transaction's own.
        QVERIFY(!route->proxy->clientData().contains("SET LOCAL statement_timeout"));
        QVERIFY2(given.size() >= 2, "the server was not told what was left of the limit");
        QVERIFY(given.first() <= limitMs);
        QVERIFY2(given.last() <= limitMs / 2, qPrintable(QString::number(given.last())));
    }
}

void TstSaveFaults::queuedClerksEndWithinTheLimit_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<int>("clerks");
    QTest::newRow("postgres: three clerks") << "postgres" << 3;
    QTest::newRow("postgres: five clerks") << "postgres" << 5;
}

// Another user holds the counter row, and three clerks save one after the
// other behind it (three, then five). The first clerk's UPDATE of the counter waits for the
// holder's transaction; the next ones wait for the first (the row's tuple
// lock), and once the first gives up, one of them takes its place and waits
// for the holder anew: one statement, two lock waits. Each clerk gives up
// within the lock wait limit in all, with the box that another user is
// working on the record, and writes nothing. The holder lets go once every
// clerk has answered, at the latest 145% of the limit after the last clerk
// began to wait: a clerk given the limit for each wait on its own would
// still wait then (the first clerk gives up at about 95% of the limit, the
// next waits as long again), have the row, and save. Afterwards a save
// goes through.
void TstSaveFaults::queuedClerksEndWithinTheLimit()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(int, clerks);
    const int limitMs = 6000;
    const Limits limits(limitMs);
    const qint64 paidRowsBefore = count(db, "select count(*) from mis.ActivityPaid");

    QSqlDatabase holder = dbconn::open(dbconn::resolve(QStringLiteral("DB_MIS1")));
    QSqlDatabase looker = dbconn::open(dbconn::resolve(QStringLiteral("DB_MIS1")));
    QVERIFY(holder.isOpen() && looker.isOpen());
    const auto runOn = [](QSqlDatabase &c, const QString &sql) {
        QSqlQuery q(c);
        return q.exec(sql);
    };
    QVERIFY(runOn(holder, QStringLiteral("BEGIN")));
    bool held = true;
    QVERIFY(runOn(holder, QStringLiteral("select * from mis.RunNo for update")));
    // What the sessions of the database wait for on a lock ("transactionid":
    // another transaction's end; "tuple": a row's place in the queue).
    const auto lockWaits = [&] {
        QSqlQuery q(looker);
        QStringList waits;
        if (q.exec(QStringLiteral("select wait_event from pg_stat_activity where datname = current_database()"
                                  " and wait_event_type = 'Lock' order by wait_event")))
            while (q.next())
                waits << q.value(0).toString();
        return waits;
    };

    dbaccess::SqlErrorGuard guard;
    guard.expect(clerks); // each clerk's lock wait that ran out
    std::vector<movements::SaveOutcome> outcomes(clerks);
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    const auto release = qScopeGuard([&] {
        if (held)
            runOn(holder, QStringLiteral("ROLLBACK"));
        for (std::thread &t : threads)
            if (t.joinable())
                t.join();
        dbconn::close(looker);
        dbconn::close(holder);
    });
    QElapsedTimer lastBegan;
    for (int c = 0; c < clerks; ++c) {
        threads.emplace_back([&, c] {
            DB_MIS1 conn;
            outcomes[c] = movements::saveDisbursement(conn, movtest::disbursementInput(kActB, 1000)).outcome;
            ++answered;
        });
        // The next clerk comes once this one waits behind the others (a
        // bound against a hang only).
        QElapsedTimer waited;
        waited.start();
        while (lockWaits().size() < c + 1 && answered == 0 && waited.elapsed() < 60000)
            QThread::msleep(10);
        QCOMPARE(int(lockWaits().size()), c + 1);
        lastBegan.start();
    }
    QCOMPARE(lockWaits(),
             QStringList{QStringLiteral("transactionid")} + QStringList(clerks - 1, QStringLiteral("tuple")));
    while (answered < clerks && lastBegan.elapsed() < limitMs * 145 / 100)
        QThread::msleep(10);
    held = false;
    QVERIFY(runOn(holder, QStringLiteral("ROLLBACK")));
    for (std::thread &t : threads)
        t.join();

    // Each clerk's outcome, in the order they came.
    QStringList told;
    for (const movements::SaveOutcome &o : outcomes)
        told << (o.kind == movements::SaveOutcome::Saved       ? QStringLiteral("saved ") + o.number
                 : o.kind == movements::SaveOutcome::Refused   ? QStringLiteral("refused: ") + o.refusal
                 : o.cause == movements::FailureCause::RecordBusy ? QStringLiteral("record busy")
                                                                  : QStringLiteral("failed"));
    QCOMPARE(told, QStringList(clerks, QStringLiteral("record busy")));
    QCOMPARE(count(db, "select CutPaid_No from mis.RunNo"), 41);
    QCOMPARE(count(db, "select count(*) from mis.ActivityPaid"), paidRowsBefore);
    QCOMPARE(sumOf(db, "Paid_Amt", kActB), 4000000);

    DB_MIS1 conn;
    const movements::SaveOutcome next =
        movements::saveDisbursement(conn, movtest::disbursementInput(kActB, 1000)).outcome;
    QCOMPARE(next.kind, movements::SaveOutcome::Saved);
    QCOMPARE(next.number, QStringLiteral("62000042"));
    QCOMPARE(count(db, "select CutPaid_No from mis.RunNo"), 42);
    QCOMPARE(sumOf(db, "Paid_Amt", kActB), 4001000);
}

void TstSaveFaults::slowSaveIsNoBusyRecord_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QStringList>("checks"); // what the save's check runs, in order
    QTest::addColumn<int>("statementMs");    // the statement limit (0: as it is)
    QTest::addColumn<bool>("cancelled");     // another session cancels the last check while it runs
    QTest::addColumn<QString>("told");
    const QString shortSleep = QStringLiteral("select pg_sleep(0.3)");
    // Ten statements of 0.3 s: the save runs 3 s, longer than the lock wait
    // limit of 2 s, and waits for nothing.
    QTest::newRow("postgres: ten statements") << "postgres" << QStringList(10, shortSleep) << 0 << false
                                              << "saved 62000042";
    // One statement of 2.5 s, longer than the lock wait limit, within the
    // statement limit.
    QTest::newRow("postgres: one long statement") << "postgres" << QStringList{QStringLiteral("select pg_sleep(2.5)")}
                                                  << 0 << false << "saved 62000042";
    // A statement of 1.8 s after 0.6 s: the statement limit of 1.5 s cuts
    // it, with 1.4 s of the lock wait limit left.
    QTest::newRow("postgres: statement limit")
        << "postgres" << QStringList{shortSleep, shortSleep, QStringLiteral("select pg_sleep(1.8)")} << 1500 << false
        << "failed";
    // An administrator's cancel of a statement of 10 s (within every limit).
    QTest::newRow("postgres: cancelled by another session")
        << "postgres" << QStringList{QStringLiteral("select pg_sleep(10)")} << 0 << true << "failed";
}

// A save that waits for no lock but runs longer than the lock wait limit (a
// slow server or link) is saved. When one of its statements is cut, by the
// statement limit or by someone's cancel, it fails with the plain failure,
// not with the box that another user works on the record.
void TstSaveFaults::slowSaveIsNoBusyRecord()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(QStringList, checks);
    QFETCH(int, statementMs);
    QFETCH(bool, cancelled);
    QFETCH(QString, told);
    const bool saved = told.startsWith(QLatin1String("saved"));
    const Limits limits(2000, statementMs);
    dbaccess::SqlErrorGuard guard;
    guard.expect(saved ? 0 : 1); // the statement cut

    // The other session: cancels the save's session once it runs the last
    // check (it tries until the save has answered).
    std::atomic<int> pid{0};
    std::atomic<bool> answered{false};
    std::atomic<bool> cancelSent{false};
    std::thread canceller;
    const auto joined = qScopeGuard([&] {
        answered = true;
        if (canceller.joinable())
            canceller.join();
    });
    if (cancelled)
        canceller = std::thread([&] {
            QSqlDatabase c = dbconn::open(dbconn::resolve(QStringLiteral("DB_MIS1")));
            {
                QSqlQuery q(c);
                while (!answered && !cancelSent) {
                    if (pid != 0 && q.exec(QStringLiteral("select pg_cancel_backend(pid) from pg_stat_activity"
                                                          " where pid = %1 and state = 'active'"
                                                          " and query like '%pg_sleep%'")
                                               .arg(int(pid)))
                        && q.next())
                        cancelSent = q.value(0).toBool();
                    QThread::msleep(10);
                }
            }
            dbconn::close(c);
        });

    DB_MIS1 conn;
    const movements::SaveOutcome out = movements::saveMovement(
        conn, movements::kDisbursementCounter,
        [&](DB_KELD1 &d) {
            if (cancelled && d.SQLSELECT(QStringLiteral("select pg_backend_pid()")) == 1)
                pid = int(DB_KELD1::valueText(d.FIELDVALUE(0, 0, 0)).toInt());
            for (const QString &sql : checks)
                if (d.SQLSELECT(sql) < 0)
                    break;
            return QString();
        },
        queueTenBahtPaid);
    answered = true;
    if (canceller.joinable())
        canceller.join();

    QCOMPARE(bool(cancelSent), cancelled);
    const QString outcome = out.kind == movements::SaveOutcome::Saved ? QStringLiteral("saved ") + out.number
                          : out.kind == movements::SaveOutcome::Refused ? QStringLiteral("refused: ") + out.refusal
                          : out.cause == movements::FailureCause::RecordBusy ? QStringLiteral("record busy")
                          : out.cause == movements::FailureCause::OutcomeUnknown ? QStringLiteral("not known")
                                                                                 : QStringLiteral("failed");
    QCOMPARE(outcome, told);
    QCOMPARE(count(db, "select CutPaid_No from mis.RunNo"), saved ? 42 : 41);
    QCOMPARE(sumOf(db, "Paid_Amt", kActB), saved ? 4001000 : 4000000);
}

void TstSaveFaults::watchCancelThatEndedNoWait_data()
{
    movtest::addBackendColumn();
    QTest::newRow("postgres") << "postgres";
}

// The lock wait watch cancels a statement of the save that waits for a lock
// once the lock wait limit (2 s here) is spent, but the statement goes on:
// the lock came just before the cancel, and the cancel met nothing to end
// (here the statement catches the cancel itself, which stands for that
// race). A later statement of the same save is cut by the statement limit
// (4 s): the save fails with the plain failure, not with the box that
// another user works on the record.
void TstSaveFaults::watchCancelThatEndedNoWait()
{
    MOVTEST_USE(m_dbs, db);
    const Limits limits(2000, 4000);
    QString error;
    // Waits for the row of kActC that another session holds, again after
    // each lock_timeout, until a cancel comes: 1 when it caught one.
    QVERIFY2(db->exec(QStringLiteral("DB_MIS1"), QStringLiteral(R"(
        create or replace function public.wait_until_cancelled() returns int language plpgsql as $$
        begin
            loop
                begin
                    perform 1 from mis.Activity where act_id = '301001010122' for update;
                    return 0;
                exception
                    when query_canceled then return 1;
                    when lock_not_available then null;
                end;
            end loop;
        end $$)"),
                      &error),
             qPrintable(error));
    QSqlDatabase holder = dbconn::open(dbconn::resolve(QStringLiteral("DB_MIS1")));
    QVERIFY(holder.isOpen());
    const auto closeHolder = qScopeGuard([&] { dbconn::close(holder); });
    {
        QSqlQuery q(holder);
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QVERIFY(q.exec(QStringLiteral("select * from mis.Activity where act_id = '301001010122' for update")));
    }

    dbaccess::SqlErrorGuard guard;
    guard.expect(1); // the statement cut by the statement limit
    qint64 caught = -1;
    DB_MIS1 conn;
    const movements::SaveOutcome out = movements::saveMovement(
        conn, movements::kDisbursementCounter,
        [&](DB_KELD1 &d) {
            if (d.SQLSELECT(QStringLiteral("select public.wait_until_cancelled() as caught")) == 1)
                caught = d.FIELDVALUE(0, 0, QStringLiteral("caught")).toLongLong();
            d.SQLSELECT(QStringLiteral("select pg_sleep(10)"));
            return QString();
        },
        queueTenBahtPaid);
    {
        QSqlQuery q(holder);
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    }
    QCOMPARE(caught, 1); // the watch cancelled the wait, and the statement went on
    QCOMPARE(out.kind, movements::SaveOutcome::Failed);
    QCOMPARE(out.cause, movements::FailureCause::NoCause);
    QCOMPARE(count(db, "select CutPaid_No from mis.RunNo"), 41);
    QCOMPARE(sumOf(db, "Paid_Amt", kActB), 4000000);
}

void TstSaveFaults::failedSaveShowsNoNumber_data()
{
    movtest::addBackendColumn();
    forEachBackend([](const QString &b) { QTest::newRow(qPrintable(b)) << b; });
}

// The number the counter gives is taken meanwhile by a stored transfer: the
// save fails after the number was formed. The dialog shows no number, and
// nothing changed.
void TstSaveFaults::failedSaveShowsNoNumber()
{
    MOVTEST_USE(m_dbs, db);
    QString error;
    QVERIFY2(movtest::run(*db, QStringLiteral("DB_MIS1"),
                         {"insert into mis.ActivityTransfer (Budget_Year, Transfer_No, Transfer_Date, Act_Id, Act_Id2,"
                          " Item, Transfer_Amt, User_ID, Chk) values ('2562', '62000009', '2019-03-06',"
                          " '101001010241', '301001010122', 'ก่อนหน้า', 10, '00000', ' ')"},
                         &error),
             qPrintable(error));
    dbaccess::SqlErrorGuard guard;
    guard.expect(1); // the insert of the taken number
    ScriptedSeams ui;
    FORM_TRANSBUDGET1 form;
    setText(&form, "ACT_ID", kActA);
    click(&form, "FINDACT");
    QString number, chkOk;
    ui.modal.expect([&](QDialog *d) {
        auto *dlg = qobject_cast<FORM_TRANSBUDGET2 *>(d);
        setText(dlg, "TRANSFER_DATE", QStringLiteral("15/05/2019"));
        setText(dlg, "ITEM", QStringLiteral("โอนเพื่อจัดซื้อ"));
        setText(dlg, "TRANSFER_AMT", QStringLiteral("100.00"));
        setText(dlg, "ACT_ID2", kActB);
        click(dlg, "SAVE");
        number = text(dlg, "TRANSFER_NO");
        chkOk = dlg->CHKOK();
        return d->result();
    });
    click(&form, "ADD");
    QCOMPARE(ui.boxes.texts(), QStringList{kMsgAddFailed});
    QCOMPARE(number, QString());
    QCOMPARE(chkOk, QStringLiteral("0"));
    QCOMPARE(count(db, "select Transfer_No from mis.RunNo"), 9);
    QCOMPARE(sumOf(db, "TransferOut_Amt", kActA), 5000);
}

void TstSaveFaults::largestAmountsReadBackExact_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("stored");
    QTest::addColumn<qint64>("satang");
    forEachBackend([](const QString &b) {
        QTest::newRow(qPrintable(b + ": column max")) << b << "9999999999999.99" << qint64(999999999999999);
        QTest::newRow(qPrintable(b + ": above 5 x 10^12")) << b << "5000000000000.03" << qint64(500000000000003);
        QTest::newRow(qPrintable(b + ": cents")) << b << "1234.05" << qint64(123405);
    });
}

// What the program reads back of a sub-activity's figures, to the satang.
void TstSaveFaults::largestAmountsReadBackExact()
{
    QFETCH(QString, stored);
    QFETCH(qint64, satang);
    MOVTEST_USE(m_dbs, db);
    dbaccess::SqlErrorGuard guard;
    QString error;
    QVERIFY2(movtest::run(*db, QStringLiteral("DB_MIS1"),
                          {"update mis.Activity set Budget_Amt=" + stored
                           + ", TransferIn_Amt=0, TransferOut_Amt=0, Paid_Amt=0 where act_id='101001010241'"},
                          &error),
             qPrintable(error));
    DB_MIS1 conn;
    const movements::DisbursementFigures f =
        movements::readDisbursementFigures(conn, movements::activityRowSql(QStringLiteral("2562"), kActB));
    QVERIFY(f.found);
    QCOMPARE(f.budget.satang(), satang);
    QCOMPARE(f.broughtForward().satang(), satang);
}

QTEST_MAIN(TstSaveFaults)
#include "tst_savefaults.moc"
