#pragma once

#include <QDateTime>
#include <functional>
#include <memory>

namespace Platform {

/// How long a statement may go without an answer from the server before the client acts. A
/// server whose process is stopped, or a host whose kernel still acknowledges while nothing
/// answers, never ends a statement by itself: statement_timeout and the keepalives do not help.
struct StatementBounds
{
    int noticeMs = 35000; ///< the statement is told as one without an answer (the stall observer)
    int cancelMs = 35000; ///< the server is asked to cancel it
    int dropMs = 40000;   ///< the session is cut from this side: the statement fails as a lost session
};

/// The bounds of the statements this thread runs from now on. The defaults wait beyond the
/// server's own statement time-out, so that only a server that does not answer meets them.
void setThreadStatementBounds(const StatementBounds &bounds);
StatementBounds threadStatementBounds();

/// Called, from a thread of its own, when a statement has gone past its notice bound without an
/// answer; with when it was sent. It must only post work to other threads.
void setStallObserver(std::function<void(const QDateTime &since)> observer);
/// When the oldest statement still without an answer past its notice bound was sent; invalid
/// when there is none.
QDateTime stalledSince();

/// One PostgreSQL session under watch, from its connection to its close. Statements mark
/// themselves as out while they wait for the server; a watch thread cancels one that outlasts
/// its thread's bounds and then shuts the session's socket, which ends the wait in the driver.
class SessionWatch
{
public:
    /// pgconn is libpq's connection (the QPSQL driver's handle), already open.
    explicit SessionWatch(void *pgconn);
    /// Stops watching before the connection is closed: the socket is never touched after this.
    ~SessionWatch();
    SessionWatch(const SessionWatch &) = delete;
    SessionWatch &operator=(const SessionWatch &) = delete;

    enum class Outcome { Answered, Cancelled, Dropped };

    /// A statement out on the server from now until done().
    void sent();
    void done();
    /// What the watch did to the statement last sent.
    Outcome outcome() const;
    /// Forgets it, once told.
    void clearOutcome();
    /// How long the watch let the statement last sent wait before acting, in milliseconds.
    int waitedMs() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace Platform
