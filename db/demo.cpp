/*
 * Fills an empty year database or budget-request database with generated sample data inside one
 * transaction, then refreshes the planner's statistics. loadDemo picks loadYear or loadRequest;
 * each first writes the shared code tables through insertSharedCodes, then its own codes and rows,
 * every table going through a Bulk writer that uses COPY on PostgreSQL and a prepared single-row
 * INSERT elsewhere. Random values come from a seeded Rng, so the same seed draws the same
 * sequence. loadYear builds sub-activities and their movements in memory, keeps running sums from
 * the non-cancelled movements it writes, numbers documents in date order and writes a counter row
 * to match.
 */
#include "db/demo.h"

#include "foundation/cp874.h"
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/value.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <algorithm>
#include <vector>

namespace budgetdb {
namespace {

using dbconn::Dialect;

// splitmix64: the same numbers on every platform for a given seed.
class Rng
{
public:
    explicit Rng(quint64 seed) : m_state(seed) {}
    // Each call advances the state by a fixed step and scrambles a copy of it; the state itself
    // only ever grows by that step.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // inclusive range
    qint64 range(qint64 lo, qint64 hi) { return lo + qint64(next() % quint64(hi - lo + 1)); }
    // next() >> 11 keeps 53 bits, and dividing by 2^53 maps them into [0, 1), so chance(0) is
    // never true and chance(1) always is. One number is drawn whatever p is.
    bool chance(double p) { return double(next() >> 11) * (1.0 / 9007199254740992.0) < p; }
    // v must not be empty: range(0, -1) would take a modulo by zero.
    template<typename T>
    const T &pick(const std::vector<T> &v) { return v[size_t(range(0, qint64(v.size()) - 1))]; }

private:
    quint64 m_state;
};

// Appends rows to one table. PostgreSQL: the rows go in text form into a
// buffer that is sent with COPY ... FROM STDIN (one command per few MB);
// the server parses no statement text per row. Other databases: one
// single-row INSERT, prepared once, each row bound by position and run (on
// SQLite a bound step costs about as much as a row in a multi-row INSERT,
// without building and binding statements of hundreds of placeholders).
class Bulk
{
public:
    // A non-null handle from postgresHandle selects the COPY path for the object's whole life; a
    // null one selects INSERT. m_insert is built on db either way but only used on the INSERT
    // path.
    Bulk(QSqlDatabase &db, const QString &table, const QStringList &cols)
        : m_table(table), m_cols(cols), m_insert(db)
    {
        m_copy = dbconn::postgresHandle(db);
    }
    // On the COPY path a row only grows the buffer, which is sent once it reaches kCopyChunk, so
    // an error can surface on a later add or on flush; callers must flush after the last row. On
    // the INSERT path the statement is prepared on the first row, and every row must carry one
    // value per column in m_cols order.
    bool add(const QVariantList &row)
    {
        if (m_copy) {
            appendCopyRow(row);
            // flush runs only once the buffer holds at least kCopyChunk bytes; a smaller buffer
            // simply returns true.
            return m_buffer.size() < kCopyChunk || flush();
        }
        if (!m_prepared) {
            // For three columns marks is "?,?,?".
            const QString marks = QStringList(m_cols.size(), QStringLiteral("?")).join(QLatin1Char(','));
            if (!m_insert.prepare(QStringLiteral("INSERT INTO mis.%1 (%2) VALUES (%3)")
                                      .arg(m_table, m_cols.join(QLatin1Char(',')), marks)))
                return fail(m_insert.lastError().text());
            m_prepared = true;
        }
        // Values are bound by position, so row order must match m_cols.
        for (int i = 0; i < row.size(); ++i)
            m_insert.bindValue(i, row.at(i));
        if (!m_insert.exec())
            return fail(m_insert.lastError().text());
        return true;
    }
    // Sends the whole buffer as one COPY: start the command, stream the data, end it, then read
    // every result. The buffer is cleared once handed to libpq, whatever the outcome. With no
    // handle or an empty buffer it succeeds without doing anything, so calling it again after a
    // flush is harmless.
    bool flush()
    {
        if (!m_copy || m_buffer.isEmpty())
            return true;
        const QByteArray command = QStringLiteral("COPY mis.%1 (%2) FROM STDIN").arg(m_table, m_cols.join(QLatin1Char(','))).toUtf8();
        PGresult *r = PQexec(m_copy, command.constData());
        // The server must answer the COPY command by entering the copy-in state; any other status
        // means the command was refused.
        const bool started = r && PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!started)
            return fail(QString::fromUtf8(PQerrorMessage(m_copy)));
        const bool sent = PQputCopyData(m_copy, m_buffer.constData(), int(m_buffer.size())) == 1;
        m_buffer.clear();
        // Ending with an error message when the data was not sent makes the server fail the COPY
        // instead of keeping a partial chunk.
        if (PQputCopyEnd(m_copy, sent ? nullptr : "rows not sent") != 1)
            return fail(QString::fromUtf8(PQerrorMessage(m_copy)));
        bool ok = sent;
        // libpq requires every result to be read before the connection takes a new command; ok
        // turns false if any of them is not a completed command.
        while ((r = PQgetResult(m_copy)) != nullptr) {
            ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        }
        // fail always returns false, so this is true only when the copy started, the data went and
        // every result succeeded.
        return ok || fail(QString::fromUtf8(PQerrorMessage(m_copy)));
    }
    QString error() const { return m_error; }

private:
    // 4 << 20 is 4,194,304 bytes per COPY command.
    static constexpr qsizetype kCopyChunk = 4 << 20;

    // One row of COPY's text format: tab between fields, \N for NULL, and
    // backslash, tab, newline and carriage return escaped.
    void appendCopyRow(const QVariantList &row)
    {
        for (int i = 0; i < row.size(); ++i) {
            if (i)
                m_buffer.append('\t');
            const QVariant &v = row.at(i);
            // A null QString() becomes \N while an empty non-null string becomes an empty field,
            // so rows pass QString() or QVariant() for NULL columns.
            if (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull())) {
                m_buffer.append("\\N");
                continue;
            }
            QByteArray text;
            switch (v.typeId()) {
            // Dates go as ISO text, e.g. 2018-10-01.
            case QMetaType::QDate:
                text = v.toDate().toString(Qt::ISODate).toLatin1();
                break;
            case QMetaType::Bool:
                text = v.toBool() ? "t" : "f";
                break;
            default:
                // Every other type goes as its string form in UTF-8.
                text = v.toString().toUtf8();
            }
            // Escaping works byte by byte; bytes of multibyte UTF-8 characters are all 0x80 or
            // above, so they never match the four escaped characters.
            for (const char c : std::as_const(text)) {
                switch (c) {
                case '\\': m_buffer.append("\\\\"); break;
                case '\t': m_buffer.append("\\t"); break;
                case '\n': m_buffer.append("\\n"); break;
                case '\r': m_buffer.append("\\r"); break;
                default: m_buffer.append(c);
                }
            }
        }
        // Each row ends with a newline, COPY's row separator.
        m_buffer.append('\n');
    }
    // Prefixes the table name to the message and returns false, so callers can write return
    // fail(...).
    bool fail(const QString &why)
    {
        m_error = QStringLiteral("%1: %2").arg(m_table, why);
        return false;
    }

    QString m_table;
    QStringList m_cols;
    QSqlQuery m_insert;
    bool m_prepared = false;
    PGconn *m_copy = nullptr;
    // Pending COPY rows in text form, not yet sent.
    QByteArray m_buffer;
    QString m_error;
};

// Amounts are carried as whole satang, a hundredth of a baht (123456 is 1,234.56 baht), and handed
// to the database as Amount's SQL text.
QVariant money(qint64 satang)
{
    return Amount::fromSatang(satang).toSqlText();
}

// Every literal in this file is written in UTF-8.
QString u(const char *s) { return QString::fromUtf8(s); }

