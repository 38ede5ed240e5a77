#include "requestfixture.h"

#include "foundation/xlsx/reader.h"
#include "foundation/xlsx/workbook.h"
#include "markedtemplates.h"
#include "openpyxl_dump.h"
#include "shell/sharedstate.h"

#include <QDir>
#include <QJsonObject>
#include <QStringList>

namespace {

const char *const kRows[] = {
    "insert into mis.BudgetType (BudgetType_Id,BudgetType_Name,BudgetType_Stt,BudgetSubType_Id) values "
    "('1','งบประมาณแผ่นดิน','0','1'),('2','งบเงินรายได้','1','2'),('4','โครงการพิเศษ','1','2'),"
    "('B','รายได้อื่น','1','2'),('5','เงินกองทุน','1','2')",
    "insert into mis.Department (Dep_Id,Dep_Name) values ('01000','คณะครุศาสตร์'),('01001','สาขาการสอน'),"
    "('01002','สาขาจิตวิทยา'),('02000','คณะวิทยาศาสตร์'),('02001','ภาควิชาเคมี')",
    "insert into mis.Strategic (Strategic_Id,Strategic_Name) values ('01','ผลิตบัณฑิต'),('02','วิจัย'),"
    "('03','บริการวิชาการ')",
    "insert into mis.ProjectJobs (Project_Id,Project_name,Strategic_id,Dep_id,CHK) values "
    "('61','โครงการ ก','01','01001',' '),('612','โครงการ ข','02','01001',' '),('62','โครงการ ค','01','01002',' '),"
    "('63','โครงการ ง','03','02001',' '),('64','โครงการยกเลิก','01','01001','X'),('65','โครงการ จ','01','03001',' ')",
    "insert into mis.ProjectACT (Project_id,Act_no,Act_name,BudgetType_id,Strategic_id,BAmount1,BAmount2,BAmount3,"
    "BAmount4,BAmount5,BAmount6,BAmount7,BAmount8,BAmount9,BA4_2) values "
    "('61',1,'อบรมครู','1','01',100,50,0,30,0,0,0,0,0,'0'),"
    "('61',2,'จัดซื้อครุภัณฑ์','1','02',0,0,200,70,0,0,0,0,0,'1'),"
    "('612',1,'สัมมนา','1','02',0,40,0,0,0,0,0,0,10,'0'),"
    "('62',1,'วิจัยชั้นเรียน','1','08',0,0,0,0,0,300,0,0,0,'0'),"
    "('62',2,'หารายได้','2','01',0,120,0,0,0,0,0,0,0,'0'),"
    "('63',1,'ค่ายวิทยาศาสตร์','1','03',500,0,0,20,30,0,0,0,0,'2'),"
    "('63',2,'บริการวิชาการ','4','03',0,0,0,0,0,0,80,0,0,'0'),"
    "('63',3,'ขายเอกสาร','B','3',0,0,0,0,0,0,0,60,0,'0'),"
    "('64',1,'ยกเลิกแล้ว','1','01',999,0,0,0,0,0,0,0,0,'0'),"
    "('65',1,'งานไม่มีชื่อหน่วยงาน','5','01',0,0,0,0,45,0,0,0,0,'0'),"
    "('99',1,'ไม่มีโครงการ','1','01',777,0,0,0,0,0,0,0,0,'0')",
};

const QStringList kTemplates = {QStringLiteral("IBGReport1"), QStringLiteral("IBGReport2"),
                                QStringLiteral("IBGReport3"), QStringLiteral("IBGReport4")};

bool copyTemplates(const QString &folder, QString *error)
{
    QMap<QString, int> rows;
    for (const QString &name : kTemplates)
        rows.insert(name, RequestFixture::markerRow(name));
    return copyMarkedTemplates(folder, rows, RequestFixture::markerColumn(), RequestFixture::markerText(), error);
}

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
    if (!v.isValid())
        return QStringLiteral("(empty)");
    return v.typeId() == QMetaType::QString ? QLatin1Char('"') + v.toString() + QLatin1Char('"') : v.toString();
}

} // namespace

