// Every form and dialog that the main menu and the forms open, with the forms
// of every layer registered, on the demo databases, at the form font and at
// another Thai font: every text fits its control (fitcheck.h), every window
// fits a 1366 x 768 screen and shows its whole title, and check boxes and
// radio buttons stand on the form's colour. The lookup dialog takes the size
// of its rows. The pictures go to
// <build>/screenshots/forms-<family>/ for a person to look at.
#include "app/formlayers.h"
#include "controls/calendardlg.h"
#include "controls/dialogunits.h"
#include "controls/form_find1.h"
#include "db/testing/testdb.h"
#include "controls/questionbox.h"
#include "controls/messagebox.h"
#include "foundation/testing/scripted.h"
#include "movements/form_cutbudget2.h"
#include "movements/form_incbudget2.h"
#include "movements/form_transbudget2.h"
#include "movements/formbbudget2.h"
#include "plan/dialog_activitytype1.h"
#include "plan/form_activity1.h"
#include "plan/form_addprojecttype1.h"
#include "plan/formactivitylock2.h"
#include "plan/formactivityunlock2.h"
#include "plan/formmsbudgettype2.h"
#include "reports/actionplan/formibgreport82.h"
#include "reports/actionplan/formibgreport83.h"
#include "reports/transfer_cost/formfdreport1.h"
#include "shell/form_enterpassword.h"
#include "shell/formchangbyear.h"
#include "shell/mainmenu.h"
#include "shell/mainwindow.h"
#include "shell/sharedstate.h"
#include "tests/app/fitcheck.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>
#include <functional>
#include <memory>

using Factory = std::function<QWidget *()>;
// Registers the std::function type with Qt's meta-type system so that childDialogs_data and
// titleChangedLater_data can store it in a QTest data column of type Factory and fetch it back
// with QFETCH.
Q_DECLARE_METATYPE(Factory)

class TstFormFit : public QObject
{
    Q_OBJECT
    std::unique_ptr<budgetdb::TestDb> m_db;
    // These are filled once in initTestCase and read later by the factories and the scripted
    // dialog callback. Each pair holds the sub-activity with the most rows in one movement table
    // for budget year 2562 and the highest number among that sub-activity's rows. m_anyAct holds
    // the highest act_id of any activity in that year.
    QString m_paidAct, m_paidNo, m_incomeAct, m_incomeNo, m_transferAct, m_transferNo, m_anyAct;

    // Runs the query on the DB_MIS1 connection and returns its value as a string, trimmed of
    // surrounding blanks.
    QString scalar(const QString &sql) { return m_db->scalar(QStringLiteral("DB_MIS1"), sql).toString().trimmed(); }

    // Shows the window, checks it and saves its picture.
    void check(QWidget *w, const QString &name)
    {
        // The window must be shown and exposed before it is grabbed and measured, because a hidden
        // widget would be skipped by the isVisible tests in problemsOf.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Lets pending layout, resize and paint events run, so the geometry and the grabbed
        // picture match what a user would see.
        QApplication::processEvents();
        // The font family comes from the global data row, so the pictures of the two font runs
        // land in separate folders.
        QFETCH_GLOBAL(QString, family);
        // BUDGET_BINARY_DIR, when it is set, chooses the build folder; otherwise the folder of the
        // test executable is used.
        const QString dir = QDir(qEnvironmentVariable("BUDGET_BINARY_DIR", QCoreApplication::applicationDirPath()))
                                .filePath(QStringLiteral("screenshots/forms-") + family);
        // mkpath also creates missing parent folders and succeeds when the folder already exists.
        QDir().mkpath(dir);
        // The picture is saved before the checks, so it is still written when the window fails
        // them.
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
        const QStringList problems = fitcheck::problemsOf(w);
        // A failing QVERIFY here returns only from check; all problems are reported in one
        // message, one per line.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    }

private slots:
    // Global data: every test function and each of its own rows runs once per font family. For
    // example, a test with three rows runs six times.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("form font") << thaiFormFamily();
        QTest::newRow("Garuda") << QStringLiteral("Garuda");
    }

