#pragma once
// The budget-request summaries for the main menu's commands 22602 to 22606.
#include "shell/formregistry.h"

#include <QString>

// Registers a dialog whose filling step runs after its construction
// (FORMIBGREPORT4 and its subclasses, createRequestForm in formibgreport4.h),
// named className as the main menu expects.
template <class Form>
void registerRequestForm(shell::FormRegistry &registry, const QString &className)
{
    registry.add(className, [className](QWidget *owner) -> QDialog * {
        auto *form = new Form(owner);
        form->setObjectName(className);
        form->POSTINIT();
        return form;
    });
}

void registerRequestForms(shell::FormRegistry &registry);
