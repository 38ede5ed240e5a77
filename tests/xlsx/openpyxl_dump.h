#pragma once
// The independent reading of a workbook, for tests: runs xlsx_check.py under
// the system's Python (/usr/bin/python3 with openpyxl) and hands back its JSON.
//
//     OpenpyxlDump dump(path);
//     if (!dump.available()) QSKIP(qPrintable(dump.skipReason()));
//     QVERIFY2(dump.ok(), qPrintable(dump.error()));
//     QCOMPARE(dump.cell("C5").value("value").toDouble(), 1500.0);
#include <QJsonObject>
#include <QString>

class OpenpyxlDump
{
public:
    // script: another dump script, relative to the source folder (default
    // tests/xlsx/xlsx_check.py); its JSON object becomes root().
    explicit OpenpyxlDump(const QString &workbookPath, const QString &sheet = QStringLiteral("Sheet1"),
                          const QString &script = QString());

    // False when Python or openpyxl is not installed (a test then skips).
    bool available() const { return m_available; }
    QString skipReason() const { return m_skipReason; }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    const QJsonObject &root() const { return m_root; }
    // {"value", "type", "bold", "format"} of the cell ("C5"); empty when the cell has no value.
    QJsonObject cell(const QString &name) const;
    int outlineLevel(int row) const;

private:
    bool m_available = false;
    bool m_ok = false;
    QString m_skipReason;
    QString m_error;
    QJsonObject m_root;
};
