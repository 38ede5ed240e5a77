#include "reports/common/reportrun.h"

#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/numbers.h"
#include "foundation/parallel.h"
#include "foundation/seams.h"
#include "foundation/textfile.h"
#include "foundation/xlsx/workbook.h"
#include "shell/errorguard.h"
#include "reports/common/viewer.h"
#include "reports/core/sheetimage.h"
#include "shell/sharedstate.h"
#include "shell/yeardatabase.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <exception>
#include <future>
#include <new>
#include <mutex>
#include <optional>
#include <vector>

namespace {
RunObserver *g_observer = nullptr;

double millisSince(const QElapsedTimer &clock, qint64 startNs)
{
    return double(clock.nsecsElapsed() - startNs) / 1e6;
}

ReportRun::ReadHook &readHook()
{
    static ReportRun::ReadHook hook;
    return hook;
}

void callHook(int read, ReportRun::ReadStage stage)
{
    if (const ReportRun::ReadHook &hook = readHook())
        hook(read, stage);
}

// The threads that read for selectTogether (at most four). Each keeps the
// connections it read on (pooled per thread, for the next report), closes
// those that lie idle for the pool's limit by itself (it wakes for that), and
// closes all of them before it ends. They end with the application object:
// its post routine stops them and waits until each has ended, its
// connections closed, while the database drivers are still there; no
// connection is closed while the process itself ends.
parallel::KeptThreads &readerThreads()
{
    // Never destroyed: without an application object the threads are never
    // stopped, and a process ends with them waiting.
    static parallel::KeptThreads *threads = [] {
        auto *t = new parallel::KeptThreads(parallel::KeptThreads::Options{
            4, [] { return (long long)dbconn::msUntilIdleExpiry(); }, [] { dbconn::closeExpired(); },
            [] { dbconn::closeIdle(); }});
        qAddPostRoutine([] { readerThreads().stop(); });
        return t;
    }();
    return *threads;
}

// One select on a connection of its own (in a reader thread), in the
// snapshot of that name when one is given. With `each`, the rows go to it as
// they are read. False, with *failure why, when the select failed (a
// connection that does not open fails it too).
bool selectOnOwnConnection(const QString &connectionName, const QByteArray &snapshot,
                           const DbComponent::HeldTurn &turn, int read, const QString &sql,
                           const std::function<void(Row &&)> &each, RowSet *rows, QString *failure)
{
    // SQLite: the run's connection holds this program's turn on the file for
    // its instant; this thread reads (and attaches the file) as its guest.
    std::optional<dbconn::WriteTurn::Guest> guest;
    if (turn.turn)
        guest.emplace(turn.turn, turn.ticket);
    DB_KELD1 connection;
    // Should the snapshot be refused (recorded as a failed statement), the
    // part reads on its own, as before there were snapshots.
    if (connection.OPEN(connectionName) && !snapshot.isEmpty())
        connection.beginReadSnapshot(snapshot);
    callHook(read, ReportRun::ReadStage::Before);
    bool ran;
    if (each) {
        ran = connection.selectEach(sql, each) >= 0;
    } else {
        ran = connection.selectBound(sql, {}) >= 0;
        *rows = connection.DATATABLE(0);
    }
    callHook(read, ReportRun::ReadStage::After);
    if (!ran)
        *failure = connection.selectFailure();
    return ran;
}
} // namespace

void setRunObserver(RunObserver *observer)
{
    g_observer = observer;
}

ConnectionNotChosen::ConnectionNotChosen()
    : std::logic_error("a report run read from the database before it chose its connection")
{
}

ReportRun::ReportRun(QWidget *dialog, QAbstractButton *printButton)
    : m_dialog(dialog)
    , m_button(printButton)
{
    if (m_button)
        m_button->setEnabled(false);
    m_clock.start();
}

ReportRun::~ReportRun()
{
    // The spreadsheet object is not closed: the working copy stays for the
    // user. The connection goes first, then the button comes back.
    letInstantGo();
    m_db.reset();
    if (m_openedAt >= 0)
        m_times.fillMs = millisSince(m_clock, m_openedAt);
    if (g_observer)
        g_observer->runEnded(m_times);
    if (m_button)
        m_button->setEnabled(true);
}