// Day and month in two digits and the year in the Buddhist era, 543 above the common era: 1
// October 2018 gives "01/10/2561".
QString beText(const QDate &d)
{
    return QStringLiteral("%1/%2/%3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year() + 543);
}

struct Code
{
    const char *id;
    const char *name;
};

// ---- code tables shared by both kinds --------------------------------------

const std::vector<Code> kBudgetTypes = {
    {"1", "เงินงบประมาณแผ่นดิน"}, {"2", "เงินรายได้"},           {"4", "เงินโครงการพิเศษ"},
    {"B", "เงินบริการวิชาการ"},   {"H", "เงินงบประมาณแผ่นดิน (งบกลาง)"},
};
// BudgetType_Stt and BudgetSubType_Id of the letters above
const std::vector<Code> kBudgetTypeStt = {{"0", "1"}, {"1", "2"}, {"2", "2"}, {"1", "2"}, {"0", "1"}};

// A project id begins with its output id, and an output id begins with its plan type, so
// loadRequest takes the plan type and output back from the first two and three characters of a
// project id.
const std::vector<Code> kPlanTypes = {
    {"01", "แผนงานจัดการศึกษาระดับอุดมศึกษา"},
    {"02", "แผนงานวิจัย"},
    {"03", "แผนงานบริการวิชาการ"},
    {"04", "แผนงานทำนุบำรุงศิลปวัฒนธรรม"},
};
// Each project belongs to one of these outputs, in this order.
const std::vector<Code> kOutputs = {
    {"011", "ผู้สำเร็จการศึกษาด้านสังคมศาสตร์"},
    {"012", "ผู้สำเร็จการศึกษาด้านวิทยาศาสตร์และเทคโนโลยี"},
    {"021", "ผลงานวิจัยเพื่อถ่ายทอดเทคโนโลยี"},
    {"031", "ผลงานการให้บริการวิชาการ"},
    {"041", "ผลงานทำนุบำรุงศิลปวัฒนธรรม"},
};
// projects() cycles through these names in order.
const std::vector<const char *> kProjectTopics = {
    "โครงการพัฒนาคุณภาพการจัดการเรียนการสอน", "โครงการพัฒนาศักยภาพนักศึกษา",
    "โครงการส่งเสริมการวิจัยเพื่อท้องถิ่น",       "โครงการบริการวิชาการแก่ชุมชน",
    "โครงการอนุรักษ์ศิลปวัฒนธรรมท้องถิ่น",      "โครงการพัฒนาระบบเทคโนโลยีสารสนเทศ",
    "โครงการพัฒนาบุคลากร",                     "โครงการปรับปรุงอาคารสถานที่",
    "โครงการประกันคุณภาพการศึกษา",             "โครงการผลิตครูมืออาชีพ",
    "โครงการเสริมสร้างทักษะภาษาอังกฤษ",        "โครงการยกระดับการศึกษาในโรงเรียนเครือข่าย",
};

struct Faculty
{
    const char *id;
    const char *name;
    std::vector<const char *> departments;
};
// departments() numbers each faculty's departments in the order listed here.
const std::vector<Faculty> kFaculties = {
    {"11", "คณะครุศาสตร์", {"สาขาวิชาการศึกษาปฐมวัย", "สาขาวิชาคณิตศาสตร์ศึกษา", "สาขาวิชาภาษาไทยศึกษา"}},
    {"12", "คณะมนุษยศาสตร์และสังคมศาสตร์", {"สาขาวิชาภาษาอังกฤษ", "สาขาวิชานิติศาสตร์", "สาขาวิชาการพัฒนาชุมชน"}},
    {"13", "คณะวิทยาศาสตร์และเทคโนโลยี",
     {"สาขาวิชาเคมี", "สาขาวิชาวิทยาการคอมพิวเตอร์", "สาขาวิชาสาธารณสุขศาสตร์", "สาขาวิชาชีววิทยา"}},
    {"14", "คณะวิทยาการจัดการ", {"สาขาวิชาการบัญชี", "สาขาวิชาการตลาด", "สาขาวิชาการท่องเที่ยว"}},
    {"15", "คณะเทคโนโลยีอุตสาหกรรม", {"สาขาวิชาวิศวกรรมไฟฟ้า", "สาขาวิชาเทคโนโลยีโยธา"}},
    {"16", "คณะเทคโนโลยีการเกษตร", {"สาขาวิชาเกษตรศาสตร์", "สาขาวิชาสัตวศาสตร์"}},
    {"20", "สำนักงานอธิการบดี", {"กองกลาง", "กองนโยบายและแผน", "กองพัฒนานักศึกษา", "งานการเงิน"}},
    {"21", "สำนักวิทยบริการและเทคโนโลยีสารสนเทศ", {"งานห้องสมุด", "ศูนย์คอมพิวเตอร์"}},
    {"22", "สถาบันวิจัยและพัฒนา", {"งานบริหารงานวิจัย"}},
};

struct Dept
{
    QString id;
    QString name;
    QString faculty;
};

// Each faculty gives its own row, with id faculty code + "000", followed by its departments
// numbered from 001; faculty "11" gives 11000, 11001, 11002 and 11003. Every entry keeps its
// faculty code.
std::vector<Dept> departments()
{
    std::vector<Dept> out;
    for (const Faculty &f : kFaculties) {
        out.push_back({u(f.id) + QStringLiteral("000"), u(f.name), u(f.id)});
        int n = 0;
        for (const char *d : f.departments)
            out.push_back({QStringLiteral("%1%2").arg(u(f.id)).arg(++n, 3, 10, QLatin1Char('0')), u(d), u(f.id)});
    }
    return out;
}

struct Project
{
    QString id;   // 5 characters: output + 2 digits
    QString name;
};

// perOutput projects under each output, with ids made of the output id and two digits
// 01..perOutput; the cap of 99 keeps ids at five characters. Names cycle through the topics, and
// from the second round on they get a suffix with the round number. Scale 1 gives 3 per output, 15
// in all, and the 13th project (topic index 12) reuses the first topic with round 2.
std::vector<Project> projects(int scale)
{
    const int perOutput = std::min(99, 3 * scale);
    std::vector<Project> out;
    int topic = 0;
    for (const Code &o : kOutputs) {
        for (int i = 1; i <= perOutput; ++i) {
            QString name = u(kProjectTopics[size_t(topic % int(kProjectTopics.size()))]);
            if (topic >= int(kProjectTopics.size()))
                name += QStringLiteral(" ระยะที่ %1").arg(topic / int(kProjectTopics.size()) + 1);
            ++topic;
            out.push_back({QStringLiteral("%1%2").arg(u(o.id)).arg(i, 2, 10, QLatin1Char('0')), name});
        }
    }
    return out;
}

// All rows go through one Bulk and are flushed at the end; the first failure's message, prefixed
// with the table name, goes to *error.
bool insertCodes(QSqlDatabase &db, const QString &table, const QStringList &cols, const std::vector<QVariantList> &rows,
                 QString *error)
{
    Bulk b(db, table, cols);
    for (const QVariantList &r : rows) {
        if (!b.add(r)) {
            *error = b.error();
            return false;
        }
    }
    if (!b.flush()) {
        *error = b.error();
        return false;
    }
    return true;
}

// Rows are built in memory first, then the && chain writes the tables in order and stops at the
// first failure. Project and department rows come from the same generators that loadYear and
// loadRequest call again, so codes written here match the ids they use later.
bool insertSharedCodes(QSqlDatabase &db, int scale, QString *error)
{
    std::vector<QVariantList> bt, pt, ps, pj, dep;
    // kBudgetTypeStt is read by the same index, so the two lists must keep the same length and
    // order.
    for (size_t i = 0; i < kBudgetTypes.size(); ++i)
        bt.push_back({u(kBudgetTypes[i].id), u(kBudgetTypes[i].name), u(kBudgetTypeStt[i].id), u(kBudgetTypeStt[i].name)});
    for (const Code &c : kPlanTypes)
        pt.push_back({u(c.id), u(c.name)});
    for (const Code &c : kOutputs)
        ps.push_back({u(c.id), u(c.name)});
    for (const Project &p : projects(scale))
        pj.push_back({p.id, p.name});
    for (const Dept &d : departments())
        dep.push_back({d.id, d.name});
    return insertCodes(db, QStringLiteral("BudgetType"),
                       {QStringLiteral("BudgetType_Id"), QStringLiteral("BudgetType_Name"), QStringLiteral("BudgetType_Stt"),
                        QStringLiteral("BudgetSubType_Id")},
                       bt, error)
           && insertCodes(db, QStringLiteral("PlanType"), {QStringLiteral("PlanType_Id"), QStringLiteral("PlanType_Name")},
                          pt, error)
           && insertCodes(db, QStringLiteral("PlanSubType"),
                          {QStringLiteral("PlanSubType_Id"), QStringLiteral("PlanSubType_Name")}, ps, error)
           && insertCodes(db, QStringLiteral("ProjectType"),
                          {QStringLiteral("ProjectType_Id"), QStringLiteral("ProjectType_Name")}, pj, error)
           && insertCodes(db, QStringLiteral("Department"), {QStringLiteral("Dep_Id"), QStringLiteral("Dep_Name")}, dep,
                          error);
}

// ---- year database -----------------------------------------------------------

const std::vector<Code> kPaidTypes = {
    {"1", "งบบุคลากร"}, {"2", "งบดำเนินงาน"}, {"3", "งบลงทุน"}, {"4", "งบเงินอุดหนุน"}, {"5", "งบรายจ่ายอื่น"},
};
// Expense categories as the spending action plan's amount columns take
// them: 11 and 13 salaries, 12 temporary wages, 21 remuneration, services
// and materials, 22 utilities, 31 equipment, 32 land and buildings, 41
// subsidies, 51 other expenses.
const std::vector<Code> kPaidSubTypes = {
    {"11", "เงินเดือน"},   {"12", "ค่าจ้างชั่วคราว"},           {"13", "ค่าจ้างประจำ"},
    {"21", "ตอบแทนใช้สอยวัสดุ"}, {"22", "ค่าสาธารณูปโภค"}, {"31", "ค่าครุภัณฑ์"},
    {"32", "ค่าที่ดินและสิ่งก่อสร้าง"}, {"41", "เงินอุดหนุนทั่วไป"}, {"51", "รายจ่ายอื่น"},
};
// How often each expense category is used, in the order above.
const std::vector<int> kPaidSubWeights = {2, 1, 3, 38, 4, 4, 1, 2, 1};

// Expense items; the first two digits are their expense category.
const std::vector<Code> kItems = {
    {"1101", "เงินเดือนข้าราชการ"},
    {"1201", "ค่าจ้างชั่วคราว"},
    {"1301", "ค่าจ้างประจำ"},
    {"2101", "ค่าตอบแทนวิทยากร"},
    {"2102", "ค่าตอบแทนการปฏิบัติงานนอกเวลาราชการ"},
    {"2103", "ค่าเบี้ยเลี้ยง ค่าที่พัก และค่าพาหนะ"},
    {"2104", "ค่าจ้างเหมาบริการ"},
    {"2105", "ค่าอาหารและอาหารว่าง"},
    {"2106", "วัสดุสำนักงาน"},
    {"2107", "วัสดุคอมพิวเตอร์"},
    {"2108", "วัสดุวิทยาศาสตร์"},
    {"2201", "ค่าไฟฟ้า"},
    {"2202", "ค่าน้ำประปา"},
    {"2203", "ค่าโทรศัพท์และอินเทอร์เน็ต"},
    {"3101", "ครุภัณฑ์คอมพิวเตอร์"},
    {"3102", "ครุภัณฑ์การศึกษา"},
    {"3201", "ค่าปรับปรุงอาคาร"},
    {"4101", "เงินอุดหนุนกิจกรรมนักศึกษา"},
    {"5101", "รายจ่ายอื่น"},
};
// accountOf below picks entries by position (0 to 10), so reordering this list changes which
// account each item maps to.
const std::vector<Code> kAccounts = {
    {"5101010101", "เงินเดือน"},           {"5101020106", "ค่าจ้างชั่วคราว"},   {"5102010199", "ค่าตอบแทนอื่น"},
    {"5103010102", "ค่าเบี้ยเลี้ยง"},        {"5104010112", "ค่าจ้างเหมาบริการ"}, {"5104010104", "ค่าวัสดุ"},
    {"5104020101", "ค่าไฟฟ้า"},            {"1206010102", "ครุภัณฑ์คอมพิวเตอร์"}, {"1205010103", "อาคารและสิ่งปลูกสร้าง"},
    {"5107010101", "เงินอุดหนุน"},         {"5212010199", "รายจ่ายอื่น"},
};
const std::vector<Code> kFunds = {
    {"01", "กองทุนทั่วไป"},        {"02", "กองทุนเพื่อการศึกษา"}, {"03", "กองทุนวิจัย"},
    {"04", "กองทุนบริการวิชาการ"}, {"05", "กองทุนสินทรัพย์ถาวร"},
};
// Main activity names are picked by index modulo this list's size; a sub-activity's name takes the
// part of its main activity's name before the first blank.
const std::vector<const char *> kMainActivityNames = {
    "จัดอบรมเชิงปฏิบัติการ", "จัดซื้อวัสดุการศึกษา", "ศึกษาดูงานนอกสถานที่", "จัดสัมมนาวิชาการ",
    "พัฒนาหลักสูตร",       "จัดการเรียนการสอน",   "บำรุงรักษาครุภัณฑ์",    "จ้างเหมาบริการ",
    "ค่าสาธารณูปโภค",      "เงินเดือนและค่าจ้าง",   "จัดนิทรรศการวิชาการ",   "ติดตามและประเมินผล",
};
const std::vector<const char *> kTitles = {"นาย", "นาง", "นางสาว"};
// Clerk and author names are picked by index, so consecutive departments or projects get different
// combinations.
const std::vector<const char *> kFirstNames = {"สมชาย", "วิไลวรรณ", "ประเสริฐ", "กมลชนก", "ธีรวัฒน์", "อรุณี",
                                               "พงศกร", "สุภาพร", "ณัฐวุฒิ",  "จิราพร", "ศักดิ์ชัย", "ปิยะนุช"};
const std::vector<const char *> kLastNames = {"ใจสว่าง", "รักษ์ถิ่นดี", "ทองประเสริฐศรี", "ศรีสุขวัฒนา", "บุญมากมี",
                                              "แก้วมณีรัตน์", "วงศ์สวัสดิ์ไพศาล", "พูลผลทวี", "ดวงแก้วงาม", "สายสุวรรณเลิศ"};

// Letters whose sub-activities carry GF codes.
const QString kGfLetters = QStringLiteral("1HIJKLRS");

// A generated sub-activity. income, paid, tin and tout are satang sums of its non-cancelled
// allotments, disbursements and incoming and outgoing transfers; they are updated while movements
// are drawn and written as the stored running sums.
struct Sub
{
    QString actId;
    QString name;
    QString depId;
    QString fundId;
    QString budgetSubType;
    // Satang.
    qint64 budget = 0;
    qint64 income = 0, paid = 0, tin = 0, tout = 0;
    // Index into the main-activity lists of loadYear.
    int mainIndex = 0;
    // Index into the project list; also gives the request project number.
    int projectIndex = 0;
};

struct Movement
{
    int kind = 0; // 0 allotment, 1 disbursement, 2 transfer
    // Days after the first day of the fiscal year.
    int day = 0;  // day of the fiscal year
    // Order of drawing; breaks ties between movements on the same day.
    qint64 seq = 0;
    // Index into subs after they are sorted and made unique.
    int sub = 0;
    int sub2 = -1; // receiver of a transfer
    qint64 amount = 0;
    // Available balance just before the disbursement; written as its Income_Amt and, less the
    // amount, as its Balance_Amt.
    qint64 before = 0; // balance brought forward (disbursement)
    bool cancelled = false;
    // Index into kItems.
    int item = 0;
    int process = 1;
    // Two year digits and six digits, given in date order per kind.
    QString number;
};

// In 70 of 100 draws the amount is cut to whole baht (123456 satang becomes 123400); otherwise it
// stays as it is.
qint64 roundBaht(qint64 satang, Rng &rng)
{
    // most documents are whole baht; some carry satang
    return rng.chance(0.7) ? (satang / 100) * 100 : satang;
}

// Returns index i with probability weights[i] / total, so the weights must add up to at least one.
// Example: {45, 30, 10, 10, 5} makes total 100; a draw of 50 passes index 0 (50 - 45 = 5), then 5
// < 30 gives index 1.
int pickWeighted(Rng &rng, const std::vector<int> &weights)
{
    int total = 0;
    for (int w : weights)
        total += w;
    int r = int(rng.range(0, total - 1));
    for (size_t i = 0; i < weights.size(); ++i) {
        if (r < weights[i])
            return int(i);
        r -= weights[i];
    }
    return 0;
}

bool loadYear(QSqlDatabase &db, const DemoOptions &o, QString *error, DemoCounts *counts)
{
    // The year is mixed into the seed so different years draw different data from one seed.
    Rng rng(o.seed ^ (quint64(o.budgetYear.toInt()) << 32));
    const QString year = o.budgetYear;
    // The two digits that start every document number: "2562" gives "62".
    const QString yy = year.mid(2, 2);
    const int ce = year.toInt() - 543;
    // The fiscal year runs from 1 October of the year before to 30 September; year 2562 gives 1
    // October 2018 to 30 September 2019, 365 days.
    const QDate fiscalStart(ce - 1, 10, 1);
    const int fiscalDays = int(fiscalStart.daysTo(QDate(ce, 9, 30))) + 1;
    // A scale below 1 is treated as 1.
    const int scale = std::max(1, o.scale);

    if (!insertSharedCodes(db, scale, error))
        return false;

    std::vector<QVariantList> rows;
    // Refills the shared rows vector and returns a copy of it, so each call's result stays intact
    // while the next call refills the vector.
    auto codes = [&](const std::vector<Code> &list) {
        rows.clear();
        for (const Code &c : list)
            rows.push_back({u(c.id), u(c.name)});
        return rows;
    };
    const std::vector<Dept> deps = departments();
    std::vector<QVariantList> depTypes, clerks, gfItems;
    for (const Faculty &f : kFaculties)
        depTypes.push_back({u(f.id), u(f.name)});
    for (size_t i = 0; i < deps.size(); ++i) {
        // One clerk per department, with id "S" + department id; disbursements later name their
        // clerk the same way from the sub-activity's department.
        clerks.push_back({QStringLiteral("S") + deps[i].id, deps[i].id, u(kTitles[i % kTitles.size()]),
                          u(kFirstNames[i % kFirstNames.size()]), u(kLastNames[(i * 7) % kLastNames.size()])});
    }
    for (size_t i = 0; i < kItems.size(); ++i)
        gfItems.push_back({u(kItems[i].id), u(kItems[i].name), i % 7 == 6 ? QStringLiteral("0") : QStringLiteral("1")});
    if (!insertCodes(db, QStringLiteral("PaidType"), {QStringLiteral("PaidType_Id"), QStringLiteral("PaidType_Name")},
                     codes(kPaidTypes), error)
        || !insertCodes(db, QStringLiteral("PaidSubType"),
                        {QStringLiteral("PaidSubType_id"), QStringLiteral("PaidSubType_name")}, codes(kPaidSubTypes), error)
        || !insertCodes(db, QStringLiteral("DepType"), {QStringLiteral("DepType_Id"), QStringLiteral("DepType_Name")},
                        depTypes, error)
        || !insertCodes(db, QStringLiteral("fund"), {QStringLiteral("fund_id"), QStringLiteral("fund_name")}, codes(kFunds),
                        error)
        || !insertCodes(db, QStringLiteral("Paid_GItem"), {QStringLiteral("PGI_ID"), QStringLiteral("PGI_NAME")},
                        codes(kItems), error)
        || !insertCodes(db, QStringLiteral("gf_Account"), {QStringLiteral("Account_No"), QStringLiteral("Account_Name")},
                        codes(kAccounts), error)
        || !insertCodes(db, QStringLiteral("gf_Paid_GItem"),
                        {QStringLiteral("PGI_ID"), QStringLiteral("PGI_Name"), QStringLiteral("ChkItem")}, gfItems, error)
        || !insertCodes(db, QStringLiteral("StoreClerk"),
                        {QStringLiteral("sc_id"), QStringLiteral("dep_id"), QStringLiteral("PNAME"), QStringLiteral("FNAME"),
                         QStringLiteral("LNAME")},
                        clerks, error))
        return false;

    // The operator row is written only when a hash is supplied.
    if (!o.demoUserHash.isEmpty()) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO Operator (user_id, user_password, user_name, user_right) VALUES (?, ?, ?, ?)"));
        q.addBindValue(QLatin1String(kDemoUserId));
        q.addBindValue(o.demoUserHash);
        q.addBindValue(QStringLiteral("ผู้ใช้ทดลอง ระบบงบประมาณ"));
        q.addBindValue(QStringLiteral("@"));
        if (!q.exec()) {
            *error = QStringLiteral("Operator: ") + q.lastError().text();
            return false;
        }
    }

    // Main activities and sub-activities.
    const std::vector<Project> projs = projects(scale);
    const int subCount = 250 * scale;
    const int mainCount = 50 * scale;
    // One weight per entry of kBudgetTypes, in its order: the first letter is drawn 45 times in
    // 100.
    const std::vector<int> letterWeights = {45, 30, 10, 10, 5};
    std::vector<QVariantList> mains;
    std::vector<Sub> subs;
    // One running number per pair of project and budget-type letter, kept in a flat vector indexed
    // project * letters + letter.
    std::vector<int> mainSeq(projs.size() * kBudgetTypes.size(), 0);
    std::vector<QString> mainIds;
    std::vector<QString> mainNames;
    std::vector<int> mainProject;
    for (int m = 0; m < mainCount; ++m) {
        const int p = m % int(projs.size());
        const int letter = pickWeighted(rng, letterWeights);
        int &seq = mainSeq[size_t(p) * kBudgetTypes.size() + size_t(letter)];
        // A pair that already has 99 main activities is skipped, so there can be fewer main
        // activities than mainCount.
        if (seq >= 99)
            continue;
        ++seq;
        // Letter, project id and two digits: letter "1", project "01101" and number 1 give
        // "10110101".
        const QString id = u(kBudgetTypes[size_t(letter)].id) + projs[size_t(p)].id
                           + QStringLiteral("%1").arg(seq, 2, 10, QLatin1Char('0'));
        const QString name = u(kMainActivityNames[size_t(m) % kMainActivityNames.size()]) + QLatin1Char(' ')
                             + projs[size_t(p)].name.mid(7);
        mains.push_back({id, name});
        mainIds.push_back(id);
        mainNames.push_back(name);
        mainProject.push_back(p);
    }
    if (!insertCodes(db, QStringLiteral("ActivityType"),
                     {QStringLiteral("ActivityType_Id"), QStringLiteral("ActivityType_Name")}, mains, error))
        return false;

    std::vector<int> typed(mainIds.size(), 0);
    for (int s = 0; s < subCount; ++s) {
        // Sub-activities are spread over the main activities in turn; mainIds cannot be empty,
        // since the first draw is never skipped.
        const int m = s % int(mainIds.size());
        const int cat = pickWeighted(rng, kPaidSubWeights);
        const int t = ++typed[size_t(m)];
        Sub sub;
        // Main id, two digits of the main's running number and the two-digit category, twelve
        // characters in all, with the category at positions 10 and 11, where it is read back
        // below. Example: "10110101" + "01" + "21".
        sub.actId = mainIds[size_t(m)] + QStringLiteral("%1").arg(t % 100, 2, 10, QLatin1Char('0'))
                    + u(kPaidSubTypes[size_t(cat)].id);
        sub.name = mainNames[size_t(m)].section(QLatin1Char(' '), 0, 0) + QStringLiteral(" - ")
                   + u(kPaidSubTypes[size_t(cat)].name);
        const Dept &d = deps[size_t(rng.range(0, qint64(deps.size()) - 1))];
        // The sub-activity save writes the department and fund untrimmed.
        sub.depId = d.id;
        sub.fundId = u(kFunds[size_t(rng.range(0, qint64(kFunds.size()) - 1))].id);
        const QChar letter = sub.actId.at(0);
        // Letters 1 and 2 get a digit 0 to 4; all others a single blank.
        sub.budgetSubType = (letter == QLatin1Char('1') || letter == QLatin1Char('2'))
                                ? QString::number(rng.range(0, 4))
                                : QStringLiteral(" ");
        sub.budget = rng.range(200, 20000) * 100 * 100; // 20,000 - 2,000,000 baht
        sub.mainIndex = m;
        sub.projectIndex = mainProject[size_t(m)];
        subs.push_back(sub);
    }
    // Movements refer to sub-activities by index, so they are drawn only after the list is sorted
    // by id and repeated ids dropped.
    std::sort(subs.begin(), subs.end(), [](const Sub &a, const Sub &b) { return a.actId < b.actId; });
    subs.erase(std::unique(subs.begin(), subs.end(), [](const Sub &a, const Sub &b) { return a.actId == b.actId; }),
               subs.end());

    // Movements, one sub-activity's time line after another.
    std::vector<Movement> moves;
    // Room for about eleven movements per sub-activity; more only makes the vector grow.
    moves.reserve(size_t(subs.size()) * 11);
    qint64 seq = 0;
    // The expense items of each category (the last item for a category
    // without one); a sub-activity disburses on one of them.
    const std::vector<std::vector<int>> itemsOfCat = [] {
        std::vector<std::vector<int>> v;
        for (const Code &c : kPaidSubTypes) {
            std::vector<int> items;
            for (size_t i = 0; i < kItems.size(); ++i)
                if (QByteArray(kItems[i].id).startsWith(c.id))
                    items.push_back(int(i));
            if (items.empty())
                items.push_back(int(kItems.size()) - 1);
            v.push_back(items);
        }
        return v;
    }();
    for (int s = 0; s < int(subs.size()); ++s) {
        Sub &sub = subs[size_t(s)];
        struct Ev { int day; int kind; };
        std::vector<Ev> evs;
        // About one allotment per quarter: allotment a falls on day a * 91 plus 0 to 20, at most
        // the last day, so the fourth falls on days 273 to 293.
        const int allots = int(rng.range(2, 4));
        for (int a = 0; a < allots; ++a)
            evs.push_back({int(std::min<qint64>(fiscalDays - 1, a * 91 + rng.range(0, 20))), 0});
        const int pays = int(rng.range(3, 10));
        // Disbursements fall from day 15 on; about half of the sub-activities also get one
        // transfer from day 30 on.
        for (int p = 0; p < pays; ++p)
            evs.push_back({int(rng.range(15, fiscalDays - 1)), 1});
        if (rng.chance(0.5))
            evs.push_back({int(rng.range(30, fiscalDays - 1)), 2});
        // The stable sort keeps drawing order on equal days, so an allotment comes before a
        // disbursement or transfer drawn for the same day.
        std::stable_sort(evs.begin(), evs.end(), [](const Ev &a, const Ev &b) { return a.day < b.day; });
        // Between 80 and 100 percent of the budget is allotted over the year.
        qint64 allotLeft = sub.budget * rng.range(80, 100) / 100;
        int allotDone = 0;
        // The category is read back from the id, falling to the first category if none matches.
        const QString cat = sub.actId.mid(10, 2);
        int catIndex = 0;
        for (size_t c = 0; c < kPaidSubTypes.size(); ++c)
            if (u(kPaidSubTypes[c].id) == cat)
                catIndex = int(c);
        for (const Ev &e : evs) {
            Movement mv;
            mv.kind = e.kind;
            mv.day = e.day;
            mv.seq = seq++;
            mv.sub = s;
            // A cancelled movement is still written, with flag "X", but changes no running sum or
            // allotment balance.
            mv.cancelled = rng.chance(0.04);
            // The balance before this movement: allotted plus received minus sent and spent.
            const qint64 available = sub.income + sub.tin - sub.tout - sub.paid;
            if (e.kind == 0) {
                ++allotDone;
                // The last allotment takes all that is left; earlier ones take 30 to 60 percent of
                // it (10,000,000 satang left and a draw of 40 gives 4,000,000). A cancelled
                // allotment leaves allotLeft unchanged, so a later one carries it.
                qint64 amount = allotDone == allots ? allotLeft : allotLeft * rng.range(30, 60) / 100;
                amount = roundBaht(amount, rng);
                // Skipped movements still use up a seq value; only the order of seq matters.
                if (amount <= 0)
                    continue;
                mv.amount = amount;
                if (!mv.cancelled) {
                    allotLeft -= amount;
                    sub.income += amount;
                }
            } else if (e.kind == 1) {
                // A disbursement needs at least 1,000 baht available and takes 5 to 35 percent of
                // it, so it never exceeds the balance.
                if (available < 1000 * 100)
                    continue;
                mv.amount = roundBaht(available * rng.range(5, 35) / 100, rng);
                if (mv.amount <= 0)
                    continue;
                mv.before = available;
                const std::vector<int> &items = itemsOfCat[size_t(catIndex)];
                // Every disbursement of one sub-activity uses the same item of its category,
                // chosen by the sub-activity's index.
                mv.item = items[size_t(s) % items.size()];
                mv.process = int(rng.range(1, 4));
                if (!mv.cancelled)
                    sub.paid += mv.amount;
            } else {
                if (available < 5000 * 100 || subs.size() < 2)
                    continue;
                // Drawn among the other sub-activities and shifted past s, so a transfer never
                // goes to its sender: with s 3, a draw of 3 gives 4.
                int other = int(rng.range(0, qint64(subs.size()) - 2));
                if (other >= s)
                    ++other;
                mv.sub2 = other;
                mv.amount = roundBaht(available * rng.range(5, 20) / 100, rng);
                if (mv.amount <= 0)
                    continue;
                if (!mv.cancelled) {
                    sub.tout += mv.amount;
                    // Only sub-activities whose movements are drawn later can spend what they
                    // receive here.
                    subs[size_t(other)].tin += mv.amount;
                }
            }
            moves.push_back(mv);
        }
    }
    // Document numbers in date order per kind.
    std::stable_sort(moves.begin(), moves.end(), [](const Movement &a, const Movement &b) {
        return a.day != b.day ? a.day < b.day : a.seq < b.seq;
    });
    // After numbering, each entry holds the count of its kind, used for the counter row and the
    // returned counts.
    qint64 numbers[3] = {0, 0, 0};
    for (Movement &m : moves)
        m.number = yy + QStringLiteral("%1").arg(++numbers[m.kind], 6, 10, QLatin1Char('0'));

    // Sub-activities with their running sums.
    {
        Bulk b(db, QStringLiteral("Activity"),
               {QStringLiteral("Budget_Year"), QStringLiteral("Act_Id"), QStringLiteral("Act_Name"), QStringLiteral("Dep_Id"),
                QStringLiteral("Fund_Id"), QStringLiteral("Budget_Amt"), QStringLiteral("Income_Amt"),
                QStringLiteral("Paid_Amt"), QStringLiteral("ChangeDue_Amt"), QStringLiteral("TransferIn_Amt"),
                QStringLiteral("TransferOut_Amt"), QStringLiteral("Remark"), QStringLiteral("ScheduleMonth"),
                QStringLiteral("BudgetSubType"), QStringLiteral("Project_Id"), QStringLiteral("Chk")});
        for (const Sub &s : subs) {
            QString months;
            // Twelve flags, one per month, each "1" in 40 of 100 draws.
            for (int k = 0; k < 12; ++k)
                months += rng.chance(0.4) ? QLatin1Char('1') : QLatin1Char('0');
            // The request project that the main activity carries out: the
            // budget-request database holds, for each project type, a
            // request project numbered after it.
            const QString requestProject = yy + QStringLiteral("%1").arg(s.projectIndex + 1, 4, 10, QLatin1Char('0'));
            // Values follow the column list above; the null QString() Remark goes as NULL on the
            // COPY path.
            if (!b.add({year, s.actId, s.name, s.depId, s.fundId, money(s.budget), money(s.income), money(s.paid),
                        money(0), money(s.tin), money(s.tout), QString(), months, s.budgetSubType, requestProject,
                        QStringLiteral(" ")})) {
                *error = b.error();
                return false;
            }
        }
        if (!b.flush()) {
            *error = b.error();
            return false;
        }
    }

    // All these writers are filled together in one pass over the movements, each with its own
    // buffer, and flushed together afterwards.
    Bulk incomes(db, QStringLiteral("ActivityIncome"),
                 {QStringLiteral("Budget_Year"), QStringLiteral("Income_No"), QStringLiteral("Income_Date"),
                  QStringLiteral("Act_Id"), QStringLiteral("Item"), QStringLiteral("Income_Amt"), QStringLiteral("User_ID"),
                  QStringLiteral("Chk")});
    Bulk paids(db, QStringLiteral("ActivityPaid"),
               {QStringLiteral("Budget_Year"), QStringLiteral("CutPaid_No"), QStringLiteral("CutPaid_Date"),
                QStringLiteral("Act_Id"), QStringLiteral("Item"), QStringLiteral("Remark"), QStringLiteral("ProcessType"),
                QStringLiteral("PGI_ID"), QStringLiteral("SC_ID"), QStringLiteral("Income_Amt"), QStringLiteral("Cut_Amt"),
                QStringLiteral("Balance_Amt"), QStringLiteral("Actual_Amt"), QStringLiteral("User_ID"), QStringLiteral("chk"),
                QStringLiteral("financechk"), QStringLiteral("planchk")});
    Bulk transfers(db, QStringLiteral("ActivityTransfer"),
                   {QStringLiteral("Budget_Year"), QStringLiteral("Transfer_No"), QStringLiteral("Transfer_Date"),
                    QStringLiteral("Act_Id"), QStringLiteral("Act_Id2"), QStringLiteral("Item"),
                    QStringLiteral("Transfer_Amt"), QStringLiteral("User_ID"), QStringLiteral("Chk")});
    const QStringList headCols = {QStringLiteral("Budget_Year"), QStringLiteral("CutPaid_No"), QStringLiteral("CutPaid_Date"),
                                  QStringLiteral("Act_Id"), QStringLiteral("Dep_Id"), QStringLiteral("Buy_Type"),
                                  QStringLiteral("Buy_Name1"), QStringLiteral("Buy_Rem1"), QStringLiteral("CutPaid_Order"),
                                  QStringLiteral("Income_amt"), QStringLiteral("Paid_Amt"), QStringLiteral("Balance_Amt"),
                                  QStringLiteral("Budget_Id"), QStringLiteral("Chk")};
    Bulk buy1(db, QStringLiteral("gf_buy_head"), headCols);
    Bulk buy2(db, QStringLiteral("gf_buy2_head"), headCols);
    Bulk buy3(db, QStringLiteral("gf_buy3_head"), headCols);
    Bulk po(db, QStringLiteral("gf_PO_head"),
            {QStringLiteral("Budget_Year"), QStringLiteral("CutPaid_No"), QStringLiteral("PO_No"), QStringLiteral("PO_Date"),
             QStringLiteral("PO_Amt"), QStringLiteral("chk")});
    Bulk vHead(db, QStringLiteral("VCPaid_Head"),
               {QStringLiteral("PaidVC_No"), QStringLiteral("Paid_Date"), QStringLiteral("Chk")});
    Bulk vItem(db, QStringLiteral("VCPaid_Item"),
               {QStringLiteral("PaidVC_No"), QStringLiteral("Item_No"), QStringLiteral("VC_No"), QStringLiteral("CutPaid_No"),
                QStringLiteral("Act_Id"), QStringLiteral("Dep_Id"), QStringLiteral("PGI_ID"), QStringLiteral("Account_No"),
                QStringLiteral("VC_Amount2")});
    Bulk post(db, QStringLiteral("ActivityPaid2"),
              {QStringLiteral("CutPaid_No"), QStringLiteral("Post1_Date"), QStringLiteral("Post2_Date"),
               QStringLiteral("Post3_Date"), QStringLiteral("Post6_Date")});
    // Every writer of the pass, for flushing and for collecting errors.
    Bulk *all[] = {&incomes, &paids, &transfers, &buy1, &buy2, &buy3, &po, &vHead, &vItem, &post};

    const QString user = QStringLiteral("10001");
    // checkYear counts every movement whose flag is not x or X, so these two values decide whether
    // a row enters its sums.
    const QString active = QStringLiteral(" ");
    const QString cancelled = QStringLiteral("X");
    qint64 voucher = 0;
    // "06", two year digits and the main activity's index plus one in twelve digits: yy "62" and
    // index 0 give "0662000000000001".
    auto gfBudgetId = [&](const Sub &s) {
        return QStringLiteral("06%1%2").arg(yy).arg(s.mainIndex + 1, 12, 10, QLatin1Char('0'));
    };
    // The GF account of an expense item: the first prefix of its id listed.
    auto accountOf = [&](const QString &item) {
        static const std::vector<std::pair<const char *, int>> map = {
            {"11", 0},   {"12", 1},   {"13", 1}, {"2101", 2}, {"2102", 2}, {"2103", 3}, {"2104", 4},
            {"2105", 4}, {"21", 5},   {"22", 6}, {"31", 7},   {"32", 8},   {"41", 9},   {"51", 10}};
        // Each prefix's number is an index into kAccounts.
        for (const auto &[prefix, a] : map)
            if (item.startsWith(QLatin1String(prefix)))
                return u(kAccounts[size_t(a)].id);
        return u(kAccounts.back().id);
    };
    bool ok = true;
    // Rows are written in date order; the random draws inside this loop follow that order too.
    for (const Movement &m : moves) {
        const Sub &s = subs[size_t(m.sub)];
        const QDate date = fiscalStart.addDays(m.day);
        const QString chk = m.cancelled ? cancelled : active;
        if (m.kind == 0) {
            // The instalment in the text is the movement's quarter, day / 91 + 1.
            ok = incomes.add({year, m.number, date, s.actId,
                              QStringLiteral("รับจัดสรรงบประมาณ %1 งวดที่ %2").arg(s.name).arg(m.day / 91 + 1),
                              money(m.amount), user, chk});
        } else if (m.kind == 2) {
            ok = transfers.add({year, m.number, date, s.actId, subs[size_t(m.sub2)].actId,
                                QStringLiteral("โอนเงินให้ %1").arg(subs[size_t(m.sub2)].name), money(m.amount), user, chk});
        } else {
            const QString item = u(kItems[size_t(m.item)].id);
            const QString clerk = QStringLiteral("S") + s.depId;
            // A voucher is drawn only for a non-cancelled disbursement at least 30 days before the
            // end of the year, in 60 of 100 cases.
            const bool vouchered = !m.cancelled && m.day < fiscalDays - 30 && rng.chance(0.6);
            // financechk is "1" when a voucher follows and NULL otherwise; planchk is always NULL.
            ok = paids.add({year, m.number, date, s.actId,
                            QStringLiteral("%1 (%2)").arg(u(kItems[size_t(m.item)].name), s.name), QString(),
                            QString::number(m.process), item, clerk, money(m.before), money(m.amount),
                            money(m.before - m.amount), money(0), user, chk,
                            vouchered ? QVariant(QStringLiteral("1")) : QVariant(), QVariant()});
            if (ok && vouchered) {
                // Two year digits and a running voucher number in eight digits.
                const QString vcNo = yy + QStringLiteral("%1").arg(++voucher, 8, 10, QLatin1Char('0'));
                const QDate paidOn = date.addDays(rng.range(3, 20));
                ok = vHead.add({vcNo, beText(paidOn), rng.chance(0.03) ? cancelled : active});
                // One voucher in five is split into two items; the second takes the remainder, so
                // 1,001 satang gives 500 and 501.
                const qint64 first = rng.chance(0.2) ? m.amount / 2 : m.amount;
                ok = ok
                     && vItem.add({vcNo, 1, QStringLiteral("VC%1").arg(vcNo.right(8)), m.number, s.actId, s.depId, item,
                                   accountOf(item), money(first)});
                if (ok && first != m.amount)
                    ok = vItem.add({vcNo, 2, QStringLiteral("VC%1").arg(vcNo.right(8)), m.number, s.actId, s.depId, item,
                                    accountOf(item), money(m.amount - first)});
            }
            // Posting dates for about three disbursements in ten; one in twenty of those has only
            // blank dates.
            if (ok && rng.chance(0.3)) {
                const QString blank = QStringLiteral(" ");
                const bool allBlank = rng.chance(0.05);
                ok = post.add({m.number, allBlank ? blank : beText(date.addDays(rng.range(1, 5))), blank, blank, blank});
            }
            // Only sub-activities whose letter is in kGfLetters get purchase heads, for about half
            // their disbursements, in one of three tables; only the first table's heads can get a
            // purchase order.
            if (ok && kGfLetters.contains(s.actId.at(0)) && rng.chance(0.5)) {
                const int kind = int(rng.range(1, 3));
                Bulk &head = kind == 1 ? buy1 : kind == 2 ? buy2 : buy3;
                // One head in twenty carries "-" instead of a budget code.
                const QString budgetId = rng.chance(0.05) ? QStringLiteral("-") : gfBudgetId(s);
                ok = head.add({year, m.number, date, s.actId, s.depId,
                               rng.chance(0.5) ? QStringLiteral("จัดซื้อ") : QStringLiteral("จัดจ้าง"),
                               u(kItems[size_t(m.item)].name), QString(),
                               QStringLiteral("ใบสั่งซื้อเลขที่ %1/%2").arg(m.number.right(6).toInt()).arg(year),
                               money(m.before), money(m.amount), money(m.before - m.amount), budgetId, chk});
                if (ok && kind == 1 && rng.chance(0.3))
                    ok = po.add({year, m.number, QStringLiteral("PO%1").arg(m.number), date, money(m.amount), chk});
            }
        }
        // The first failed add ends the pass; the flushes below then skip.
        if (!ok)
            break;
    }
    // && stops flushing after the first writer that fails.
    for (Bulk *b : all)
        ok = ok && b->flush();
    if (!ok) {
        // The message of the last writer in this list that has one is reported.
        for (Bulk *b : all)
            if (!b->error().isEmpty())
                *error = b->error();
        return false;
    }

    // GF codes, quarter plans, locks and reservations.
    Bulk gfAct(db, QStringLiteral("gf_Activity"),
               {QStringLiteral("act_id"), QStringLiteral("budget_id"), QStringLiteral("fund_id"),
                QStringLiteral("limit_amount"), QStringLiteral("cut_amount"), QStringLiteral("chk")});
    Bulk gfBud(db, QStringLiteral("gf_Budget"),
               {QStringLiteral("budget_id"), QStringLiteral("budget_name"), QStringLiteral("fund_id"),
                QStringLiteral("func_id"), QStringLiteral("Budget_Amt"), QStringLiteral("Phase1_Amt"),
                QStringLiteral("Phase2_Amt"), QStringLiteral("Phase3_Amt"), QStringLiteral("paid_group"),
                QStringLiteral("chk")});
    Bulk plans(db, QStringLiteral("ActivityPlan"),
               {QStringLiteral("Budget_Year"), QStringLiteral("Act_Id"), QStringLiteral("BT_Amt1"), QStringLiteral("BT_Amt2"),
                QStringLiteral("BT_Amt3"), QStringLiteral("BT_Amt4")});
    Bulk locks(db, QStringLiteral("ActivityLock"),
               {QStringLiteral("Act_Id"), QStringLiteral("Remark"), QStringLiteral("Lock_Stt")});
    Bulk unlocks(db, QStringLiteral("ActivityUnLock"),
                 {QStringLiteral("Act_Id"), QStringLiteral("Remark"), QStringLiteral("Lock_Stt")});
    Bulk blocks(db, QStringLiteral("ActivityBlock1"),
                {QStringLiteral("Act_Id"), QStringLiteral("Remark"), QStringLiteral("Balan_Amt"), QStringLiteral("Block_Amt"),
                 QStringLiteral("Chk")});
    Bulk *more[] = {&gfAct, &gfBud, &plans, &locks, &unlocks, &blocks};
    // One gf_Budget row per main activity, from its first GF sub-activity in id order.
    std::vector<bool> budgetDone(mainIds.size(), false);
    for (const Sub &s : subs) {
        const qint64 net = s.budget + s.tin - s.tout;
        const qint64 available = s.income + s.tin - s.tout - s.paid;
        if (kGfLetters.contains(s.actId.at(0))) {
            const QString bid = gfBudgetId(s);
            // Two year digits, "1" and the trimmed fund id padded to four digits: yy "62" and fund
            // "01" give "6210001".
            const QString fundId = yy + QStringLiteral("1%1").arg(s.fundId.trimmed(), 4, QLatin1Char('0'));
            ok = gfAct.add({s.actId, bid, fundId, money(s.budget), money(0), active});
            if (ok && rng.chance(0.05)) // edited later: a newer row for the same id
                ok = gfAct.add({s.actId, bid, fundId, money(s.budget + 100000), money(0), active});
            if (ok && !budgetDone[size_t(s.mainIndex)]) {
                budgetDone[size_t(s.mainIndex)] = true;
                ok = gfBud.add({bid, mainNames[size_t(s.mainIndex)], fundId,
                                QStringLiteral("06%1%2").arg(yy).arg(s.projectIndex + 1, 10, 10, QLatin1Char('0')),
                                money(s.budget), money(0), money(0), money(0), QStringLiteral(" "), active});
            }
        }
        // Quarter plans for about half the sub-activities. The first three quarters are drawn from
        // a base near the net budget; the fourth takes what is left, never below zero. A base of
        // 1,000,000 with draws 20, 30 and 20 gives 200,000, 300,000, 200,000 and 300,000.
        if (ok && rng.chance(0.5)) {
            qint64 q[4];
            const qint64 base = net * rng.range(85, 110) / 100;
            q[0] = roundBaht(base * rng.range(15, 30) / 100, rng);
            q[1] = roundBaht(base * rng.range(20, 35) / 100, rng);
            q[2] = roundBaht(base * rng.range(15, 30) / 100, rng);
            q[3] = std::max<qint64>(0, base - q[0] - q[1] - q[2]);
            ok = plans.add({year, s.actId, money(q[0]), money(q[1]), money(q[2]), money(q[3])});
        }
        // One sub-activity in a hundred is locked, and half of those get an unlock row too.
        if (ok && rng.chance(0.01)) {
            ok = locks.add({s.actId, QStringLiteral("ปิดการใช้เงินรอตรวจสอบเอกสาร"), QStringLiteral("1")});
            if (ok && rng.chance(0.5))
                ok = unlocks.add({s.actId, QStringLiteral("เปิดการใช้เงินหลังตรวจสอบแล้ว"), QStringLiteral("1")});
        }
        // Reservations only for sub-activities with more than 1,000 baht available, about two in a
        // hundred, holding 30 to 100 percent of it.
        if (ok && available > 1000 * 100 && rng.chance(0.02)) {
            const qint64 block = roundBaht(available * rng.range(30, 100) / 100, rng);
            ok = blocks.add({s.actId, QStringLiteral("ขอกันเงินไว้เบิกเหลื่อมปี เพื่อจัดซื้อครุภัณฑ์ตามสัญญา"),
                             money(available), money(block), active});
        }
        if (!ok)
            break;
    }
    for (Bulk *b : more)
        ok = ok && b->flush();
    if (!ok) {
        for (Bulk *b : more)
            if (!b->error().isEmpty())
                *error = b->error();
        return false;
    }

    // The counter row: last disbursement number used, next allotment and
    // transfer numbers to give.
    QSqlQuery q(db);
    // Any row already there is removed first, so the table ends with exactly one.
    q.exec(QStringLiteral("DELETE FROM mis.RunNo"));
    q.prepare(QStringLiteral("INSERT INTO mis.RunNo (Budget_Year, CutPaid_No, Income_No, Transfer_No) VALUES (?, ?, ?, ?)"));
    q.addBindValue(year);
    // 120 disbursements give CutPaid_No 120; 80 allotments give Income_No 81; the transfer counter
    // is counted the same way as allotments.
    q.addBindValue(numbers[1]);
    q.addBindValue(numbers[0] + 1);
    q.addBindValue(numbers[2] + 1);
    if (!q.exec()) {
        *error = QStringLiteral("RunNo: ") + q.lastError().text();
        return false;
    }
    // counts is optional; nothing is reported when it is null.
    if (counts) {
        counts->subActivities = qint64(subs.size());
        counts->allotments = numbers[0];
        counts->disbursements = numbers[1];
        counts->transfers = numbers[2];
    }
    return true;
}

