#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace Cli_Ovt05200 {

/// The rows in which a slot's grid shows one text of an order line.
///
/// Each row holds as much of the text as fits width pixels in the grid's font (metrics), cut
/// at the last blank before the point where it stops fitting; the blanks at a cut are dropped.
/// A word wider than a whole row is cut where it stops fitting, never inside a character. A
/// line break of the text starts a new row. Every row after the first starts under the text it
/// continues: with gridRowIndent of the text's lead. An empty text gives one empty row.
QStringList gridRows(const QString &text, const QFontMetrics &metrics, int width);

/// The lead of a row text, which its continuation rows start after: the leading blanks with
/// the "obs: " that follows them ("    obs: "), else the leading blanks of a component row with
/// its quantity and the blanks after it ("    2  ", "    "), else a first word followed by two or more blanks (the quantity of a product row,
/// "2  "); empty for any other text.
QString gridRowLead(const QString &text);

/// The blanks that come nearest to the width of lead in the font: a continuation row that
/// starts with them starts under the text after the lead.
QString gridRowIndent(const QString &lead, const QFontMetrics &metrics);

} // namespace Cli_Ovt05200
