#include "reportfixture.h"

#include "foundation/numbers.h"
#include "foundation/xlsx/reader.h"
#include "foundation/xlsx/workbook.h"
#include "markedtemplates.h"
#include "openpyxl_dump.h"
#include "shell/sharedstate.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QJsonObject>
#include <QStringList>

namespace {

const char *const kRows[] = {
    "insert into mis.BudgetType (BudgetType_Id,BudgetType_Name,BudgetType_Stt,BudgetSubType_Id) values "
    "('1','งบประมาณแผ่นดิน','0','1'),('2','เงินรายได้','1','2'),('3','ศูนย์ฝึก','2','2')",
    "insert into mis.Department (Dep_Id,Dep_Name) values ('01000','คณะครุศาสตร์'),('01001','สาขาการสอน'),"
    "('01002','สาขาจิตวิทยา'),('02000','คณะวิทยาศาสตร์'),('02001','ภาควิชาเคมี')",
    "insert into mis.ActivityType (ActivityType_Id,ActivityType_Name) values ('10101010','กิจกรรมหลัก ก'),"
    "('20101010','กิจกรรมหลัก ข')",
    "insert into mis.PlanType (PlanType_Id,PlanType_Name) values ('01','แผนงานจัดการศึกษา')",
    "insert into mis.PlanSubType (PlanSubType_Id,PlanSubType_Name) values ('010','ผลผลิตผู้สำเร็จการศึกษา')",
    "insert into mis.ProjectType (ProjectType_Id,ProjectType_Name) values ('01010','โครงการพัฒนาครู')",
    "insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,TransferIn_Amt,"
    "TransferOut_Amt,Remark,ScheduleMonth) values "
    "('2562','101010101011','งานย่อย 1','01001','F01',1000,100,0,'ครู <b>&','000000000111'),"
    "('2562','101010201011','งานย่อย 2','01001','F01',500,0,50,'',''),"
    "('2562','101010101012','งานย่อย 3','01002','F02',2000,0,0,'',''),"
    "('2562','201010101061','งานย่อย 4','01001','F03',300,0,0,'ตำรา',''),"
    "('2562','101010101013',NULL,'02001','F01',0,0,0,'',''),"
    "('2562','201010101012','งานย่อย 6','03001','F01',400,0,0,'','')",
    "insert into mis.ActivityPaid (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Cut_Amt,chk) values "
    "('2562','62000001','2019-05-15','101010101011',200,' '),"
    "('2562','62000002','2019-05-16','101010101011',150,' '),"
    "('2562','62000003','2019-10-01','101010101011',25,' '),"
    "('2562','62000004','2018-11-01','101010101012',300,' '),"
    "('2562','62000005','2019-03-31','101010101012',10,' '),"
    "('2562','62000006','2019-04-01','101010101012',20,' '),"
    "('2562','62000007','2019-02-01','101010101012',50,'X'),"
    "('2562','62000008','2019-01-10','201010101061',100,' '),"
    "('2562','62000009','2018-09-15','201010101012',40,' ')",
};

QString cellName(int row, int column)
{
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.typeId() == b.typeId() && a.toString() == b.toString();
    return qFuzzyCompare(1.0 + a.toDouble(), 1.0 + b.toDouble());
}

QString show(const QVariant &v)
{
    return v.isValid() ? v.toString() : QStringLiteral("(empty)");
}

} // namespace

bool copyMarkedTemplates(const QString &folder, const QStringList &names, int markerRow, QString *error)
{
    QMap<QString, int> rows;
    for (const QString &name : names)
        rows.insert(name, markerRow);
    return copyMarkedTemplates(folder, rows, FixtureYear::markerColumn(), FixtureYear::markerText(), error);
}

