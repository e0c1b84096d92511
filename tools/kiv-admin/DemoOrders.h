#pragma once

#include <QString>

/// Writes the demo's kitchen orders (SalesSimulator::showcase) and stages them as the board of
/// register caixa would, on the data module's connection; then gives them what a day on the
/// board gives orders: one on hold, one in attention, one late, one with a cancelled line. A
/// first look at the board shows every status. Raises a Failure.
void writeDemoOrders(const QString &caixa);
