#include "activityfixture.h"

#include "foundation/xlsx/cellref.h"
#include "foundation/xlsx/reader.h"
#include "foundation/xlsx/workbook.h"
#include "openpyxl_dump.h"
#include "shell/sharedstate.h"

#include <QDir>
#include <QJsonObject>
#include <QStringList>

namespace {

const char *const kRows[] = {
    "insert into mis.BudgetType (BudgetType_Id,BudgetType_Name) values ('1','งบประมาณแผ่นดิน'),"
    "('2','งบเงินรายได้'),('4','โครงการพิเศษ')",
    "insert into mis.Department (Dep_Id,Dep_Name) values ('01000','คณะครุศาสตร์'),('01001','สาขาการสอน'),"
    "('01002','สาขาจิตวิทยา'),('02000','คณะวิทยาศาสตร์'),('02001',' ภาควิชาเคมี '),('03001','สำนักงานอธิการบดี')",
    "insert into mis.Strategic (Strategic_Id,Strategic_Name) values ('01','ผลิตบัณฑิต'),('02','วิจัย')",
    "insert into mis.Goals (Strategic_Id,Goals_Id,Goals_Name) values ('01','1','เป้า ก')",
    "insert into mis.Tactic (Tactic_Id,Tactic_Name) values ('0101','กลยุทธ์ ก')",
    "insert into mis.PlanType (PlanType_Id,PlanType_Name) values ('01','แผนงานจัดการศึกษา'),('02','แผนงานวิจัย')",
    "insert into mis.PlanSubType (PlanSubType_Id,PlanSubType_Name) values ('010','ผลผลิตบัณฑิต'),"
    "('011','ผลผลิตวิจัยเพื่อการศึกษา'),('020','ผลผลิตงานวิจัย')",
    "insert into mis.ProjectType (ProjectType_Id,ProjectType_Name) values ('01010','โครงการพัฒนาครู'),"
    "('01011','โครงการห้องเรียน')",
    "insert into mis.ProjectJobs (Project_Id,Project_name,Strategic_id,Goals_id,Tactic_id,kpi_id,PlanType_id,"
    "PlanSubType_id,ProjectType_id,Dep_id,P_WorkLocation,P_Author,CHK) values "
    "('620001','อบรมครู','01','1','0101','K001','01','010','01010','01001','หอประชุม','สมชาย ใจดี',' '),"
    "('620002','สัมมนาจิตวิทยา','01','1','0101','K001','01','010','01010','01002',NULL,NULL,' '),"
    "('620003','ห้องเรียนอัจฉริยะ','01','1','0101','K002','01','011','01011','01001',NULL,NULL,''),"
    "('620004','วิจัยสารเคมี','02','1','','','02','020','02010','02001',NULL,NULL,' '),"
    "('620005','โครงการยกเลิก','01','1','0101','K001','01','010','01010','01001',NULL,NULL,'x'),"
    "('620006','ยกเลิกใหญ่','01','1','0101','K001','01','010','01010','01001',NULL,NULL,'X'),"
    "('620007','บริการชุมชน','00','','','','02','020','02010','03001',NULL,NULL,' ')",
    "insert into mis.ProjectACT (Project_id,Act_no,Act_name,BudgetType_id,BAmount1,BAmount2,BAmount3,BAmount4,"
    "BAmount5,BAmount6,BAmount7,BAmount8,BAmount9,BA4_2,BT_Amt1,BT_Amt4,Detail,GPaid) values "
    "('620001',1,'อบรมเชิงปฏิบัติการ','1',1000,0,200,300,50,0,0,0,0,'0',500,1050,'รายละเอียด 1','4'),"
    "('620001',2,'จัดซื้อสื่อ','1',0,400,0,100,0,0,0,0,0,'1',0,500,NULL,'0'),"
    "('620001',3,'ค่าตอบแทนวิทยากร','2',0,0,0,0,0,700,0,0,0,'0',0,700,NULL,'0'),"
    "('620002',1,'สัมมนา','1',0,0,0,60,0,0,250,0,0,'2',0,310,NULL,'5'),"
    "('620003',1,'ติดตั้งอุปกรณ์','1',0,0,0,0,0,0,0,80,20,'0',0,100,NULL,'0'),"
    "('620003',2,'อบรมการใช้งาน','1',12.34,0,0,0,0,0,0,0,0,'0',0,12.34,NULL,'4'),"
    "('620004',1,'ทดลอง','1',5000,0,0,0,0,0,0,0,0,'0',0,5000,NULL,'1'),"
    "('620004',2,'วิเคราะห์ผล','1',0,600,0,0,0,0,0,0,0,'0',0,600,NULL,'4'),"
    "('620004',3,'เผยแพร่ผลงาน','4',0,0,900,0,0,0,0,0,0,'0',0,900,NULL,'0'),"
    "('620005',1,'ยกเลิก','1',99999,0,0,0,0,0,0,0,0,'0',0,0,NULL,'4'),"
    "('620006',1,'ยกเลิก','1',88888,0,0,0,0,0,0,0,0,'0',0,0,NULL,'0'),"
    "('620007',1,'ลงพื้นที่','1',0,0,0,0,40,0,0,0,0,'0',0,40,NULL,'0'),"
    "('620007',2,'ประชุมชุมชน','2',0,0,0,0,0,0,0,0,30,'0',0,30,NULL,'0'),"
    "('629999',1,'ไม่มีโครงการ','1',77777,0,0,0,0,0,0,0,0,'0',0,0,NULL,'0')",
};

// The request-summary template of the build, with the marker below its
// prepared rows.
bool copyTemplate(const QString &folder, QString *error)
{
    const QString source =
        qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out/IBGReport4.xlsx");
    try {
        auto book = xlsx::Workbook::fromFile(source, QStringLiteral("Sheet1"));
        book->setText(RequestActivities::markerRow(), RequestActivities::markerColumn(),
                      RequestActivities::markerText());
        book->save(folder + QStringLiteral("IBGReport4.xlsx"));
    } catch (const std::exception &e) {
        *error = QStringLiteral("template %1: %2").arg(source, QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

QString cellName(int row, int column)
{
    std::string name;
    xlsx::appendCellName(name, row, column);
    return QString::fromStdString(name);
}

// Texts equal as texts, numbers to the satang; an empty text is no value.
bool sameValue(QVariant want, QVariant got)
{
    auto none = [](const QVariant &v) {
        return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    if (none(want) || none(got))
        return none(want) && none(got);
    const bool wantText = want.typeId() == QMetaType::QString, gotText = got.typeId() == QMetaType::QString;
    if (wantText || gotText)
        return wantText && gotText && want.toString() == got.toString();
    return qRound64(want.toDouble() * 100) == qRound64(got.toDouble() * 100);
}

QString show(const QVariant &v)
{
    return v.isValid() ? v.toString() : QStringLiteral("(empty)");
}

constexpr int kLastColumn = 15;

} // namespace

void ExpectedSummary::header(int row, int column, const QString &text, const QVector<double> &values)
{
    m_cells[{row, column}] = text;
    sums(row, values);
}

void ExpectedSummary::sums(int row, const QVector<double> &values)
{
    for (int i = 0; i < values.size(); ++i)
        m_cells[{row, 5 + i}] = values.at(i);
}

int ExpectedSummary::lastRow() const
{
    int last = 0;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        last = qMax(last, it.key().first);
    return last;
}

QString ExpectedSummary::compare(const SheetImage &image) const
{
    QStringList diffs;
    const int last = qMax(lastRow(), image.lastRow());
    for (int r = 1; r <= last + 1; ++r) {
        for (int c = 1; c <= kLastColumn; ++c) {
            const QVariant want = m_cells.value({r, c});
            const QVariant got = image.value(r, c);
            if (!sameValue(want, got))
                diffs << QStringLiteral("%1: want %2, got %3").arg(cellName(r, c), show(want), show(got));
        }
    }
    return diffs.join(QLatin1Char('\n'));
}

QString ExpectedSummary::compare(const QString &path, int markerRow) const
{
    QStringList diffs;
    xlsx::Reader book(path);
    if (!book.isOpen())
        return QStringLiteral("cannot read %1: %2").arg(path, book.errorString());
    if (book.value(markerRow, RequestActivities::markerColumn()) != QVariant(RequestActivities::markerText()))
        diffs << QStringLiteral("marker not in row %1").arg(markerRow);
    const int last = lastRow();
    OpenpyxlDump dump(path);
    if (dump.available() && !dump.ok())
        return dump.error();
    for (int r = 1; r <= last + 1; ++r) {
        for (int c = 1; c <= kLastColumn; ++c) {
            if (r < 8 && !m_cells.contains({r, c}))
                continue;
            const QVariant want = m_cells.value({r, c});
            const QVariant got = book.value(r, c);
            if (!sameValue(want, got))
                diffs << QStringLiteral("%1: want %2, got %3").arg(cellName(r, c), show(want), show(got));
            if (!dump.available())
                continue;
            const QJsonObject cell = dump.cell(cellName(r, c));
            const QVariant py = cell.isEmpty() ? QVariant() : cell.value(QStringLiteral("value")).toVariant();
            if (!sameValue(want, py))
                diffs << QStringLiteral("openpyxl %1: want %2, got %3").arg(cellName(r, c), show(want), show(py));
        }
    }
    return diffs.join(QLatin1Char('\n'));
}

RequestActivities::RequestActivities(budgetdb::TestDb::Backend backend)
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
    m_ok = copyTemplate(reportFolder(), &m_error);
}

namespace {
std::unique_ptr<RequestActivities> g_shared;
}

RequestActivities &RequestActivities::shared(budgetdb::TestDb::Backend backend)
{
    if (!g_shared || g_shared->db().backend() != backend) {
        g_shared.reset();
        g_shared = std::make_unique<RequestActivities>(backend);
    }
    if (g_shared->ok())
        shell::state().gcReportPath = g_shared->reportFolder();
    return *g_shared;
}

void RequestActivities::release()
{
    g_shared.reset();
}

RequestActivities::~RequestActivities()
{
    shell::resetSharedState();
}

QString RequestActivities::reportFolder() const
{
    return m_db->workdir() + QStringLiteral("/report's folder/");
}
