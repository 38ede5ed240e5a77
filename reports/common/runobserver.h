#pragma once
// Where the time of a report run went, for a program that measures runs
// (the benchmarks): it installs an observer, and every run that ends tells
// it. The program itself installs none.
//
// The times of a run: reading row sets (queryMs), opening the workbook
// (openMs), and filling it up to the saved working copy (fillMs); of the
// filling, the rows put into the sheet (planRows, write, deleteUnusedRows:
// writeMs) and the save (show(): saveMs). The rest of the filling is the
// report's own lay-out of its rows.

struct RunTimes
{
    double queryMs = 0, openMs = 0, fillMs = 0, writeMs = 0, saveMs = 0;
};

class RunObserver
{
public:
    virtual ~RunObserver() = default;
    // A run ended (in the run's thread, after its connection went).
    virtual void runEnded(const RunTimes &times) = 0;
};

// Installs observer (null: none) for the runs that end from now on. The
// caller keeps it alive while it is installed, and changes it only while no
// run is going.
void setRunObserver(RunObserver *observer);
