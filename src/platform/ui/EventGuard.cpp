#include "EventGuard.h"

#include "platform/Failure.h"

#include <QtGlobal>

namespace Platform {

namespace {

std::function<void(const QString &)> &reporter()
{
    static std::function<void(const QString &)> value;
    return value;
}

void report(const QString &message)
{
    // A copy: the reporter may show a modal dialog, during which another handler may run and
    // even replace the reporter.
    const auto show = reporter();
    if (!show) {
        qWarning("%s", qUtf8Printable(message));
        return;
    }
    try {
        show(message);
    } catch (...) {
        // Reporting must never throw into the event loop.
        qWarning("%s", qUtf8Printable(message));
    }
}

} // namespace

void guarded(const std::function<void()> &handler)
{
    try {
        if (handler)
            handler();
    } catch (const SilentAbort &) {
    } catch (const Failure &failure) {
        report(failure.message());
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("Ocorreu um erro inesperado."));
    }
}

void setFailureReporter(std::function<void(const QString &)> value)
{
    reporter() = std::move(value);
}

} // namespace Platform
