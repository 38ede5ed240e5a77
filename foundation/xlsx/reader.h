#pragma once
// Reads a workbook back, cell by cell, for tests of the reports: values and
// their types, formulas, bold, number formats, outline levels, merged ranges.
//
//     xlsx::Reader book(dir.filePath("BGReport1_p.xlsx"));
//     QVERIFY2(book.isOpen(), qPrintable(book.errorString()));
//     QCOMPARE(book.value(5, 3), QVariant(1500.0));
//     QVERIFY(book.isBold(5, 1));
#include "foundation/value.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace xlsx {

class Workbook;

class Reader
{
public:
    enum class CellType { Empty, Number, Text, Boolean, Error, Formula };

    explicit Reader(const QString &path, const QString &sheetName = QStringLiteral("Sheet1"));
    ~Reader();

    bool isOpen() const { return m_workbook != nullptr; }
    QString errorString() const { return m_error; }

    // A number as double, a text as QString, a logical as bool, an error as its
    // text ("#N/A"); QVariant() for an empty cell. A formula cell gives its
    // stored result, which is empty when the workbook was never calculated.
    Value value(int row, int column) const;
    CellType type(int row, int column) const;
    // The formula with its leading "=", empty when the cell holds none.
    QString formula(int row, int column) const;
    bool isBold(int row, int column) const;
    QString numberFormat(int row, int column) const;
    QString fontName(int row, int column) const;
    int outlineLevel(int row) const;
    bool isRowHidden(int row) const;
    // The last row and column that hold a value or a formula; 0 when none.
    int lastRow() const;
    int lastColumn() const;
    QStringList mergedRanges() const;
    QStringList conditionalFormatRanges() const;
    QStringList conditionalFormatFormulas() const;
    QStringList dataValidationRanges() const;
    QList<QPair<QString, QString>> definedNames() const;
    QStringList sheetNames() const;
    // Whether outline summary rows stand below their groups (the default).
    bool summaryBelow() const;
    bool fullCalcOnLoad() const;
    bool hasCalcChain() const;
    // Page set-up: "landscape" / "portrait"; paper size 9 is A4.
    QString orientation() const;
    int paperSize() const;

private:
    std::unique_ptr<Workbook> m_workbook;
    QString m_error;
};

} // namespace xlsx
