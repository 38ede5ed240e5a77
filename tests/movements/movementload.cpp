/*
 * Simulates concurrent clients: plan.clients threads each save plan.savesPerClient disbursements
 * through saveDisbursement and may cancel some of them at once. Each thread counts outcomes in a
 * local LoadResult. At the end it adds them into the shared total under one mutex. Timing covers
 * creating, starting and joining every thread.
 */
#include "movementload.h"

#include "movements/disbursement.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <memory>
#include <vector>

namespace movtest {

LoadResult runClients(const LoadPlan &plan)
{
    LoadResult total;
    QMutex lock;
    std::vector<std::unique_ptr<QThread>> threads;
    QElapsedTimer timer;
    timer.start();
    for (int c = 0; c < plan.clients; ++c) {
        // The lambda captures plan, total and lock by reference. Every thread is waited on before
        // runClients returns, so none of them runs past the lifetime of these locals.
        threads.emplace_back(QThread::create([&plan, &total, &lock, c] {
            LoadResult mine;
            // When connectionPerSave is false, one connection is opened per client and reused for
            // all its saves.
            std::unique_ptr<DB_MIS1> kept;
            if (!plan.connectionPerSave)
                kept = std::make_unique<DB_MIS1>();
            for (int i = 0; i < plan.savesPerClient; ++i) {
                // A fresh connection is opened per save and destroyed at the end of the iteration.
                std::unique_ptr<DB_MIS1> fresh;
                if (plan.connectionPerSave)
                    fresh = std::make_unique<DB_MIS1>();
                DB_MIS1 &db = plan.connectionPerSave ? *fresh : *kept;
                movements::DisbursementInput in;
                in.budgetYear = QStringLiteral("2562");
                // i = 0 counts as tight. With tightEvery 5, saves 0, 5, 10 … go to tightAct; with
                // 0, none do. Whenever a save is not tight, acts must hold at least one entry.
                const bool tight = plan.tightEvery > 0 && i % plan.tightEvery == 0;
                // Rotation starts at each client's own offset. With three acts, client 1 uses acts
                // 1, 2, 0, 1 …
                in.actId = tight ? plan.tightAct : plan.acts.at((c + i) % plan.acts.size());
                in.date = QDate(2019, 5, 15);
                in.item = QStringLiteral("รายการ %1-%2").arg(c).arg(i);
                in.remark = QStringLiteral("ลูกข่าย %1").arg(c);
                in.processType = QStringLiteral("1");
                in.pgiId = QStringLiteral("2201");
                in.scId = QStringLiteral("01000");
                in.userId = QStringLiteral("U%1").arg(c, 4, 10, QLatin1Char('0'));
                // The amount cycles through 1001 to 7007 satang. For example, i = 8 gives 1001 * 2
                // = 2002, which is 20.02.
                in.amount = tight ? plan.tightAmount : Amount::fromSatang(1001 * (i % 7 + 1));
                in.incomeLimitLetters = QStringLiteral("-");
                const movements::DisbursementSaved s = movements::saveDisbursement(db, in);
                switch (s.outcome.kind) {
                case movements::SaveOutcome::Saved:
                    ++mine.saved;
                    mine.numbers << s.outcome.number;
                    break;
                case movements::SaveOutcome::Refused:
                    ++mine.refused;
                    break;
                case movements::SaveOutcome::Failed:
                    ++mine.failed;
                    break;
                }
                // Only saved disbursements are cancelled, picked when i % cancelEvery == 0. Their
                // numbers stay in numbers.
                if (s.outcome.kind == movements::SaveOutcome::Saved && plan.cancelEvery > 0
                    && i % plan.cancelEvery == 0) {
                    const movements::CancelOutcome x =
                        movements::cancelDisbursement(db, in.budgetYear, s.outcome.number, in.actId);
                    if (x.kind == movements::CancelOutcome::Cancelled)
                        ++mine.cancelled;
                    else if (x.kind == movements::CancelOutcome::Refused)
                        ++mine.cancelRefused;
                    else
                        ++mine.cancelFailed;
                }
            }
            // The lock is taken once per thread, after all of that thread's saves.
            QMutexLocker hold(&lock);
            total.saved += mine.saved;
            total.refused += mine.refused;
            total.failed += mine.failed;
            total.cancelled += mine.cancelled;
            total.cancelRefused += mine.cancelRefused;
            total.cancelFailed += mine.cancelFailed;
            total.numbers += mine.numbers;
        }));
    }
    for (auto &t : threads)
        t->start();
    for (auto &t : threads)
        t->wait();
    total.seconds = double(timer.nsecsElapsed()) / 1e9;
    return total;
}

} // namespace movtest
