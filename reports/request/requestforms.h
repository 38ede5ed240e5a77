#pragma once
// The budget-request summaries for the main menu's commands 22602 to 22608.
#include "shell/formregistry.h"

void registerRequestForms(shell::FormRegistry &registry);
