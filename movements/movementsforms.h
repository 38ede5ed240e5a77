#pragma once
// Registration of the movement forms in the shell's form registry.
namespace shell {
class FormRegistry;
}

void registerMovementsForms(shell::FormRegistry &registry);
