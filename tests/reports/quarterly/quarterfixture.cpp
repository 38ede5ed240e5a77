#include "quarterfixture.h"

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
    "('1','งบประมาณแผ่นดิน','0','1'),('2','เงินรายได้','1','2'),('3','ศูนย์ฝึก','2','2')",
    "insert into mis.Department (Dep_Id,Dep_Name) values ('01000','คณะครุศาสตร์'),('01001','สาขาการสอน'),"
    "('01002','สาขาจิตวิทยา'),('02000','คณะวิทยาศาสตร์'),('02001','ภาควิชาเคมี')",
    "insert into mis.DepType (DepType_Id,DepType_Name) values ('01','คณะครุศาสตร์'),('02','คณะวิทยาศาสตร์')",
    "insert into mis.ActivityType (ActivityType_Id,ActivityType_Name) values ('10101010','กิจกรรมหลัก ก'),"
    "('10101020','กิจกรรมหลัก ข'),('20202010','กิจกรรมหลัก ค')",
    "insert into mis.PlanType (PlanType_Id,PlanType_Name) values ('01','แผนงานจัดการศึกษา'),('02','แผนงานวิจัย')",
    "insert into mis.PlanSubType (PlanSubType_Id,PlanSubType_Name) values ('010','ผลผลิตผู้สำเร็จการศึกษา'),"
    "('020','ผลงานวิจัย')",
    "insert into mis.ProjectType (ProjectType_Id,ProjectType_Name) values ('01010','โครงการพัฒนาครู'),"
    "('02020','โครงการวิจัยเคมี')",
    "insert into mis.PaidType (PaidType_Id,PaidType_Name) values ('1','งบบุคลากร'),('2','งบดำเนินงาน')",
    "insert into mis.PaidSubType (PaidSubType_id,PaidSubType_name) values ('11','เงินเดือน'),('12','ค่าจ้าง'),"
    "('21','ค่าตอบแทน')",
    "insert into mis.fund (fund_id,fund_name) values ('F01','กองทุนการศึกษา')",
    "insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,TransferIn_Amt,"
    "TransferOut_Amt,Paid_Amt,ChangeDue_Amt,Remark,BudgetSubType,Project_Id) values "
    "('2562','101010101011','งานย่อย 1','01001','F01',1000,100,0,402,0,'หมายเหตุ 1','2','P-01'),"
    "('2562','101010102021','งานย่อย 2','01001','F01',500,0,50,60,0,'','A',' '),"
    "('2562','101010201012','งานย่อย 3','01002','F01',2000,0,50,390,0,'','0',' '),"
    "('2562','202020101011','งานย่อย 4','02001','F01',300,0,0,30,12.5,'',' ',' '),"
    "('2562','202020101021','งานย่อย 5','03001','F01',400,0,0,80,0,'',' ',' ')",
    "insert into mis.ActivityPlan (Budget_Year,Act_Id,BT_Amt1,BT_Amt2,BT_Amt3,BT_Amt4) values "
    "('2562','101010101011',300,300,300,300),('2562','101010102021',100,100,100,100),"
    "('2562','202020101011',100,100,50,50)",
    "insert into mis.ActivityPaid (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Cut_Amt,Actual_Amt,chk) values "
    "('2562','62000001','2018-10-01','101010101011',100,90,' '),"
    "('2562','62000002','2018-12-31','101010101011',200,200,' '),"
    "('2562','62000003','2019-01-01','101010101011',50,0,' '),"
    "('2562','62000004','2019-03-31','101010201012',300,300,' '),"
    "('2562','62000005','2019-04-01','101010201012',20,0,' '),"
    "('2562','62000006','2019-06-30','101010201012',70,0,' '),"
    "('2562','62000007','2019-07-01','101010101011',40,40,' '),"
    "('2562','62000008','2019-09-30','101010102021',60,0,' '),"
    "('2562','62000009','2019-05-05','101010102021',999,999,'X'),"
    "('2562','62000010','2018-09-30','101010101011',5,0,' '),"
    "('2562','62000011','2019-10-01','101010101011',7,0,' '),"
    "('2562','62000012','2019-02-15','202020101011',30,0,' '),"
    "('2562','62000013','2019-08-01','202020101021',80,0,' '),"
    "('2562','62000014','2019-05-01','202020101011',9,9,'x')",
    "insert into mis.ActivityPaid2 (CutPaid_No,Post1_Date,Post2_Date,Post3_Date,Post6_Date) values "
    "('62000001','02/01/2562',' ',' ',' '),('62000002',' ','15/04/2562',' ',' '),('62000003',' ',' ',' ',' ')",
    "insert into mis.VCPaid_Head (PaidVC_No,Paid_Date,Chk) values ('V001','15/11/2561',' '),"
    "('V002','01/10/2561',' '),('V003','31/03/2562',' '),('V004','30/09/2562','X'),('V005','01/07/2562',' '),"
    "('V006','31/12/2561',' '),('V007','01/10/2562',' ')",
    "insert into mis.VCPaid_Item (PaidVC_No,Item_No,VC_No,CutPaid_No,Act_Id,Dep_Id,VC_Amount2) values "
    "('V001',1,'VC1','62000001','101010101011','01001',90),('V002',1,'VC2','61000099','101010101011','01001',11),"
    "('V003',1,'VC3','62000004','101010201012','01002',300),('V004',1,'VC4','62000008','101010102021','01001',60),"
    "('V005',1,'VC5','62000007','101010101011','01001',40),('V006',1,'VC6','62000002','101010101011','01001',200),"
    "('V007',1,'VC7','62000008','101010102021','01001',60)",
    "insert into mis.ActivityTransfer (Budget_Year,Transfer_No,Transfer_Date,Act_Id,Act_Id2,Transfer_Amt,Chk) values "
    "('2562','62000001','2019-02-01','101010102021','101010101011',50,' '),"
    "('2562','62000002','2019-06-15','101010201012','101010101011',50,' '),"
    "('2562','62000003','2019-03-01','101010201012','202020101011',70,'X')",
};