// ---- budget-request database ----------------------------------------------------

const std::vector<Code> kStrategies = {
    {"01", "ผลิตบัณฑิตที่มีคุณภาพตามมาตรฐานวิชาชีพ"},
    {"02", "วิจัยและสร้างนวัตกรรมเพื่อพัฒนาท้องถิ่น"},
    {"03", "บริการวิชาการเพื่อความเข้มแข็งของชุมชน"},
    {"04", "ทำนุบำรุงศิลปวัฒนธรรมและภูมิปัญญาท้องถิ่น"},
    {"05", "พัฒนาระบบบริหารจัดการตามหลักธรรมาภิบาล"},
    {"06", "พัฒนาบุคลากรให้มีสมรรถนะและความก้าวหน้า"},
    {"07", "พัฒนามหาวิทยาลัยสู่ความเป็นสากล"},
    // Outside 01-07: the summaries by strategy slot count it under 01.
    {"08", "พัฒนาโครงสร้างพื้นฐานและสิ่งแวดล้อมเพื่อการเรียนรู้"},
};
const std::vector<const char *> kGoalNames = {
    "บัณฑิตมีความรู้คู่คุณธรรม", "หลักสูตรได้มาตรฐานและทันสมัย", "งานวิจัยนำไปใช้ประโยชน์ได้จริง",
    "นักวิจัยมีศักยภาพสูงขึ้น",   "ชุมชนพึ่งตนเองได้",           "เครือข่ายความร่วมมือเข้มแข็ง",
    "ศิลปวัฒนธรรมได้รับการสืบสาน", "แหล่งเรียนรู้ภูมิปัญญาท้องถิ่น", "การบริหารโปร่งใสตรวจสอบได้",
    "บุคลากรมีสมรรถนะสูง",
};
const std::vector<const char *> kTacticNames = {
    "พัฒนาการจัดการเรียนรู้ที่เน้นผู้เรียนเป็นสำคัญ", "ส่งเสริมการเรียนรู้ตลอดชีวิต",
    "สนับสนุนทุนวิจัยแก่อาจารย์รุ่นใหม่",            "ถ่ายทอดเทคโนโลยีสู่ชุมชน",
    "จัดบริการวิชาการตามความต้องการของท้องถิ่น",   "อนุรักษ์และเผยแพร่วัฒนธรรม",
    "พัฒนาระบบสารสนเทศเพื่อการบริหาร",           "พัฒนาบุคลากรทุกระดับ",
};
const std::vector<const char *> kKpiNames = {
    "ร้อยละของบัณฑิตที่ได้งานทำภายใน 1 ปี", "จำนวนหลักสูตรที่ได้รับการปรับปรุง",
    "จำนวนผลงานวิจัยที่ตีพิมพ์เผยแพร่",      "ร้อยละของงานวิจัยที่นำไปใช้ประโยชน์",
    "จำนวนชุมชนที่ได้รับบริการวิชาการ",       "ระดับความพึงพอใจของผู้รับบริการ",
    "จำนวนกิจกรรมทำนุบำรุงศิลปวัฒนธรรม",     "ร้อยละของการเบิกจ่ายงบประมาณตามแผน",
    "จำนวนบุคลากรที่ได้รับการพัฒนา",          "ผลการประเมินคุณภาพการศึกษาภายใน",
};
const std::vector<const char *> kUnits = {"คน", "ครั้ง", "เรื่อง", "หลักสูตร", "ชุมชน"};

