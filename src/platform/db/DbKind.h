/*
 * Lets code that builds patterns or binds values branch on the database.
 */
#pragma once

namespace Platform {

enum class DbKind { Unknown, SQLite, PostgreSQL, SQLServer, Oracle };

} // namespace Platform
