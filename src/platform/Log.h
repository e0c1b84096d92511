#pragma once

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QString>

#include <cstdio>

// The support log, category "kiv". Its warnings are on by default: a refresh that starts to fail
// and the first one that works again, once each per run of failures. The rest (connection
// attempts, lost and made-again connections, each refresh's duration and failure, lock waits)
// are info lines, on with QT_LOGGING_RULES="kiv=true" or a KIVLOG.INI in the host folder. It
// never records a password or a connection string.
Q_DECLARE_LOGGING_CATEGORY(lcKiv)

namespace Platform {

/// Applies the logging rules that file holds (Qt's rule lines, "kiv=true"), when it exists;
/// the debug lines only when the file names "kiv.debug". QT_LOGGING_RULES still has the last word.
void applyLogRules(const QString &file);

/// A program's log: under systemd (JOURNAL_STREAM names standard error) each line goes to the
/// journal with its priority and the journal's own time; elsewhere to standard error (or out),
/// after its date and time unless QT_MESSAGE_PATTERN says otherwise. Either way without the
/// SQL drivers' own notices, which repeat a failure the log already tells (kiv.debug=true lets
/// them through). For programs only: a host that loads the module keeps its own handler.
void useProgramLog(std::FILE *out = stderr);

/// A run of failures of one thing, told at warning level twice: its first failure and the first
/// success after it.
class FailureSpell
{
public:
    /// ended: the warning of a success after failures, "%1" for the seconds the run lasted and
    /// "%2" for the number of failures.
    explicit FailureSpell(QString ended) : m_ended(std::move(ended)) {}

    /// A failure: warning is logged when it is the first of a run.
    void failed(const QString &warning);
    /// A success: ends the run of failures, if one was going on.
    void succeeded();
    bool failing() const { return m_failures > 0; }

private:
    QString m_ended;
    QElapsedTimer m_since;
    int m_failures = 0;
};

} // namespace Platform
