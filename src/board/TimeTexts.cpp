#include "board/TimeTexts.h"

#include "platform/Failure.h"
#include "support/TextHelpers.h"

#include <QLocale>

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

qlonglong strToInt(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw Platform::Failure(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return value;
}

QString tempoMaximo(const QString &minutos)
{
    const long double m = strToFloat(minutos);
    if (m < 60.0L)
        return QStringLiteral("00") + AjustaZero(minutos, 2) + QStringLiteral("00");
    if (m == 60.0L)
        return QStringLiteral("010000");
    const qlonglong inteiros = strToInt(minutos);
    return AjustaZero(QString::number(inteiros / 60), 2) + AjustaZero(QString::number(inteiros % 60), 2)
         + QStringLiteral("00");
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

} // namespace Cli_Ovt05200
