#include "reports/disbursement/formbgreport1.h"

#include "controls/dialogunits.h"
#include "controls/qz_listview.h"
#include "foundation/dbaccess/query.h"
#include "foundation/numbers.h"
#include "foundation/sqltext.h"
#include "reports/disbursement/asofdate.h"
#include "reports/disbursement/reportform.h"
#include "reports/disbursement/reportsql.h"
#include "shell/sharedstate.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {

using namespace reportsql;

const QString kAmountsSelect = QStringLiteral(
    "select Left(act_id,1) AS BudgetType_Id,dep_id,sum(Budget_Amt) AS Budget_Amt,"
    "sum(TransferIn_Amt) AS TransferIn_Amt,sum(TransferOut_Amt) AS TransferOut_Amt,"
    "sum(Budget_Amt+TransferIn_Amt-TransferOut_Amt) AS Balance_Amt,0.00 AS Paid_Amt");
const QString kQuarterAmountsSelect = QStringLiteral(
    "select Left(act_id,1) AS BudgetType_Id,dep_id,sum(Budget_Amt) AS Budget_Amt,"
    "sum(TransferIn_Amt) AS TransferIn_Amt,sum(TransferOut_Amt) AS TransferOut_Amt,"
    "sum(Budget_Amt+TransferIn_Amt-TransferOut_Amt) AS Balance_Amt,0.00 AS Paid1_Amt,0.00 AS Paid2_Amt,"
    "0.00 AS Paid3_Amt,0.00 AS Paid4_Amt");
const QString kAllTypesTail = QStringLiteral(" from mis.Activity group by Left(act_id,1),dep_id");
const QString kTypesHead = QStringLiteral(" from mis.Activity where Left(act_id,1) in (");
const QString kTypesTail = QStringLiteral(") group by Left(act_id,1),dep_id");
const QString kPaidHead = QStringLiteral("select Left(p.act_id,1) AS BudgetType_Id,a.dep_id,sum(p.Cut_Amt) AS Paid_Amount ")
    + kPaidPerActivityFrom + QStringLiteral("CutPaid_Date<='");
const QString kPaidAfterHead = QStringLiteral("select Left(p.act_id,1) AS BudgetType_Id,a.dep_id,sum(p.Cut_Amt) AS Paid_Amount ")
    + kPaidPerActivityFrom + QStringLiteral("CutPaid_Date>'");
const QString kPaidByTypeDep = QStringLiteral("group by Left(p.act_id,1),a.dep_id");
const QString kPaidAllTail = QStringLiteral("'") + kPaidPerActivityJoin + kPaidByTypeDep;
const QString kPaidTypesMiddle = QStringLiteral("' and Left(act_id,1) IN (");
const QString kPaidTypesTail = QStringLiteral(")") + kPaidPerActivityJoin + kPaidByTypeDep;
// Fields of an amounts row (from 0): 2 budget, 3 transfer in, 4 transfer out,
// 5 net budget, 6 disbursed (as of) or 6..9 the four quarters.
enum { kBudget = 2, kTransferIn, kTransferOut, kNet, kPaid };

// Values of the as-of reports: budget, transfer in, transfer out, net,
// disbursed, remaining balance.
ByTypeSheet::Values asOfValues(const Row &r)
{
    const Figures f = figuresAt(r, kBudget);
    return {f.budget, f.transferIn, f.transferOut, f.net, f.disbursed, f.remaining()};
}

// Columns 3 to 9: the five amounts, percent disbursed, remaining balance. A
// header row's remaining balance is its own sum of remaining balances.
void writeAsOfValues(SpreadsheetComponent &sheet, int row, const ByTypeSheet::Values &v)
{
    writeFigures(sheet, row, 3, Figures{v[0], v[1], v[2], v[3], v[4]});
}

// Values of the quarterly report: budget, transfer in, transfer out, net,
// quarters 1 to 4, remaining balance (net less the four quarters).
ByTypeSheet::Values quarterValues(const Row &r)
{
    ByTypeSheet::Values v{amountAt(r, kBudget), amountAt(r, kTransferIn), amountAt(r, kTransferOut),
                          amountAt(r, kNet)};
    Amount remaining = v[3];
    for (int q = 0; q < 4; ++q) {
        v << amountAt(r, kPaid + q);
        remaining -= v.last();
    }
    v << remaining;
    return v;
}

