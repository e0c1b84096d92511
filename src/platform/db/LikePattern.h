#pragma once

#include "DbKind.h"

#include <QString>

namespace Platform {

/// The escape character of the patterns made here; a statement that takes one names it:
/// "LIKE :P_X ESCAPE '!'".
inline constexpr char16_t kLikeEscape = u'!';

/// A LIKE pattern that matches every text containing text as it stands: its "%" and "_", the
/// escape character itself and, on SQL Server, "[" are escaped with kLikeEscape (Oracle
/// refuses an escape before any other character).
QString likeContaining(const QString &text, DbKind kind);

} // namespace Platform
