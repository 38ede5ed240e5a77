#pragma once
#include "shell/formregistry.h"

// The report dialogs of the quarterly reports, for the main menu's commands
// 22595, 22598, 22599 and 22600.
void registerQuarterlyForms(shell::FormRegistry &registry);