FixtureYear::FixtureYear(budgetdb::TestDb::Backend backend)
    : m_db(std::make_unique<budgetdb::TestDb>(backend, budgetdb::TestDb::Empty))
{
    if (m_db->skipped())
        return;
    if (!m_db->ok()) {
        m_error = m_db->error();
        return;
    }
    for (const char *sql : kRows) {
        if (!m_db->exec(QStringLiteral("DB_MIS1"), QString::fromUtf8(sql), &m_error))
            return;
    }
    shell::resetSharedState();
    QDir().mkpath(reportFolder());
    shell::state().gcReportPath = reportFolder();
    m_ok = copyMarkedTemplates(reportFolder(), {QStringLiteral("BGReport1"), QStringLiteral("BGReport2"), QStringLiteral("BGReport4")},
                               12, &m_error);
}

FixtureYear::~FixtureYear()
{
    shell::resetSharedState();
}

QString FixtureYear::reportFolder() const
{
    // A blank in the path: every file name must reach its program as one argument.
    return m_db->workdir() + QStringLiteral("/my reports/");
}

void ExpectedSheet::bold(int row, int firstColumn, int lastColumn)
{
    for (int c = firstColumn; c <= lastColumn; ++c)
        m_bold.insert({row, c});
}

double pct(double paid, double net)
{
    return QZ_DIV(paid * 100.0, net);
}

void ExpectedSheet::figures(int row, double budget, double in, double out, double net, double paid)
{
    const double values[] = {budget, in, out, net, paid, pct(paid, net), net - paid};
    for (int i = 0; i < 7; ++i)
        number(row, 3 + i, values[i]);
}

void ExpectedSheet::quarters(int row, double budget, double in, double out, double net, double q1, double q2,
                             double q3, double q4)
{
    const double total = q1 + q2 + q3 + q4;
    const double values[] = {budget, in, out, net, q1, pct(q1, net), q2, pct(q2, net), q3, pct(q3, net),
                             q4, pct(q4, net), total, pct(total, net), net - total};
    for (int i = 0; i < 15; ++i)
        number(row, 3 + i, values[i]);
}

QString ExpectedSheet::compare(const QString &path, int lastColumn, int insertedRows) const
{
    QStringList diffs;
    xlsx::Reader book(path);
    if (!book.isOpen())
        return QStringLiteral("cannot read %1: %2").arg(path, book.errorString());

    int lastRow = 0;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        lastRow = qMax(lastRow, it.key().first);
    for (auto it = m_outline.cbegin(); it != m_outline.cend(); ++it)
        lastRow = qMax(lastRow, it.key());
    const int markerRow = 12 + insertedRows;
    if (book.value(markerRow, FixtureYear::markerColumn()) != QVariant(FixtureYear::markerText()))
        diffs << QStringLiteral("marker not in row %1").arg(markerRow);

    for (int r = 1; r <= qMax(lastRow, book.lastRow()) + 1; ++r) {
        for (int c = 1; c <= lastColumn; ++c) {
            const bool given = m_cells.contains({r, c});
            // Rows 1-4 belong to the template except for the cells a report writes.
            if (r < 5 && !given)
                continue;
            const QVariant want = m_cells.value({r, c});
            const QVariant got = book.value(r, c);
            if (!sameValue(want, got))
                diffs << QStringLiteral("%1: want %2, got %3").arg(cellName(r, c), show(want), show(got));
            if (r >= 5 && book.isBold(r, c) != m_bold.contains({r, c}))
                diffs << QStringLiteral("%1: bold %2").arg(cellName(r, c)).arg(book.isBold(r, c));
        }
        if (r >= 5 && book.outlineLevel(r) != m_outline.value(r))
            diffs << QStringLiteral("row %1: outline %2, want %3").arg(r).arg(book.outlineLevel(r)).arg(m_outline.value(r));
    }

    // The same workbook as openpyxl reads it.
    OpenpyxlDump dump(path);
    if (dump.available()) {
        if (!dump.ok())
            return dump.error();
        const QJsonObject cells = dump.root().value(QStringLiteral("cells")).toObject();
        for (int r = 5; r <= lastRow + 1; ++r) {
            for (int c = 1; c <= lastColumn; ++c) {
                const QJsonObject cell = cells.value(cellName(r, c)).toObject();
                const QVariant got = cell.isEmpty() ? QVariant() : cell.value(QStringLiteral("value")).toVariant();
                const QVariant want = m_cells.value({r, c});
                if (!sameValue(want, got.typeId() == QMetaType::QString ? got : (got.isValid() ? QVariant(got.toDouble()) : got)))
                    diffs << QStringLiteral("openpyxl %1: want %2, got %3").arg(cellName(r, c), show(want), show(got));
                if (!cell.isEmpty() && cell.value(QStringLiteral("bold")).toBool() != m_bold.contains({r, c}))
                    diffs << QStringLiteral("openpyxl %1: bold").arg(cellName(r, c));
            }
            if (dump.outlineLevel(r) != m_outline.value(r))
                diffs << QStringLiteral("openpyxl row %1: outline %2").arg(r).arg(dump.outlineLevel(r));
        }
    }
    return diffs.join(QLatin1Char('\n'));
}

