/*
 * Drives one report form per Report value through its print command under scripted UI seams, and
 * returns the name of the workbook that print should match. fillReport builds the form that serves
 * the chosen report, sets the options that select the variant, and calls the print entry. It then
 * judges the run by what the seams recorded. On success it returns the workbook file name; on
 * failure it returns an empty string and writes a reason into *why. kEveryReport pairs a readable
 * name with 34 Report values for callers that step through the reports.
 */
#include "reportfill.h"

#include "controls/qz_listview.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/scripted.h"
#include "plan/formmsbudgettype1.h"
#include "reports/actionplan/formibgreport81.h"
#include "reports/actionplan/formibgreport82.h"
#include "reports/actionplan/formibgreport83.h"
#include "reports/disbursement/formbgreport1.h"
#include "reports/disbursement/formbgreport4.h"
#include "reports/disbursement/formbgreport5.h"
#include "reports/request/formibgreport4.h"
#include "reports/request/formibgreport5.h"
#include "reports/request/formibgreport6.h"
#include "reports/request/formibgreport7.h"
#include "reports/request/yearonlyforms.h"
#include "reports/transfer_cost/formbgfreport1.h"
#include "reports/transfer_cost/formfdreport1.h"
#include "reports/transfer_cost/formfdreport2.h"
#include "reports/transfer_cost/formfdreport3.h"
#include "reports/transfer_cost/formfdreport4.h"
#include "reports/transfer_cost/formtrreport1.h"
#include "reports/transfer_cost/formtrreport2.h"
#include "reports/quarterly/formbgreport3.h"
#include "reports/quarterly/formbgreport6.h"
#include "reports/quarterly/formbgreport7.h"
#include "reports/quarterly/formbgreport9.h"
#include "shell/sharedstate.h"

#include <QComboBox>

#include <algorithm>
#include <memory>