void ReportRun::execute(QWidget *dialog, QAbstractButton *printButton,
                        const std::function<void(ReportRun &)> &body)
{
    QString failure;
    {
        ReportRun run(dialog, printButton);
        try {
            body(run);
        } catch (const ReadFailure &e) {
            failure = dbaccess::readFailureText(e.reason());
        } catch (const xlsx::UnkeptPartError &e) {
            failure = unkeptPartText(e, run.m_templatePath);
        } catch (const ConnectionNotChosen &e) {
            qCritical("ReportRun: %s", e.what());
            failure = noConnectionText();
        } catch (const shell::RuntimeError &e) {
            failure = e.description();
        } catch (const std::bad_alloc &) {
            failure = outOfMemoryText();
        } catch (const std::exception &e) {
            failure = QString::fromLocal8Bit(e.what());
        }
    }
    // Shown after the clean-up, so that the button is usable again behind
    // the box.
    if (!failure.isEmpty())
        seam::errorBox(dialog, failure);
}

DB_KELD1 &ReportRun::connectByYear()
{
    return connectByYear(shell::state().gcBudgetYear);
}

DB_KELD1 &ReportRun::connectByYear(const QString &budgetYear)
{
    return connect(shell::yearDatabase(budgetYear));
}

DB_KELD1 &ReportRun::connect(std::unique_ptr<DB_KELD1> connection)
{
    letInstantGo();
    m_instant = Instant::NotYet;
    m_db = std::move(connection);
    if (!m_db)
        throw ConnectionNotChosen();
    return *m_db;
}

DB_KELD1 &ReportRun::db()
{
    if (!m_db)
        throw ConnectionNotChosen();
    return *m_db;
}

RowSet ReportRun::select(const QString &sql, const QStringList &fields, const QVariantList &values)
{
    DB_KELD1 &connection = db();
    QVariantList names;
    names.reserve(fields.size());
    for (const QString &f : fields)
        names << f;
    const qint64 start = m_clock.nsecsElapsed();
    holdInstant();
    const int read = m_reads++;
    callHook(read, ReadStage::Before);
    // No values: the plain select of QZ_SQLSELECTDBTOARRAY.
    const bool ran = connection.selectBound(sql, values) >= 0;
    RowSet rows = ran ? connection.DATATABLE(0, names) : RowSet();
    callHook(read, ReadStage::After);
    m_times.queryMs += millisSince(m_clock, start);
    if (!ran)
        throw ReadFailure(connection.selectFailure());
    return rows;
}

QList<RowSet> ReportRun::selectTogether(const QStringList &sqls, const Digest &digest, const RowDigest &each)
{
    DB_KELD1 &connection = db();
    const qint64 start = m_clock.nsecsElapsed();
    holdInstant();
    const int firstRead = m_reads;
    m_reads += int(sqls.size());
    // SQLite: while the run holds the write lock every connection reads the
    // same; a snapshot of the run's connection alone (a file that cannot be
    // written) is read in turn.
    const bool inTurn = connection.readSnapshotIsOwn();
    QList<RowSet> sets;
    std::exception_ptr failure;
    try {
        sets = inTurn ? selectInTurn(connection, sqls, firstRead, digest, each)
                      : selectApart(connection, sqls, firstRead, digest, each);
    } catch (...) {
        failure = std::current_exception();
    }
    m_times.queryMs += millisSince(m_clock, start);
    if (failure)
        std::rethrow_exception(failure);
    return sets;
}

QList<RowSet> ReportRun::selectInTurn(DB_KELD1 &connection, const QStringList &sqls, int firstRead,
                                      const Digest &digest, const RowDigest &each)
{
    QList<RowSet> sets;
    sets.reserve(sqls.size());
    for (qsizetype i = 0; i < sqls.size(); ++i) {
        const int read = firstRead + int(i);
        callHook(read, ReadStage::Before);
        bool ran;
        if (i > 0 && each) {
            ran = connection.selectEach(sqls.at(i), [&each, i](Row &&row) { each(i, std::move(row)); }) >= 0;
            sets.append(RowSet());
        } else {
            ran = connection.selectBound(sqls.at(i), {}) >= 0;
            sets.append(ran ? connection.DATATABLE(0) : RowSet());
        }
        if (ran && digest)
            digest(i, sets.last());
        callHook(read, ReadStage::After);
        if (!ran)
            throw ReadFailure(connection.selectFailure());
    }
    return sets;
}

