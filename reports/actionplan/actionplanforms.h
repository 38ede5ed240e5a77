#pragma once
// The action-plan summaries for the main menu's commands 22609 to 22612
// (FORMIBGREPORT8, 81, 82, 83). The menu keeps 22611 and 22612 disabled; their
// forms are registered all the same.
#include "shell/formregistry.h"

void registerActionPlanForms(shell::FormRegistry &registry);