QString ExpectedSheet::compare(const SheetImage &image, int lastColumn) const
{
    QStringList diffs;
    int lastRow = image.lastRow();
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        lastRow = qMax(lastRow, it.key().first);
    for (int r = 1; r <= lastRow + 1; ++r) {
        for (int c = 1; c <= lastColumn; ++c) {
            const QVariant want = m_cells.value({r, c});
            const QVariant got = image.value(r, c);
            if (!sameValue(want, got))
                diffs << QStringLiteral("%1: want %2, got %3").arg(cellName(r, c), show(want), show(got));
            if (r >= 5 && image.isBold(r, c) != m_bold.contains({r, c}))
                diffs << QStringLiteral("%1: bold %2").arg(cellName(r, c)).arg(image.isBold(r, c));
        }
        if (r >= 5 && image.outlineLevel(r) != m_outline.value(r))
            diffs << QStringLiteral("row %1: outline %2, want %3").arg(r).arg(image.outlineLevel(r)).arg(m_outline.value(r));
    }
    if (image.lastColumn() > lastColumn)
        diffs << QStringLiteral("a cell beyond column %1").arg(lastColumn);
    return diffs.join(QLatin1Char('\n'));
}

namespace {
QString idDepartmentKey(const QString &id, const Value &dep)
{
    return isEmptyValue(dep) ? id + QLatin1Char('\x02') : id + QLatin1Char('\x01') + QZ_ASSTRING(dep);
}
} // namespace

QString keyOfIdAndDepartment(const Row &row)
{
    return idDepartmentKey(textAt(row, 0), row.value(1));
}

QString keyOfIdAndDepartmentUpper(const Row &row)
{
    return idDepartmentKey(caseBlindCode(textAt(row, 0)), row.value(1));
}

RowSet disbursedWithDepartments(const RowSet &sums, const RowSet &subs, int yearAt, int idAt, int depAt)
{
    const QVector<int> subOf = subActivityOf(sums, subs, yearAt, idAt);
    RowSet groups;
    QVector<Amount> totals;
    QHash<QString, int> groupOf;
    for (int k = 0; k < sums.size(); ++k) {
        const Row &s = sums.at(k);
        const Value dep = subOf.at(k) < 0 ? Value() : subs.at(subOf.at(k)).value(depAt);
        const QString key = idDepartmentKey(textAt(s, 1), dep);
        auto it = groupOf.find(key);
        if (it == groupOf.end()) {
            it = groupOf.insert(key, int(groups.size()));
            groups.append(Row{s.value(1), dep, Value()});
            totals.append(Amount());
        }
        totals[*it] += amountAt(s, 2);
    }
    for (int i = 0; i < groups.size(); ++i)
        groups[i][2] = totals.at(i).toValue();
    return groups;
}
