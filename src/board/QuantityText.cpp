/*
 * Turns a quantity into whole-number text, testing its range first because llround gives no
 * dependable result beyond its integer type.
 */
#include "board/QuantityText.h"

#include <cmath>

namespace Cli_Ovt05200 {

QString quantityText(double quantity)
{
    constexpr double largest = 999999999999.0;
    if (!std::isfinite(quantity) || std::fabs(quantity) > largest)
        return QStringLiteral("—");
    return QString::number(std::llround(quantity));
}

} // namespace Cli_Ovt05200
