#pragma once
// Checks of a report dialog as a user sees it: every direct label, button,
// combo box and edit shows its whole caption at the height its font needs,
// lies inside the dialog, and the dialog fits a 1366 x 768 screen. Also
// writes a picture of it to <build>/screenshots/<name>.png.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

namespace dialogcheck {

// What is wrong with the shown dialog's layout; empty when nothing.
inline QStringList problems(QDialog &d, const QString &pictureName)
{
    QStringList out;
    d.show();
    if (!QTest::qWaitForWindowExposed(&d))
        return {QStringLiteral("dialog not shown")};
    if (d.width() > 1366 || d.height() > 768)
        out << QStringLiteral("dialog %1x%2 larger than 1366x768").arg(d.width()).arg(d.height());
    for (QWidget *w : d.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible()
            || (!qobject_cast<QLabel *>(w) && !qobject_cast<QAbstractButton *>(w) && !qobject_cast<QComboBox *>(w)
                && !qobject_cast<QLineEdit *>(w)))
            continue;
        const QSize hint = w->sizeHint();
        if (w->width() < hint.width() || w->height() < hint.height())
            out << QStringLiteral("%1: %2x%3, needs %4x%5")
                       .arg(w->objectName()).arg(w->width()).arg(w->height()).arg(hint.width()).arg(hint.height());
        if (!d.rect().contains(QRect(w->mapTo(&d, QPoint(0, 0)), w->size())))
            out << QStringLiteral("%1: outside the dialog").arg(w->objectName());
    }
    const QString dir = QDir(qEnvironmentVariable("BUDGET_BINARY_DIR", QStringLiteral("."))).filePath("screenshots");
    if (!QDir().mkpath(dir) || !d.grab().save(QDir(dir).filePath(pictureName + QStringLiteral(".png"))))
        out << QStringLiteral("picture not written");
    return out;
}

} // namespace dialogcheck
