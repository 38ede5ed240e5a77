#include "reports/disbursement/formbgreport4.h"

#include "controls/dialogunits.h"
#include "foundation/numbers.h"
#include "reports/disbursement/asofdate.h"
#include "reports/disbursement/reportform.h"
#include "reports/disbursement/reportrun.h"
#include "reports/disbursement/reportsql.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace reportsql;

const QString kBudgetTypes = QStringLiteral("select * from mis.BudgetType order by BudgetType_Id");
const QString kSubActivities = QStringLiteral(
    "select act_id,dep_id,Budget_Amt,TransferIn_Amt,TransferOut_Amt,"
    "Budget_Amt+TransferIn_Amt-TransferOut_Amt AS Balance_Amt,0.00 AS Paid_Amt,act_name "
    "from mis.Activity order by dep_id,act_id");
const QString kSubPaidHead = QStringLiteral("select p.act_id,a.dep_id,sum(p.Cut_Amt) AS Paid_Amount ")
    + kPaidPerActivityFrom + QStringLiteral("CutPaid_Date<='");
const QString kSubPaidTail = QStringLiteral("'") + kPaidPerActivityJoin + QStringLiteral("group by p.act_id,a.dep_id");

// Fields (from 0) of a main-activity or sub-activity row.
enum { kId = 0, kDep = 1, kFiguresFrom = 2, kPaid = 6, kName = 7 };

// The first row of each value of field 1, for the header look-ups.
QHash<QString, int> firstById(const RowSet &rows)
{
    return firstRowByKey(rows, [](const Row &r) { return textAt(r, 0); });
}

// "id name", or the id alone when the row has no name.
QString idAndName(const Row &row)
{
    const QString id = textAt(row, kId);
    return isEmptyValue(row.value(kName)) ? id : id + QLatin1Char(' ') + textAt(row, kName);
}

} // namespace

FORMBGREPORT4::FORMBGREPORT4(QWidget *owner)
    : FORMBGREPORT4(owner, false)
{
}

FORMBGREPORT4::FORMBGREPORT4(QWidget *owner, bool bySubActivity)
    : QDialog(owner)
    , m_bySubActivity(bySubActivity)
{
    setObjectName(bySubActivity ? QStringLiteral("FORMBGREPORT5") : QStringLiteral("FORMBGREPORT4"));
    setWindowTitle(bySubActivity ? QStringLiteral("รายงานการตัดจ่ายงบประมาณ (แยกตามกิจกรรม)")
                                 : QStringLiteral("รายงานการตัดจ่ายงบประมาณ (แยกตามโครงการ)"));
    const DialogUnits du = reportform::setUp(this);
    setFixedSize(du.size(175, 44));
    const QFont angsana = reportform::angsanaFont();

    const asof::DateRow dateRow = asof::createDateRow(this, du);
    m_label = dateRow.label;
    m_date = dateRow.edit;
    m_find = dateRow.find;
    m_print = new QPushButton(QStringLiteral("แสดง/พิมพ์ รายงาน"), this);
    m_print->setObjectName(QStringLiteral("CMB_PRINT"));
    m_print->setFont(angsana);
    m_print->setGeometry(du.rect(88, 22, 76, 16));

    connect(m_find, &QPushButton::clicked, this, &FORMBGREPORT4::CMB_FIND_START_DATE);
    connect(m_print, &QPushButton::clicked, this, &FORMBGREPORT4::CMB_PRINT);

    POSTINIT();
}

QString FORMBGREPORT4::TXT_START_DATE() const { return m_date->text(); }
void FORMBGREPORT4::setTXT_START_DATE(const QString &text) { m_date->setText(text); }

void FORMBGREPORT4::POSTINIT()
{
    m_date->setText(asof::todayText());
}

void FORMBGREPORT4::CMB_FIND_START_DATE()
{
    asof::pick(this, m_date);
}

