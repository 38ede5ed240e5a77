// The main menu: every entry with its number, caption, parent popup, bound
// name and state at start; separators; popup positions; the accelerator.
#include "shell/formregistry.h"
#include "shell/mainmenu.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

namespace {

// Checks the main menu against kMenu, a table listing every entry with its number, parent popup,
// caption, start state and bound form name. everyEntry runs once per table row and finds each
// entry by number. nothingElseInTheMenu walks the whole tree to show the menu holds exactly those
// entries, in table order. separatorsAndPositions compares the layout of the bar and three popups,
// with separators included, using the layout helper. Further tests cover the Alt+F4 accelerator,
// the commandPicked signal, disabled entries and form creation through the registry. Each test
// builds its own MAINMENU, so no menu state passes from one test to the next.
struct Expected
{
    // Doubles as the row name in everyEntry_data and as the value layout reads from each action's
    // data.
    int id;
    int parent; // 0 for the menu bar
    const char *caption;
    bool enabled;
    const char *name; // bound name, "" for none
};

// Every entry, in the order of the menu.
const Expected kMenu[] = {
    {22573, 0, "บันทึกงบประมาณ", true, ""},
    {22574, 22573, "บันทึกข้อมูลงบประมาณ", true, "FORM_BUDGET1"},
    {22575, 22573, "บันทึกการตั้งยอดงบประมาณ", true, "FORM_INCBUDGET1"},
    {22576, 22573, "บันทึกการโอนยอดงบประมาณ", true, "FORM_TRANSBUDGET1"},
    {22577, 22573, "เลือกปีงบประมาณ", true, "FORMCHANGBYEAR"},
    {22579, 22573, "บันทึกการตัดจ่ายงบประมาณ", true, "FORM_CUTBUDGET1"},
    {22581, 22573, "ปิดการใช้เงินตามรหัสกิจกรรม", true, "FORMACTIVITYLOCK1"},
    {22582, 22573, "ปิดการใช้เงินตามประเภทงบประมาณ", false, "FORMBUDGETTYPELOCK1"},
    {22583, 22573, "เปิดการใช้เงินตามรหัสกิจกรรม", true, "FORMACTIVITYUNLOCK1"},
    {22585, 22573, "ปิดการบันทึกโครงการทั้งหมด", true, "FORMPROJECTLOCK1"},
    {22586, 22573, "ปิดการบันทีกโครงการตามรหัสโครงการ", false, "FORMPROJECTLOCK2"},
    {22588, 22573, "บันทึกการขอกันเงินเหลื่อมปี", true, "FORMBBUDGET1"},
    {22590, 22573, "รายงานการตัดจ่ายงบประมาณ", true, ""},
    {22591, 22590, "รายงานยอดงบประมาณ", false, ""},
    {22592, 22590, "รายงานแผนปฏิบัตการ", true, "FORM_REPBUDGET1"},
    {22593, 22590, "รายงานยอดการตัดจ่ายงบประมาณ (แยกตามแหล่งเงิน)", true, "FORMBGREPORT1"},
    {22594, 22590, "รายงานยอดการตัดจ่ายงบประมาณ (แยกตามแผนงาน)", false, "FORMBGREPORT2"},
    {22595, 22590, "รายงานยอดการตัดจ่ายงบประมาณ (แยกตามผลผลิต)", true, "FORMBGREPORT3"},
    {22596, 22590, "รายงานยอดการตัดจ่ายงบประมาณ (แยกตามโครงการ)", true, "FORMBGREPORT4"},
    {22597, 22590, "รายงานยอดการตัดจ่ายงบประมาณ (แยกตามกิจกรรม)", true, "FORMBGREPORT5"},
    {22598, 22590, "รายงานยอดการตัดจ่ายงบประมาณ (แยกตามหมวดรายจ่าย)", true, "FORMBGREPORT6"},
    {22599, 22590, "รายงานยอดการตัดจ่ายงบประมาณ (แผน/ผล)", true, "FORMBGREPORT7"},
    {22600, 22590, "รายงานผลการปฏิบัติงานและผลการเบิกจ่ายงบประมาณ (สงป.301)", true, "FORMBGREPORT9"},
    {22601, 22573, "รายงานการคำของบประมาณ", true, ""},
    {22602, 22601, "รายงานสรุปตามยุทธศาสตร์", true, "FORMIBGREPORT1"},
    {22603, 22601, "รายงานสรุปตามแหล่งงบประมาณ", true, "FORMIBGREPORT2"},
    {22604, 22601, "รายงานสรุปตามแหล่งงบประมาณ (ยุทธศาสตร์)", true, "FORMIBGREPORT3"},
    {22605, 22601, "รายงานสรุปคำของบประมาณ (หน่วยงาน/โครงการ)", true, "FORMIBGREPORT4"},
    {22606, 22601, "รายงานสรุปคำของบประมาณ (หน่วยงาน)", true, "FORMIBGREPORT5"},
    {22607, 22601, "รายงานสรุปคำของบประมาณ (ยุทธศาสตร์/งาน/โครงการ)", true, "FORMIBGREPORT6"},
    {22608, 22601, "รายงานสรุปคำของบประมาณ (แผนงาน/ผลผลิต/โครงการ)", true, "FORMIBGREPORT7"},
    {22609, 22601, "รายงานสรุปแผนปฏิบัติราชการ", true, "FORMIBGREPORT8"},
    {22610, 22601, "รายงานสรุปแผนปฏิบัติราชการ 2", true, "FORMIBGREPORT81"},
    {22611, 22601, "รายงานสรุปตามยุทธศาสตร์ กลยุทธ์", false, "FORMIBGREPORT82"},
    {22612, 22601, "รายงานสรุปแผนปฏิบัติราชการ 2 (รายละเอียด)", false, "FORMIBGREPORT83"},
    {22613, 22573, "รายงานการโอนเงิน", true, ""},
    {22614, 22613, "รายงานการโอนเงินยแกตามหน่วยงาน", true, "FORMTRREPORT1"},
    {22615, 22613, "รายงานการโอนเงินรวมทั้งหมด", true, "FORMTRREPORT2"},
    {22616, 22573, "รายงานการเปรียบเทียบงบประมาณระบบ GFMIS", true, ""},
    {22617, 22616, "รายงานตามรหัสงบประมาณ", true, "FORMBGFREPORT1"},
    {22618, 22616, "รายงานตามรหัสกิจกรรมหลัก", false, "FORMBGFREPORT2"},
    {22619, 0, "รายงานต้นทุน", true, ""},
    {22620, 22619, "รายงานค่าใช้จ่าย (แยกตามหน่วยงาน)", true, "FORMFDREPORT1"},
    {22621, 22619, "รายงานค่าใช้จ่าย (แยกตามผลผลิต)", true, "FORMFDREPORT2"},
    {22622, 22619, "รายงานค่าใช้จ่าย (แยกตามหมวดรายจ่าย)", true, "FORMFDREPORT3"},
    {22623, 22619, "รายงานค่าใช้จ่าย (แยกตามหน่วยงาน/หมวดรายจ่าย)", true, "FORMFDREPORT4"},
    {22624, 22619, "รายงานสรุปต้นทุนต่อหน่วย", false, ""},
    {22626, 22619, "กำหนดศูนย์ต้นทุนและผลผลิต", false, ""},
    {22627, 22619, "กำหนดเกรณฑ์ปันส่วน", false, ""},
    {22628, 0, "บันทีกข้อมูลทั่วไป", true, ""},
    {22629, 22628, "บันทึกข้อมูลหลัก", true, ""},
    {22630, 22629, "บันทึกข้อมูลประเภทงบประมาณ", true, "FORMMSBUDGETTYPE1"},
    {22631, 22629, "บันทึกข้อมูลแผนงานหลัก", false, ""},
    {22632, 22629, "บันทึกข้อมูลแผนงานรอง", false, ""},
    {22633, 22629, "บันทึกข้อมูลงาน/โครงการ", false, ""},
    {22634, 22629, "บันทึกข้อมูลประเภทรายจ่าย", false, ""},
    {22635, 22629, "บันทึกข้อมูลหมวดรายจ่าย", false, ""},
    {22636, 22629, "บันทึกข้อมูลประเภทหน่วยงาน", false, ""},
    {22637, 22629, "บันทึกข้อมูลกลุ่มงานย่อย", false, ""},
    {22638, 22629, "บันทึกข้อมูลหน่วยงานย่อย", false, ""},
    {22639, 22629, "บันทึกข้อมูลกองทุน", false, ""},
    {22640, 22628, "กำหนดข้อมูลระบบงาน", false, ""},
    {22641, 22628, "กำหนดข้อมูลผู้ใช้ระบบ", false, ""},
    {22643, 22628, "กำหนดข้อมูลโปรแกรม", false, ""},
    {22644, 22628, "กำหนดระบบเชื่อมต่อฐานข้อมูล", false, ""},
    {22645, 0, "&Exit/LogOff", true, ""},
    {22646, 22645, "เปลี่ยนผู้ใช้(Log-Off)", true, "CHG_LOGIN"},
    {22647, 22645, "ออกจากโปรแกรม(Exit)", true, "FILEEXIT"},
};

// The actions of a popup (or the bar) as numbers, separators as 0.
QList<int> layout(const QList<QAction *> &actions)
{
    QList<int> out;
    // The numbers come from each action's data. The table's numbers are all non-zero, so in the
    // lists compared against them a 0 can only be a separator.
    for (QAction *a : actions)
        out << (a->isSeparator() ? 0 : a->data().toInt());
    return out;
}

} // namespace

