/*
 * Holds the main menu as one static table of entries and builds a QMenuBar from it, nesting popups
 * by their level. Each non-popup entry, whatever its binding, emits commandPicked with its id; the
 * binding and name, found through entry() or boundName(), tell the receiver what to do. After
 * building, the constructor adds shortcuts from the accelerator table and disables the listed ids.
 */
#include "shell/mainmenu.h"

#include <QAction>
#include <QMenu>

namespace {

using B = MenuBinding;

QList<MainMenuEntry> buildEntries()
{
    // Each helper fills a MainMenuEntry with one binding; only form, noForm and nothing take a
    // separator flag, so popups and methods never have one.
    auto form = [](int id, int level, const char *caption, const char *name, bool sep = false) {
        return MainMenuEntry{id, level, QString::fromUtf8(caption), B::Form,
                             QString::fromLatin1(name), sep};
    };
    auto popup = [](int id, int level, const char *caption) {
        return MainMenuEntry{id, level, QString::fromUtf8(caption), B::Popup, QString(), false};
    };
    auto noForm = [](int id, int level, const char *caption, const char *name, bool sep = false) {
        return MainMenuEntry{id, level, QString::fromUtf8(caption), B::NoForm,
                             QString::fromLatin1(name), sep};
    };
    auto nothing = [](int id, int level, const char *caption, bool sep = false) {
        return MainMenuEntry{id, level, QString::fromUtf8(caption), B::Nothing, QString(), sep};
    };
    auto method = [](int id, int level, const char *caption, const char *name) {
        return MainMenuEntry{id, level, QString::fromUtf8(caption), B::Method,
                             QString::fromLatin1(name), false};
    };
    // Order matters: each entry goes into the latest popup one level above it, so a popup must
    // come before its children. Example: 22577 at level 2 lands in popup 22573, and its separator
    // follows it there.
    return {
        popup(22573, 1, "บันทึกงบประมาณ"),
        form(22574, 2, "บันทึกข้อมูลงบประมาณ", "FORM_BUDGET1"),
        form(22575, 2, "บันทึกการตั้งยอดงบประมาณ", "FORM_INCBUDGET1"),
        form(22576, 2, "บันทึกการโอนยอดงบประมาณ", "FORM_TRANSBUDGET1"),
        form(22577, 2, "เลือกปีงบประมาณ", "FORMCHANGBYEAR", true),
        form(22579, 2, "บันทึกการตัดจ่ายงบประมาณ", "FORM_CUTBUDGET1", true),
        form(22581, 2, "ปิดการใช้เงินตามรหัสกิจกรรม", "FORMACTIVITYLOCK1"),
        noForm(22582, 2, "ปิดการใช้เงินตามประเภทงบประมาณ", "FORMBUDGETTYPELOCK1"),
        form(22583, 2, "เปิดการใช้เงินตามรหัสกิจกรรม", "FORMACTIVITYUNLOCK1", true),
        form(22585, 2, "ปิดการบันทึกโครงการทั้งหมด", "FORMPROJECTLOCK1"),
        noForm(22586, 2, "ปิดการบันทีกโครงการตามรหัสโครงการ", "FORMPROJECTLOCK2", true),
        form(22588, 2, "บันทึกการขอกันเงินเหลื่อมปี", "FORMBBUDGET1", true),
        popup(22590, 2, "รายงานการตัดจ่ายงบประมาณ"),
        nothing(22591, 3, "รายงานยอดงบประมาณ"),
        form(22592, 3, "รายงานแผนปฏิบัตการ", "FORM_REPBUDGET1"),
        form(22593, 3, "รายงานยอดการตัดจ่ายงบประมาณ (แยกตามแหล่งเงิน)", "FORMBGREPORT1"),
        noForm(22594, 3, "รายงานยอดการตัดจ่ายงบประมาณ (แยกตามแผนงาน)", "FORMBGREPORT2"),
        form(22595, 3, "รายงานยอดการตัดจ่ายงบประมาณ (แยกตามผลผลิต)", "FORMBGREPORT3"),
        form(22596, 3, "รายงานยอดการตัดจ่ายงบประมาณ (แยกตามโครงการ)", "FORMBGREPORT4"),
        form(22597, 3, "รายงานยอดการตัดจ่ายงบประมาณ (แยกตามกิจกรรม)", "FORMBGREPORT5"),
        form(22598, 3, "รายงานยอดการตัดจ่ายงบประมาณ (แยกตามหมวดรายจ่าย)", "FORMBGREPORT6"),
        form(22599, 3, "รายงานยอดการตัดจ่ายงบประมาณ (แผน/ผล)", "FORMBGREPORT7"),
        form(22600, 3, "รายงานผลการปฏิบัติงานและผลการเบิกจ่ายงบประมาณ (สงป.301)", "FORMBGREPORT9"),
        popup(22601, 2, "รายงานการคำของบประมาณ"),
        form(22602, 3, "รายงานสรุปตามยุทธศาสตร์", "FORMIBGREPORT1"),
        form(22603, 3, "รายงานสรุปตามแหล่งงบประมาณ", "FORMIBGREPORT2"),
        form(22604, 3, "รายงานสรุปตามแหล่งงบประมาณ (ยุทธศาสตร์)", "FORMIBGREPORT3"),
        form(22605, 3, "รายงานสรุปคำของบประมาณ (หน่วยงาน/โครงการ)", "FORMIBGREPORT4"),
        form(22606, 3, "รายงานสรุปคำของบประมาณ (หน่วยงาน)", "FORMIBGREPORT5"),
        form(22607, 3, "รายงานสรุปคำของบประมาณ (ยุทธศาสตร์/งาน/โครงการ)", "FORMIBGREPORT6"),
        form(22608, 3, "รายงานสรุปคำของบประมาณ (แผนงาน/ผลผลิต/โครงการ)", "FORMIBGREPORT7"),
        form(22609, 3, "รายงานสรุปแผนปฏิบัติราชการ", "FORMIBGREPORT8"),
        form(22610, 3, "รายงานสรุปแผนปฏิบัติราชการ 2", "FORMIBGREPORT81"),
        form(22611, 3, "รายงานสรุปตามยุทธศาสตร์ กลยุทธ์", "FORMIBGREPORT82"),
        form(22612, 3, "รายงานสรุปแผนปฏิบัติราชการ 2 (รายละเอียด)", "FORMIBGREPORT83"),
        popup(22613, 2, "รายงานการโอนเงิน"),
        form(22614, 3, "รายงานการโอนเงินยแกตามหน่วยงาน", "FORMTRREPORT1"),
        form(22615, 3, "รายงานการโอนเงินรวมทั้งหมด", "FORMTRREPORT2"),
        popup(22616, 2, "รายงานการเปรียบเทียบงบประมาณระบบ GFMIS"),
        form(22617, 3, "รายงานตามรหัสงบประมาณ", "FORMBGFREPORT1"),
        noForm(22618, 3, "รายงานตามรหัสกิจกรรมหลัก", "FORMBGFREPORT2"),
        popup(22619, 1, "รายงานต้นทุน"),
        form(22620, 2, "รายงานค่าใช้จ่าย (แยกตามหน่วยงาน)", "FORMFDREPORT1"),
        form(22621, 2, "รายงานค่าใช้จ่าย (แยกตามผลผลิต)", "FORMFDREPORT2"),
        form(22622, 2, "รายงานค่าใช้จ่าย (แยกตามหมวดรายจ่าย)", "FORMFDREPORT3"),
        form(22623, 2, "รายงานค่าใช้จ่าย (แยกตามหน่วยงาน/หมวดรายจ่าย)", "FORMFDREPORT4"),
        nothing(22624, 2, "รายงานสรุปต้นทุนต่อหน่วย", true),
        nothing(22626, 2, "กำหนดศูนย์ต้นทุนและผลผลิต"),
        nothing(22627, 2, "กำหนดเกรณฑ์ปันส่วน"),
        popup(22628, 1, "บันทีกข้อมูลทั่วไป"),
        popup(22629, 2, "บันทึกข้อมูลหลัก"),
        form(22630, 3, "บันทึกข้อมูลประเภทงบประมาณ", "FORMMSBUDGETTYPE1"),
        nothing(22631, 3, "บันทึกข้อมูลแผนงานหลัก"),
        nothing(22632, 3, "บันทึกข้อมูลแผนงานรอง"),
        nothing(22633, 3, "บันทึกข้อมูลงาน/โครงการ"),
        nothing(22634, 3, "บันทึกข้อมูลประเภทรายจ่าย"),
        nothing(22635, 3, "บันทึกข้อมูลหมวดรายจ่าย"),
        nothing(22636, 3, "บันทึกข้อมูลประเภทหน่วยงาน"),
        nothing(22637, 3, "บันทึกข้อมูลกลุ่มงานย่อย"),
        nothing(22638, 3, "บันทึกข้อมูลหน่วยงานย่อย"),
        nothing(22639, 3, "บันทึกข้อมูลกองทุน"),
        nothing(22640, 2, "กำหนดข้อมูลระบบงาน"),
        nothing(22641, 2, "กำหนดข้อมูลผู้ใช้ระบบ", true),
        nothing(22643, 2, "กำหนดข้อมูลโปรแกรม"),
        nothing(22644, 2, "กำหนดระบบเชื่อมต่อฐานข้อมูล"),
        popup(22645, 1, "&Exit/LogOff"),
        method(22646, 2, "เปลี่ยนผู้ใช้(Log-Off)", "CHG_LOGIN"),
        method(22647, 2, "ออกจากโปรแกรม(Exit)", "FILEEXIT"),
    };
}

} // namespace

