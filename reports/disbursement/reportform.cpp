/*
 * Gives every report dialog the same look. setUp sets the form font at 16 and a cyan background,
 * and returns the dialog units measured in that font. label and checkBox create named, placed
 * children with that same background.
 */
#include "reports/disbursement/reportform.h"

#include "shell/formstyle.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>

namespace reportform {

namespace {
const QColor kCyan(128, 255, 255);
}

DialogUnits setUp(QDialog *dialog)
{
    const QFont font = thaiFormFont(16);
    dialog->setFont(font);
    shell::setBackground(dialog, kCyan);
    return DialogUnits(font);
}

QFont angsanaFont()
{
    QFont f(QStringLiteral("AngsanaUPC"), 16);
    // The style hint lets Qt pick a sans-serif substitute when AngsanaUPC is missing.
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(angsanaFont());
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shell::setBackground(l, kCyan);
    l->setGeometry(geometry);
    return l;
}

QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    shell::setBackground(c, kCyan);
    c->setGeometry(geometry);
    return c;
}

} // namespace reportform
