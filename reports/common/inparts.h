#pragma once
// Work on the rows of a report that depends on nothing but each row and
// sources read before: done in parts at the same time, each part on a
// thread, the calling thread taking parts too.
#include <QtGlobal>

#include <functional>

// How [0, n) is cut: `count` parts of `size` items (the last may hold fewer).
struct Parts
{
    qsizetype size = 0;
    qsizetype count = 0;
};

// Parts of `size` items; size 0: as many parts as there are processors, none
// under `least` items.
Parts partsOf(qsizetype n, qsizetype size, qsizetype least);

// Runs work(part, begin, end) for every part of `parts` over [0, n), on up to
// as many threads as there are processors (fewer when no more can be
// started). Returns when every part has ended; the first exception a part
// threw is thrown again here.
void runParts(qsizetype n, const Parts &parts,
              const std::function<void(qsizetype part, qsizetype begin, qsizetype end)> &work);
