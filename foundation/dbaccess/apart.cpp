/*
 * Each call to runApart hands a closure to Runs::start, which runs it on a new std::thread kept in
 * one process-wide list. The first start made while an application object exists registers
 * waitForRunsApart as a Qt post routine. Otherwise the static Runs destructor joins whatever is
 * left.
 */
#include "foundation/dbaccess/apart.h"

#include "foundation/dbaccess/answerdeadline.h"
#include "foundation/dbaccess/sqlerrors.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <mutex>
#include <thread>
#include <vector>

namespace dbconn {

namespace {

// The threads of the statements run apart, joined as the process ends.
class Runs
{
public:
    static Runs &instance()
    {
        static Runs runs;
        return runs;
    }
    ~Runs() { waitForAll(); }

    void start(std::function<void()> work)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Without an application object nothing is registered, and only the destructor joins the
        // threads.
        if (!m_atExit && QCoreApplication::instance()) {
            m_atExit = true;
            qAddPostRoutine(waitForRunsApart);
        }
        m_threads.emplace_back(std::move(work));
    }

    void waitForAll()
    {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // The threads are joined outside the lock, so a run that calls start meanwhile does
            // not block. A thread started after this swap is not joined by this call.
            threads.swap(m_threads);
        }
        for (std::thread &t : threads)
            t.join();
    }

private:
    std::mutex m_lock;
    std::vector<std::thread> m_threads;
    bool m_atExit = false;
};

} // namespace

void runApart(const Spec &spec, const QString &sql)
{
    // Captured by value, so the caller's spec and text may go at once.
    Runs::instance().start([spec, sql] {
        QString why;
        QSqlDatabase c = open(spec, &why);
        if (!c.isOpen()) {
            dbaccess::reportSqlError({spec.name, QString(), why});
            return;
        }
        {
            // The deadline is scoped so that its watch ends before close().
            const AnswerDeadline limit(c, limits().answerWaitMs);
            QSqlQuery q(c);
            if (!q.exec(sql))
                dbaccess::reportSqlError({spec.name, sql, q.lastError().text() + limit.note()});
        }
        close(c);
    });
}

void waitForRunsApart() { Runs::instance().waitForAll(); }

} // namespace dbconn