    void initTestCase()
    {
        // Opens a SQLite copy of the demo databases for the whole test case.
        m_db = std::make_unique<budgetdb::TestDb>(budgetdb::TestDb::SQLite, budgetdb::TestDb::Demo);
        BUDGETDB_REQUIRE(*m_db);
        // Registers the forms of every layer, so the menu commands open the registered forms as
        // the program does.
        registerAllForms(shell::FormRegistry::instance());
        // Picks the act_id with the most rows in the 2562 budget year, breaking ties by the
        // smaller act_id, and then that act's highest number. For example, if acts A and B both
        // have 7 rows, A is chosen, and *no becomes the maximum of the number column among A's
        // rows.
        const auto most = [this](const char *table, const char *number, QString *act, QString *no) {
            *act = scalar(QStringLiteral("select act_id from %1 where Budget_Year='2562' group by act_id "
                                         "order by count(*) desc, act_id")
                              .arg(QLatin1String(table)));
            *no = scalar(QStringLiteral("select max(%1) from %2 where Budget_Year='2562' and act_id='%3'")
                             .arg(QLatin1String(number), QLatin1String(table), *act));
        };
        most("mis.ActivityPaid", "CutPaid_No", &m_paidAct, &m_paidNo);
        most("mis.ActivityIncome", "Income_No", &m_incomeAct, &m_incomeNo);
        most("mis.ActivityTransfer", "Transfer_No", &m_transferAct, &m_transferNo);
        // The factories cut this value to its first 8, 6 or 3 characters for the forms that take a
        // parent code.
        m_anyAct = scalar(QStringLiteral("select max(act_id) from mis.Activity where Budget_Year='2562'"));
        // An empty number means the demo data has no row to view, so the view rows of childDialogs
        // would open with nothing to show.
        QVERIFY(!m_paidNo.isEmpty() && !m_incomeNo.isEmpty() && !m_transferNo.isEmpty() && !m_anyAct.isEmpty());
    }

    // Runs before every row: it switches the form family, sets the application font at size 16 in
    // that family, and clears the shared state so one form cannot change the next.
    void init()
    {
        QFETCH_GLOBAL(QString, family);
        setThaiFormFamily(family);
        QApplication::setFont(thaiFormFont(16));
        shell::resetSharedState();
    }

    // Puts the form family back to Loma and closes the database after the last test.
    void cleanupTestCase()
    {
        setThaiFormFamily(QStringLiteral("Loma"));
        m_db.reset();
    }

    // The forms of the main menu, as the menu opens them; the movement lists
    // filled with the sub-activity that has the most rows.
    void menuForms_data()
    {
        // One row per main-menu entry that opens a form and is enabled at start; the row tag is
        // the id followed by the entry name.
        QTest::addColumn<int>("id");
        for (const MainMenuEntry &e : MAINMENU::entries())
            if (e.binding == MenuBinding::Form && !MAINMENU::disabledAtStart().contains(e.id))
                QTest::newRow(qPrintable(QString::number(e.id) + QLatin1Char(' ') + e.name)) << e.id;
    }
    void menuForms()
    {
        QFETCH(int, id);
        // ui routes modal dialogs to the callback passed to ui.modal.expect instead of running
        // them.
        ScriptedSeams ui;
        MAINWINDOW w;
        bool shown = false;
        // The callback checks the opened dialog and answers Rejected; shown records that a dialog
        // was opened at all.
        ui.modal.expect([&](QDialog *d) {
            shown = true;
            const QHash<QString, QString> acts{{"FORM_CUTBUDGET1", m_paidAct},
                                               {"FORM_INCBUDGET1", m_incomeAct},
                                               {"FORM_TRANSBUDGET1", m_transferAct}};
            // For the three movement forms, the ACT_ID box is filled with the busiest act and
            // FINDACT is clicked, so the list has real rows whose cells are measured.
            if (acts.contains(d->objectName())) {
                d->findChild<QLineEdit *>(QStringLiteral("ACT_ID"))->setText(acts.value(d->objectName()));
                d->findChild<QPushButton *>(QStringLiteral("FINDACT"))->click();
            }
            check(d, d->objectName());
            return int(QDialog::Rejected);
        });
        // Triggering the menu action opens the form the same way a user's click would.
        w.mainMenu()->action(id)->trigger();
        QVERIFY(shown);
    }