// Columns 3 to 17: budget, transfers, net, each quarter with its percent,
// the total disbursed with its percent, remaining balance.
void writeQuarterValues(SpreadsheetComponent &sheet, int row, const ByTypeSheet::Values &v)
{
    for (int i = 0; i < 4; ++i)
        sheet.SETCELLS(row, 3 + i, v[i].toDouble());
    Amount total;
    for (int q = 0; q < 4; ++q) {
        sheet.SETCELLS(row, 7 + 2 * q, v[4 + q].toDouble());
        sheet.SETCELLS(row, 8 + 2 * q, percentOf(v[4 + q], v[3]));
        total += v[4 + q];
    }
    sheet.SETCELLS(row, 15, total.toDouble());
    sheet.SETCELLS(row, 16, percentOf(total, v[3]));
    sheet.SETCELLS(row, 17, v[8].toDouble());
}

// The four quarter ends of a Buddhist-era budget year, yyyy-mm-dd.
QStringList quarterEnds(const QString &budgetYear)
{
    const int y = int(QZ_VAL(budgetYear));
    return {QString::number(y - 544) + QStringLiteral("-12-31"), QString::number(y - 543) + QStringLiteral("-03-31"),
            QString::number(y - 543) + QStringLiteral("-06-30"), QString::number(y - 543) + QStringLiteral("-09-30")};
}

} // namespace

FORMBGREPORT1::FORMBGREPORT1(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FORMBGREPORT1"));
    setWindowTitle(QStringLiteral("รายการการเบิกจ่ายงบประมาณ แยกตามแหล่งเงิน"));
    const DialogUnits du = reportform::setUp(this);
    setFixedSize(du.size(220, 172));
    const QFont angsana = reportform::angsanaFont();

    const asof::DateRow dateRow = asof::createDateRow(this, du);
    m_dateLabel = dateRow.label;
    m_date = dateRow.edit;
    m_find = dateRow.find;

    m_typesLabel = reportform::label(this, QStringLiteral("FIXEDTEXT15"), QStringLiteral("งปม.ที่ต้องการ"),
                                     du.rect(5, 22, 80, 12));
    m_list = new QZ_LISTVIEW(this);
    m_list->setObjectName(QStringLiteral("LISTVIEW1"));
    m_list->setGridLines(true);
    m_list->setCheckBoxes(true);
    m_list->setGeometry(du.rect(5, 36, 210, 80));

    m_quarterly = reportform::checkBox(this, QStringLiteral("CHECKTHRIDR"), QStringLiteral("รายงานตามไตรมาส"),
                                       du.rect(5, 120, 110, 12));
    m_allTypes = reportform::checkBox(this, QStringLiteral("CHECKALLBUDGET"),
                                      QStringLiteral("แสดง/พิมพ์ ทุกงบประมาณ"), du.rect(5, 134, 120, 12));
    m_withProjects = reportform::checkBox(this, QStringLiteral("CHECKPROJECT1"),
                                          QStringLiteral("แสดง/พิมพ์ แบบมีโครงการ"), du.rect(5, 148, 120, 12));

    m_print = new QPushButton(QStringLiteral("แสดง/พิมพ์ รายงาน"), this);
    m_print->setObjectName(QStringLiteral("CMB_PRINT"));
    m_print->setFont(angsana);
    m_print->setGeometry(du.rect(130, 132, 85, 16));

    connect(m_find, &QPushButton::clicked, this, &FORMBGREPORT1::CMB_FIND_START_DATE);
    connect(m_print, &QPushButton::clicked, this, &FORMBGREPORT1::CMB_PRINT);

    POSTINIT();
}

