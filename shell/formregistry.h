#pragma once
// Form classes by name. The main menu binds each command number to a name:
// a method of the main window or the class name of a form. For a form it asks
// this registry to create the form with the main window as owner, then shows
// it modally and destroys it.
//
// Registration is explicit (self-registering statics in static libraries
// would be dropped by the linker). Each form layer has one header and one
// function that registers its real forms; app/formlayers.cpp calls each of
// them (a new layer is added there and linked in app/CMakeLists.txt):
//
//     layer                  header                                    function
//     plan                   plan/planforms.h                          registerPlanForms
//     movements              movements/movementsforms.h                registerMovementsForms
//     reports/disbursement   reports/disbursement/disbursementforms.h  registerDisbursementForms
//     reports/quarterly      reports/quarterly/quarterlyforms.h        registerQuarterlyForms
//     reports/request        reports/request/requestforms.h            registerRequestForms
//     reports/actionplan     reports/actionplan/actionplanforms.h      registerActionPlanForms
//     reports/transfer_cost  reports/transfer_cost/transfercostforms.h registerTransferCostForms
//
// The header declares `void registerXxxForms(shell::FormRegistry &registry);`
// and its .cpp (in the layer's library) holds one line per form, which
// replaces the menu's placeholder of the same name:
//
//     registry.add<FORM_CUTBUDGET1>("FORM_CUTBUDGET1");
//
// Tests that exercise the menu with the real forms call registerAllForms()
// (app/formlayers.h, library formlayers) on FormRegistry::instance().
//
// The form class needs a constructor taking the owner widget as its first
// argument and nothing else. The shell registers a placeholder (class name and
// menu caption) for every form the menu names; a placeholder that no layer
// replaces creates an empty dialog of that name and caption. A real
// registration always wins over a placeholder, whatever the order of the calls.
#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace shell {

class FormRegistry
{
public:
    using Factory = std::function<QDialog *(QWidget *owner)>;

    // The program's registry, which the main menu uses.
    static FormRegistry &instance();

    void add(const QString &className, Factory factory);
    template <class Form>
    void add(const QString &className)
    {
        add(className, [](QWidget *owner) -> QDialog * { return new Form(owner); });
    }
    // An empty dialog named className with the caption, until the real form
    // is registered.
    void addPlaceholder(const QString &className, const QString &caption);

    bool contains(const QString &className) const;
    bool isPlaceholder(const QString &className) const;
    // A new form, owned by the caller (parented to owner); nullptr when the
    // name is unknown.
    QDialog *create(const QString &className, QWidget *owner) const;
    QStringList names() const;
    void clear();

private:
    QHash<QString, Factory> m_real;
    QHash<QString, QString> m_placeholders; // class name -> caption
};

// The shell's own forms (FORMCHANGBYEAR) and a placeholder for every other
// form that the main menu opens.
void registerShellForms(FormRegistry &registry);

} // namespace shell
