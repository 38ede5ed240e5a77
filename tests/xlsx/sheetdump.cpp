/*
 * Turns a workbook into text with one line per row, read through the reader, and compares it with
 * a reviewed copy in the source tree. compareDump copies the workbook into the build's dumps
 * folder and hands its dump to compareReviewed. compareReviewed writes each run's text to the
 * build folder, overwrites the reviewed file when asked, then compares the two. Both functions
 * take the build and source folders from the environment.
 */
#include "sheetdump.h"

#include "foundation/xlsx/cellref.h"
#include "foundation/xlsx/reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVariant>

namespace {

QString dumpValue(const QVariant &v)
{
    // An invalid value gives an empty string, which is how a bold cell without a value prints as
    // "D=*". Texts are quoted so that "1" differs from 1, and anything else prints as a number.
    if (!v.isValid())
        return QString();
    if (v.typeId() == QMetaType::QString)
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return QString::number(v.toDouble(), 'g', 12);
}

} // namespace

QString sheetDump(const QString &path, int firstRow)
{
    xlsx::Reader book(path);
    if (!book.isOpen())
        return QStringLiteral("cannot read %1: %2\n").arg(path, book.errorString());
    QString out;
    // Only the rows 1 and 2 that lie above firstRow: with firstRow 2 only row 1 is printed here,
    // and with firstRow 1 none is.
    for (int r = 1; r <= 2 && r < firstRow; ++r) {
        const QVariant v = book.value(r, 1);
        if (v.isValid())
            out += QStringLiteral("%1 A=%2\n").arg(r).arg(dumpValue(v));
    }
    const int lastColumn = book.lastColumn();
    // The scan reads one row past lastRow. A row is printed when a cell has a value, a formula or
    // bold, or when its outline level is not 0; an empty grouped row prints as "14 [1]".
    for (int r = firstRow; r <= book.lastRow() + 1; ++r) {
        QStringList cells;
        for (int c = 1; c <= lastColumn; ++c) {
            const QVariant v = book.value(r, c);
            const QString formula = book.formula(r, c);
            const bool bold = book.isBold(r, c);
            if (!v.isValid() && formula.isEmpty() && !bold)
                continue;
            cells << QString::fromStdString(xlsx::columnName(c)) + QLatin1Char('=')
                         + (formula.isEmpty() ? QString() : QLatin1Char('{') + formula + QLatin1Char('}')) + dumpValue(v)
                         + (bold ? QStringLiteral("*") : QString());
        }
        const int level = book.outlineLevel(r);
        if (cells.isEmpty() && level == 0)
            continue;
        out += QStringLiteral("%1 [%2]").arg(r).arg(level);
        if (!cells.isEmpty())
            out += QLatin1Char(' ') + cells.join(QLatin1Char(' '));
        out += QLatin1Char('\n');
    }
    return out;
}

QString compareDump(const QString &path, const QString &folder, const QString &name, int firstRow)
{
    const QString built = qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/dumps/");
    QDir().mkpath(built);
    // The workbook itself beside its dump, to open or render.
    QFile::remove(built + name + QStringLiteral(".xlsx"));
    QFile::copy(path, built + name + QStringLiteral(".xlsx"));
    return compareReviewed(sheetDump(path, firstRow), folder, name);
}

QString compareReviewed(const QString &got, const QString &folder, const QString &name)
{
    const QString built = qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/dumps/");
    QDir().mkpath(built);
    auto write = [&](const QString &file) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(got.toUtf8());
    };
    write(built + name);
    // When BUDGET_WRITE_DUMPS is 1 this file is written before it is read back, so the comparison
    // then matches whenever that write succeeded.
    const QString reviewed = qEnvironmentVariable("BUDGET_SOURCE_DIR") + QLatin1Char('/') + folder + QLatin1Char('/') + name;
    if (qEnvironmentVariable("BUDGET_WRITE_DUMPS") == QLatin1String("1")) {
        QDir().mkpath(QFileInfo(reviewed).path());
        write(reviewed);
    }
    QFile f(reviewed);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("no reviewed dump %1 (this run's dump: %2)").arg(reviewed, built + name);
    const QString want = QString::fromUtf8(f.readAll());
    if (want == got)
        return QString();
    const QStringList a = want.split(QLatin1Char('\n')), b = got.split(QLatin1Char('\n'));
    QStringList diffs{QStringLiteral("%1 differs from the reviewed dump (this run's dump: %2)").arg(name, built + name)};
    // The check runs before each addition, so up to four differing lines are listed (1 + 4 × 2 = 9
    // entries). A line missing on one side compares as an empty string through value().
    for (int i = 0; i < qMax(a.size(), b.size()) && diffs.size() < 8; ++i) {
        const QString x = a.value(i), y = b.value(i);
        if (x != y)
            diffs << QStringLiteral("  want: %1").arg(x) << QStringLiteral("  got:  %1").arg(y);
    }
    return diffs.join(QLatin1Char('\n'));
}