QString FORMBGREPORT1::TXT_START_DATE() const { return m_date->text(); }
void FORMBGREPORT1::setTXT_START_DATE(const QString &text) { m_date->setText(text); }
bool FORMBGREPORT1::CHECKTHRIDR() const { return m_quarterly->isChecked(); }
void FORMBGREPORT1::setCHECKTHRIDR(bool on) { m_quarterly->setChecked(on); }
bool FORMBGREPORT1::CHECKALLBUDGET() const { return m_allTypes->isChecked(); }
void FORMBGREPORT1::setCHECKALLBUDGET(bool on) { m_allTypes->setChecked(on); }
bool FORMBGREPORT1::CHECKPROJECT1() const { return m_withProjects->isChecked(); }
void FORMBGREPORT1::setCHECKPROJECT1(bool on) { m_withProjects->setChecked(on); }

void FORMBGREPORT1::POSTINIT()
{
    m_list->CREATECOLUMN(QVariantList{QVariantList{QStringLiteral("id"), 8, QStringLiteral("รหัส")},
                                      QVariantList{QStringLiteral("name"), 20, QStringLiteral("ประเภทงบประมาณ")}});
    // The type list always comes from the current year's database.
    const RowSet types = QZ_SQLSELECTDBTOARRAY(QStringLiteral("select BudgetType_Id,BudgetType_Name from mis.BudgetType"),
                                               new DB_MIS1, {}, true);
    m_list->APPENDSET2(types);
    m_date->setText(asof::todayText());
}

void FORMBGREPORT1::CMB_FIND_START_DATE()
{
    asof::pick(this, m_date);
}

void FORMBGREPORT1::CMB_PRINT()
{
    if (CHECKTHRIDR())
        PRINT2();
    else if (CHECKPROJECT1())
        PRINT3();
    else
        printAsOf(false);
}

void FORMBGREPORT1::PRINT3()
{
    printAsOf(true);
}

bool FORMBGREPORT1::chooseTypes(TypeChoice *choice) const
{
    const bool all = CHECKALLBUDGET();
    QStringList literals;
    for (int n = 1; n <= m_list->ITEMCOUNT(); ++n) {
        const PrintedType type{QZ_ASSTRING(m_list->GETVALUE(n, QStringLiteral("id"))),
                               QZ_ASSTRING(m_list->GETVALUE(n, QStringLiteral("name"))).trimmed()};
        if (m_list->ISCHECKED(n)) {
            literals << QZ_SQLSTRING(type.id.trimmed());
            choice->printed << type;
        } else if (all) {
            choice->printed << type;
        }
    }
    choice->typeList = literals.join(QLatin1Char(','));
    return all || !literals.isEmpty();
}

