/*
 * For each name in markerRows, opens that template's Sheet1 from the build's reports_out folder,
 * writes text at the marker row in the given column, and saves it into folder under the same name;
 * the first failure stops the loop.
 */
#include "markedtemplates.h"

#include "foundation/xlsx/workbook.h"

#include <exception>

bool copyMarkedTemplates(const QString &folder, const QMap<QString, int> &markerRows, int column, const QString &text,
                         QString *error)
{
    const QString built = qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out/");
    for (auto it = markerRows.cbegin(); it != markerRows.cend(); ++it) {
        const QString source = built + it.key() + QStringLiteral(".xlsx");
        try {
            auto book = xlsx::Workbook::fromFile(source, QStringLiteral("Sheet1"));
            book->setText(it.value(), column, text);
            book->save(folder + it.key() + QStringLiteral(".xlsx"));
        } catch (const std::exception &e) {
            *error = QStringLiteral("template %1: %2").arg(source, QString::fromLocal8Bit(e.what()));
            // Templates saved in earlier rounds stay in folder when a later one fails.
            return false;
        }
    }
    return true;
}
