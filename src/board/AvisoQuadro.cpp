/*
 * Fixes a notice label's look once, at construction; the plain-text format keeps markup characters
 * in a message literal, and the font is sized in pixels.
 */
#include "board/AvisoQuadro.h"

#include <QFont>

namespace Cli_Ovt05200 {

AvisoQuadro::AvisoQuadro(const QString &name, const QString &plate, QWidget *parent) : QLabel(parent)
{
    setObjectName(name);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(18);
    f.setBold(true);
    setFont(f);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setStyleSheet(plate);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

} // namespace Cli_Ovt05200
