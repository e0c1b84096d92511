#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace Support {

/// The connection string, fetched anew at every call: KIV_CONEXAO, else the first line of
/// KIVCONEXAO.TXT in the host folder, else "Provider=SQLite;Data Source=<host folder>/kiv.db".
/// A KIVCONEXAO.TXT that group or others can write, or one holding a password that they can
/// read, raises a Failure naming the file and the fix.
QString _GetStringConexKiv(const QString &unused = {});

/// Why the connection string names no store that exists, empty when it does (or names a server,
/// or cannot be read: connecting says why). An installed program never makes a database on its
/// own: without KIV_CONEXAO and KIVCONEXAO.TXT the host folder's kiv.db must be there (a file
/// of a name like KIVCONEXAO.TXT is named as the likely slip), and a SQLite file the string
/// names must exist. Only kiv-admin schema and demo-data make one.
QString missingStore();

/// The folder of the host's executable, or KIV_HOST_DIR when set.
QString hostFolder();

/// Parses our connection string into driver settings. Keys ignore letter case; a value in double
/// quotes may hold ";". Raises a Failure (never containing the password) on a bad string.
Platform::Connection::Settings parseConnectionString(const QString &connectionString);

/// How long any statement waits for a lock another session holds before it fails, the same on
/// every database: a board must not freeze behind another, and the refresh every 15 seconds
/// tries again.
inline constexpr int kEsperaBloqueioMs = 5000;

/// How long a PostgreSQL session may sit in an open transaction without sending a statement
/// before the server ends it, giving back the locks it holds: a board stopped in the middle of
/// its import must not hold the branch's import lock for ever. The board's own transactions
/// send their statements one after another, never waiting for the cook.
inline constexpr int kTransacaoOciosaMs = 5000;

/// How long a statement may run on a PostgreSQL session before the server ends it, a failure
/// like any other that the next refresh tries again: far above the slowest statement of a board
/// with 3,000 open orders, so that only a statement gone wrong (a plan on stale statistics, a
/// board whose computer is gone) meets it.
inline constexpr int kTempoMaximoComandoMs = 30000;

/// How often a PostgreSQL server looks, while a statement runs, whether the board that sent it
/// is still there; it ends the work of one that is gone.
inline constexpr int kVerificaClienteMs = 2000;

/// The name the process's database sessions go by (PostgreSQL's application_name), so that a DBA
/// tells the boards apart: "kiv-controle-pedidos" until a board names itself by branch, register
/// and sector. Any thread may set it; each session takes it when it connects.
void setApplicationName(const QString &name);
QString applicationName();
/// Gives the open session the present name, when it has another (PostgreSQL; nothing elsewhere).
void applyApplicationName(Platform::Connection &connection);
/// The same; with always, also when the session was given that name (a session just opened).
void applyApplicationName(Platform::Connection &connection, bool always);

/// Session set-up after every connection: SQLite foreign keys, WAL and busy time-out;
/// PostgreSQL application name, lock time-out, idle-transaction time-out, statement time-out,
/// client check and the server's keepalives; SQL Server lock time-out. All lock waits end after
/// kEsperaBloqueioMs.
void SetADODBSession(Platform::Connection &connection);

/// The failure text for a failed database operation: the database's message in a sentence of
/// ours, never the connection string, a password or a host file path.
QString ADOExceptionMessage(const std::exception &failure, Platform::Connection &connection, const QString &text);

} // namespace Support
