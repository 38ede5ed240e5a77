/*
 * Registers seven report dialog classes with the form registry passed in, each under a string key
 * spelled exactly like its class name. The FORMTRREPORT keys are the two transfer-report dialogs
 * built on TransferReportDialog.
 */
#include "reports/transfer_cost/transfercostforms.h"

#include "reports/transfer_cost/formbgfreport1.h"
#include "reports/transfer_cost/formfdreport1.h"
#include "reports/transfer_cost/formfdreport2.h"
#include "reports/transfer_cost/formfdreport3.h"
#include "reports/transfer_cost/formfdreport4.h"
#include "reports/transfer_cost/formtrreport1.h"
#include "reports/transfer_cost/formtrreport2.h"

void registerTransferCostForms(shell::FormRegistry &registry)
{
    registry.add<FORMFDREPORT1>(QStringLiteral("FORMFDREPORT1"));
    registry.add<FORMFDREPORT2>(QStringLiteral("FORMFDREPORT2"));
    registry.add<FORMFDREPORT3>(QStringLiteral("FORMFDREPORT3"));
    registry.add<FORMFDREPORT4>(QStringLiteral("FORMFDREPORT4"));
    registry.add<FORMBGFREPORT1>(QStringLiteral("FORMBGFREPORT1"));
    registry.add<FORMTRREPORT1>(QStringLiteral("FORMTRREPORT1"));
    registry.add<FORMTRREPORT2>(QStringLiteral("FORMTRREPORT2"));
}
