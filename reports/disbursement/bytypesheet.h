#pragma once
// The sheet of the disbursement reports by budget type (as of a date, by
// quarter, with main activities): one section per printed budget type with
// the departments under their faculties, then the section
// "** รวมทุกแหล่งงบประมาณ **" that lists every department again with its
// figures summed over the printed types.
//
// Each section has a header row (column 1 the type's name, bold from column 1
// to the last amount column) that receives the section's sums when it closes,
// faculty header rows (column 2, bold from column 2) that receive the faculty
// sums, department rows ("    " + name in column 2) and one empty row; the
// section's rows below its header form one outline group and so do the rows
// under each faculty header. The reports differ in their values per row, the
// columns those values fill and what follows a department row.
#include "foundation/value.h"
#include "reports/disbursement/reportrun.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

struct PrintedType
{
    QString id;   // as the list holds it, untrimmed
    QString name; // trimmed
};

class ByTypeSheet
{
public:
    using Values = QVector<Amount>;

    struct Layout
    {
        int lastColumn = 9;      // last column of the bold ranges
        int valueCount = 6;      // values per row, summed per group
        // The values of an amounts row.
        std::function<Values(const Row &amounts)> valuesOf;
        // Writes a row's values into its amount cells (a header row: its sums).
        std::function<void(int row, const Values &values)> writeValues;
        // Faculty key at the start of each section; none: a key that no
        // faculty id equals.
        std::optional<QString> startFacultyKey;
        // Called after a department row of a type section has been written
        // and the next row has moved on; it may write rows of its own at
        // nextRow(), moving it on with advance().
        std::function<void(ByTypeSheet &sheet, const QString &typeId, const QString &depId)> afterDepartment;
    };

    ByTypeSheet(ReportRun &run, Layout layout, const RowSet &faculties, const RowSet &departments,
                const RowSet &amounts);

    // Writes the type sections and the all-types section from row 5 on.
    void write(const QList<PrintedType> &types);

    // The next free row; afterDepartment writes there and moves it on.
    int nextRow() const { return m_next; }
    void advance() { ++m_next; }

    static QString allTypesCaption();

private:
    void section(const QString *typeId, const QString &caption);
    void changeFaculty(const QString &facultyId);
    void closeFaculty();
    static void add(Values &into, const Values &values);

    ReportRun &m_run;
    Layout m_layout;
    const RowSet &m_departments;
    const RowSet &m_amounts;
    QHash<QString, QVariant> m_facultyNames; // first row per faculty id
    QHash<QString, int> m_amountRow;         // first amounts row per key
    QVector<Values> m_departmentSums;        // all-types sums per department

    int m_next = 5;
    std::optional<QString> m_facultyKey;
    int m_facultyHeader = 0; // 0: none open
    int m_facultyFirst = 0;
    Values m_facultySums;
};
