#pragma once

#include <QString>
#include <QVariant>

namespace Support {

/// A quantity as the kitchen reads it, the one form of the board, its panels and the reports:
/// a whole number as it is ("2", "-2"); halves and quarters as fractions, "½", "¼", "¾", after
/// their whole part ("1½", "2¼"); any other fraction with a decimal comma and at most three
/// decimals, rounded, without trailing zeros ("0,333", "1,2"). "—" for a value no sale holds
/// (not a number, infinite, or past the sale columns' 12 whole digits), so that a broken value
/// shows as broken without spilling over the slot.
QString quantityText(double quantity);

/// The same for a column's value: "—" for a null or a text that is no number.
QString quantityText(const QVariant &quantity);

} // namespace Support
