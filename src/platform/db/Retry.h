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