class TstMainMenu : public QObject
{
    Q_OBJECT
private slots:
    void everyEntry_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("parent");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("name");
        // Each row is named after its entry number, so a failure report points straight at the
        // entry.
        for (const Expected &e : kMenu)
            QTest::newRow(QByteArray::number(e.id).constData())
                << e.id << e.parent << QString::fromUtf8(e.caption) << e.enabled
                << QString::fromLatin1(e.name);
    }
    void everyEntry()
    {
        QFETCH(int, id);
        QFETCH(int, parent);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);
        QFETCH(QString, name);
        // A fresh menu for each row means an entry's enabled state is checked as it stands at
        // start, untouched by earlier rows.
        MAINMENU menu;
        QAction *a = menu.action(id);
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->isEnabled(), enabled);
        QCOMPARE(menu.boundName(id), name);
        // A parent of 0 means the entry hangs on the bar itself, so its siblings are the bar's
        // actions. This only proves the entry sits under that parent. Its position among the
        // siblings is checked in separatorsAndPositions.
        const QList<QAction *> siblings = parent == 0 ? menu.actions() : menu.popup(parent)->actions();
        QVERIFY(siblings.contains(a));
    }

    void nothingElseInTheMenu()
    {
        MAINMENU menu;
        QList<int> all;
        // The walk is depth-first and visits an entry before its submenu. For example, the
        // children of 22590 come right after 22590 and before 22601. That is why kMenu must list
        // each popup's children directly after their parent.
        std::function<void(const QList<QAction *> &)> walk = [&](const QList<QAction *> &actions) {
            for (QAction *a : actions) {
                // Separators carry no number and are left out here. Their places are checked in
                // separatorsAndPositions.
                if (a->isSeparator())
                    continue;
                all << a->data().toInt();
                if (a->menu())
                    walk(a->menu()->actions());
            }
        };
        walk(menu.actions());
        QList<int> expected;
        for (const Expected &e : kMenu)
            expected << e.id;
        QCOMPARE(all, expected);
        // This fixes the size of the list MAINMENU reports as disabled at start, separately from
        // the per-entry checks in everyEntry.
        QCOMPARE(MAINMENU::disabledAtStart().size(), 24);
    }

    void separatorsAndPositions()
    {
        MAINMENU menu;
        QCOMPARE(layout(menu.actions()), (QList<int>{22573, 22619, 22628, 22645}));
        const QList<int> first = layout(menu.popup(22573)->actions());
        // Separators appear as 0, so this fixes both the order of the entries and where the
        // dividers fall between them.
        QCOMPARE(first, (QList<int>{22574, 22575, 22576, 22577, 0, 22579, 0, 22581, 22582,
                                    22583, 0, 22585, 22586, 0, 22588, 0, 22590, 22601, 22613,
                                    22616}));
        // Positions count separators too. The five zeros before 22590 put it at index 16, and
        // 22616 is the last of the 20 items, at index 19.
        QCOMPARE(first.indexOf(22590), 16);
        QCOMPARE(first.indexOf(22616), 19);
        QCOMPARE(layout(menu.popup(22619)->actions()),
                 (QList<int>{22620, 22621, 22622, 22623, 22624, 0, 22626, 22627}));
        QCOMPARE(layout(menu.popup(22628)->actions()),
                 (QList<int>{22629, 22640, 22641, 0, 22643, 22644}));
    }

    void acceleratorAltF4GivesExit()
    {
        MAINMENU menu;
        QCOMPARE(menu.action(22647)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
        // The accelerator table holds this single key and nothing else.
        QCOMPARE(MAINMENU_ACCELERATOR().keys().size(), 1);
        QSignalSpy picked(&menu, &MAINMENU::commandPicked);
        // Triggering the action stands in for pressing the key or clicking the entry. Either way,
        // the signal must carry the entry number 22647.
        menu.action(22647)->trigger();
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked.first().first().toInt(), 22647);
    }

    void disabledEntriesCannotBePicked()
    {
        MAINMENU menu;
        QSignalSpy picked(&menu, &MAINMENU::commandPicked);
        // 22611 and 22612 start disabled. QAction does not emit triggered for a disabled action,
        // so commandPicked must stay silent.
        menu.action(22611)->trigger();
        menu.action(22612)->trigger();
        QCOMPARE(picked.size(), 0);
    }

    void everyFormOfTheMenuIsRegistered()
    {
        shell::FormRegistry r;
        shell::registerShellForms(r);
        // Only entries bound to a form are checked. Entries with other bindings have no registry
        // name to create.
        for (const MainMenuEntry &e : MAINMENU::entries()) {
            if (e.binding != MenuBinding::Form)
                continue;
            // With no owner, the unique_ptr alone owns the dialog and deletes it at the end of
            // each pass.
            std::unique_ptr<QDialog> d(r.create(e.name, nullptr));
            QVERIFY2(d, qPrintable(e.name));
            QCOMPARE(d->objectName(), e.name);
            // Placeholder forms must take the menu caption as their title, so the user sees which
            // entry opened them.
            if (r.isPlaceholder(e.name))
                QCOMPARE(d->windowTitle(), e.caption);
        }
        // These four names are bound to entries that start disabled, and they must stay out of the
        // registry entirely.
        for (const char *noForm : {"FORMBUDGETTYPELOCK1", "FORMPROJECTLOCK2", "FORMBGREPORT2",
                                   "FORMBGFREPORT2"})
            QVERIFY(!r.contains(QString::fromLatin1(noForm)));
    }
};

QTEST_MAIN(TstMainMenu)
#include "tst_mainmenu.moc"
