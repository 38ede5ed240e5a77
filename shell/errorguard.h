#pragma once
// The error guard. A guarded block runs its steps; a run-time error inside
// them (any C++ exception, or an error raised through raiseRuntimeError())
// skips the remaining steps and continues in the block's recovery branch.
// The error handler in force before the block is back in place afterwards.
//
//     bool ok = shell::guarded(
//         [&] { sheet.FILEOPEN(template, copy); ... },      // guarded steps
//         [&](const shell::RuntimeError &e) {              // recovery branch
//             seam::errorBox(this, "...");
//         });
//
// Inside a block the installed handler calls MYHANDLER(error, true), which
// leaves the block. Outside any block, raiseRuntimeError() throws the error
// to the caller.
#include <QString>
#include <functional>
#include <stdexcept>

namespace shell {

// A run-time error: its description.
class RuntimeError : public std::runtime_error
{
public:
    explicit RuntimeError(const QString &description);
    QString description() const { return m_description; }

private:
    QString m_description;
};

using ErrorHandler = std::function<void(const RuntimeError &)>;

// The run-time's current error handler (never empty).
ErrorHandler errorHandler();
// Installs a handler and returns the one it replaces; an empty handler
// installs the default one, which throws the error.
ErrorHandler setErrorHandler(ErrorHandler handler);

// Reports a run-time error to the current handler. If the handler returns,
// so does this function.
void raiseRuntimeError(const QString &description);

// With lBreak TRUE, leaves the innermost guarded block for its recovery
// branch, carrying the error; with any other value does nothing.
void MYHANDLER(const RuntimeError &error, bool lBreak);

// Scope object of a guarded block: saves the current handler and installs
// one that calls MYHANDLER(error, true); puts the saved one back on leaving.
class ErrorGuard
{
public:
    ErrorGuard();
    ~ErrorGuard();
    ErrorGuard(const ErrorGuard &) = delete;
    ErrorGuard &operator=(const ErrorGuard &) = delete;

private:
    ErrorHandler m_saved;
};

// What running out of memory says to the user (std::bad_alloc).
QString outOfMemoryText();

// Runs steps inside an ErrorGuard. On any error runs recovery with it and
// returns false; returns true when the steps ran to their end. Running out
// of memory reaches recovery as an error of outOfMemoryText().
bool guarded(const std::function<void()> &steps,
             const std::function<void(const RuntimeError &)> &recovery);

} // namespace shell
