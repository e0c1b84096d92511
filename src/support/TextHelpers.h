#pragma once

#include <QDateTime>
#include <QString>

namespace Support {

template <typename T>
T iif(bool condition, const T &a, const T &b) { return condition ? a : b; }
inline QString iif(bool condition, const char *a, const char *b) { return QString::fromUtf8(condition ? a : b); }

/// True for an empty text only; a text of blanks is not empty.
bool EmptyString(const QString &text);

/// The number in text right-aligned in width characters, filled with "0" on the left
/// ("7", 2 gives "07"). A longer text is returned unchanged.
QString Ajusta(const QString &text, int width);
QString AjustaZero(const QString &text, int width);

/// Time from earlier to later as "H:MM" with as many hour digits as needed ("100:05"); the hours
/// stand before the first ":" and the minutes in the two characters after it. A later time
/// before the earlier gives "0:00"; a span past 999:59 gives "999:59".
QString SubtDataHora(const QDateTime &earlier, const QDateTime &later);
QString SubtDataHoraKiv(const QDateTime &earlier, const QDateTime &later);

/// Characters from..to of text, counted from 1 as the board's texts are ("01h:15min", 1, 2 -> "01").
QString chars(const QString &text, int from, int to);

} // namespace Support
