#pragma once
// The names of a code table, read whole once per report run (the code tables
// are small) instead of joined to every row in SQL.
#include "foundation/value.h"
#include "reports/common/reportrun.h"

#include <QHash>
#include <QSet>
#include <QString>

// A code found as it stands takes that row's name: the key is the table's
// primary key, so the database's own comparison meets that row and no other.
// A code not found as it stands (another case, say) is asked of the database
// by a bound look-up, once per distinct code, so that the database's
// comparison of the key column decides, as it does in a join. A code whose
// folded form (lower case, no trailing blanks) matches no code of the table
// meets no row under an exact comparison, SQLite's NOCASE or a comparison
// that ignores case and trailing blanks either, and has no name without
// asking.
class CodeNames
{
public:
    CodeNames(ReportRun &run, const char *table, const char *key, const char *name);
    // The same from the table's rows (code, name) read already, say together
    // with other selects.
    CodeNames(ReportRun &run, const char *table, const char *key, const char *name, const RowSet &all);

    // The name of a code; no value for no code or no row.
    Value of(const Value &code);
    Value of(const QString &code);

private:
    ReportRun &m_run;
    QString m_lookup;
    QHash<QString, Value> m_names;
    QHash<QString, Value> m_asked;
    QSet<QString> m_folded;
};
