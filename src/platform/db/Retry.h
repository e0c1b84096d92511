#pragma once

#include "Connection.h"

#include "platform/Failure.h"

#include <QtGlobal>

namespace Platform {

/// Transactions run again by retryOnConflict since the program started (for diagnostics and
/// the soak's figures).
quint64 conflictRetries();
/// Counts one retry and tells the log why.
void noteConflictRetry(const DatabaseFailure &failure);

/// Work run again by retryOnLostSession since the program started.
quint64 lostSessionRetries();
/// Counts one and tells the log why.
void noteLostSessionRetry(const DatabaseFailure &failure);

/// Runs work on connection's session. When the session was open before the work began and the
/// work finds it lost (the server restarted or ended it while it sat idle, a failover left it
/// on a server that takes only reads), it connects anew and runs the work once more from its
/// start. Only for work that may run twice: reads, and writes keyed on the order and the status
/// they leave, which a second run leaves as the first. A session the client itself gave up on
/// (a server that does not answer) is not tried again at once, nor is work begun inside a
/// transaction someone else opened.
template <typename Work>
auto retryOnLostSession(Connection &connection, Work &&work) -> decltype(work())
{
    if (connection.inTransaction() || !connection.connected())
        return work();
    try {
        return work();
    } catch (const DatabaseFailure &failure) {
        if (!failure.connectionLost() || failure.kind() == FailureKind::NoAnswer)
            throw;
        noteLostSessionRetry(failure);
    }
    connection.open();
    return work();
}

/// Runs work, one whole transaction from its begin to its commit. When the database ends it as
/// a deadlock victim or for a failed serialisation, what it left open is rolled back and it
/// runs once more from its start; a second conflict, like any other failure, goes to the
/// caller. Work begun inside a transaction someone else opened runs once: only a whole
/// transaction can be run again.
template <typename Work>
auto retryOnConflict(Connection &connection, Work &&work) -> decltype(work())
{
    if (connection.inTransaction())
        return work();
    try {
        return work();
    } catch (const DatabaseFailure &failure) {
        if (!failure.conflict())
            throw;
        noteConflictRetry(failure);
        if (connection.inTransaction()) {
            try {
                connection.rollback();
            } catch (const DatabaseFailure &) {
                // a session that cannot roll back cannot run the work again
                throw failure;
            }
        }
    }
    return work();
}

} // namespace Platform
