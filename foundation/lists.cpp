/*
 * Writes lists as a typed text, reads them back, and offers small list helpers. ARRAY2STRING hands
 * the list to write(), which emits per element a tag letter, a fixed-width length field and the
 * payload, recursing into nested lists. STRING2ARRAY hands a 1-based position to read(), which
 * walks the same fields, advancing the position and recursing up to kMaxDepth. QZ_AFILL and the
 * two ARRAYTOATOM helpers work on lists directly and do not touch the typed text.
 */
#include "foundation/lists.h"

#include "foundation/numbers.h"

#include <QLocale>

namespace {

// The largest value a 5-character count or length field holds: write() cuts to it, and read()
// clamps the counts it reads to it.
constexpr int kMaxField = 99999;
// Deeper nesting than this is not read back (it would only exhaust the stack).
constexpr int kMaxDepth = 256;

// A number wider than width is not cut; e.g. field(12, 5) gives "   12".
QString field(qsizetype n, int width)
{
    return QString::number(n).rightJustified(width, u' ');
}

QString numberText(const Value &v)
{
    // Unsigned types go through toULongLong, so values above the signed range keep their digits;
    // every other non-floating number goes through toLongLong.
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float: {
        QString s = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        // e.g. 3.0 prints as "3" and becomes "3.0", so read() finds no whole number and makes a
        // double again; texts holding "e", "nan" or "inf" already stay non-whole.
        if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u'n') && !s.contains(u'i'))
            s += QStringLiteral(".0"); // keeps a floating-point number floating
        return s;
    }
    case QMetaType::ULongLong: case QMetaType::UInt: case QMetaType::ULong: case QMetaType::UShort:
        return QString::number(v.toULongLong());
    default:
        return QString::number(v.toLongLong());
    }
}

void write(QString &out, const QVariantList &list)
{
    // Only the first kMaxField elements are written, so the count never needs more than 5
    // characters.
    const qsizetype n = std::min<qsizetype>(list.size(), kMaxField);
    out += u'A' + field(n, 5);
    for (qsizetype i = 0; i < n; ++i) {
        const Value &v = list[i];
        if (isList(v)) {
            write(out, v.toList());
        } else if (isText(v)) {
            const QString t = v.toString().left(kMaxField);
            out += u'C' + field(t.size(), 5) + t;
        } else if (isDate(v) || v.typeId() == QMetaType::QDateTime) {
            const QDate d = isDate(v) ? v.toDate() : v.toDateTime().date();
            out += u'D' + (d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString(8, u' '));
        } else if (isLogical(v)) {
            out += v.toBool() ? QStringLiteral("LT") : QStringLiteral("LF");
        } else if (isNumber(v)) {
            const QString t = numberText(v);
            // The length field has two characters; the shortest forms of doubles and of 64-bit
            // integers stay well below 100 characters.
            out += u'N' + field(t.size(), 2) + t;
        }
    }
}

// Trace "A    2C    2abLT" from position 2: the count is 2 and position goes to 7; the C element
// is "ab" and position goes to 15; the L element is true and position ends at 17, one past the
// text.
QVariantList read(const QString &text, int &position, int depth)
{
    // Positions count from 1; mid() takes a 0-based index.
    const auto piece = [&text](qsizetype from, qsizetype length) {
        // Below 1 or past the end the piece is empty; readWhole reads that as 0, and an empty tag
        // ends the loop.
        return from < 1 ? QString() : text.mid(from - 1, length);
    };
    // Clamped so that a damaged count can never allocate more than kMaxField elements or go
    // negative.
    const int n = std::clamp(readWhole(piece(position, 5)), 0, kMaxField);
    position += 5;
    QVariantList list(n);
    for (int i = 0; i < n; ++i) {
        const QString tag = piece(position, 1);
        if (tag == u"A" && depth < kMaxDepth) {
            position += 1;
            list[i] = read(text, position, depth + 1);
        } else if (tag == u"C" || tag == u"#") {
            // A negative length counts as 0, so the position never moves backwards.
            const int m = std::max(0, readWhole(piece(position + 1, 5)));
            list[i] = piece(position + 6, m);
            position += 6 + m;
        } else if (tag == u"D") {
            list[i] = QDate::fromString(piece(position + 1, 8), QStringLiteral("yyyyMMdd"));
            position += 9;
        } else if (tag == u"L") {
            list[i] = piece(position + 1, 1) == u"T";
            position += 2;
        } else if (tag == u"N") {
            const int m = std::max(0, readWhole(piece(position + 1, 2)));
            const QString t = piece(position + 3, m).trimmed();
            bool whole = false;
            const qlonglong w = t.toLongLong(&whole);
            // A text that toLongLong reads whole becomes a qint64 and any other text a double, so
            // "12" comes back as an integer and "3.0" as a double.
            list[i] = whole ? Value(qint64(w)) : Value(t.toDouble());
            position += 3 + m;
        } else {
            break; // not a typed element: it and the rest stay empty
        }
    }
    return list;
}

} // namespace

// Positions below 1 start at 1; a count of 0 or less leaves last below first, so nothing changes.
// E.g. a 5-element list with start 4 and count 10 visits 4 and 5. Empty texts are skipped because
// every set contains the empty text.
QVariantList &QZ_AFILL(QVariantList &list, const Value &replacement, int start, int count,
                       const QString &set)
{
    const qsizetype first = std::max(start, 1);
    const qsizetype last = std::min<qsizetype>(list.size(), first + count - 1);
    for (qsizetype pos = first; pos <= last; ++pos) {
        Value &v = list[pos - 1];
        if (isText(v) && !v.toString().isEmpty() && set.contains(v.toString()))
            v = replacement;
    }
    return list;
}

QString QZ_ARRAYTOATOM(const QStringList &texts, const QString &separator)
{
    QString out;
    for (const QString &t : texts)
        out += t + separator;
    return out;
}

QStringList QZ_ARRAY2TOATOM(const QList<QStringList> &rows, const QString &separator)
{
    QStringList out;
    for (const QStringList &row : rows)
        out << QZ_ARRAYTOATOM(row, separator);
    return out;
}

QString ARRAY2STRING(const QVariantList &list)
{
    QString out;
    write(out, list);
    return out;
}

QVariantList STRING2ARRAY(const QString &text, int &position)
{
    return read(text, position, 0);
}
