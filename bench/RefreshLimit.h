#pragma once

#include "StatementTrace.h"

#include "platform/db/DbKind.h"

/// The limit of one refresh: written by hand for each database, the fewest statements that
/// store what the refresh stored and read what it showed, from the same data and with the
/// refresh's own values (taken from its trace). One transaction: one pending read, one draw of
/// all the order numbers, one insert of the orders, one of their lines, one mark per sale table,
/// one set-based write of every order's status and time (lateness included), one of the label
/// times, the clean-up; then one board read and the two lookups.
namespace RefreshLimit {

QList<StatementTrace::Statement> of(const QList<StatementTrace::Statement> &refresh, Platform::DbKind kind);

} // namespace RefreshLimit