// An activity's detail as the request forms store it: plain text, or rich
// text with every Thai character a Windows-874 escape (one paragraph).
QString storedDetail(const QString &text, bool richText)
{
    // Plain text is stored as it is.
    if (!richText)
        return text;
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg874\\deff0{\\fonttbl{\\f0\\fnil\\fcharset222 Angsana New;}}\r\n"
                                 "\\viewkind4\\uc1\\pard\\lang1054\\f0\\fs28 ");
    // Each byte of the text converted to Windows-874: bytes of 0x80 and above become \' with two
    // lowercase hex digits (0xA1 gives \'a1), while backslash and braces get a backslash before
    // them.
    for (const char c : toCp874(text)) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80)
            rtf += QStringLiteral("\\'%1").arg(int(b), 2, 16, QLatin1Char('0'));
        else if (c == '\\' || c == '{' || c == '}')
            rtf += QStringLiteral("\\") + QLatin1Char(c);
        else
            rtf += QLatin1Char(c);
    }
    // The text is closed as a single paragraph.
    return rtf + QStringLiteral("\\par\r\n}\r\n");
}

bool loadRequest(QSqlDatabase &db, const DemoOptions &o, QString *error, DemoCounts *counts)
{
    // The seed is mixed with a fixed constant and not with the year.
    Rng rng(o.seed ^ 0x5245515545535431ull);
    const int scale = std::max(1, o.scale);
    if (!insertSharedCodes(db, scale, error))
        return false;
    std::vector<QVariantList> strat, goals, tactics, kpis;
    struct Tac { QString strategic, goal, id; };
    std::vector<Tac> tacs;
    int g = 0, t = 0;
    // Each strategy gets goals 1 and 2, and each goal two tactics with ids strategy + 01 to 04:
    // strategy "01" has tactics 0101 and 0102 under goal 1 and 0103 and 0104 under goal 2. tacs
    // keeps each triple for picking below.
    for (const Code &s : kStrategies) {
        strat.push_back({u(s.id), u(s.name)});
        for (int k = 1; k <= 2; ++k) {
            const QString gid = QString::number(k);
            goals.push_back({u(s.id), gid, u(kGoalNames[size_t(g++) % kGoalNames.size()])});
            for (int j = 1; j <= 2; ++j) {
                const QString tid = u(s.id) + QStringLiteral("%1").arg((k - 1) * 2 + j, 2, 10, QLatin1Char('0'));
                tactics.push_back({tid, u(kTacticNames[size_t(t++) % kTacticNames.size()])});
                tacs.push_back({u(s.id), gid, tid});
            }
        }
    }
    // KPI ids K001, K002 and so on, one per name.
    for (size_t i = 0; i < kKpiNames.size(); ++i)
        kpis.push_back({QStringLiteral("K%1").arg(int(i) + 1, 3, 10, QLatin1Char('0')), u(kKpiNames[i])});
    if (!insertCodes(db, QStringLiteral("Strategic"), {QStringLiteral("Strategic_Id"), QStringLiteral("Strategic_Name")},
                     strat, error)
        || !insertCodes(db, QStringLiteral("Goals"),
                        {QStringLiteral("Strategic_Id"), QStringLiteral("Goals_Id"), QStringLiteral("Goals_Name")}, goals,
                        error)
        || !insertCodes(db, QStringLiteral("Tactic"), {QStringLiteral("Tactic_Id"), QStringLiteral("Tactic_Name")}, tactics,
                        error)
        || !insertCodes(db, QStringLiteral("KPI1"), {QStringLiteral("kpi_id"), QStringLiteral("kpi_name")}, kpis, error))
        return false;

    const std::vector<Project> projs = projects(scale);
    const std::vector<Dept> deps = departments();
    const QStringList jobCols = {
        QStringLiteral("Project_Id"),     QStringLiteral("Project_name"),   QStringLiteral("Strategic_id"),
        QStringLiteral("Goals_id"),       QStringLiteral("Tactic_id"),      QStringLiteral("kpi_id"),
        QStringLiteral("GuideLine_id"),   QStringLiteral("ProjectGroup_id"), QStringLiteral("PlanType_id"),
        QStringLiteral("PlanSubType_id"), QStringLiteral("ProjectType_id"), QStringLiteral("Dep_id"),
        QStringLiteral("Project_stt1"),   QStringLiteral("Project_stt2"),   QStringLiteral("P_Assessment"),
        QStringLiteral("P_WorkLocation"), QStringLiteral("P_Author"),       QStringLiteral("P_TimeYear"),
        QStringLiteral("P_StartDate"),    QStringLiteral("P_StopDate"),     QStringLiteral("P_Popula"),
        QStringLiteral("P_SubDep"),       QStringLiteral("STT"),            QStringLiteral("Remark"),
        QStringLiteral("CHK")};
    // Eight fixed columns, BAmount1 to 9, BA4_2, four pairs of BT_Num and BT_Amt, Detail and
    // GPaid; each activity row below is built in exactly this order.
    QStringList actCols = {QStringLiteral("Project_id"), QStringLiteral("Act_no"), QStringLiteral("Act_name"),
                           QStringLiteral("AResult_num"), QStringLiteral("AResult_unit"), QStringLiteral("BudgetType_id"),
                           QStringLiteral("Strategic_id"), QStringLiteral("Tactic_id")};
    for (int i = 1; i <= 9; ++i)
        actCols << QStringLiteral("BAmount%1").arg(i);
    actCols << QStringLiteral("BA4_2");
    for (int i = 1; i <= 4; ++i)
        actCols << QStringLiteral("BT_Num%1").arg(i) << QStringLiteral("BT_Amt%1").arg(i);
    actCols << QStringLiteral("Detail") << QStringLiteral("GPaid");
    Bulk jobs(db, QStringLiteral("ProjectJobs"), jobCols);
    Bulk acts(db, QStringLiteral("ProjectACT"), actCols);
    // "H" stands for the budget types that the summaries by budget source
    // list as "other".
    const std::vector<const char *> requestTypes = {"1", "1", "1", "2", "2", "4", "B", "H"};
    // Projects cycle through the project types again once p passes their count.
    const int projectCount = 40 * scale;
    qint64 activities = 0;
    bool ok = true;
    for (int p = 0; p < projectCount && ok; ++p) {
        const Project &pj = projs[size_t(p) % projs.size()];
        const Tac &tac = tacs[size_t(rng.range(0, qint64(tacs.size()) - 1))];
        const Dept &d = deps[size_t(rng.range(0, qint64(deps.size()) - 1))];
        // Project p serves project type p (as the year's sub-activities
        // name it in Project_Id), then the types again from the first.
        const QString id = QStringLiteral("62%1").arg(p + 1, 4, 10, QLatin1Char('0'));
        const QString author = u(kFirstNames[size_t(p) % kFirstNames.size()]) + QLatin1Char(' ')
                               + u(kLastNames[size_t(p * 3) % kLastNames.size()]);
        // Values follow jobCols; PlanType_id, PlanSubType_id and ProjectType_id come from the
        // project type's id and its first two and three characters. One project in twenty is
        // flagged "X".
        ok = jobs.add({id, pj.name, tac.strategic, tac.goal, tac.id,
                       QStringLiteral("K%1").arg(rng.range(1, qint64(kKpiNames.size())), 3, 10, QLatin1Char('0')),
                       QStringLiteral("G%1").arg(rng.range(1, 5)), QStringLiteral("PG%1").arg(rng.range(1, 3)),
                       pj.id.left(2), pj.id.left(3), pj.id, d.id, QStringLiteral("อนุมัติ"), QString(),
                       QStringLiteral("ประเมินผลจากแบบสอบถามความพึงพอใจ"), QStringLiteral("มหาวิทยาลัย"), author,
                       QStringLiteral("ต.ค. 2561 - ก.ย. 2562"), QStringLiteral("01/10/2561"), QStringLiteral("30/09/2562"),
                       QStringLiteral("นักศึกษาและบุคลากร %1 คน").arg(rng.range(20, 500)), d.name, QStringLiteral("1"),
                       QString(), rng.chance(0.05) ? QStringLiteral("X") : QStringLiteral(" ")});
        // One to five activities per project, numbered from 1.
        const int n = int(rng.range(1, 5));
        for (int a = 1; a <= n && ok; ++a) {
            const QString type = u(requestTypes[size_t(rng.range(0, qint64(requestTypes.size()) - 1))]);
            // Most activities serve their project's strategy and tactic; some
            // serve another one of their own.
            const Tac &own = rng.chance(0.2) ? tacs[size_t(rng.range(0, qint64(tacs.size()) - 1))] : tac;
            QVariantList row = {id, a, u(kMainActivityNames[size_t(a + p) % kMainActivityNames.size()]),
                                rng.range(1, 500), u(kUnits[size_t(a) % kUnits.size()]), type, own.strategic, own.id};
            qint64 amounts[9] = {};
            // Type "1" fills BAmount1, type "2" BAmount2, and any other type one of BAmount3 to
            // BAmount9 at random.
            const int source = type == QLatin1String("1") ? 0 : type == QLatin1String("2") ? 1 : int(rng.range(2, 8));
            amounts[source] = rng.range(50, 5000) * 100 * 100;
            // One activity in five also gets an amount in BAmount4, on top of any it already has.
            if (rng.chance(0.2))
                amounts[3] += rng.range(10, 500) * 100 * 100;
            qint64 total = 0;
            for (qint64 v : amounts) {
                row << money(v);
                total += v;
            }
            // BA4_2 tells which part of the fourth amount a request is.
            row << (amounts[3] > 0 && rng.chance(0.5) ? QStringLiteral("1") : QStringLiteral("0"));
            qint64 left = total;
            // The first three quarters each take 15 to 30 percent of the total and the fourth
            // takes the rest, which is at least 10 percent. A total of 1,000,000 with draws 20, 25
            // and 30 gives 200,000, 250,000, 300,000 and 250,000.
            for (int q = 1; q <= 4; ++q) {
                const qint64 share = q == 4 ? left : total * rng.range(15, 30) / 100;
                left -= share;
                row << rng.range(0, 50) << money(share);
            }
            // Activities with even numbers store their detail as rich text; GPaid is "4" in one of
            // ten.
            row << storedDetail(QStringLiteral("รายละเอียดกิจกรรมที่ %1 ของ%2").arg(a).arg(pj.name), a % 2 == 0)
                << (rng.chance(0.1) ? QStringLiteral("4") : QStringLiteral("0"));
            ok = acts.add(row);
            ++activities;
        }
    }
    // Projects are flushed before their activities.
    ok = ok && jobs.flush() && acts.flush();
    if (!ok) {
        *error = !jobs.error().isEmpty() ? jobs.error() : acts.error();
        return false;
    }
    if (counts)
        counts->requestActivities = activities;
    return true;
}

} // namespace

