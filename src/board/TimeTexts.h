#pragma once

#include <QString>

// The board's time texts: the six-character elapsed time ("011500"), the slot clock's label
// ("01h:15min") and the store's maximum as a time text. The assembly, the slot clocks and the
// queue label read and write them through these, so that they always agree.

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
QString elapsedText(const QString &hoursMinutes);

/// The slot label for a time "H:MM": 01h:15min; hours take a third digit only past 99.
QString timerLabel(const QString &hoursMinutes);

/// The slot label for a stored elapsed-time text: "00:00:00" for none; 011500 gives 01h:15min,
/// 1230500 gives 123h:05min; a longer text (stored by an older board) is held at 999h:59min,
/// the longest time a label shows.
QString elapsedLabel(const QString &elapsed);

} // namespace Cli_Ovt05200
