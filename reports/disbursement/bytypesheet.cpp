/*
 * Writes the by-type disbursement sheet straight through the run's spreadsheet. write() starts at
 * row 5 with one section per printed type and then the all-types section. Each section walks the
 * departments, writes a row for each and keeps sums for the section, the current faculty and each
 * department. The all-types section prints the per-department sums that the type sections built
 * up, so it must come last. m_next is the row cursor that all methods share and move forward.
 */
#include "reports/disbursement/bytypesheet.h"

ByTypeSheet::ByTypeSheet(ReportRun &run, Layout layout, const RowSet &faculties, const RowSet &departments,
                         const RowSet &amounts)
    : m_run(run)
    , m_layout(std::move(layout))
    , m_departments(departments)
    , m_amounts(amounts)
    , m_amountRow(firstRowByKey(amounts, keyOfFields12))
    , m_departmentSums(departments.size(), Values(m_layout.valueCount))
    , m_facultySums(m_layout.valueCount)
{
    // The first row for a faculty id gives its name; later rows with the same id are ignored.
    for (const Row &f : faculties) {
        const QString id = textAt(f, 0);
        if (!m_facultyNames.contains(id))
            m_facultyNames.insert(id, f.value(1));
    }
}

QString ByTypeSheet::allTypesCaption()
{
    return QStringLiteral("** รวมทุกแหล่งงบประมาณ **");
}

void ByTypeSheet::add(Values &into, const Values &values)
{
    // Adds element by element up to the shorter length, so values past the shorter one are
    // dropped.
    for (int i = 0; i < into.size() && i < values.size(); ++i)
        into[i] += values[i];
}

void ByTypeSheet::write(const QList<PrintedType> &types)
{
    // Resets the cursor so that each call to write() starts at row 5.
    m_next = 5;
    for (const PrintedType &t : types)
        section(&t.id, t.name);
    section(nullptr, allTypesCaption());
}

// One section: a type section when typeId is given, else the all-types one.
void ByTypeSheet::section(const QString *typeId, const QString &caption)
{
    SpreadsheetComponent &sheet = m_run.sheet();
    const int header = m_next;
    sheet.SETCELLS(header, 1, caption);
    m_run.boldCells(header, 1, m_layout.lastColumn);
    ++m_next;

    const int first = m_next;
    m_facultyFirst = m_next;
    m_facultyKey = m_layout.startFacultyKey;
    m_facultyHeader = 0;
    m_facultySums = Values(m_layout.valueCount);
    Values sums(m_layout.valueCount);

    for (int d = 0; d < m_departments.size(); ++d) {
        const Row &dep = m_departments.at(d);
        const QString depId = textAt(dep, 0);
        Values values;
        if (typeId) {
            const auto it = m_amountRow.constFind(*typeId + depId);
            // A department without an amounts row for this type gets no row and adds nothing to
            // any sum.
            if (it == m_amountRow.cend())
                continue;
            values = m_layout.valuesOf(m_amounts.at(*it));
        } else {
            values = m_departmentSums.at(d);
        }
        const QString facultyId = depId.left(2);
        // A faculty is the first two characters of the department id; a change closes the previous
        // faculty first.
        if (!m_facultyKey || *m_facultyKey != facultyId)
            changeFaculty(facultyId);

        sheet.SETCELLS(m_next, 2, QStringLiteral("    ") + textAt(dep, 1));
        m_layout.writeValues(m_next, values);
        add(sums, values);
        add(m_facultySums, values);
        // Only type sections add to m_departmentSums; the all-types section reads them.
        if (typeId)
            add(m_departmentSums[d], values);
        ++m_next;
        if (typeId && m_layout.afterDepartment)
            m_layout.afterDepartment(*this, *typeId, depId);
    }
    closeFaculty();
    m_layout.writeValues(header, sums);
    ++m_next; // the empty row that ends the section
    m_run.groupRows(first, m_next - 1);
}

void ByTypeSheet::changeFaculty(const QString &facultyId)
{
    // A header of 0 means the faculty being left had no header row, so its sums are not written.
    if (m_facultyHeader > 0)
        m_layout.writeValues(m_facultyHeader, m_facultySums);
    m_run.groupRows(m_facultyFirst, m_next - 1);
    m_facultySums = Values(m_layout.valueCount);
    m_facultyKey = facultyId;
    m_facultyHeader = 0;
    const auto it = m_facultyNames.constFind(facultyId);
    if (it != m_facultyNames.cend()) {
        m_run.sheet().SETCELLS(m_next, 2, *it);
        m_run.boldCells(m_next, 2, m_layout.lastColumn);
        m_facultyHeader = m_next;
        ++m_next;
    }
    // The new faculty's group begins below its header row, if it has one.
    m_facultyFirst = m_next;
}

// The end of a section's departments: only a faculty with a header row is
// closed; a last faculty without one gets no group.
void ByTypeSheet::closeFaculty()
{
    if (m_facultyHeader <= 0)
        return;
    m_layout.writeValues(m_facultyHeader, m_facultySums);
    m_run.groupRows(m_facultyFirst, m_next - 1);
    m_facultyHeader = 0;
}
