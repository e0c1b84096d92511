#pragma once

#include <QString>
#include <functional>

namespace Platform {

/// Runs one event handler so that no exception crosses the event loop. A SilentAbort ends the
/// handler quietly (the operator was told already); a Failure, any std::exception or anything
/// else is handed to the failure reporter once. Guards may nest: the innermost one reports.
void guarded(const std::function<void()> &handler);

/// Sets who tells the operator about a failure that reached a guard (nullptr: written to the
/// log output only).
void setFailureReporter(std::function<void(const QString &)> reporter);

} // namespace Platform
