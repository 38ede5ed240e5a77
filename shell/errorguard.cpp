/*
 * Keeps one process-wide error handler, which raiseRuntimeError calls; by default the handler
 * throws the error. ErrorGuard swaps in a handler that throws GuardBreak and restores the previous
 * handler when destroyed. guarded() runs its steps under such a guard and turns any exception into
 * a RuntimeError handed to recovery.
 */
#include "shell/errorguard.h"

#include <new>

namespace shell {

namespace {

// Thrown by MYHANDLER to leave a guarded block.
struct GuardBreak
{
    RuntimeError error;
};

void defaultHandler(const RuntimeError &error)
{
    throw error;
}

ErrorHandler &current()
{
    // As a function-local static, the default handler is in place before its first use.
    static ErrorHandler handler = defaultHandler;
    return handler;
}

} // namespace

RuntimeError::RuntimeError(const QString &description)
    : std::runtime_error(description.toStdString())
    , m_description(description)
{
}

ErrorHandler errorHandler()
{
    return current();
}

ErrorHandler setErrorHandler(ErrorHandler handler)
{
    ErrorHandler old = current();
    // An empty handler is replaced by the default, so raiseRuntimeError always has a handler to
    // call.
    current() = handler ? std::move(handler) : ErrorHandler(defaultHandler);
    return old;
}

void raiseRuntimeError(const QString &description)
{
    // The handler is copied first, so it keeps working even if it replaces the current handler
    // while it runs.
    const ErrorHandler handler = current();
    handler(RuntimeError(description));
}

void MYHANDLER(const RuntimeError &error, bool lBreak)
{
    // With lBreak false the error is ignored, and raiseRuntimeError returns to its caller.
    if (lBreak)
        throw GuardBreak{error};
}

ErrorGuard::ErrorGuard()
    : m_saved(setErrorHandler([](const RuntimeError &e) { MYHANDLER(e, true); }))
{
}

ErrorGuard::~ErrorGuard()
{
    setErrorHandler(m_saved);
}

QString outOfMemoryText()
{
    return QStringLiteral("หน่วยความจำของเครื่องไม่พอ ทำงานนี้ต่อไม่ได้ "
                          "กรุณาปิดโปรแกรมอื่นที่ไม่ได้ใช้แล้วลองใหม่อีกครั้ง");
}

bool guarded(const std::function<void()> &steps,
             const std::function<void(const RuntimeError &)> &recovery)
{
    RuntimeError caught{QString()};
    {
        ErrorGuard guard;
        try {
            steps();
            return true;
        } catch (const GuardBreak &b) {
            caught = b.error;
        } catch (const RuntimeError &e) {
            caught = e;
        } catch (const std::bad_alloc &) {
            // bad_alloc derives from std::exception, so it must be caught first to get the
            // out-of-memory text.
            caught = RuntimeError(outOfMemoryText());
        } catch (const std::exception &e) {
            caught = RuntimeError(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            caught = RuntimeError(QStringLiteral("unknown error"));
        }
    }
    // The recovery branch runs with the saved handler back in place.
    if (recovery)
        recovery(caught);
    return false;
}

} // namespace shell
