/*
 * Turns minutes and "H:MM" texts into the fixed-width time texts of the board, and stored elapsed
 * times back into labels. The functions keep no state and work on the text alone. Numbers are
 * parsed in the C locale, so the machine's regional settings make no difference. A text that is no
 * number throws in strToFloat but gives an empty result in tempoMaximo.
 */
#include "board/TimeTexts.h"

#include "platform/Failure.h"
#include "support/TextHelpers.h"

#include <QLocale>
#include <cmath>

namespace Cli_Ovt05200 {

using Support::Ajusta;
using Support::AjustaZero;

long double strToFloat(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        throw Platform::Failure(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(text));
    return value;
}

QString tempoMaximo(const QString &minutos)
{
    QString texto = minutos.trimmed();
    texto.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double m = QLocale::c().toDouble(texto, &ok);
    // beyond any time text a board can show
    if (!ok || !std::isfinite(m) || m < 0 || m >= 1e9)
        return {};
    // Rounding to whole seconds comes before the split, so no part reads 60: 1.999 minutes is
    // 119.94 seconds, rounded to 120, which gives 000200.
    const qlonglong segundos = std::llround(m * 60);
    return AjustaZero(QString::number(segundos / 3600), 2) + AjustaZero(QString::number(segundos / 60 % 60), 2)
         + AjustaZero(QString::number(segundos % 60), 2);
}

QString elapsedText(const QString &hoursMinutes)
{
    const int colon = hoursMinutes.indexOf(QLatin1Char(':'));
    return Ajusta(hoursMinutes.left(colon), 2) + hoursMinutes.mid(colon + 1, 2) + QStringLiteral("00");
}

QString timerLabel(const QString &hoursMinutes)
{
    const int colon = hoursMinutes.indexOf(QLatin1Char(':'));
    return Ajusta(hoursMinutes.left(colon), 2) + QStringLiteral("h:") + hoursMinutes.mid(colon + 1, 2)
         + QStringLiteral("min");
}

QString elapsedLabel(const QString &elapsed)
{
    if (Support::EmptyString(elapsed))
        return QStringLiteral("00:00:00");
    // The seconds are dropped, not rounded: 011559 still reads 01h:15min.
    if (elapsed.size() <= 6)
        return Support::chars(elapsed, 1, 2) + QStringLiteral("h:") + Support::chars(elapsed, 3, 4) + QStringLiteral("min");
    // past 99 hours the hours take more than two characters; minutes and seconds stay last
    if (elapsed.size() > 7)
        return QStringLiteral("999h:59min");
    return elapsed.left(3) + QStringLiteral("h:") + elapsed.mid(3, 2) + QStringLiteral("min");
}

} // namespace Cli_Ovt05200
