#pragma once
#include "shell/formregistry.h"

// The report dialogs of the disbursement reports and the spending action
// plan, for the main menu's commands 22592, 22593, 22596 and 22597.
void registerDisbursementForms(shell::FormRegistry &registry);