void FORMBGREPORT4::CMB_PRINT()
{
    QString asOf;
    if (!asof::sqlDate(this, TXT_START_DATE(), &asOf))
        return;
    const QString asOfText = TXT_START_DATE();

    ReportRun::execute(this, m_print, [&](ReportRun &run) {
        run.connectByYear();
        const RowSet types = run.select(kBudgetTypes);
        const RowSet faculties = run.select(kFacultiesWithBlankIds);
        const RowSet departments = run.select(kDepartments);
        RowSet mains = run.select(kMainActivities + kByDepartment);
        const RowSet paid = run.select(kMainPaidHead + asOf + kMainPaidTail);
        RowSet subs;
        if (m_bySubActivity) {
            subs = run.select(kSubActivities);
            const RowSet subPaid = run.select(kSubPaidHead + asOf + kSubPaidTail);
            mergeDisbursed(subs, subPaid, kPaid, keyOfFields12Upper);
        }
        mergeDisbursed(mains, paid, kPaid, keyOfFields12Upper);

        if (mains.isEmpty())
            return run.noData();
        if (!run.open(QStringLiteral("BGReport4.xls"), QStringLiteral("BGReport4_p.xls")))
            return;
        const int f = int(faculties.size());
        run.planRows(6, int(mains.size() + faculties.size() + departments.size() + types.size() * f + subs.size()),
                     7);
        SpreadsheetComponent &sheet = run.sheet();
        if (m_bySubActivity)
            sheet.SETCELLS(1, 1, QStringLiteral("รายงานการเบิกจ่ายงบประมาณ (แยกตามกิจกรรมหลัก/กิจกรรมรอง)"));
        sheet.SETCELLS(2, 1, ReportRun::asOfHeading(asOfText));

        const QHash<QString, int> typeAt = firstById(types);
        const QHash<QString, int> facultyAt = firstById(faculties);
        const QHash<QString, int> departmentAt = firstById(departments);
        // Sub-activities by main-activity id + " " + dep_id, as read.
        const RowKey subKey = [](const Row &r) { return textAt(r, kId).left(8) + QLatin1Char(' ') + textAt(r, kDep); };
        const QHash<QString, int> firstSub = firstRowByKey(subs, subKey);

        QString facultyKey = QStringLiteral("XX"), departmentKey = QStringLiteral("XXXXX"),
                typeKey = QStringLiteral("-");
        int next = 5;
        for (const Row &m : std::as_const(mains)) {
            const QString depId = textAt(m, kDep);
            if (depId.left(2) != facultyKey) {
                facultyKey = depId.left(2);
                const auto it = facultyAt.constFind(facultyKey);
                if (it != facultyAt.cend()) {
                    sheet.SETCELLS(next, 1, faculties.at(*it).value(1));
                    sheet.SETCELLSFONTBLOD(next, 1, true);
                    typeKey = QStringLiteral("-");
                    ++next;
                }
            }
            if (depId != departmentKey) {
                departmentKey = depId;
                const auto it = departmentAt.constFind(departmentKey);
                if (it != departmentAt.cend()) {
                    sheet.SETCELLS(next, 2, textAt(departments.at(*it), 1));
                    sheet.SETCELLSFONTBLOD(next, 2, true);
                    typeKey = QStringLiteral("-");
                    ++next;
                }
            }
            const QString letter = textAt(m, kId).left(1);
            if (letter != typeKey) {
                typeKey = letter;
                const auto it = typeAt.constFind(typeKey);
                if (it != typeAt.cend()) {
                    sheet.SETCELLS(next, 2, QStringLiteral("   *** ") + textAt(types.at(*it), 1).trimmed()
                                                + QStringLiteral(" ***"));
                    sheet.SETCELLSFONTBLOD(next, 2, true);
                    ++next;
                }
            }
            sheet.SETCELLS(next, 2, idAndName(m));
            writeFigures(sheet, next, 3, figuresAt(m, kFiguresFrom));
            ++next;

            if (!m_bySubActivity)
                continue;
            const QString key = textAt(m, kId) + QLatin1Char(' ') + depId;
            const auto first = firstSub.constFind(key);
            if (first == firstSub.cend())
                continue;
            for (int i = *first; i < subs.size() && subKey(subs.at(i)) == key; ++i) {
                sheet.SETCELLS(next, 2, QStringLiteral("   - ") + idAndName(subs.at(i)));
                writeFigures(sheet, next, 3, figuresAt(subs.at(i), kFiguresFrom));
                ++next;
            }
        }
        run.show();
    });
}
