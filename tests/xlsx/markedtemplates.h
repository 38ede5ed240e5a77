#pragma once
// The built report templates copied into a test's report folder, each with a
// marker text in the row below its prepared rows: after a report ran, the
// marker's row shows how many rows the report inserted or deleted.
#include <QMap>
#include <QString>

// Copies <BUDGET_BINARY_DIR>/reports_out/<name>.xlsx into folder for each name
// of markerRows, with text written into the given column of its marker row.
// False with the reason in error when a template cannot be read or written.
bool copyMarkedTemplates(const QString &folder, const QMap<QString, int> &markerRows, int column, const QString &text,
                         QString *error);