RequestFixture::RequestFixture(budgetdb::TestDb::Backend backend)
    : m_db(std::make_unique<budgetdb::TestDb>(backend, budgetdb::TestDb::Empty))
{
    if (m_db->skipped())
        return;
    if (!m_db->ok()) {
        m_error = m_db->error();
        return;
    }
    for (const char *sql : kRows) {
        if (!m_db->exec(QStringLiteral("DB_MIS2"), QString::fromUtf8(sql), &m_error))
            return;
    }
    shell::resetSharedState();
    QDir().mkpath(reportFolder());
    shell::state().gcReportPath = reportFolder();
    m_ok = copyTemplates(reportFolder(), &m_error);
}

RequestFixture::~RequestFixture()
{
    shell::resetSharedState();
}

QString RequestFixture::reportFolder() const
{
    // A blank in the path: every file name must reach its program as one argument.
    return m_db->workdir() + QStringLiteral("/my reports/");
}

int RequestFixture::markerRow(const QString &templateName)
{
    // Two rows below the prepared rows: 8-25, 4-23, 5-22, 5-22.
    if (templateName.startsWith(QLatin1String("IBGReport4")))
        return 27;
    if (templateName.startsWith(QLatin1String("IBGReport1")))
        return 25;
    return 24;
}

void ExpectedCells::numbers(int row, int firstColumn, const QList<double> &values)
{
    for (int i = 0; i < values.size(); ++i)
        number(row, firstColumn + i, values.at(i));
}

QString ExpectedCells::compare(const SheetImage &image, int firstDataRow, int lastColumn) const
{
    QStringList diffs;
    int lastRow = image.lastRow();
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        lastRow = qMax(lastRow, it.key().first);
    for (int r = 1; r <= lastRow + 1; ++r) {
        for (int c = 1; c <= lastColumn + 1; ++c) {
            const bool given = m_cells.contains({r, c});
            const QVariant got = image.value(r, c);
            if (r < firstDataRow && !given) {
                if (got.isValid())
                    diffs << QStringLiteral("%1: unexpected %2").arg(cellName(r, c), show(got));
                continue;
            }
            const QVariant want = m_cells.value({r, c});
            if (!sameValue(want, got))
                diffs << QStringLiteral("%1: want %2, got %3").arg(cellName(r, c), show(want), show(got));
            if (image.isBold(r, c))
                diffs << QStringLiteral("%1: bold").arg(cellName(r, c));
        }
        if (image.outlineLevel(r) != 0)
            diffs << QStringLiteral("row %1: outline").arg(r);
    }
    return diffs.join(QLatin1Char('\n'));
}

QString ExpectedCells::compare(const QString &path, int firstDataRow, int lastColumn, int markerRow) const
{
    QStringList diffs;
    xlsx::Reader book(path);
    if (!book.isOpen())
        return QStringLiteral("cannot read %1: %2").arg(path, book.errorString());
    int lastRow = 0;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        lastRow = qMax(lastRow, it.key().first);
    if (book.value(markerRow, RequestFixture::markerColumn()) != QVariant(RequestFixture::markerText()))
        diffs << QStringLiteral("marker not in row %1").arg(markerRow);
    for (int r = 1; r < markerRow; ++r) {
        for (int c = 1; c <= lastColumn; ++c) {
            const bool given = m_cells.contains({r, c});
            if (r < firstDataRow && !given)
                continue;
            const QVariant want = m_cells.value({r, c});
            const QVariant got = book.value(r, c);
            if (!sameValue(want, got))
                diffs << QStringLiteral("%1: want %2, got %3").arg(cellName(r, c), show(want), show(got));
            if (r >= firstDataRow && book.isBold(r, c))
                diffs << QStringLiteral("%1: bold").arg(cellName(r, c));
        }
    }
    OpenpyxlDump dump(path);
    if (dump.available()) {
        if (!dump.ok())
            return dump.error();
        const QJsonObject cells = dump.root().value(QStringLiteral("cells")).toObject();
        for (int r = firstDataRow; r <= lastRow + 1; ++r) {
            for (int c = 1; c <= lastColumn; ++c) {
                const QJsonObject cell = cells.value(cellName(r, c)).toObject();
                QVariant got = cell.isEmpty() ? QVariant() : cell.value(QStringLiteral("value")).toVariant();
                if (got.isValid() && got.typeId() != QMetaType::QString)
                    got = got.toDouble();
                const QVariant want = m_cells.value({r, c});
                if (!sameValue(want, got))
                    diffs << QStringLiteral("openpyxl %1: want %2, got %3").arg(cellName(r, c), show(want), show(got));
            }
        }
    }
    return diffs.join(QLatin1Char('\n'));
}