// why is dereferenced without a check on failure and left untouched on success. Several reports
// share one form class and differ only in a flag, and several share one workbook: Quarterly,
// ByOutput and ByExpenseType all return BGReport2_p.xlsx.
QString fillReport(Report report, QString *why)
{
    // ui is declared before the switch, so the boxes and viewer starts recorded by each form stay
    // readable after that form is destroyed at the end of its case.
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    // A Report value that no case handles prints nothing, so the launcher count stays 0 and the
    // final check fails the call.
    QString copy;
    switch (report) {
    case Report::AsOf:
    case Report::Quarterly:
    case Report::MainActivities: {
        // One form class serves three reports, all with every budget and the same start date:
        // Quarterly sets CHECKTHRIDR, MainActivities sets CHECKPROJECT1, and AsOf sets neither.
        FORMBGREPORT1 form;
        form.setCHECKALLBUDGET(true);
        form.setTXT_START_DATE(QStringLiteral("30/09/2562"));
        form.setCHECKTHRIDR(report == Report::Quarterly);
        form.setCHECKPROJECT1(report == Report::MainActivities);
        form.CMB_PRINT();
        // Only Quarterly has its own workbook; AsOf and MainActivities both compare against
        // BGReport1_p.xlsx.
        copy = report == Report::Quarterly ? QStringLiteral("BGReport2_p.xlsx") : QStringLiteral("BGReport1_p.xlsx");
        break;
    }
    case Report::ByProject:
    case Report::BySubActivity: {
        // FORMBGREPORT5 is owned and deleted through a FORMBGREPORT4 pointer, and both variants
        // share BGReport4_p.xlsx.
        std::unique_ptr<FORMBGREPORT4> form(report == Report::BySubActivity ? new FORMBGREPORT5 : new FORMBGREPORT4);
        form->setTXT_START_DATE(QStringLiteral("30/09/2562"));
        form->CMB_PRINT();
        copy = QStringLiteral("BGReport4_p.xlsx");
        break;
    }
    case Report::BudgetTypes: {
        FORMMSBUDGETTYPE1 form;
        form.PRINT();
        copy = QStringLiteral("BGTypeList1_p.xlsx");
        break;
    }
    case Report::RequestByProject:
    case Report::RequestByDepartment: {
        const bool byDepartment = report == Report::RequestByDepartment;
        // createRequestForm yields a pointer that the unique_ptr takes over, and both variants are
        // then driven through the FORMIBGREPORT4 interface.
        std::unique_ptr<FORMIBGREPORT4> form(byDepartment ? createRequestForm<FORMIBGREPORT5>()
                                                          : createRequestForm<FORMIBGREPORT4>());
        // The revenue budget: its title is the longest.
        ReportDialog::setComboValue(form->budgetTypeCombo(), QStringLiteral("2"));
        form->CMB_PRINT();
        copy = byDepartment ? QStringLiteral("IBGReport5_p.xlsx") : QStringLiteral("IBGReport4_p.xlsx");
        break;
    }
    case Report::RequestByStrategyPlan:
    case Report::RequestByStrategyPlanDepartment:
    case Report::RequestByPlanOutput: {
        const bool byPlan = report == Report::RequestByPlanOutput;
        // The static_cast gives both arms of the conditional one pointer type.
        std::unique_ptr<FORMIBGREPORT4> form(byPlan ? static_cast<FORMIBGREPORT4 *>(createRequestForm<FORMIBGREPORT7>())
                                                    : createRequestForm<FORMIBGREPORT6>());
        // Special projects: the longest title.
        ReportDialog::setComboValue(form->budgetTypeCombo(), QStringLiteral("4"));
        // For the department variant, the revenue budget type replaces the one set just above
        // before the departments are searched.
        if (report == Report::RequestByStrategyPlanDepartment) {
            // The department with the longest name that has requests of
            // the revenue budget: the subtitle names it.
            ReportDialog::setComboValue(form->budgetTypeCombo(), QStringLiteral("2"));
            QComboBox *departments = form->departmentCombo();
            QList<int> longestFirst;
            // The loop starts at index 1, so the first combo entry is never tried.
            for (int i = 1; i < departments->count(); ++i)
                longestFirst << i;
            // stable_sort keeps combo order among names of equal length. For example, text lengths
            // 5, 9, 9, 3 at indexes 1 to 4 give the try order 2, 3, 1, 4.
            std::stable_sort(longestFirst.begin(), longestFirst.end(), [&](int a, int b) {
                return departments->itemText(a).size() > departments->itemText(b).size();
            });
            for (int i : longestFirst) {
                // Boxes are cleared before each try, so only the current department's print is
                // judged. The loop stops at the first print that shows no box and leaves that
                // department selected. ui.launcher is never cleared, so viewer starts from earlier
                // tries still count toward the one-start check. If every department shows a box,
                // the last try's boxes remain and the call fails.
                ui.boxes.clear();
                departments->setCurrentIndex(i);
                form->CMB_PRINT();
                if (ui.boxes.shown.isEmpty())
                    break;
            }
        } else {
            form->CMB_PRINT();
        }
        copy = byPlan ? QStringLiteral("IBGReport7_p.xlsx") : QStringLiteral("IBGReport6_p.xlsx");
        break;
    }
    // The strategy, source and source-with-strategy request reports run with the forms' defaults
    // and no options set.
    case Report::RequestByStrategy: {
        FORMIBGREPORT1 form;
        form.CMB_PRINT();
        copy = QStringLiteral("IBGReport1_p.xlsx");
        break;
    }
    case Report::RequestBySource: {
        FORMIBGREPORT2 form;
        form.CMB_PRINT();
        copy = QStringLiteral("IBGReport2_p.xlsx");
        break;
    }
    case Report::RequestBySourceStrategy: {
        FORMIBGREPORT3 form;
        form.CMB_PRINT();
        copy = QStringLiteral("IBGReport3_p.xlsx");
        break;
    }
    case Report::ExpenseByDepartment:
    case Report::ExpenseByOutput:
    case Report::ExpenseByAccount:
    case Report::ExpenseByItem:
    case Report::ExpenseByGroup: {
        // Four form classes cover five reports. ExpenseByAccount and ExpenseByItem both use
        // FORMFDREPORT3 and differ only in CHECKBOX1, which every other expense report also sets.
        std::unique_ptr<FORMFDREPORT1> form;
        if (report == Report::ExpenseByDepartment)
            form = std::make_unique<FORMFDREPORT1>();
        else if (report == Report::ExpenseByOutput)
            form = std::make_unique<FORMFDREPORT2>();
        else if (report == Report::ExpenseByGroup)
            form = std::make_unique<FORMFDREPORT4>();
        else
            form = std::make_unique<FORMFDREPORT3>();
        form->setCHECKBOX1(report != Report::ExpenseByItem);
        form->CMB_PRINT();
        // ExpenseByOutput, ExpenseByAccount and ExpenseByItem all compare against
        // FDReport2_p.xlsx.
        copy = report == Report::ExpenseByDepartment ? QStringLiteral("FDReport1_p.xlsx")
               : report == Report::ExpenseByGroup    ? QStringLiteral("FDReport4_p.xlsx")
                                                     : QStringLiteral("FDReport2_p.xlsx");
        break;
    }
    case Report::GfCodes: {
        FORMBGFREPORT1 form;
        form.CMB_PRINT();
        copy = QStringLiteral("BGFReport1_p.xlsx");
        break;
    }
    case Report::TransfersByDepartment:
    case Report::AllTransfers: {
        std::unique_ptr<TransferReportDialog> form;
        if (report == Report::AllTransfers)
            form = std::make_unique<FORMTRREPORT2>();
        else
            form = std::make_unique<FORMTRREPORT1>();
        // Both transfer forms take a fixed range from 1 October 2018 to 30 September 2019 as QDate
        // values. The form 301 cases below pass their dates as day/month/year strings instead.
        form->setREP_DATE(QDate(2018, 10, 1));
        form->setREP_DATE1(QDate(2019, 9, 30));
        form->CMB_PRINT();
        copy = report == Report::AllTransfers ? QStringLiteral("TFReport2_p.xlsx") : QStringLiteral("TFReport1_p.xlsx");
        break;
    }
    case Report::PlanResult:
    case Report::PlanResultSystemDates: {
        FORMBGREPORT7 form;
        // The dates of the system: its subtitle says so.
        form.setCHECKBOX2(report == Report::PlanResultSystemDates);
        form.CMB_PRINT();
        copy = QStringLiteral("BGReport7_p.xlsx");
        break;
    }
    case Report::ByOutput:
    case Report::ByExpenseType: {
        // The static_cast gives both arms of the conditional one pointer type, so either form is
        // owned and driven through QuarterBreakdownDialog; both share BGReport2_p.xlsx with
        // Quarterly.
        std::unique_ptr<QuarterBreakdownDialog> form(report == Report::ByOutput
                                                         ? static_cast<QuarterBreakdownDialog *>(new FORMBGREPORT3)
                                                         : new FORMBGREPORT6);
        form->setCHECKALLBUDGET(true);
        form->CMB_PRINT();
        copy = QStringLiteral("BGReport2_p.xlsx");
        break;
    }
    case Report::Form301:
    case Report::Form301Types:
    case Report::Form301Range:
    case Report::Form301RangeTypes: {
        // range both ticks the date-range box and selects the BGReport92 workbook. The start and
        // end dates are set in every variant, even when that box is off.
        const bool range = report == Report::Form301Range || report == Report::Form301RangeTypes;
        FORMBGREPORT9 form;
        form.setCHECKRDATE(range);
        form.setREP_DATE(QStringLiteral("01/10/2018"));
        form.setREP_DATE1(QStringLiteral("31/03/2019"));
        // Every budget type ticked one by one: the line below the title
        // names them all, the longest it gets.
        if (report == Report::Form301Types || report == Report::Form301RangeTypes) {
            // The all-budget box is cleared first so the individual ticks decide the selection.
            // List view items are numbered from 1 to ITEMCOUNT inclusive.
            form.setCHECKALLBUDGET(false);
            for (int n = 1; n <= form.LISTVIEW1()->ITEMCOUNT(); ++n)
                form.LISTVIEW1()->SETCHECKED(n, true);
        }
        form.CMB_PRINT();
        copy = range ? QStringLiteral("BGReport92_p.xlsx") : QStringLiteral("BGReport9_p.xlsx");
        break;
    }
    case Report::ActionPlan:
    case Report::ActionPlanBySource:
    case Report::ActionPlanByTactic:
    case Report::ActionPlanDetailed: {
        // Four action-plan forms are owned through FORMIBGREPORT8, and all of them compare against
        // IBGReport8_p.xlsx.
        std::unique_ptr<FORMIBGREPORT8> form;
        if (report == Report::ActionPlan)
            form.reset(createRequestForm<FORMIBGREPORT8>());
        else if (report == Report::ActionPlanBySource)
            form.reset(createRequestForm<FORMIBGREPORT81>());
        else if (report == Report::ActionPlanByTactic)
            form.reset(createRequestForm<FORMIBGREPORT82>());
        else
            form.reset(createRequestForm<FORMIBGREPORT83>());
        form->CMB_PRINT();
        copy = QStringLiteral("IBGReport8_p.xlsx");
        break;
    }
    }
    // A run passes only if no message box was recorded and the viewer started exactly once. For
    // example, two boxes with one start set why to "boxes A|B, 1 viewer starts" and return an
    // empty string.
    if (!ui.boxes.shown.isEmpty() || ui.launcher.started.size() != 1) {
        *why = QStringLiteral("boxes %1, %2 viewer starts").arg(ui.boxes.texts().join(u'|')).arg(ui.launcher.started.size());
        return QString();
    }
    return copy;
}

