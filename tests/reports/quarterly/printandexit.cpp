// A process that does what a clerk's program does on its last day: it prints
// form 301 (both layouts) and ends, through the same end as the program
// (the application object on main's stack, then the return). For
// tst_printexit, which runs it again and again and wants a clean end each
// time.
//
//     printandexit <working folder> <report folder>
//
// Exit code 0 when both workbooks were written and, once the application
// object is gone, no database connection of any thread is left open (they
// are closed in order while the drivers are still there, not by the
// process's own end); 3 when a report showed a box or left no workbook, 4
// when a connection outlived the application object; a crash at the end
// shows as a signal.
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/testing/scripted.h"
#include "reports/quarterly/formbgreport9.h"
#include "shell/sharedstate.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

// The program's life, up to the application object's end.
int printThenEnd(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    shell::state().gcReportPath = QString::fromLocal8Bit(argv[2]);
    ScriptedSeams ui; // the viewer is not started; boxes are recorded
    {
        FORMBGREPORT9 form;
        form.CMB_PRINT();
        form.setCHECKRDATE(true);
        form.setREP_DATE(QStringLiteral("01/10/2018"));
        form.setREP_DATE1(QStringLiteral("31/03/2019"));
        form.CMB_PRINT();
    }
    for (const auto &box : ui.boxes.shown)
        std::fprintf(stderr, "box: %s\n", qPrintable(box.text));
    const QString folder = shell::state().gcReportPath;
    const bool written = QFileInfo::exists(folder + QStringLiteral("BGReport9_p.xlsx"))
        && QFileInfo::exists(folder + QStringLiteral("BGReport92_p.xlsx"));
    return ui.boxes.shown.isEmpty() && written ? 0 : 3;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: printandexit <working folder> <report folder>\n");
        return 2;
    }
    const int printed = printThenEnd(argc, argv);
    if (const int open = dbconn::pooledOpenCount()) {
        std::fprintf(stderr, "%d connections open after the application object\n", open);
        return 4;
    }
    return printed;
}
