#pragma once

#include <QString>

// The board's time texts: the six-character elapsed time ("011500"), the slot clock's label
// ("01h:15min") and the store's maximum as a time text, all made by Support::Elapsed so that
// they always agree.

namespace Cli_Ovt05200 {

/// The text read as a number, as the board's arithmetic needs it; a text that is not a number
/// is a Platform::Failure that ends the caller's work.
long double strToFloat(const QString &text);

/// The store's maximum time in minutes as the six-digit time text of the lateness check: hours,
/// minutes and seconds (5 gives 000500, 90 gives 013000, 30,5 gives 003030; a decimal comma is
/// a decimal point). Empty when the text is no number the board can use ("abc", "1e400", "NaN",
/// "inf"): the order is shown and never marked, and the rest of the board goes on.
QString tempoMaximo(const QString &minutos);

/// The hours and minutes of a time from SubtDataHora ("H:MM") as the six-character elapsed time.
/// Kept for the window's callers: Support::Elapsed::between(...).text() says it directly.
QString elapsedText(const QString &hoursMinutes);

/// The slot label for a time "H:MM": 01h:15min; hours take a third digit only past 99.
/// Kept for the window's callers: Support::Elapsed::between(...).label() says it directly.
QString timerLabel(const QString &hoursMinutes);

/// The slot label for a stored elapsed-time text (Support::Elapsed::labelOfText).
QString elapsedLabel(const QString &elapsed);

} // namespace Cli_Ovt05200