// The size of 34 matches the 34 initializers; a shorter list would leave trailing entries
// zero-initialized instead of failing to compile. Each name and each Report value appears once.
const NamedReport kEveryReport[34] = {
    {"as of", Report::AsOf},
    {"quarterly", Report::Quarterly},
    {"main activities", Report::MainActivities},
    {"by project", Report::ByProject},
    {"by sub-activity", Report::BySubActivity},
    {"budget types", Report::BudgetTypes},
    {"request by project", Report::RequestByProject},
    {"request by department", Report::RequestByDepartment},
    {"request by strategy", Report::RequestByStrategy},
    {"request by source", Report::RequestBySource},
    {"request by source and strategy", Report::RequestBySourceStrategy},
    {"request by strategy, plan and project", Report::RequestByStrategyPlan},
    {"request by strategy, plan and project of a department", Report::RequestByStrategyPlanDepartment},
    {"request by plan, output and project", Report::RequestByPlanOutput},
    {"expenses by department", Report::ExpenseByDepartment},
    {"expenses by output", Report::ExpenseByOutput},
    {"expenses by account", Report::ExpenseByAccount},
    {"expenses by item", Report::ExpenseByItem},
    {"expenses by group", Report::ExpenseByGroup},
    {"gf codes", Report::GfCodes},
    {"transfers by department", Report::TransfersByDepartment},
    {"all transfers", Report::AllTransfers},
    {"plan and result", Report::PlanResult},
    {"plan and result by system dates", Report::PlanResultSystemDates},
    {"by output", Report::ByOutput},
    {"by expense type", Report::ByExpenseType},
    {"form 301", Report::Form301},
    {"form 301 of every type", Report::Form301Types},
    {"form 301 by dates", Report::Form301Range},
    {"form 301 by dates of every type", Report::Form301RangeTypes},
    {"action plan", Report::ActionPlan},
    {"action plan by source", Report::ActionPlanBySource},
    {"action plan by tactic", Report::ActionPlanByTactic},
    {"action plan detailed", Report::ActionPlanDetailed},
};
