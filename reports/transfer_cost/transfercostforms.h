#pragma once
#include "shell/formregistry.h"

// The report dialogs of the expense reports, the GF code comparison and the
// transfer reports, for the main menu's commands 22614, 22615, 22617 and
// 22620 to 22623.
void registerTransferCostForms(shell::FormRegistry &registry);