    // The dialogs that the forms open, with what the forms hand over.
    void childDialogs_data()
    {
        // Each row holds a factory that builds a parentless dialog with the arguments its opening
        // form would pass. The add and view rows of each movement form differ in the second and
        // third values.
        QTest::addColumn<Factory>("create");
        const auto row = [](const char *name, Factory f) { QTest::newRow(name) << f; };
        row("FORM_CUTBUDGET2 add", [this] { return new FORM_CUTBUDGET2(nullptr, {m_paidAct, "0", ""}); });
        row("FORM_CUTBUDGET2 view", [this] { return new FORM_CUTBUDGET2(nullptr, {m_paidAct, "1", m_paidNo}); });
        row("FORM_INCBUDGET2 add", [this] { return new FORM_INCBUDGET2(nullptr, {m_incomeAct, "0", ""}); });
        row("FORM_INCBUDGET2 view", [this] { return new FORM_INCBUDGET2(nullptr, {m_incomeAct, "1", m_incomeNo}); });
        row("FORM_TRANSBUDGET2 add", [this] { return new FORM_TRANSBUDGET2(nullptr, {m_transferAct, "0", ""}); });
        row("FORM_TRANSBUDGET2 view",
            [this] { return new FORM_TRANSBUDGET2(nullptr, {m_transferAct, "1", m_transferNo}); });
        row("FORMBBUDGET2", [] { return new FORMBBUDGET2(nullptr); });
        row("FORMACTIVITYLOCK2", [] { return new FORMACTIVITYLOCK2(nullptr); });
        row("FORMACTIVITYUNLOCK2", [] { return new FORMACTIVITYUNLOCK2(nullptr); });
        row("FORMMSBUDGETTYPE2", [] { return new FORMMSBUDGETTYPE2(nullptr); });
        // The add and edit rows differ only in the last value: an empty string in one row and
        // m_anyAct in the other.
        row("FORM_ACTIVITY1 add", [this] {
            return new FORM_ACTIVITY1(nullptr, {"งบประมาณ 1, งบประมาณแผ่นดิน", "งาน/โครงการ 101, จัดการศึกษาระดับปริญญาตรี",
                                                "กิจกรรมหลัก " + m_anyAct.left(8), m_anyAct.left(8), QString()});
        });
        row("FORM_ACTIVITY1 edit", [this] {
            return new FORM_ACTIVITY1(nullptr, {"งบประมาณ 1, งบประมาณแผ่นดิน", "งาน/โครงการ 101, จัดการศึกษาระดับปริญญาตรี",
                                                "กิจกรรมหลัก " + m_anyAct.left(8), m_anyAct.left(8), m_anyAct});
        });
        row("DIALOG_ACTIVITYTYPE1", [this] {
            return new DIALOG_ACTIVITYTYPE1(nullptr, QVariantList{"งบประมาณ 1, งบประมาณแผ่นดิน",
                                                                  "งาน/โครงการ 101, จัดการศึกษาระดับปริญญาตรี",
                                                                  m_anyAct.left(6), QString(), QString()});
        });
        row("FORM_ADDPROJECTTYPE1", [this] { return new FORM_ADDPROJECTTYPE1(nullptr, m_anyAct.left(3)); });
        // Uses the longest department name and an amount of 999999999.99, so the widest values the
        // lookup may show are measured.
        row("FORM_FIND1", [] {
            auto *d = new FORM_FIND1(nullptr);
            d->CREATECOLUMN(QVariantList{QVariantList{"dep_id", 6, "รหัสหน่วยงาน"},
                                         QVariantList{"dep_name", 30, "ชื่อหน่วยงาน"},
                                         QVariantList{"amt", 12, "จำนวนเงิน", 1}});
            d->APPENDSET2(RowSet{Row{"01000", "คณะวิทยาศาสตร์", 999999999.99},
                                 Row{"02000", "คณะวิศวกรรมศาสตร์ ภาควิชาวิศวกรรมไฟฟ้า", 98750.5}});
            return d;
        });
        row("CALENDARDLG", [] { return new CALENDARDLG(nullptr); });
        row("OKCANCELBOX", [] { return new OKCANCELBOX(nullptr, "ท่านต้องการบันทึกข้อมูล หรือ ไม่?"); });
        row("CONFIRMBOX", [] { return new CONFIRMBOX(nullptr, "ท่านต้องการลบข้อมูล หรือ ไม่?"); });
        row("FORM_ENTERPASSWORD", [] { return new FORM_ENTERPASSWORD(nullptr); });
        row("FORMCHANGBYEAR", [] { return new FORMCHANGBYEAR(nullptr); });
        // Checks the main window on its own, as a plain top-level widget.
        row("MAINWINDOW", [] { return new MAINWINDOW(nullptr); });
        // The two action-plan summaries whose menu commands stay disabled.
        row("FORMIBGREPORT82", [] { return createRequestForm<FORMIBGREPORT82>(); });
        row("FORMIBGREPORT83", [] { return createRequestForm<FORMIBGREPORT83>(); });
        row("error box", [] {
            return seam::newMessageBox(nullptr, seam::BoxKind::Error, "ไม่สามารถทำการเพิ่มข้อมูลได้", QString());
        });
        row("yes-no box", [] {
            return seam::newMessageBox(nullptr, seam::BoxKind::YesNo, "ท่านต้องการลบข้อมูล หรือ ไม่?", QString());
        });
    }
    // The unique_ptr deletes the widget when the row ends, whether it passes or fails.
    void childDialogs()
    {
        QFETCH(Factory, create);
        ScriptedSeams ui;
        std::unique_ptr<QWidget> w(create());
        // Spaces in the tag become underscores in the file name, for example "FORM_CUTBUDGET2 add"
        // becomes FORM_CUTBUDGET2_add.png.
        check(w.get(), QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    }

    // The lookup opens as large as its rows and columns: five rows fill the
    // list without much room below them and every column shows whole; a long
    // list stays on the screen and scrolls.
    void lookupSizedToRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("five rows") << 5;
        QTest::newRow("three hundred rows") << 300;
    }
    void lookupSizedToRows()
    {
        QFETCH(int, rows);
        ScriptedSeams ui;
        FORM_FIND1 d;
        d.CREATECOLUMN(QVariantList{QVariantList{"dep_id", 6, "รหัสหน่วยงาน"},
                                    QVariantList{"dep_name", 30, "ชื่อหน่วยงาน"},
                                    QVariantList{"amt", 12, "จำนวนเงิน", 1}});
        RowSet set;
        // The codes are i × 1000, padded with zeros to at least 5 digits: row 1 gives "01000" and
        // row 300 gives "300000". The amounts grow by 98750.5 each row.
        for (int i = 1; i <= rows; ++i)
            set << Row{QStringLiteral("%1").arg(i * 1000, 5, 10, QLatin1Char('0')),
                       QStringLiteral("คณะวิศวกรรมศาสตร์ ภาควิชาวิศวกรรมไฟฟ้า %1").arg(i), 98750.5 * i};
        d.APPENDSET2(set);
        check(&d, QStringLiteral("FORM_FIND1_%1_rows").arg(rows));
        QZ_LISTVIEW *list = d.list();
        // The height of one row serves both as the unit for the height checks and as the width
        // allowance.
        const int rowHeight = list->rowHeight(0);
        // The header length is the total width of all column sections.
        const int columns = list->horizontalHeader()->length();
        // Every column must fit without a horizontal scroll bar.
        QVERIFY2(!list->horizontalScrollBar()->isVisible() && list->viewport()->width() >= columns,
                 qPrintable(QStringLiteral("columns %1 wide, list %2").arg(columns).arg(list->viewport()->width())));
        // There may be at most one row height of spare width. For example, with columns 600 wide
        // and rows 30 high, the viewport must be between 600 and 630.
        QVERIFY2(list->viewport()->width() <= columns + rowHeight,
                 qPrintable(QStringLiteral("columns %1 wide, list %2").arg(columns).arg(list->viewport()->width())));
        // With five rows and 30-dot rows, the viewport must be 150 to 180 high and must not
        // scroll.
        if (rows == 5) {
            QVERIFY(!list->verticalScrollBar()->isVisible());
            QVERIFY2(list->viewport()->height() >= rows * rowHeight
                         && list->viewport()->height() <= (rows + 1) * rowHeight,
                     qPrintable(QStringLiteral("%1 rows of %2, list %3 high, window %4 x %5")
                                    .arg(rows).arg(rowHeight).arg(list->viewport()->height())
                                    .arg(d.width()).arg(d.height())));
        } else {
            QVERIFY(list->verticalScrollBar()->isVisible());
            // A long list must scroll rather than grow. With its 32-dot title bar the window is at
            // most 768 high, so the window itself may be at most 736.
            QVERIFY(d.height() + fitcheck::kTitleBar <= fitcheck::kScreenHeight);
        }
    }

