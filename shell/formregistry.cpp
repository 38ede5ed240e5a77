/*
 * Keeps two tables keyed by class name, real factories and placeholder captions. Every lookup
 * consults the real table first, so a placeholder shows through only for a name that no layer has
 * registered.
 */
#include "shell/formregistry.h"

#include <QDialog>

namespace shell {

FormRegistry &FormRegistry::instance()
{
    // One registry for the whole program, built on first use.
    static FormRegistry registry;
    return registry;
}

void FormRegistry::add(const QString &className, Factory factory)
{
    // A second add under the same name replaces the first factory.
    m_real.insert(className, std::move(factory));
}

void FormRegistry::addPlaceholder(const QString &className, const QString &caption)
{
    m_placeholders.insert(className, caption);
}

bool FormRegistry::contains(const QString &className) const
{
    return m_real.contains(className) || m_placeholders.contains(className);
}

bool FormRegistry::isPlaceholder(const QString &className) const
{
    // True only for a name that has a caption but no real factory.
    return !m_real.contains(className) && m_placeholders.contains(className);
}

QDialog *FormRegistry::create(const QString &className, QWidget *owner) const
{
    if (const auto it = m_real.constFind(className); it != m_real.cend())
        return (*it)(owner);
    if (const auto it = m_placeholders.constFind(className); it != m_placeholders.cend()) {
        // A name of the menu that no layer registered: an empty dialog named
        // and captioned as the menu says.
        auto *dialog = new QDialog(owner);
        dialog->setObjectName(className);
        dialog->setWindowTitle(*it);
        return dialog;
    }
    return nullptr;
}

QStringList FormRegistry::names() const
{
    // Merges both tables without repeating a name held by both, then sorts the result.
    QStringList out = m_real.keys();
    for (auto it = m_placeholders.cbegin(); it != m_placeholders.cend(); ++it)
        if (!m_real.contains(it.key()))
            out << it.key();
    out.sort();
    return out;
}

void FormRegistry::clear()
{
    m_real.clear();
    m_placeholders.clear();
}

} // namespace shell
