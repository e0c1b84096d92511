#pragma once

#include "platform/db/Connection.h"

#include <QStringList>

namespace Suite {

/// Creates the suite's tables, the board's own (staged orders, numbering, heartbeats, with the
/// indexes and notices the board reads the suite by) and the speed-of-service history on an empty
/// database (SQLite or PostgreSQL), in one transaction. Raises a Failure when tables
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

/// Creates the boards' heartbeat table (KIVQUADRO) on a database that has the staging tables of
/// the board and not the heartbeat (one made before it existed). False when it is there already.
/// Raises a Failure on a database without the staging tables, and changes nothing.
bool createHeartbeat(Platform::Connection &connection);

/// Creates the board's own tables, their indexes and notices and the history on the suite's
/// database, which has its sale tables and none of the board's, in one transaction. False, and
/// nothing changed, on any other database.
bool createBoardTables(Platform::Connection &connection);

/// The statements of one of the schema scripts (a file or a resource), in their order.
QStringList scriptStatements(const QString &path);

/// True when the database holds no table yet (a new database).
bool isEmpty(Platform::Connection &connection);

/// Writes the demonstration base: branch "0001", store "001" (30 minutes), registers "001"
/// (sector "01", Cozinha) and "002" (no sector), products of the kitchen, the bar and one
/// without sector, the couvert and consumption products of the store, and some consumers.
void writeDemoData(Platform::Connection &connection);

/// True when the demonstration base's store (branch "0001", store "001") is there.
bool hasDemoData(Platform::Connection &connection);

} // namespace Suite