// Template name -> the row below its prepared rows.
const QMap<QString, int> &markerRows()
{
    static const QMap<QString, int> rows{{QStringLiteral("BGReport7"), 16},
                                         {QStringLiteral("BGReport2"), 12},
                                         {QStringLiteral("BGReport9"), 22},
                                         {QStringLiteral("BGReport92"), 22}};
    return rows;
}

bool sameValue(const QVariant &want, const QVariant &got)
{
    if (!want.isValid() || !got.isValid())
        return want.isValid() == got.isValid();
    if (want.typeId() == QMetaType::QString || got.typeId() == QMetaType::QString)
        return want.typeId() == got.typeId() && want.toString() == got.toString();
    return qAbs(want.toDouble() - got.toDouble()) <= 1e-9 * qMax(1.0, qAbs(want.toDouble()));
}

QString shown(const QVariant &v)
{
    return v.isValid() ? QStringLiteral("\"%1\"").arg(v.toString()) : QStringLiteral("(empty)");
}

} // namespace

QString cellName(int row, int column)
{
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

QuarterYear::QuarterYear(budgetdb::TestDb::Backend backend)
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
    m_ok = copyMarkedTemplates(reportFolder(), markerRows(), kMarkerColumn, QStringLiteral("END"), &m_error);
}

QuarterYear::~QuarterYear()
{
    shell::resetSharedState();
}

QString QuarterYear::reportFolder() const
{
    return m_db->workdir() + QStringLiteral("/quarter reports/");
}

int QuarterYear::markerRow(const QString &templateName)
{
    return markerRows().value(templateName);
}

void ExpectedCells::bold(int row, int firstColumn, int lastColumn)
{
    for (int c = firstColumn; c <= lastColumn; ++c)
        m_bold.insert({row, c});
}

int ExpectedCells::lastRow() const
{
    int last = 0;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        last = qMax(last, it.key().first);
    return last;
}

QStringList ExpectedCells::differences(const Source &source, const QString &label, int lastColumn) const
{
    QStringList diffs;
    const int last = qMax(lastRow(), source.lastRow) + 1;
    for (int r = 1; r <= last; ++r) {
        for (int c = 1; c <= lastColumn; ++c) {
            const bool given = m_cells.contains({r, c});
            if (r < m_firstRow && !given)
                continue; // the template's own cells
            const QVariant want = m_cells.value({r, c});
            const QVariant got = source.value(r, c);
            if (!sameValue(want, got))
                diffs << QStringLiteral("%1%2: want %3, got %4").arg(label, cellName(r, c), shown(want), shown(got));
            const int bold = source.bold && r >= m_firstRow ? source.bold(r, c) : -1;
            if (bold >= 0 && (bold == 1) != m_bold.contains({r, c}))
                diffs << QStringLiteral("%1%2: bold %3").arg(label, cellName(r, c)).arg(bold);
        }
    }
    return diffs;
}

QString ExpectedCells::compare(const SheetImage &image, int lastColumn) const
{
    QStringList diffs = differences({[&](int r, int c) { return image.value(r, c); },
                                     [&](int r, int c) { return int(image.isBold(r, c)); }, image.lastRow()},
                                    QString(), lastColumn);
    if (image.lastColumn() > lastColumn)
        diffs << QStringLiteral("a cell beyond column %1").arg(lastColumn);
    return diffs.join(QLatin1Char('\n'));
}

QString ExpectedCells::compare(const QString &path, const QString &templateName, int lastColumn, int insertedRows) const
{
    xlsx::Reader book(path);
    if (!book.isOpen())
        return QStringLiteral("cannot read %1: %2").arg(path, book.errorString());
    QStringList diffs;
    const int marker = QuarterYear::markerRow(templateName) + insertedRows;
    if (book.value(marker, QuarterYear::kMarkerColumn) != QVariant(QStringLiteral("END")))
        diffs << QStringLiteral("marker not in row %1").arg(marker);
    diffs << differences({[&](int r, int c) { return book.value(r, c); },
                          [&](int r, int c) { return int(book.isBold(r, c)); }, book.lastRow()},
                         QString(), lastColumn);

    OpenpyxlDump dump(path);
    if (dump.available()) {
        if (!dump.ok())
            return dump.error();
        const QJsonObject cells = dump.root().value(QStringLiteral("cells")).toObject();
        auto cellOf = [&](int r, int c) { return cells.value(cellName(r, c)).toObject(); };
        diffs << differences({[&](int r, int c) {
                                  const QJsonObject cell = cellOf(r, c);
                                  if (cell.isEmpty())
                                      return QVariant();
                                  const QVariant v = cell.value(QStringLiteral("value")).toVariant();
                                  return v.typeId() == QMetaType::QString ? v : QVariant(v.toDouble());
                              },
                              // openpyxl's dump holds the cells that have a value.
                              [&](int r, int c) {
                                  const QJsonObject cell = cellOf(r, c);
                                  return cell.isEmpty() ? -1 : int(cell.value(QStringLiteral("bold")).toBool());
                              },
                              0},
                             QStringLiteral("openpyxl "), lastColumn);
    }
    return diffs.join(QLatin1Char('\n'));
}
