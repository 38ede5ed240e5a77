#pragma once
#include "shell/formregistry.h"

// Registers the shell's forms and placeholders, then the real forms of every
// form layer (see shell/formregistry.h).
void registerAllForms(shell::FormRegistry &registry);
