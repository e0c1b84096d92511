/*
 * Puts a waiting notice of fixed size over the centre of a rectangle, and hides it again on
 * request.
 */
#include "board/MarcaTecla.h"

namespace Cli_Ovt05200 {

MarcaTecla::MarcaTecla(QWidget *parent)
    : AvisoQuadro(QStringLiteral("lblTeclaAceita"),
                  QStringLiteral("QLabel { background: #202020; color: #ffd000; border: 2px solid #ffd000; "
                                 "border-radius: 8px; }"),
                  parent)
{
    setText(QStringLiteral("Aguarde…"));
}

void MarcaTecla::mostra(const QRect &slot)
{
    const QSize tamanho(150, 36);
    // An invalid rectangle falls back to the parent's area, so the notice needs a parent.
    const QRect area = slot.isValid() ? slot : parentWidget()->rect();
    setGeometry(QRect(area.center() - QPoint(tamanho.width() / 2, tamanho.height() / 2), tamanho));
    show();
    // Brings it above sibling widgets raised earlier.
    raise();
}

void MarcaTecla::esconde()
{
    hide();
}

} // namespace Cli_Ovt05200