    // A title set after the constructor, before or while the window shows,
    // shows whole too: on a report dialog, the lookup and a designed form.
    void titleChangedLater_data()
    {
        QTest::addColumn<Factory>("create");
        QTest::newRow("report dialog") << Factory([] { return new FORMFDREPORT1(nullptr); });
        QTest::newRow("lookup") << Factory([] { return new FORM_FIND1(nullptr); });
        QTest::newRow("designed form") << Factory([] { return new CALENDARDLG(nullptr); });
    }
    void titleChangedLater()
    {
        QFETCH(Factory, create);
        ScriptedSeams ui;
        std::unique_ptr<QWidget> w(create());
        // The first title is set after construction but before showing, and is checked with the
        // normal picture.
        w->setWindowTitle(QStringLiteral("รายงานค่าใช้จ่าย (แยกตามหมวดรายจ่าย) ของทุกหน่วยงาน"));
        check(w.get(), QStringLiteral("title_set_before_show_") + QTest::currentDataTag());
        // Lengthens the title while the window is shown; processEvents lets the window react
        // before it is checked again. No picture is saved this time.
        w->setWindowTitle(w->windowTitle() + QStringLiteral(" ปีงบประมาณ 2562 ถึง 2563"));
        QApplication::processEvents();
        const QStringList problems = fitcheck::problemsOf(w.get());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    }

