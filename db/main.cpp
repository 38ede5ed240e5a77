// budgetdb: sets up the databases of the budget-control program.
//
//   budgetdb create NAME [--kind current|archive|request] [--year YYYY] [--replace]
//   budgetdb load-demo NAME [--kind ...] [--year YYYY] [--scale N] [--seed S]
//   budgetdb demo [--scale N] [--seed S] [--replace]
//   budgetdb set-password NAME USER [--user-name TEXT] [--rights TEXT]
//   budgetdb admin-password
//   budgetdb check NAME
//   budgetdb upgrade NAME [--kind ...] [--check]
//   budgetdb ddl --kind K --dialect sqlite|postgres
//   budgetdb bench [--scale N] [--backend sqlite|postgres]
//
// Every command takes --workdir D (default: the current folder), where the
// connections file, data/ and budgetcontrol.ini live. Passwords are read from
// the terminal (not echoed) or from standard input, never from the command line.
#include "db/check.h"
#include "db/demo.h"
#include "db/schema.h"
#include "db/setup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace budgetdb;

namespace {

// One stream on standard error, made at first use and shared by every prompt and message, so that
// standard output carries only results (the ddl script, counts, upgrade steps).
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// One stream on standard output for results; keeping it apart from err() lets "budgetdb ddl ... >
// file" capture nothing but the script.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Prints the reason with the program's prefix and returns 1, so a command can end with "return
// fail(...)" as its exit status; a caller that returns bool writes "return fail(...), false",
// where the comma drops the 1.
int fail(const QString &why)
{
    err() << "budgetdb: " << why << Qt::endl;
    return 1;
}

// Reads one line of standard input. On a terminal with echo off, it saves the terminal settings,
// clears ECHO for the read and restores the saved settings afterwards. From a pipe it reads the
// line as it comes.
QString readLine(bool echo)
{
    termios old{};
    // Only a terminal has settings to change; for a pipe or file, tty is false and both terminal
    // blocks are skipped.
    const bool tty = isatty(STDIN_FILENO);
    if (tty && !echo) {
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty && !echo) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        // The Enter the user typed was not shown, so a newline is written to standard error to
        // move the next prompt or message onto a line of its own.
        err() << Qt::endl;
    }
    // A line ended with CR LF keeps its CR after getline: "pw\r\n" would otherwise give the
    // password "pw\r".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

// From the terminal: asked twice, not echoed. From a pipe: the first line.
bool readPassword(QString *password)
{
    if (isatty(STDIN_FILENO)) {
        err() << "Password: " << Qt::flush;
        const QString first = readLine(false);
        err() << "Again: " << Qt::flush;
        const QString second = readLine(false);
        // A mismatch is not asked again: readPassword returns false, and the command exits with 1.
        if (first != second) {
            fail(QStringLiteral("the two passwords differ"));
            return false;
        }
        *password = first;
    } else {
        *password = readLine(true);
    }
    // Refused in both modes; a pipe that ends before any line also lands here, because getline
    // then leaves the line empty.
    if (password->isEmpty()) {
        fail(QStringLiteral("the password is empty"));
        return false;
    }
    return true;
}

// Without --kind, the kind follows the connection name: DB_MIS2 gives a request database, any
// other name a year database. With --kind, the text must be current, archive, year or request (any
// case, blanks trimmed); anything else fails.
bool parseKind(const QCommandLineParser &p, const QString &name, Kind *kind)
{
    if (!p.isSet(QStringLiteral("kind"))) {
        *kind = kindForConnection(name);
        return true;
    }
    if (kindFromText(p.value(QStringLiteral("kind")), kind))
        return true;
    fail(QStringLiteral("--kind is current, archive or request"));
    return false;
}

// Overrides only the options that were given, so a missing --scale keeps 1 and a missing --seed
// keeps 2562. For example, "--scale 0", "--scale 20000" and "--scale two" all fail, and so does a
// negative or non-numeric seed.
bool demoOptions(const QCommandLineParser &p, DemoOptions *o)
{
    bool ok = true;
    if (p.isSet(QStringLiteral("scale"))) {
        o->scale = p.value(QStringLiteral("scale")).toInt(&ok);
        if (!ok || o->scale < 1 || o->scale > 10000) {
            fail(QStringLiteral("--scale is a whole number from 1 to 10000"));
            return false;
        }
    }
    if (p.isSet(QStringLiteral("seed"))) {
        o->seed = p.value(QStringLiteral("seed")).toULongLong(&ok);
        if (!ok) {
            fail(QStringLiteral("--seed is a whole number"));
            return false;
        }
    }
    return true;
}

// Creates and fills the three demo databases; one that exists is kept unless
// replace. Returns false on the first failure.
bool makeDemo(const QString &workdir, const DemoOptions &base, bool replace, bool quiet)
{
    // The three demo connections: DB_MIS1 and DB_MIS61 are year databases (defaultYearFor gives
    // 2562 and 2561), and DB_MIS2 is the request database, whose default year is empty.
    for (const QString &name : {QStringLiteral("DB_MIS1"), QStringLiteral("DB_MIS61"), QStringLiteral("DB_MIS2")}) {
        const Kind kind = kindForConnection(name);
        QString error;
        if (!replace && schemaExists(name, workdir)) {
            if (!quiet)
                out() << name << ": exists, kept" << Qt::endl;
            continue;
        }
        // With replace false, this line is reached only for a database that does not exist yet; an
        // existing one was skipped above.
        if (!createDatabase(name, workdir, kind, QString(), replace, &error))
            return fail(error), false;
        DemoOptions o = base;
        o.budgetYear = defaultYearFor(name);
        // Only year databases get the demo user's hash, so only they get Operator rows; the
        // request database loads with an empty hash.
        if (kind == Kind::Year)
            o.demoUserHash = demoUserHash();
        DemoCounts counts;
        if (!loadDemoInto(name, workdir, kind, o, &error, &counts))
            return fail(error), false;
        if (!quiet) {
            if (kind == Kind::Year)
                out() << name << ": year " << o.budgetYear << ", " << counts.subActivities << " sub-activities, "
                      << counts.movements() << " movements" << Qt::endl;
            else
                out() << name << ": " << counts.requestActivities << " request activities" << Qt::endl;
        }
    }
    return true;
}

// Builds DB_MIS1 as a year database in a temporary folder, then times its creation, demo load and
// consistency check one after another. Prints one line, and returns 0 only when the check finds
// the running sums consistent.
int bench(const QCommandLineParser &p)
{
    // Without --backend, SQLite is used; the value is lowered, so "Postgres" also selects
    // PostgreSQL.
    const QString backend = p.value(QStringLiteral("backend")).isEmpty() ? QStringLiteral("sqlite")
                                                                           : p.value(QStringLiteral("backend")).toLower();
    DemoOptions o;
    if (!demoOptions(p, &o))
        return 1;
    // The folder holds the connections file and, for SQLite, the data files; QTemporaryDir removes
    // it with its contents when bench returns.
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString name = QStringLiteral("DB_MIS1");
    if (backend == QLatin1String("postgres")) {
        if (qEnvironmentVariableIsEmpty("BUDGET_PG_HOST"))
            return fail(QStringLiteral("set BUDGET_PG_HOST, BUDGET_PG_PORT and BUDGET_PG_USER for the PostgreSQL run"));
        // For PostgreSQL, a connections file is written into the temporary folder. It names a
        // database per process id (for example budget_bench_4711), so two runs at once do not
        // meet. Port and user default to 5432 and budget.
        QSettings ini(dbconn::connectionsFile(dir.path()), QSettings::IniFormat);
        ini.beginGroup(name);
        ini.setValue(QStringLiteral("driver"), QStringLiteral("QPSQL"));
        ini.setValue(QStringLiteral("database"),
                     QStringLiteral("budget_bench_%1").arg(QCoreApplication::applicationPid()));
        ini.setValue(QStringLiteral("host"), qEnvironmentVariable("BUDGET_PG_HOST"));
        ini.setValue(QStringLiteral("port"), qEnvironmentVariable("BUDGET_PG_PORT", QStringLiteral("5432")));
        ini.setValue(QStringLiteral("user"), qEnvironmentVariable("BUDGET_PG_USER", QStringLiteral("budget")));
        ini.endGroup();
    } else if (backend != QLatin1String("sqlite")) {
        return fail(QStringLiteral("--backend is sqlite or postgres"));
    }
    QString error;
    QElapsedTimer t;
    t.start();
    if (!createDatabase(name, dir.path(), Kind::Year, QString(), true, &error))
        return fail(error);
    // restart() returns the milliseconds since the last start and starts again, so createMs,
    // loadMs and checkMs each cover one phase only.
    const qint64 createMs = t.restart();
    DemoCounts counts;
    if (!loadDemoInto(name, dir.path(), Kind::Year, o, &error, &counts))
        return fail(error);
    const qint64 loadMs = t.restart();
    dbconn::Dialect dialect;
    QSqlDatabase db = openExisting(name, dir.path(), &dialect, &error);
    const CheckResult check = checkYear(db);
    dbconn::close(db);
    const qint64 checkMs = t.elapsed();
    // Processor time of this process since it started, over all three phases. Work done by a
    // PostgreSQL server process is not counted in it.
    const double cpuSeconds = double(std::clock()) / CLOCKS_PER_SEC;
    // The .arg calls fill %1 to %9 in order, so the consistency text, given eighth, lands at %8 at
    // the end of the line, and the CPU seconds, given ninth, land at %9.
    out() << QStringLiteral("bench %1 scale %2: %3 sub-activities, %4 movements; create %5 ms, load %6 ms, check %7 ms, process CPU %9 s (%8)")
                 .arg(backend)
                 .arg(o.scale)
                 .arg(counts.subActivities)
                 .arg(counts.movements())
                 .arg(createMs)
                 .arg(loadMs)
                 .arg(checkMs)
                 .arg(check.consistent() ? QStringLiteral("consistent") : QStringLiteral("NOT consistent"))
                 .arg(cpuSeconds, 0, 'f', 1)
          << Qt::endl;
    // Only a PostgreSQL database lives outside the temporary folder, so it is dropped here; its
    // error is not reported, and the exit status still follows the check.
    if (backend == QLatin1String("postgres"))
        dropDatabase(name, dir.path(), &error);
    return check.consistent() ? 0 : 1;
}

} // namespace

