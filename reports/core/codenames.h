#pragma once
// The names of a code table, read whole once per report (the code tables are
// small) instead of joined to every row in SQL.
#include "foundation/value.h"
#include "reports/core/rowreader.h"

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
    // A code table: its name (in mis), key column and name column.
    struct Table
    {
        const char *table, *key, *name;
    };
    CodeNames(RowReader &reader, const char *table, const char *key, const char *name);
    // With the rows of selectAll(table) read already (with other selects at
    // the same time, say).
    CodeNames(RowReader &reader, const Table &table, const RowSet &all);
    // The select of the whole table: code and name.
    static QString selectAll(const Table &table);

    // The name of a code; no value for no code or no row.
    Value of(const Value &code);
    Value of(const QString &code);
    // The same, with the code asked last and its name kept: rows that come
    // sorted by their codes ask one code many times in a row, and are
    // answered without making a text of the code or hashing it.
    const Value &ofLast(QStringView code);
    // The name of a code as far as the table read whole answers it, without
    // asking the database: the row's name for a code found as it stands, no
    // value for one whose folded form matches no key; nullptr for a code that
    // only resembles a key, which of() asks. It changes nothing, so several
    // threads may call it at once.
    const Value *held(const QString &code) const;

private:
    void keep(const RowSet &all);

    RowReader &m_reader;
    QString m_lookup;
    QHash<QString, Value> m_names;
    QHash<QString, Value> m_asked;
    QSet<QString> m_folded;
    bool m_held = false;
    QString m_lastCode;
    Value m_lastName;
};

// The main activities' names.
inline constexpr CodeNames::Table kMainActivityNames{"ActivityType", "ActivityType_Id", "ActivityType_Name"};
