/*
 * Converts between the board's time texts by parsing each into minutes or seconds and letting
 * Support::Elapsed do the formatting; no state is kept between calls.
 */
#include "board/TimeTexts.h"

#include "platform/Failure.h"
#include "support/Elapsed.h"

#include <QLocale>
#include <cmath>

namespace Cli_Ovt05200 {

namespace {

/// A time "H:MM" as SubtDataHora writes it.
Support::Elapsed ofHoursMinutes(const QString &hoursMinutes)
{
    // "1:15" splits at the colon into 1 * 60 + 15 = 75 minutes.
    const int colon = hoursMinutes.indexOf(QLatin1Char(':'));
    return Support::Elapsed::fromMinutes(hoursMinutes.left(colon).toLongLong() * 60
                                         + hoursMinutes.mid(colon + 1, 2).toInt());
}

} // namespace

long double strToFloat(const QString &text)
{
    // Blank text fails the conversion too, so it throws rather than counting as zero. The value
    // has only double precision, despite the wider return type.
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        throw Platform::Failure(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(text));
    return value;
}

QString tempoMaximo(const QString &minutos)
{
    QString texto = minutos.trimmed();
    // The C locale's decimal mark is the point, so "30,5" must become "30.5" before parsing.
    texto.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double m = QLocale::c().toDouble(texto, &ok);
    // beyond any time text a board can show
    if (!ok || !std::isfinite(m) || m < 0 || m >= 1e9)
        return {};
    // Rounding to whole seconds keeps the fraction of a minute: 30.5 * 60 = 1830 seconds.
    return Support::Elapsed::fromSeconds(std::llround(m * 60)).text();
}

QString elapsedText(const QString &hoursMinutes)
{
    return ofHoursMinutes(hoursMinutes).text();
}

QString timerLabel(const QString &hoursMinutes)
{
    return ofHoursMinutes(hoursMinutes).label();
}

QString elapsedLabel(const QString &elapsed)
{
    return Support::Elapsed::labelOfText(elapsed);
}

} // namespace Cli_Ovt05200
