// The date of the entry dialogs' add mode takes the Christian year. A
// Buddhist-era year typed by habit (15/01/2562) must not be stored as the year
// 2562 AD: the dialog refuses it with its own message for an invalid date, as
// it refuses an impossible date, and saves nothing.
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
#include <QtTest>
#include <memory>

using namespace formdriver;
using movtest::kActA;
using movtest::kActB;

namespace {

struct DialogKind
{
    const char *table;
    const char *dateColumn;
    const char *dateEdit;
    QString refusal;
};

DialogKind kindOf(const QString &dialog)
{
    if (dialog == QLatin1String("FORM_CUTBUDGET2"))
        return {"mis.ActivityPaid", "CutPaid_Date", "CUTPAID_DATE", movements::kMsgIncomplete};
    if (dialog == QLatin1String("FORM_INCBUDGET2"))
        return {"mis.ActivityIncome", "Income_Date", "INCOME_DATE", movements::kMsgIncompleteEntry};
    return {"mis.ActivityTransfer", "Transfer_Date", "TRANSFER_DATE", movements::kMsgIncompleteEntry};
}

// The add-mode dialog on kActA with every other field valid.
std::unique_ptr<QDialog> openFilled(const QString &dialog)
{
    const QStringList args{kActA, QStringLiteral("0"), QString()};
    if (dialog == QLatin1String("FORM_CUTBUDGET2")) {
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
    setText(d.get(), "ACT_ID2", kActB);
    return d;
}

} // namespace

class TstEntryDates : public QObject
{
    Q_OBJECT
    movtest::MovementDbs m_dbs;

private slots:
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
        for (const char *dialog : {"FORM_CUTBUDGET2", "FORM_INCBUDGET2", "FORM_TRANSBUDGET2"}) {
            const auto row = [&](const char *what, const char *typed, QDate stored) {
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(dialog), QLatin1String(what))))
                    << QStringLiteral("sqlite") << QString::fromLatin1(dialog) << QString::fromLatin1(typed) << stored;
            };
            row("Christian year", "15/01/2019", QDate(2019, 1, 15));
            row("first year taken", "01/01/1957", QDate(1957, 1, 1));
            row("last year of the calendar", "31/12/2099", QDate(2099, 12, 31));
            row("Buddhist-era year", "15/01/2562", QDate());
            row("year after the calendar", "01/01/2100", QDate());
            row("year before 2500 BE", "31/12/1956", QDate());
            row("impossible date", "31/02/2019", QDate());
            row("Buddhist-era impossible date", "31/02/2562", QDate());
        }
    }

    void typedDate()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, typed);
        QFETCH(QDate, stored);
        MOVTEST_USE(m_dbs, db);
        const DialogKind kind = kindOf(dialog);
        const QString count = QStringLiteral("select count(*) from %1").arg(QLatin1String(kind.table));
        const qint64 before = db->scalar("DB_MIS1", count).toLongLong();

        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        std::unique_ptr<QDialog> d = openFilled(dialog);
        QLineEdit *date = child<QLineEdit>(d.get(), kind.dateEdit);
        QVERIFY(date->toolTip().contains(QStringLiteral("คริสต์ศักราช")));
        date->setText(typed);
        QCOMPARE(date->text(), typed);
        click(d.get(), "SAVE");

        const qint64 after = db->scalar("DB_MIS1", count).toLongLong();
        if (!stored.isValid()) {
            QCOMPARE(ui.boxes.texts(), QStringList{kind.refusal});
            QCOMPARE(after, before);
            return;
        }
        QVERIFY2(!ui.boxes.texts().contains(kind.refusal), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(after, before + 1);
        // The saved row holds the typed date (the fixture has none on these days).
        const qint64 match =
            db->scalar("DB_MIS1", QStringLiteral("select count(*) from %1 where %2 >= '%3' and %2 < '%4'")
                                      .arg(QLatin1String(kind.table), QLatin1String(kind.dateColumn),
                                           stored.toString(Qt::ISODate), stored.addDays(1).toString(Qt::ISODate)))
                .toLongLong();
        QCOMPARE(match, qint64(1));
    }
};

QTEST_MAIN(TstEntryDates)
#include "tst_entrydates.moc"
