#pragma once

#include "platform/Failure.h"
#include "platform/db/Connection.h"

#include <type_traits>

namespace Platform {

/// Runs work in one transaction of the connection: commits when it returns, rolls back when it
/// raises and raises that failure on (a failing rollback does not hide it). Returns what work
/// returns.
template <typename Work>
auto inTransaction(Connection &connection, Work work) -> decltype(work())
{
    connection.beginTransaction();
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            connection.commit();
        } else {
            auto result = work();
            connection.commit();
            return result;
        }
    } catch (...) {
        if (connection.inTransaction()) {
            try {
                connection.rollback();
            } catch (const Failure &) {
                // the first failure is the one to report
            }
        }
        throw;
    }
}

} // namespace Platform
