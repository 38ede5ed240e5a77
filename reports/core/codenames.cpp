/*
 * Maps the codes of one code table to their names. The constructor keeps every row of the whole
 * table, read once. held() answers from that copy alone. of() falls back to a bound look-up and
 * remembers each answer, and ofLast() keeps only the last code and its name. The set of folded
 * codes lets a code that can meet no key get no value without a query.
 */
#include "reports/core/codenames.h"

namespace {

// Only trailing whitespace is cut before lowering the case, so "AB " folds to "ab" while " AB"
// keeps its leading blank.
QString folded(const QString &code)
{
    qsizetype n = code.size();
    while (n > 0 && code.at(n - 1).isSpace())
        --n;
    return code.left(n).toLower();
}

} // namespace

// Delegates: the whole-table select runs first, and its rows go to the other constructor.
CodeNames::CodeNames(RowReader &reader, const char *table, const char *key, const char *name)
    : CodeNames(reader, Table{table, key, name}, reader.select(selectAll(Table{table, key, name})))
{
}

CodeNames::CodeNames(RowReader &reader, const Table &table, const RowSet &all)
    : m_reader(reader)
{
    // Built once per table. The table and column names are pasted in as text, and only the code is
    // bound at the "?".
    m_lookup = QStringLiteral("select x.%1 from mis.%2 x where x.%3 = ?")
                   .arg(QLatin1String(table.name), QLatin1String(table.table), QLatin1String(table.key));
    keep(all);
}

QString CodeNames::selectAll(const Table &table)
{
    return QStringLiteral("select x.%1, x.%2 from mis.%3 x")
        .arg(QLatin1String(table.key), QLatin1String(table.name), QLatin1String(table.table));
}

void CodeNames::keep(const RowSet &all)
{
    m_names.reserve(all.size());
    m_folded.reserve(all.size());
    // A row with an empty code is left out of both the names and the folded set. A later row with
    // the same code replaces the earlier name.
    for (const Row &r : all)
        if (!isEmptyValue(r.value(0))) {
            const QString code = r.at(0).toString();
            m_names.insert(code, r.value(1));
            m_folded.insert(folded(code));
        }
}

Value CodeNames::of(const Value &code)
{
    if (isEmptyValue(code))
        return Value();
    return of(code.toString());
}

// Three answers. For example, with key "AB": "AB" gives its row's name; "Ab" folds to "ab", which
// is in the set, so the answer is nullptr; "XY" gives kNoName. kNoName is static, so the pointer
// stays valid after the call.
const Value *CodeNames::held(const QString &code) const
{
    static const Value kNoName;
    const auto found = m_names.constFind(code);
    if (found != m_names.constEnd())
        return &*found;
    if (!m_folded.contains(folded(code)))
        return &kNoName;
    return nullptr;
}

Value CodeNames::of(const QString &code)
{
    if (const Value *name = held(code))
        return *name;
    // Answers from the database are kept, empty ones too, so a distinct code is asked only once.
    const auto asked = m_asked.constFind(code);
    if (asked != m_asked.constEnd())
        return *asked;
    const RowSet rows = m_reader.select(m_lookup, {}, {code});
    const Value name = rows.isEmpty() ? Value() : rows.first().value(0);
    m_asked.insert(code, name);
    return name;
}

const Value &CodeNames::ofLast(QStringView code)
{
    // A null code is asked as such (a bound NULL), an empty one as ''.
    if (!m_held || code != m_lastCode || code.isNull() != m_lastCode.isNull()) {
        m_lastCode = code.toString();
        m_lastName = of(m_lastCode);
        m_held = true;
    }
    return m_lastName;
}
