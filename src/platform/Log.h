#pragma once

#include <QLoggingCategory>
#include <QString>

// The support log, category "kiv": connection attempts, lost and made-again connections, each
// refresh's duration and failures, lock waits. Off by default; on with QT_LOGGING_RULES="kiv=true"
// or a KIVLOG.INI in the host folder. It never records a password or a connection string.
Q_DECLARE_LOGGING_CATEGORY(lcKiv)

namespace Platform {

/// Applies the logging rules that file holds (Qt's rule lines, "kiv=true"), when it exists;
/// the debug lines only when the file names "kiv.debug". QT_LOGGING_RULES still has the last word.
void applyLogRules(const QString &file);

/// A program's own log lines start with the date and time, unless QT_MESSAGE_PATTERN says
/// otherwise. For programs only: a host that loads the module keeps its own form.
void useTimestampedLog();

} // namespace Platform
