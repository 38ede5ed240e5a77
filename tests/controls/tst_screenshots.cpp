/*
 * Saves pictures of dialogs and icons as PNG files in a screenshots directory and checks each one.
 * The picture size must match the widget in device pixels, and chosen details must be present: the
 * highlight colour on the current calendar day, a drawn pixel in each icon, the activity name in
 * an entry dialog. initTestCase must run first, because save writes into m_dir. The entry dialogs
 * open on a demo SQLite database and are given the highest activity and document numbers found
 * there.
 */
#include "testmain.h"

#include "controls/calendarcontrol.h"
#include "controls/calendardlg.h"
#include "controls/form_find1.h"
#include "controls/icons.h"
#include "db/testing/testdb.h"
#include "foundation/testing/scripted.h"
#include "movements/form_cutbudget2.h"
#include "movements/form_incbudget2.h"
#include "movements/form_transbudget2.h"
#include "shell/sharedstate.h"

#include <QDir>
#include <QLabel>
#include <memory>
#include <QPainter>
#include <QtTest>

// Writes pictures of the controls into <build>/screenshots so that a person
// can check that the Thai text renders.
class TstScreenshots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void calendarPicker();
    void lookupDialog();
    void icons_data();
    void icons();
    void entryDialogs_data();
    void entryDialogs();

private:
    QString save(QWidget *w, const QString &name);
    // Target directory, set by initTestCase.
    QString m_dir;
};

void TstScreenshots::initTestCase()
{
    // BUDGET_BINARY_DIR when set, otherwise the directory of the test binary.
    const QString build = qEnvironmentVariable("BUDGET_BINARY_DIR", QCoreApplication::applicationDirPath());
    m_dir = QDir(build).filePath(QStringLiteral("screenshots"));
    // mkpath also succeeds when the directory already exists, so reruns pass.
    QVERIFY(QDir().mkpath(m_dir));
}

// Shows w, waits until it is exposed, grabs it and writes the file under m_dir. Returns the path,
// or an empty string if the window was never exposed or the file could not be written; callers
// check this with QVERIFY.
QString TstScreenshots::save(QWidget *w, const QString &name)
{
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return QString();
    const QString path = QDir(m_dir).filePath(name);
    return w->grab().save(path) ? path : QString();
}

void TstScreenshots::calendarPicker()
{
    ScriptedSeams ui; // 15 May 2019
    CALENDARDLG d;
    const QString path = save(&d, QStringLiteral("calendardlg.png"));
    QVERIFY(!path.isEmpty());
    const QImage img(path);
    // grab renders at the device pixel ratio, so a 300×200 dialog at ratio 2 gives a 600×400
    // picture.
    QCOMPARE(img.size(), d.size() * d.devicePixelRatio());
    // The highlighted day shows in the picture at its cell.
    const QPoint cell = d.calendar()->mapTo(&d, d.calendar()->currentCellRect().topLeft() + QPoint(1, 1));
    QCOMPARE(img.pixelColor(cell), d.calendar()->palette().color(QPalette::Active, QPalette::Highlight));
}

void TstScreenshots::lookupDialog()
{
    ScriptedSeams ui;
    FORM_FIND1 d;
    d.CREATECOLUMN(QVariantList{QVariantList{"dep_id", 6, "รหัสหน่วยงาน"},
                                QVariantList{"dep_name", 30, "ชื่อหน่วยงาน"},
                                QVariantList{"amt", 12, "จำนวนเงิน", 1}});
    d.APPENDSET2(RowSet{Row{"01000", "คณะวิทยาศาสตร์", 125000.0},
                        Row{"02000", "คณะวิศวกรรมศาสตร์", 98750.5},
                        Row{"03000", "คณะเกษตรศาสตร์", 1500.0}});
    // Row 2 is tracked before the grab, so the picture shows a highlighted row.
    d.list()->ITEMNO(2);
    const QString path = save(&d, QStringLiteral("form_find1.png"));
    QVERIFY(!path.isEmpty());
    QCOMPARE(QImage(path).size(), d.size() * d.devicePixelRatio());
}

void TstScreenshots::icons_data()
{
    QTest::addColumn<QIcon>("icon");
    QTest::newRow("ICON_ADD1") << QIcon(ICON_ADD1());
    QTest::newRow("ICON_SUB1") << QIcon(ICON_SUB1());
    QTest::newRow("ICON_PRINT1") << QIcon(ICON_PRINT1());
    QTest::newRow("ICON_SAVE1") << QIcon(ICON_SAVE1());
    QTest::newRow("ICON_CANCEL1") << QIcon(ICON_CANCEL1());
    QTest::newRow("ICON_APPLY1") << QIcon(ICON_APPLY1());
    QTest::newRow("ICON_CALCULATOR1") << QIcon(ICON_CALCULATOR1());
    QTest::newRow("CALENDARICON") << QIcon(CALENDARICON());
}