bool loadDemo(QSqlDatabase &db, Kind kind, Dialect dialect, const DemoOptions &options, QString *error,
              DemoCounts *counts)
{
    QString err;
    // A negative cache_size is read by SQLite as KiB, so this asks for 64 MiB for the mis schema.
    if (dialect == Dialect::SQLite) {
        // A larger page cache keeps the random index inserts of a big load in memory.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA mis.cache_size = -65536"));
    }
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // Both loaders write everything inside this one transaction, so a failure leaves the database
    // as it was.
    const bool ok = kind == Kind::Year ? loadYear(db, options, &err, counts) : loadRequest(db, options, &err, counts);
    // A failed load or commit rolls back; the loader's own message is reported before the
    // driver's.
    if (!ok || !db.commit()) {
        if (err.isEmpty())
            err = db.lastError().text();
        db.rollback();
        if (error)
            *error = err;
        return false;
    }
    // Statistics run only after the commit, so a failure here returns false while the loaded data
    // stays.
    return analyze(db, dialect, error);
}

// Refreshes statistics on SQLite and PostgreSQL; other dialects only retire idle connections.
bool analyze(QSqlDatabase &db, Dialect dialect, QString *error)
{
    QSqlQuery q(db);
    // SQLite: statistics from a sample of each index are enough for the
    // planner to tell a selective condition from one that keeps most rows.
    if (dialect == Dialect::SQLite)
        q.exec(QStringLiteral("PRAGMA analysis_limit = 1000"));
    // PostgreSQL: VACUUM also marks the freshly written pages all-visible, so
    // that the sums can be read from the covering index alone.
    if (dialect == Dialect::SQLite || dialect == Dialect::PostgreSQL) {
        // Runs outside any transaction, as loadDemo calls it after its commit; PostgreSQL refuses
        // VACUUM inside a transaction block.
        if (!q.exec(dialect == Dialect::PostgreSQL ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"))) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    // Kept connections planned with the statistics they read when they were
    // opened (SQLite reads them with the schema): retire them, so that the
    // next operation plans with the new ones.
    dbconn::forgetIdle();
    return true;
}

} // namespace budgetdb
