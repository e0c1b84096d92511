#pragma once

#include <QString>

namespace Cli_Ovt05200 {

/// A line's quantity as the slot shows it: rounded to a whole number (2.5 gives 3, -2 stays -2);
/// "—" for a value no sale holds (not a number, infinite, or past the sale columns' 12 whole
/// digits), so that a broken value shows as broken without spilling over the slot.
QString quantityText(double quantity);

} // namespace Cli_Ovt05200
