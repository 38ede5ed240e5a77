/*
 * Runs a Python script over a workbook in a child process and keeps the JSON object it prints. The
 * constructor has three stages, and each can stop it. A missing interpreter or openpyxl sets only
 * the skip reason. A failed run or output that does not parse sets the error. Only a parsed object
 * sets ok and fills the root that cell and outlineLevel read.
 */
#include "openpyxl_dump.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

namespace {
const QString kPython = QStringLiteral("/usr/bin/python3");

QString scriptPath(const QString &script)
{
    // An empty script means the default checker; any other is joined to the source folder as
    // given.
    return qEnvironmentVariable("BUDGET_SOURCE_DIR") + QLatin1Char('/')
           + (script.isEmpty() ? QStringLiteral("tests/xlsx/xlsx_check.py") : script);
}
} // namespace

OpenpyxlDump::OpenpyxlDump(const QString &workbookPath, const QString &sheet, const QString &script)
{
    if (!QFileInfo::exists(kPython)) {
        m_skipReason = QStringLiteral("/usr/bin/python3 is not installed");
        return;
    }
    QProcess probe;
    probe.start(kPython, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    // A probe that times out or cannot import openpyxl counts as not installed, so the test skips
    // rather than fails.
    if (!probe.waitForFinished(120000) || probe.exitCode() != 0) {
        m_skipReason = QStringLiteral("openpyxl is not installed for /usr/bin/python3 (Debian package python3-openpyxl)");
        return;
    }
    m_available = true;

    // Reading a large sheet takes openpyxl seconds, many more on a loaded
    // machine: room for that, so that only a hung read fails.
    QProcess run;
    run.start(kPython, {scriptPath(script), workbookPath, sheet});
    if (!run.waitForFinished(300000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        m_error = QStringLiteral("openpyxl could not read %1: %2")
                      .arg(workbookPath, QString::fromUtf8(run.readAllStandardError()));
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(run.readAllStandardOutput(), &parseError);
    if (!doc.isObject()) {
        m_error = QStringLiteral("unreadable answer of %1: %2").arg(scriptPath(script), parseError.errorString());
        return;
    }
    m_root = doc.object();
    m_ok = true;
}

QJsonObject OpenpyxlDump::cell(const QString &name) const
{
    // Missing keys chain to empty values, so an absent cell gives an empty object and an absent
    // outline row gives 0.
    return m_root.value(QStringLiteral("cells")).toObject().value(name).toObject();
}

int OpenpyxlDump::outlineLevel(int row) const
{
    return m_root.value(QStringLiteral("outline")).toObject().value(QString::number(row)).toInt();
}