// Alt+F4 goes to 22647, the FILEEXIT entry.
MAINMENU_ACCELERATOR::MAINMENU_ACCELERATOR()
{
    m_keys.insert(22647, QKeySequence(Qt::ALT | Qt::Key_F4));
}

const QList<MainMenuEntry> &MAINMENU::entries()
{
    // Built once on the first call and never changed, so pointers returned by entry() stay valid
    // for the whole run.
    static const QList<MainMenuEntry> table = buildEntries();
    return table;
}

const QList<int> &MAINMENU::disabledAtStart()
{
    // The constructor passes each of these to DisableItem; 22629 is a popup, which DisableItem
    // skips, so that submenu stays enabled.
    static const QList<int> ids = {22582, 22644, 22643, 22641, 22640, 22639, 22638, 22637,
                                   22636, 22635, 22634, 22633, 22632, 22631, 22629, 22627,
                                   22626, 22624, 22618, 22612, 22611, 22594, 22591, 22586};
    return ids;
}

// Linear search over the table, returning nullptr for an unknown id.
const MainMenuEntry *MAINMENU::entry(int id)
{
    for (const MainMenuEntry &e : entries())
        if (e.id == id)
            return &e;
    return nullptr;
}

MAINMENU::MAINMENU(QWidget *parent)
    : QMenuBar(parent)
{
    setObjectName(QStringLiteral("MAINMENU"));
    // The popup that holds the entries of each level while the table is read.
    QMenu *open[4] = {nullptr, nullptr, nullptr, nullptr};
    for (const MainMenuEntry &e : entries()) {
        QAction *action = nullptr;
        if (e.binding == MenuBinding::Popup) {
            // A popup at level n is added under open[n-1] and becomes open[n] for the entries
            // after it, until another popup of the same level takes its place.
            QMenu *menu = e.level == 1 ? addMenu(e.caption) : open[e.level - 1]->addMenu(e.caption);
            menu->setObjectName(QString::number(e.id));
            open[e.level] = menu;
            m_popups.insert(e.id, menu);
            action = menu->menuAction();
        } else {
            // Every other binding becomes a plain action in the popup one level up; the id is
            // captured by value so each action reports its own id.
            action = open[e.level - 1]->addAction(e.caption);
            const int id = e.id;
            connect(action, &QAction::triggered, this, [this, id] { emit commandPicked(id); });
        }
        // The id is both the object name, as text, and the action data, so callers can find an
        // action either way.
        action->setObjectName(QString::number(e.id));
        action->setData(e.id);
        m_actions.insert(e.id, action);
        // The separator goes into the same popup as the entry, right after it.
        if (e.separatorAfter)
            open[e.level - 1]->addSeparator();
    }

    const MAINMENU_ACCELERATOR accelerator;
    for (auto it = accelerator.keys().cbegin(); it != accelerator.keys().cend(); ++it) {
        if (QAction *a = action(it.key())) {
            a->setShortcut(it.value());
            // The window context lets the shortcut fire anywhere in the main window, not only
            // while the menu has focus.
            a->setShortcutContext(Qt::WindowShortcut);
        }
    }

    // A disabled action also ignores its shortcut.
    for (int id : disabledAtStart())
        DisableItem(id);
}

// Empty for an unknown id and for popup and nothing entries, which carry no name.
QString MAINMENU::boundName(int id) const
{
    const MainMenuEntry *e = entry(id);
    return e ? e->name : QString();
}

void MAINMENU::DisableItem(int id)
{
    // Popups are never disabled through this call, so their submenus stay reachable.
    if (m_popups.contains(id))
        return;
    if (QAction *a = action(id))
        a->setEnabled(false);
}

// Unlike DisableItem, this has no popup check, so it also works on a popup's action.
void MAINMENU::EnableItem(int id)
{
    if (QAction *a = action(id))
        a->setEnabled(true);
}