void TstScreenshots::icons()
{
    QFETCH(QIcon, icon);
    QVERIFY(!icon.isNull());
    // Each icon must offer exactly one size, 32×32.
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
    const QImage img = icon.pixmap(32, 32).toImage();
    // Not blank: some pixel is drawn.
    bool drawn = false;
    // Stops at the first pixel with alpha above 200, that is, one drawn nearly opaque.
    for (int y = 0; y < 32 && !drawn; ++y)
        for (int x = 0; x < 32 && !drawn; ++x)
            drawn = qAlpha(img.pixel(x, y)) > 200;
    QVERIFY(drawn);
    // An unknown name gives a null icon.
    QVERIFY(budgetIcon(QStringLiteral("NO_SUCH_ICON")).isNull());
}

void TstScreenshots::entryDialogs_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("mode");
    // Three dialogs times two modes give six rows, named like FORM_CUTBUDGET2 add. Mode 0 is add
    // and mode 1 is view.
    for (const char *d : {"FORM_CUTBUDGET2", "FORM_INCBUDGET2", "FORM_TRANSBUDGET2"})
        for (const char *mode : {"0", "1"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(d), QLatin1String(mode[0] == '0' ? "add" : "view"))))
                << QString::fromLatin1(d) << QString::fromLatin1(mode);
}

// The entry dialogs of the movements on the demo year: add mode, and view
// mode of the sub-activity's latest document.
void TstScreenshots::entryDialogs()
{
    QFETCH(QString, dialog);
    QFETCH(QString, mode);
    budgetdb::TestDb db(budgetdb::TestDb::SQLite, budgetdb::TestDb::Demo);
    BUDGETDB_REQUIRE(db);
    // Shared shell state is reset before each row builds its dialog.
    shell::resetSharedState();
    ScriptedSeams ui;
    // Each dialog reads its own movements table and numbering column.
    const QString table = dialog == QLatin1String("FORM_CUTBUDGET2") ? QStringLiteral("ActivityPaid")
        : dialog == QLatin1String("FORM_INCBUDGET2")                 ? QStringLiteral("ActivityIncome")
                                                                     : QStringLiteral("ActivityTransfer");
    const QString numberColumn = dialog == QLatin1String("FORM_CUTBUDGET2") ? QStringLiteral("CutPaid_No")
        : dialog == QLatin1String("FORM_INCBUDGET2")                        ? QStringLiteral("Income_No")
                                                                            : QStringLiteral("Transfer_No");
    // The highest act_id with rows for the year, then that activity's highest document number,
    // which view mode opens.
    const QString act = db.scalar(QStringLiteral("DB_MIS1"),
                                  QStringLiteral("select max(act_id) from mis.%1 where Budget_Year='2562'").arg(table))
                            .toString();
    const QString number =
        db.scalar(QStringLiteral("DB_MIS1"), QStringLiteral("select max(%1) from mis.%2 where act_id='%3'")
                                                 .arg(numberColumn, table, act))
            .toString();
    QVERIFY(!act.isEmpty() && !number.isEmpty());
    // Dialog arguments: activity, mode, and the document number in view mode only (empty when
    // adding).
    const QStringList args{act, mode, mode == QLatin1String("0") ? QString() : number};
    std::unique_ptr<QDialog> d;
    if (dialog == QLatin1String("FORM_CUTBUDGET2"))
        d = std::make_unique<FORM_CUTBUDGET2>(nullptr, args);
    else if (dialog == QLatin1String("FORM_INCBUDGET2"))
        d = std::make_unique<FORM_INCBUDGET2>(nullptr, args);
    else
        d = std::make_unique<FORM_TRANSBUDGET2>(nullptr, args);
    // For example, form_incbudget2_view.png.
    const QString name = dialog.toLower() + (mode == QLatin1String("0") ? QStringLiteral("_add.png") : QStringLiteral("_view.png"));
    const QString path = save(d.get(), name);
    QVERIFY(!path.isEmpty());
    QCOMPARE(QImage(path).size(), d->size() * d->devicePixelRatio());
    // The sub-activity's name shows in the dialog.
    const QString actName = db.scalar(QStringLiteral("DB_MIS1"),
                                      QStringLiteral("select act_name from mis.Activity where act_id='%1' and Budget_Year='2562'").arg(act))
                                .toString()
                                .trimmed();
    const QLabel *shown = d->findChild<QLabel *>(QStringLiteral("ACT_NAME"));
    QVERIFY(shown);
    QCOMPARE(shown->text().trimmed(), actName);
}

CONTROLS_TEST(TstScreenshots)
#include "tst_screenshots.moc"
