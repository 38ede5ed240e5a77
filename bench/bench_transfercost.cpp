// Figures of the expense reports, the GF code comparison and the transfer
// reports on a large demo year: the time from the print button to the saved
// working copy, on SQLite and, when the server of tools/pgtest.sh is known
// (BUDGET_PG_HOST ...), on PostgreSQL.
//
//     build/bench/bench_transfercost [scale] [rounds] [only]   (default 200: 50,000 sub-activities; 5 rounds)
//
// With `only`, just the reports whose printed name contains that text.
//
// The year is loaded once (the load ends with ANALYZE); each report runs
// `rounds` times (benchreport.h prints the figures). Build in Release for
// figures worth comparing.
#include "benchreport.h"
#include "benchyear.h"
#include "db/setup.h"
#include "foundation/testing/scripted.h"
#include "reports/transfer_cost/formbgfreport1.h"
#include "reports/transfer_cost/formfdreport1.h"
#include "reports/transfer_cost/formfdreport2.h"
#include "reports/transfer_cost/formfdreport3.h"
#include "reports/transfer_cost/formfdreport4.h"
#include "reports/transfer_cost/formtrreport1.h"
#include "reports/transfer_cost/formtrreport2.h"
#include "shell/sharedstate.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

int g_rounds = 5;
QString g_only;

void run(const QString &backend, int scale)
{
    const bench::ReportYear year(backend, scale, QStringLiteral("budget_bench_tc"),
                                 {QStringLiteral("FDReport1"), QStringLiteral("FDReport2"), QStringLiteral("FDReport4"),
                                  QStringLiteral("BGFReport1"), QStringLiteral("TFReport1"), QStringLiteral("TFReport2")});
    if (!year.ok())
        return;
    ScriptedSeams ui; // no viewer is started; boxes are recorded
    auto time = [&](const char *name, const std::function<void()> &print) {
        if (QString::fromLatin1(name).contains(g_only, Qt::CaseInsensitive))
            bench::report(backend, name, g_rounds, print);
    };
    {
        FORMFDREPORT1 form;
        time("expenses by department (FDReport1)", [&] { form.CMB_PRINT(); });
    }
    {
        FORMFDREPORT2 form;
        time("expenses by output (FDReport1)", [&] { form.CMB_PRINT(); });
    }
    {
        FORMFDREPORT3 form;
        time("expenses by account (FDReport2)", [&] { form.CMB_PRINT(); });
        form.setCHECKBOX1(false);
        time("expenses by item (FDReport1)", [&] { form.CMB_PRINT(); });
    }
    {
        FORMFDREPORT4 form;
        time("by department, plan group (FDRep4)", [&] { form.CMB_PRINT(); });
        form.setCHECKBOX1(false);
        time("by department, item group (FDRep4)", [&] { form.CMB_PRINT(); });
    }
    {
        FORMBGFREPORT1 form;
        time("GF code comparison (BGFReport1)", [&] { form.CMB_PRINT(); });
    }
    {
        FORMTRREPORT1 form;
        form.setREP_DATE(QDate(2018, 10, 1));
        form.setREP_DATE1(QDate(2019, 9, 30));
        time("transfers, all departments (TFR1)", [&] { form.CMB_PRINT(); });
        ReportDialog::setComboValue(form.findChild<QComboBox *>(QStringLiteral("CBB_DEP_ID")), QStringLiteral("13002"));
        time("transfers out of 13002 (TFReport1)", [&] { form.CMB_PRINT(); });
    }
    {
        FORMTRREPORT2 form;
        form.setREP_DATE(QDate(2018, 10, 1));
        form.setREP_DATE1(QDate(2019, 9, 30));
        time("all transfers (TFReport2)", [&] { form.CMB_PRINT(); });
    }
    for (const auto &b : ui.boxes.shown)
        std::printf("%-8s box: %s\n", qPrintable(backend), qPrintable(b.text));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 3)
        g_only = QString::fromLocal8Bit(argv[3]);
    return bench::runOnBackends(argc, argv, &g_rounds, run);
}
