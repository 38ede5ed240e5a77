#pragma once
// The one dynamic value type of the program.
//
// Routines, rows and fields carry values of several kinds. We use QVariant with
// these rules everywhere:
//   text     QString            (never QByteArray; bytes only at file edges)
//   number   double, or qint64 for counters and whole numbers read from SQL
//   amount   double at the edges; sums and comparisons go through Amount
//   date     QDate              (Christian year inside the program)
//   logical  bool
//   empty    QVariant()         (invalid: "no value", also what NULL reads as)
//   list     QVariantList
// A row set is a list of rows, each row a list of values in field order.
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstdint>

using Value = QVariant;
using Row = QVariantList;
using RowSet = QList<QVariantList>;

inline bool isEmptyValue(const Value &v) { return !v.isValid() || v.isNull(); }
inline bool isText(const Value &v) { return v.typeId() == QMetaType::QString; }
inline bool isDate(const Value &v) { return v.typeId() == QMetaType::QDate; }
inline bool isLogical(const Value &v) { return v.typeId() == QMetaType::Bool; }
inline bool isNumber(const Value &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}
inline bool isList(const Value &v) { return v.typeId() == QMetaType::QVariantList; }

// A money amount in whole satang (1/100 baht), so that sums never drift.
// Conversions from doubles and texts round half away from zero to 2 decimals.
class Amount
{
public:
    constexpr Amount() = default;
    static constexpr Amount fromSatang(std::int64_t s) { Amount a; a.m_satang = s; return a; }
    static Amount fromDouble(double baht);
    // Accepts numbers and numeric texts (commas allowed); anything else is zero.
    // Texts are read digit by digit, exactly.
    static Amount fromValue(const Value &v);
    // A decimal text (blanks around and thousands commas allowed) read
    // exactly into satang; false for anything else or beyond the range.
    static bool parse(const QString &text, Amount *out);
    // The largest amount the amount columns (NUMERIC(15,2)) hold.
    static constexpr Amount columnMax() { return fromSatang(999999999999999); }

    constexpr std::int64_t satang() const { return m_satang; }
    double toDouble() const { return double(m_satang) / 100.0; }
    Value toValue() const { return Value(toDouble()); }
    // Plain number with two decimals, as SQL text carries amounts ("-1234.50").
    QString toSqlText() const;

    constexpr Amount operator+(Amount o) const { return fromSatang(m_satang + o.m_satang); }
    constexpr Amount operator-(Amount o) const { return fromSatang(m_satang - o.m_satang); }
    constexpr Amount operator-() const { return fromSatang(-m_satang); }
    Amount &operator+=(Amount o) { m_satang += o.m_satang; return *this; }
    Amount &operator-=(Amount o) { m_satang -= o.m_satang; return *this; }
    constexpr auto operator<=>(const Amount &) const = default;
    constexpr bool isZero() const { return m_satang == 0; }

private:
    std::int64_t m_satang = 0;
};
