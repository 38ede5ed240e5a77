#pragma once
// The selects of a report, apart from where they are sent. A report body that
// only reads and lays out rows, and the helpers of the core that read (the
// names of a code table: codenames.h), take a RowReader; the report run
// (reports/common/reportrun.h) is the one the program uses, which reads on the
// run's connection at the run's instant. Tests may give a body any reader:
// the rows of a database file, or rows made by hand.
#include "foundation/value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <stdexcept>

// A select whose rows could not be read, with the database's reason. A
// report prints nothing from a failed read: a select that fails throws it,
// and the report run shows the reason (reportrun.h) instead of taking the
// failure for a select without rows.
class ReadFailure : public std::runtime_error
{
public:
    explicit ReadFailure(const QString &reason)
        : std::runtime_error(reason.toStdString())
        , m_reason(reason)
    {
    }
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

class RowReader
{
public:
    virtual ~RowReader() = default;

    // Every selected column in select-list order; a select that fails
    // throws ReadFailure.
    RowSet select(const QString &sql) { return select(sql, QStringList(), QVariantList()); }
    // The named fields in the order of the names, matched to the result's
    // columns without regard to case (the first column of a name that occurs
    // twice); a name the result lacks reads as no value.
    RowSet select(const QString &sql, const QStringList &fields) { return select(sql, fields, QVariantList()); }
    // The same with values (dates, a year the user chose ...) bound in order
    // to the "?" of the text, never joined into it.
    virtual RowSet select(const QString &sql, const QStringList &fields, const QVariantList &values) = 0;

    // Several selects of one report, read as select(sql) reads each; the row
    // sets come back in the order of the texts. A reader may read them at the
    // same time, each in a thread of its own. When one fails, ReadFailure is
    // thrown (after every select has ended) with the reason of the first
    // that failed in the order of the texts.
    QList<RowSet> selectTogether(const QStringList &sqls) { return selectTogether(sqls, Digest(), RowDigest()); }
    // The same, each row set handed to digest(index, rows) as soon as it is
    // read, maybe in the thread that read it; what digest leaves of the rows
    // is returned. digest may run in several threads at once: each call must
    // touch only what belongs to its index.
    using Digest = std::function<void(qsizetype index, RowSet &rows)>;
    QList<RowSet> selectTogether(const QStringList &sqls, const Digest &digest)
    {
        return selectTogether(sqls, digest, RowDigest());
    }
    // The same, but the rows of every select after the first go one by one
    // to each(index, row) as soon as each is read, and are not kept: their
    // sets come back empty. digest then runs for such a select after its
    // last row, only when it succeeded; a select that fails may have handed
    // rows over before it failed, and the call throws ReadFailure.
    using RowDigest = std::function<void(qsizetype index, Row &&row)>;
    virtual QList<RowSet> selectTogether(const QStringList &sqls, const Digest &digest, const RowDigest &each) = 0;
};