// The as-of report, and with main activities under each department row the
// report of CHECKPROJECT1.
void FORMBGREPORT1::printAsOf(bool withMainActivities)
{
    TypeChoice types;
    if (!chooseTypes(&types))
        return;
    QString asOf;
    if (!asof::sqlDate(this, TXT_START_DATE(), &asOf))
        return;
    const bool all = CHECKALLBUDGET();
    const QString asOfText = TXT_START_DATE();

    ReportRun::execute(this, m_print, [&](ReportRun &run) {
        run.connectByYear();
        const RowSet faculties = run.select(withMainActivities ? kFaculties : kFacultiesWithBlankIds);
        const RowSet departments = run.select(kDepartments);
        RowSet amounts = run.select(all ? kAmountsSelect + kAllTypesTail
                                        : kAmountsSelect + kTypesHead + types.typeList + kTypesTail);
        const RowSet paid = run.select(all ? kPaidHead + asOf + kPaidAllTail
                                           : kPaidHead + asOf + kPaidTypesMiddle + types.typeList + kPaidTypesTail);
        mergeDisbursed(amounts, paid, kPaid);

        RowSet mains;
        QHash<QString, int> firstMain;
        // Budget-type letter followed by the department id: the key under
        // which a department row of a type section finds its main activities.
        const RowKey mainKey = [](const Row &r) { return textAt(r, 0).left(1) + textAt(r, 1); };
        if (withMainActivities) {
            mains = run.select(kMainActivities + kByMainActivity);
            const RowSet mainPaid = run.select(kMainPaidHead + asOf + kMainPaidTail);
            mergeDisbursed(mains, mainPaid, kPaid);
            std::stable_sort(mains.begin(), mains.end(), [&](const Row &a, const Row &b) {
                return mainKey(a) + textAt(a, 0) < mainKey(b) + textAt(b, 0);
            });
            firstMain = firstRowByKey(mains, mainKey);
        }

        if (amounts.isEmpty())
            return run.noData();
        if (!run.open(QStringLiteral("BGReport1.xls"), QStringLiteral("BGReport1_p.xls")))
            return;
        const int t = int(types.printed.size()), f = int(faculties.size());
        run.planRows(6, 2 * t * f + t + int(amounts.size()) + int(mains.size()) + 1, 7);
        SpreadsheetComponent &sheet = run.sheet();
        sheet.SETCELLS(2, 1, ReportRun::asOfHeading(asOfText));

        ByTypeSheet::Layout layout;
        layout.lastColumn = 9;
        layout.valueCount = 6;
        layout.valuesOf = asOfValues;
        layout.writeValues = [&](int row, const ByTypeSheet::Values &v) { writeAsOfValues(sheet, row, v); };
        if (withMainActivities) {
            layout.afterDepartment = [&](ByTypeSheet &w, const QString &typeId, const QString &depId) {
                const auto it = firstMain.constFind(typeId + depId);
                if (it == firstMain.cend())
                    return;
                const int first = w.nextRow();
                for (int i = *it; i < mains.size() && mainKey(mains.at(i)) == typeId + depId; ++i) {
                    const Row &m = mains.at(i);
                    // A main activity without a name in mis.ActivityType shows its id.
                    const QString name = isEmptyValue(m.value(7)) ? textAt(m, 0) : textAt(m, 7);
                    const int row = w.nextRow();
                    sheet.SETCELLS(row, 2, QStringLiteral("        - ") + name);
                    writeAsOfValues(sheet, row, asOfValues(m));
                    w.advance();
                }
                run.groupRows(first, w.nextRow() - 1);
            };
        }
        ByTypeSheet(run, layout, faculties, departments, amounts).write(types.printed);
        run.show();
    });
}

void FORMBGREPORT1::PRINT2()
{
    TypeChoice types;
    if (!chooseTypes(&types))
        return;
    const bool all = CHECKALLBUDGET();
    const QString asOfText = TXT_START_DATE();
    const QStringList ends = quarterEnds(shell::state().gcBudgetYear);

    ReportRun::execute(this, m_print, [&](ReportRun &run) {
        run.connectByYear();
        const RowSet faculties = run.select(kFaculties);
        const RowSet departments = run.select(kDepartments);
        RowSet amounts = run.select(all ? kQuarterAmountsSelect + kAllTypesTail
                                        : kQuarterAmountsSelect + kTypesHead + types.typeList + kTypesTail);
        QList<RowSet> paid;
        for (int q = 0; q < 4; ++q) {
            QString sql = q == 0 ? kPaidHead + ends[0]
                                 : kPaidAfterHead + ends[q - 1] + QStringLiteral("' and CutPaid_Date<='") + ends[q];
            sql += all ? kPaidAllTail : kPaidTypesMiddle + types.typeList + kPaidTypesTail;
            paid << run.select(sql);
        }
        for (int q = 0; q < 4; ++q)
            mergeDisbursed(amounts, paid[q], kPaid + q);

        if (amounts.isEmpty())
            return run.noData();
        if (!run.open(QStringLiteral("BGReport2.xls"), QStringLiteral("BGReport2_p.xls")))
            return;
        const int t = int(types.printed.size()), f = int(faculties.size());
        run.planRows(6, t + t * f + int(amounts.size()) + t * f + 1, 7);
        SpreadsheetComponent &sheet = run.sheet();
        sheet.SETCELLS(2, 1, ReportRun::asOfHeading(asOfText));

        ByTypeSheet::Layout layout;
        layout.lastColumn = 17;
        layout.valueCount = 9;
        layout.valuesOf = quarterValues;
        layout.writeValues = [&](int row, const ByTypeSheet::Values &v) { writeQuarterValues(sheet, row, v); };
        layout.startFacultyKey = QStringLiteral("XX");
        ByTypeSheet(run, layout, faculties, departments, amounts).write(types.printed);
        run.show();
    });
}
