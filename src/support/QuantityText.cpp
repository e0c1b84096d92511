/*
 * Rounds a quantity once, to whole thousandths, and chooses between whole number, fraction sign
 * and decimals from that integer, so a value that rounds up carries into its whole part: 1.9996
 * becomes 2000 and reads "2".
 */
#include "support/QuantityText.h"

#include <cmath>

namespace Support {

QString quantityText(double quantity)
{
    constexpr double largest = 999999999999.0;
    // Must come before llround, which has no defined result for a NaN or a value too large.
    if (!std::isfinite(quantity) || std::fabs(quantity) > largest)
        return QStringLiteral("—");
    // in thousandths, so that 0.4999999 stored as a float reads as the ½ it was sold as
    const long long thousandths = std::llround(quantity * 1000.0);
    // Taken after rounding, so -0.0004 reads "0"; kept apart because -0.5 has a whole part of 0.
    const QString sign = thousandths < 0 ? QStringLiteral("-") : QString();
    const long long whole = std::llabs(thousandths) / 1000;
    const long long part = std::llabs(thousandths) % 1000;
    if (part == 0)
        return sign + QString::number(whole);
    const QString wholeText = whole == 0 ? QString() : QString::number(whole);
    switch (part) {
    case 250:
        return sign + wholeText + QChar(0x00BC);
    case 500:
        return sign + wholeText + QChar(0x00BD);
    case 750:
        return sign + wholeText + QChar(0x00BE);
    default:
        break;
    }
    // Padding keeps the place value: 1.05 has part 50, "050", trimmed to "05".
    QString decimals = QStringLiteral("%1").arg(part, 3, 10, QLatin1Char('0'));
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    return sign + QString::number(whole) + QLatin1Char(',') + decimals;
}

QString quantityText(const QVariant &quantity)
{
    if (quantity.isNull() || !quantity.isValid())
        return QStringLiteral("—");
    bool ok = false;
    const double value = quantity.toDouble(&ok);
    return ok ? quantityText(value) : QStringLiteral("—");
}

} // namespace Support
