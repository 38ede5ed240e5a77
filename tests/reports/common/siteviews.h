#pragma once
// The views of a site that brings its own database: mis.v_VCPaid_Item,
// mis.v_ActivityPaid2, mis.v_gf_Activity, mis.v_Activity1 and
// mis.v_Activity2 made again over tables of the finance side, so that what
// a report reads through them differs from what our own tables behind the
// views hold. A report that reads those tables instead of the views then
// shows it.
//
//     QuarterYear year{TestDb::SQLite};
//     QVERIFY2(siteviews::install(year.db(), &error), qPrintable(error));
//     year.db().exec("DB_MIS1", "insert into mis.fin_Activity (...) values (...)");
//
// The tables (schema mis of DB_MIS1, empty at first; codes compared without
// regard to case on SQLite, as the site's own server does; amounts
// NUMERIC(15,2); Buddhist-era dates as texts "dd/mm/yyyy"):
//   fin_Activity     the sub-activities as the finance side keeps them:
//                    Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id,
//                    Budget_Amt, Income_Amt, Paid_Amt, ChangeDue_Amt,
//                    TransferIn_Amt, TransferOut_Amt, Remark, ScheduleMonth,
//                    Project_Id and the names of their codes
//                    BudgetType_Name, ActivityType_Name, ProjectType_Name,
//                    PlanSubType_Name, PlanType_Name, PaidSubType_Name,
//                    PaidType_Name, Dep_Name, DepType_Name, DepSubType_Name,
//                    Fund_Name, FundType_Name;
//                    v_Activity1 and v_Activity2 are its rows;
//   fin_Voucher      paid voucher items with their head's date and mark:
//                    PaidVC_No, Item_No, VC_No, CutPaid_No, Act_Id, Dep_Id,
//                    PGI_ID, Account_No, Amount, Paid_Date, Mark;
//                    v_VCPaid_Item gives Amount as VC_Amount2 and Mark as
//                    h_Chk;
//   fin_Posting      disbursements as the finance side posted them:
//                    CutPaid_No, Act_Id, Amount, Mark, Post_Date;
//                    v_ActivityPaid2 gives Amount as Cut_Amt and Mark as chk;
//   fin_GfCode       GF codes of sub-activities with their names: Act_Id,
//                    Budget_Id, Budget_Name, Func_Id, Func_Name, Fund_Id,
//                    Fund_Name, Limit_Amount, Budget_Amt; v_gf_Activity is
//                    its rows.
// The database is dropped when the fixture ends (not handed to the next one).
#include "db/testing/testdb.h"

#include <QString>
#include <QStringList>

namespace siteviews {

// Creates the tables above in DB_MIS1 and makes the five views again over
// them, on the fixture's backend. False with *error when a statement fails.
bool install(budgetdb::TestDb &db, QString *error);

// The five views that install() makes again.
QStringList viewNames();

} // namespace siteviews