// Dispatches on the first positional argument. Exit statuses: 0 on success, 1 on any failure, 2
// when check finds problems, 3 when "upgrade --check" has steps to do.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("budgetdb"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Sets up the databases of the budget-control program."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("command"),
                            QStringLiteral("create, load-demo, demo, set-password, admin-password, check, upgrade, ddl or bench"));
    p.addOptions({
        {QStringLiteral("workdir"), QStringLiteral("Working folder (connections file, data/, settings)."),
         QStringLiteral("folder")},
        {QStringLiteral("kind"), QStringLiteral("current, archive or request."), QStringLiteral("kind")},
        {QStringLiteral("year"), QStringLiteral("Budget year of a year database (e.g. 2562)."), QStringLiteral("year")},
        {QStringLiteral("replace"), QStringLiteral("Replace a database that exists.")},
        {QStringLiteral("scale"), QStringLiteral("Demo scale factor (1: 250 sub-activities)."), QStringLiteral("n")},
        {QStringLiteral("seed"), QStringLiteral("Demo random seed."), QStringLiteral("n")},
        {QStringLiteral("user-name"), QStringLiteral("Display name of the user."), QStringLiteral("text")},
        {QStringLiteral("rights"), QStringLiteral("Rights text of the user (\"@\": all)."), QStringLiteral("text")},
        {QStringLiteral("dialect"), QStringLiteral("sqlite or postgres."), QStringLiteral("dialect")},
        {QStringLiteral("backend"), QStringLiteral("sqlite or postgres."), QStringLiteral("backend")},
        {QStringLiteral("quiet"), QStringLiteral("Print nothing on success.")},
        {QStringLiteral("check"),
         QStringLiteral("upgrade: print what would change and what would be left as it is, change nothing.")},
    });
    // Handles --help and unknown options itself, ending the process before any command runs.
    p.process(app);
    const QStringList args = p.positionalArguments();
    if (args.isEmpty())
        return fail(QStringLiteral("no command; see --help"));
    const QString command = args.first();
    // Made absolute at once, so every later path under the working folder is independent of the
    // current folder.
    const QString workdir = p.isSet(QStringLiteral("workdir")) ? QDir(p.value(QStringLiteral("workdir"))).absolutePath()
                                                               : QDir::currentPath();
    const bool quiet = p.isSet(QStringLiteral("quiet"));
    QString error;

    // ddl touches no database and no working folder. The kind defaults to a year database, and
    // --dialect is required: a missing value is empty and fails the test below.
    if (command == QLatin1String("ddl")) {
        Kind kind = Kind::Year;
        if (p.isSet(QStringLiteral("kind")) && !kindFromText(p.value(QStringLiteral("kind")), &kind))
            return fail(QStringLiteral("--kind is current, archive or request"));
        const QString d = p.value(QStringLiteral("dialect")).toLower();
        if (d != QLatin1String("sqlite") && d != QLatin1String("postgres"))
            return fail(QStringLiteral("--dialect is sqlite or postgres"));
        out() << ddlScript(kind, d == QLatin1String("postgres") ? dbconn::Dialect::PostgreSQL : dbconn::Dialect::SQLite);
        return 0;
    }
    if (command == QLatin1String("bench"))
        return bench(p);
    if (command == QLatin1String("demo")) {
        DemoOptions o;
        if (!demoOptions(p, &o))
            return 1;
        if (!makeDemo(workdir, o, p.isSet(QStringLiteral("replace")), quiet))
            return 1;
        // The demo's administrator password is set only where none exists yet, so a password
        // chosen earlier survives a rerun of demo.
        if (!hasAdminPassword(workdir)) {
            if (!setAdminPassword(workdir, QLatin1String(kDemoAdminPassword), &error))
                return fail(error);
            if (!quiet)
                out() << "administrator password of the demo set in " << settingsFile(workdir) << Qt::endl;
        }
        if (!quiet)
            out() << "demo user " << kDemoUserId << ", password " << kDemoUserPassword << " (demo only)" << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("admin-password")) {
        QString password;
        if (!readPassword(&password))
            return 1;
        if (!setAdminPassword(workdir, password, &error))
            return fail(error);
        return 0;
    }
    // Checked before the connection name, so that a mistyped command says "unknown command" rather
    // than asking for a connection name.
    static const QStringList named = {QStringLiteral("create"), QStringLiteral("load-demo"), QStringLiteral("set-password"),
                                      QStringLiteral("check"), QStringLiteral("upgrade")};
    if (!named.contains(command))
        return fail(QStringLiteral("unknown command %1; see --help").arg(command));
    if (args.size() < 2)
        return fail(QStringLiteral("%1 needs a connection name (e.g. DB_MIS1)").arg(command));
    // Upper-cased, so "db_mis1" names the same connection as DB_MIS1 and gets the same kind and
    // default year.
    const QString name = args.at(1).toUpper();
    Kind kind;
    if (command == QLatin1String("create")) {
        if (!parseKind(p, name, &kind))
            return 1;
        if (!createDatabase(name, workdir, kind, p.value(QStringLiteral("year")), p.isSet(QStringLiteral("replace")),
                            &error))
            return fail(error);
        return 0;
    }
    if (command == QLatin1String("load-demo")) {
        if (!parseKind(p, name, &kind))
            return 1;
        DemoOptions o;
        if (!demoOptions(p, &o))
            return 1;
        // --year wins. Otherwise DB_MIS1 gives 2562, DB_MISnn (two digits) gives 25nn, and any
        // other name gives an empty year, which a year database refuses just below.
        o.budgetYear = p.isSet(QStringLiteral("year")) ? p.value(QStringLiteral("year")) : defaultYearFor(name);
        if (kind == Kind::Year && o.budgetYear.isEmpty())
            return fail(QStringLiteral("give --year for %1").arg(name));
        if (kind == Kind::Year)
            o.demoUserHash = demoUserHash();
        DemoCounts counts;
        if (!loadDemoInto(name, workdir, kind, o, &error, &counts))
            return fail(error);
        if (!quiet)
            out() << name << ": " << counts.subActivities << " sub-activities, " << counts.movements() << " movements, "
                  << counts.requestActivities << " request activities" << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("set-password")) {
        if (args.size() < 3)
            return fail(QStringLiteral("set-password needs a connection name and a user code"));
        QString password;
        if (!readPassword(&password))
            return 1;
        // --user-name and --rights give empty texts when absent, and they are passed on as such.
        if (!setUserPassword(name, workdir, args.at(2), password, p.value(QStringLiteral("user-name")),
                             p.value(QStringLiteral("rights")), &error))
            return fail(error);
        return 0;
    }
    if (command == QLatin1String("upgrade")) {
        if (!parseKind(p, name, &kind))
            return 1;
        const bool checkOnly = p.isSet(QStringLiteral("check"));
        QStringList steps, leftOff;
        // steps holds what was done, or with --check what would be done; leftOff holds what stays
        // as it is.
        if (!upgradeDatabase(name, workdir, kind, checkOnly, &steps, &error, &leftOff))
            return fail(error);
        for (const QString &step : std::as_const(steps))
            out() << name << ": " << (checkOnly ? "to do: " : "done: ") << step << Qt::endl;
        // What the upgrade leaves as it is (a key that the rows do not
        // allow): said every time, in both modes.
        for (const QString &note : std::as_const(leftOff))
            out() << name << ": " << note << Qt::endl;
        // "Current" is said only when there is neither a step nor a note, and --quiet hides even
        // that.
        if (steps.isEmpty() && leftOff.isEmpty() && !quiet)
            out() << name << ": the schema is current" << Qt::endl;
        // --check answers 3 when the upgrade has something to do.
        return checkOnly && !steps.isEmpty() ? 3 : 0;
    }
    // Exit status 2 separates data whose running sums disagree from a failure to open or run the
    // check (1).
    if (command == QLatin1String("check")) {
        dbconn::Dialect dialect;
        QSqlDatabase db = openExisting(name, workdir, &dialect, &error);
        if (!db.isOpen())
            return fail(error);
        const CheckResult r = checkYear(db);
        dbconn::close(db);
        // ran false means the check itself did not run; this is reported as a failure with its
        // error, not as a list of problems.
        if (!r.ran)
            return fail(QStringLiteral("%1: %2").arg(name, r.error));
        for (const QString &line : r.problems)
            out() << line << Qt::endl;
        out() << name << ": " << r.subActivities << " sub-activities, "
              << (r.consistent() ? QStringLiteral("running sums agree with the movements")
                                 : QStringLiteral("%1 problems").arg(r.problems.size()))
              << Qt::endl;
        return r.consistent() ? 0 : 2;
    }
    // Every name in the list above has its own branch, so this line is reached only if a name is
    // added to the list without one.
    return fail(QStringLiteral("unknown command %1; see --help").arg(command));
}
