#pragma once

#include "platform/db/Connection.h"

namespace Suite {

/// Creates the suite's tables, their indexes, the order numbering and the speed-of-service history
/// on an empty database (SQLite or PostgreSQL), in one transaction. Raises a Failure when tables
/// already exist.
void createSchema(Platform::Connection &connection);

/// Creates the speed-of-service history tables on a database that has the staging tables of the
/// board and not the history (one made before the history existed), in one transaction. False
/// when both are there already. Raises a Failure on a database without the staging tables (as
/// createSchema does) or with one history table only, and changes nothing.
bool createHistory(Platform::Connection &connection);

/// Creates the table of the deliveries at the pickup counter (ENTREGAKIV) on a database that has
/// the staging tables and not that table, in one transaction. False when it is there already.
/// Raises a Failure on a database without the staging tables, and changes nothing.
bool createDelivered(Platform::Connection &connection);

/// True when the database holds no table yet (a new database).
bool isEmpty(Platform::Connection &connection);

/// Writes the demonstration base: branch "0001", store "001" (30 minutes), registers "001"
/// (sector "01", Cozinha) and "002" (no sector), products of the kitchen, the bar and one
/// without sector, the couvert and consumption products of the store, and some consumers.
void writeDemoData(Platform::Connection &connection);

/// True when the demonstration base's store (branch "0001", store "001") is there.
bool hasDemoData(Platform::Connection &connection);

} // namespace Suite