    // The main window is wide enough for its captions: at the start, at
    // log-off and after a login, which names the user (the administrator's
    // caption is the longest the program sets).
    void mainWindowCaption_data()
    {
        QTest::addColumn<QString>("user");
        // An empty user means the caption the main window has straight after construction.
        QTest::newRow("start") << QString();
        QTest::newRow("administrator") << QStringLiteral("Administrator");
        QTest::newRow("user") << QStringLiteral("นางสาวสมศรี ใจดี");
    }
    void mainWindowCaption()
    {
        QFETCH(QString, user);
        ScriptedSeams ui;
        MAINWINDOW w;
        if (!user.isEmpty()) {
            // Starts from the log-off caption for 2562, then logs in. The caption must then end
            // with two spaces, "Login By " and the user name.
            w.setWindowTitle(MAINWINDOW::logOffCaption() + QStringLiteral("2562"));
            shell::state().gcUserName = user;
            w.showLoggedIn();
            QVERIFY(w.windowTitle().endsWith(QStringLiteral("  Login By ") + user));
        }
        // The caption fits a 1366-dot screen from the window's left edge.
        const int need = fitcheck::titleWidth(&w);
        QVERIFY2(w.x() + need <= fitcheck::kScreenWidth, qPrintable(QString::number(need)));
        // The window is as wide as the caption needs, or reaches the right
        // edge of a narrower screen (the test platform's screen may be).
        const int screenRight = w.screen()->availableGeometry().right() + 1;
        // If the caption fits the real screen, the window must be as wide as it needs. Otherwise
        // the window must end exactly at the screen's right edge.
        if (w.x() + need <= screenRight) {
            QStringList problems;
            fitcheck::checkTitle(problems, &w);
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
        } else {
            QCOMPARE(w.x() + w.width(), screenRight);
        }
        // However long the caption, the window never grows wider than a 1366-dot screen.
        QVERIFY(w.width() <= fitcheck::kScreenWidth);
    }

    // Message boxes carry the program's title and Thai buttons.
    void messageBoxTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("buttons");
        const QString program = seam::programTitle();
        // An empty caption means the box must carry the program title; a caption that is given
        // must be kept as it is.
        QTest::newRow("error") << int(seam::BoxKind::Error) << QString() << program << QStringList{"ตกลง"};
        QTest::newRow("information, own caption")
            << int(seam::BoxKind::Information) << "การเพิ่มข้อมูล" << "การเพิ่มข้อมูล" << QStringList{"ตกลง"};
        QTest::newRow("warning") << int(seam::BoxKind::Warning) << QString() << program << QStringList{"ตกลง"};
        QTest::newRow("yes/no") << int(seam::BoxKind::YesNo) << QString() << program << QStringList{"ใช่", "ไม่ใช่"};
    }
    void messageBoxTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QFETCH(QStringList, buttons);
        std::unique_ptr<QMessageBox> box(seam::newMessageBox(nullptr, seam::BoxKind(kind), "ข้อความ", caption));
        QCOMPARE(box->windowTitle(), title);
        QStringList texts;
        for (QAbstractButton *b : box->buttons())
            texts << b->text();
        // Both lists are sorted, so the order in which the box lists its buttons does not matter.
        texts.sort();
        buttons.sort();
        QCOMPARE(texts, buttons);
        if (kind == int(seam::BoxKind::YesNo))
            QCOMPARE(box->defaultButton()->text(), QStringLiteral("ไม่ใช่"));
        QCOMPARE(programTitleIsThai(title), true);
    }

private:
    // True when any character lies in the Thai Unicode block U+0E00 to U+0E7F; an empty string
    // gives false.
    static bool programTitleIsThai(const QString &t)
    {
        return std::any_of(t.begin(), t.end(), [](QChar c) { return c.unicode() >= 0x0E00 && c.unicode() <= 0x0E7F; });
    }
};

// Creates the application object and runs every private slot with its data rows.
QTEST_MAIN(TstFormFit)
#include "tst_formfit.moc"