QList<RowSet> ReportRun::selectApart(DB_KELD1 &connection, const QStringList &sqls, int firstRead,
                                     const Digest &digest, const RowDigest &each)
{
    const QString name = connection.connectionName();
    // The readers share the run's snapshot (the run's transaction stays open
    // until every reader has ended).
    const QByteArray snapshot =
        sqls.size() > 1 && connection.inReadSnapshot() ? connection.exportReadSnapshot() : QByteArray();
    const DbComponent::HeldTurn turn = connection.readSnapshotTurn();
    std::vector<std::future<RowSet>> others;
    others.reserve(sqls.size());
    // Whether each select ran, and why not (each reader sets its own).
    std::vector<char> ran(size_t(sqls.size()), 1);
    std::vector<QString> failures(size_t(sqls.size()));
    for (qsizetype i = 1; i < sqls.size(); ++i) {
        auto task = std::make_shared<std::packaged_task<RowSet()>>(
            [name, snapshot, turn, read = firstRead + int(i), sql = sqls.at(i), i, &digest, &each, &ran, &failures] {
                std::function<void(Row &&)> rowOf;
                if (each)
                    rowOf = [&each, i](Row &&row) { each(i, std::move(row)); };
                RowSet rows;
                ran[size_t(i)] = selectOnOwnConnection(name, snapshot, turn, read, sql, rowOf, &rows, &failures[size_t(i)]);
                if (digest && ran[size_t(i)])
                    digest(i, rows);
                return rows;
            });
        others.push_back(task->get_future());
        readerThreads().start([task] { (*task)(); });
    }
    QList<RowSet> sets;
    sets.reserve(sqls.size());
    std::exception_ptr failure;
    if (!sqls.isEmpty()) {
        try {
            callHook(firstRead, ReadStage::Before);
            ran[0] = connection.selectBound(sqls.first(), {}) >= 0;
            sets.append(ran[0] ? connection.DATATABLE(0) : RowSet());
            if (!ran[0])
                failures[0] = connection.selectFailure();
            else if (digest)
                digest(0, sets.last());
            callHook(firstRead, ReadStage::After);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Every reader ends before anything is returned or raised.
    for (std::future<RowSet> &f : others) {
        try {
            sets.append(f.get());
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    for (size_t i = 0; i < ran.size(); ++i)
        if (!ran[i])
            throw ReadFailure(failures[i]);
    return sets;
}

void ReportRun::holdInstant()
{
    if (m_instant != Instant::NotYet || !m_db)
        return;
    m_instant = Instant::Held;
    // Where no snapshot can be had (ODBC), the selects read as before.
    m_db->beginReadSnapshot();
}

void ReportRun::letInstantGo()
{
    if (m_instant == Instant::Held && m_db)
        m_db->endReadSnapshot();
    if (m_instant == Instant::Held)
        m_instant = Instant::Over;
}

void ReportRun::setReadHook(ReadHook hook)
{
    readHook() = std::move(hook);
}

QString ReportRun::noDataText()
{
    return QStringLiteral("ไม่พบข้อมูลที่ต้องการ!");
}

QString ReportRun::openReportText()
{
    return QStringLiteral("คุณเปิดรายงานนี้ค้างไว้! กรุณาปิดก่อนนะครับ");
}

QString ReportRun::asOfHeading(const QString &asOfText)
{
    return QStringLiteral("ข้อมูล ณ วันที่ : ") + asOfText.trimmed();
}

void ReportRun::noData()
{
    letInstantGo();
    seam::errorBox(m_dialog, noDataText());
}

QString ReportRun::noConnectionText()
{
    return QStringLiteral("รายงานนี้อ่านข้อมูลก่อนเลือกฐานข้อมูล (ข้อผิดพลาดของโปรแกรม) กรุณาแจ้งผู้ดูแลระบบ");
}

QString ReportRun::outOfMemoryText()
{
    return shell::outOfMemoryText();
}

QString ReportRun::openFailureText(const xlsx::OpenError *error, const QString &templatePath, const QString &copyPath)
{
    using Kind = xlsx::OpenError::Kind;
    if (!error)
        return openReportText();
    const QFileInfo templateFile(templatePath);
    switch (error->kind()) {
    case Kind::WorkingCopyOpen:
        if (error->lock().locked())
            return workingCopyOpenText(error->lock(), copyPath);
        break;
    case Kind::TemplateMissing:
        return QStringLiteral("ไม่พบแบบฟอร์มรายงาน %1 ในโฟลเดอร์รายงาน %2")
            .arg(templateFile.fileName(), templateFile.absolutePath());
    case Kind::TemplateUnreadable:
        return QStringLiteral("แบบฟอร์มรายงาน %1 ในโฟลเดอร์รายงาน %2 เสียหายหรือเปิดอ่านไม่ได้")
            .arg(templateFile.fileName(), templateFile.absolutePath());
    case Kind::CopyNotWritable:
        // A write that failed tells its kind as a save does (an I/O error
        // is no matter of rights); a copy refused before any write is one
        // that may not be replaced.
        return error->error() ? saveFailureText(copyPath, error->error()) : folderNotWritableText(copyPath);
    case Kind::DiskFull:
        return seam::diskFullText(copyPath);
    }
    return openReportText();
}

QString ReportRun::folderNotWritableText(const QString &filePath)
{
    const QFileInfo file(filePath);
    return QStringLiteral("ไม่สามารถเขียนไฟล์รายงาน %1 ลงในโฟลเดอร์รายงาน %2 ได้ กรุณาตรวจสอบสิทธิ์การเขียนโฟลเดอร์")
        .arg(file.fileName(), file.absolutePath());
}

QString ReportRun::unkeptPartText(const xlsx::UnkeptPartError &error, const QString &templatePath)
{
    QString what;
    switch (error.kind()) {
    case xlsx::UnkeptPartError::Kind::PivotTable:
        what = QStringLiteral("ตารางสรุปข้อมูล (PivotTable) ที่สรุปจากแถวของรายงาน หรืออยู่ในแถวที่รายงานเพิ่มหรือลบ");
        break;
    case xlsx::UnkeptPartError::Kind::Table:
        what = QStringLiteral("ตาราง (Table) ที่จะไม่เหลือแถวข้อมูลเมื่อรายงานลบแถวที่ไม่ได้ใช้");
        break;
    case xlsx::UnkeptPartError::Kind::Chart:
        what = QStringLiteral("แผนภูมิแบบใหม่ (เช่น Waterfall, Treemap) ที่แสดงข้อมูลจากแถวของรายงาน");
        break;
    case xlsx::UnkeptPartError::Kind::Encoding:
        return QStringLiteral("แบบฟอร์มรายงาน %1 ในโฟลเดอร์รายงาน %2 มีส่วน %3 ของไฟล์ที่บันทึกด้วยรหัสอักขระที่โปรแกรมอ่านไม่ได้ "
                              "จึงไม่สร้างรายงาน เพื่อไม่ให้แสดงข้อความที่ผิด\n"
                              "กรุณาเปิดแบบฟอร์มด้วยโปรแกรมตารางคำนวณแล้วบันทึกใหม่")
            .arg(QFileInfo(templatePath).fileName(), QFileInfo(templatePath).absolutePath(), error.part());
    }
    const QFileInfo file(templatePath);
    return QStringLiteral("แบบฟอร์มรายงาน %1 ในโฟลเดอร์รายงาน %2 มี%3 (ส่วน %4 ของไฟล์) "
                          "ซึ่งโปรแกรมปรับให้ตรงกับตัวเลขของรายงานไม่ได้ จึงไม่สร้างรายงาน เพื่อไม่ให้แสดงตัวเลขที่ผิด\n"
                          "กรุณานำส่วนนี้ออกจากแบบฟอร์ม หรือทำไว้ในไฟล์อื่น")
        .arg(file.fileName(), file.absolutePath(), what, error.part());
}

QString ReportRun::saveFailureText(const QString &filePath, int error)
{
    switch (writeFailureOf(error)) {
    case WriteFailure::NotWritable:
        return folderNotWritableText(filePath);
    case WriteFailure::NoRoom:
        return seam::diskFullText(filePath);
    case WriteFailure::Other:
        break;
    }
    const QString text = QStringLiteral("ไม่สามารถบันทึกรายงานได้: %1").arg(QDir::toNativeSeparators(filePath));
    return error ? text + QLatin1Char('\n') + QString::fromLocal8Bit(std::strerror(error)) : text;
}

QString ReportRun::workingCopyOpenText(const xlsx::FileLock &lock, const QString &copyPath)
{
    const auto shown = [](const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); };
    QString text = openReportText() + QStringLiteral("\nไฟล์ที่เปิดค้างอยู่\n") + shown(copyPath) + QLatin1Char('\n');
    const QString holder = lock.holder();
    if (holder.isEmpty())
        text += QStringLiteral("ไม่ทราบว่าผู้ใดเปิดอยู่");
    else if (lock.host.isEmpty())
        text += QStringLiteral("เปิดอยู่โดย %1").arg(holder);
    else
        text += QStringLiteral("เปิดอยู่โดย %1\nที่เครื่อง %2").arg(holder, lock.host);
    if (!lock.heldHere)
        text += QStringLiteral("\nหากไม่มีผู้ใดเปิดไฟล์นี้อยู่ ให้ลบไฟล์ล็อก\n%1\nแล้วสั่งพิมพ์ใหม่").arg(shown(lock.lockPath));
    return text;
}

bool ReportRun::open(const QString &templateName, const QString &copyName)
{
    // The figures are read: the snapshot ends before the workbook is filled
    // (or a box says why it cannot be).
    letInstantGo();
    const QString folder = shell::state().gcReportPath;
    bool failed = false;
    bool outOfMemory = false;
    std::optional<xlsx::OpenError> cause;
    std::optional<xlsx::UnkeptPartError> unkept;
    const QString templatePath = SpreadsheetComponent::workbookPath(folder + templateName);
    const qint64 start = m_clock.nsecsElapsed();
    std::unique_ptr<SpreadsheetComponent> sheet;
    shell::guarded(
        [&] {
            try {
                sheet = std::make_unique<SpreadsheetComponent>();
                sheet->FILEOPEN(folder + templateName, folder + copyName, QStringLiteral("Sheet1"), false);
            } catch (const xlsx::OpenError &e) {
                cause = e;
                throw;
            } catch (const xlsx::UnkeptPartError &e) {
                unkept = e;
                throw;
            } catch (const std::bad_alloc &) {
                outOfMemory = true;
                throw;
            }
        },
        [&](const shell::RuntimeError &) { failed = true; });
    if (failed) {
        seam::errorBox(m_dialog, outOfMemory ? outOfMemoryText()
                                 : unkept    ? unkeptPartText(*unkept, templatePath)
                                             : openFailureText(cause ? &*cause : nullptr, templatePath,
                                                               SpreadsheetComponent::workbookPath(folder + copyName)));
        return false;
    }
    m_sheet = std::move(sheet);
    m_templatePath = templatePath;
    m_openedAt = m_clock.nsecsElapsed();
    m_times.openMs = millisSince(m_clock, start);
    return true;
}

bool ReportRun::open(const TemplateFrame &frame)
{
    return open(frame.templateName.toString(), frame.copyName.toString());
}

SpreadsheetComponent &ReportRun::sheet()
{
    if (!m_sheet)
        throw shell::RuntimeError(QStringLiteral("no workbook is open"));
    return *m_sheet;
}

void ReportRun::planRows(int at, int planned, int prepared)
{
    const qint64 start = m_clock.nsecsElapsed();
    if (planned > prepared)
        sheet().INSERTROWS(at, planned - prepared);
    m_times.writeMs += millisSince(m_clock, start);
}

void ReportRun::deleteUnusedRows(int first, int last)
{
    const qint64 start = m_clock.nsecsElapsed();
    if (first < last)
        sheet().DELETEROWSM(first, last);
    m_times.writeMs += millisSince(m_clock, start);
}

int ReportRun::blockEnd(int firstRow, int planned, int prepared)
{
    return firstRow + std::max(planned, prepared) - 1;
}

void ReportRun::removeUnfilledRows(int firstRow, int prepared, int filled)
{
    const qint64 start = m_clock.nsecsElapsed();
    if (filled < prepared)
        sheet().DELETEROWSM(firstRow + filled, firstRow + prepared - 1);
    m_times.writeMs += millisSince(m_clock, start);
}

void ReportRun::boldCells(int row, int firstColumn, int lastColumn)
{
    SpreadsheetComponent &s = sheet();
    for (int c = firstColumn; c <= lastColumn; ++c)
        s.SETCELLSFONTBLOD(row, c, true);
}

void ReportRun::groupRows(int first, int last)
{
    if (first <= last)
        sheet().GROUPROWS(first, last);
}

void ReportRun::write(const SheetImage &image)
{
    const qint64 start = m_clock.nsecsElapsed();
    image.writeTo(sheet());
    m_times.writeMs += millisSince(m_clock, start);
}

void ReportRun::show()
{
    const qint64 start = m_clock.nsecsElapsed();
    sheet().SETVISIBLE(true);
    m_times.saveMs = millisSince(m_clock, start);
}
