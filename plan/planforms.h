#pragma once
// Registers the real forms of the budget plan with the form registry, so that
// their main-menu commands open them instead of the placeholders.
namespace shell {
class FormRegistry;
}

void registerPlanForms(shell::FormRegistry &registry);
