/*
 * Paints the board's pictures with QPainter, each on a transparent pixmap of its own, so that what
 * lies behind shows around the shapes. blank() supplies the canvas and triangle() the arrowheads,
 * for the paging arrows as for the button glyphs. Nothing is kept between calls: each one paints
 * anew and returns the pixmap by value.
 */
#include "board/BoardPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace Cli_Ovt05200::BoardPictures {

namespace {

QPixmap blank(int w, int h)
{
    QPixmap p(w, h);
    // A new QPixmap holds undefined pixels, and the antialiased edges blend with what is there, so
    // it is cleared first.
    p.fill(Qt::transparent);
    return p;
}

void triangle(QPainter &painter, const QRectF &box, bool up, const QColor &colour)
{
    QPainterPath path;
    if (up) {
        // y grows downwards, so the tip of an upward triangle lies at box.top().
        path.moveTo(box.center().x(), box.top());
        path.lineTo(box.right(), box.bottom());
        path.lineTo(box.left(), box.bottom());
    } else {
        path.moveTo(box.left(), box.top());
        path.lineTo(box.right(), box.top());
        path.lineTo(box.center().x(), box.bottom());
    }
    path.closeSubpath();
    painter.fillPath(path, colour);
}

QPixmap arrow(bool up)
{
    QPixmap p = blank(21, 21);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 20, 20));
    painter.drawEllipse(QRectF(0.5, 0.5, 20, 20));
    // The two heads mirror each other about the middle of the 21 pixels: up spans y 5 to 14, down
    // 7 to 16.
    triangle(painter, up ? QRectF(5, 5, 11, 9) : QRectF(5, 7, 11, 9), up, Qt::white);
    return p;
}

} // namespace

QPixmap statusPicture(const QColor &colour)
{
    QPixmap p = blank(StatusWidth, StatusHeight);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(0.5, 0.5, StatusWidth - 1, StatusHeight - 1);
    QPainterPath outline;
    outline.addRoundedRect(card, StatusCornerRadius, StatusCornerRadius);
    painter.fillPath(outline, colour);
    // Cuts the bands to the rounded outline; without it their square ends would fill the
    // transparent corners.
    painter.setClipPath(outline);
    // Bands dark enough for white text whatever the status colour.
    const QColor band = colour.darker(colour.lightness() > 160 ? 230 : 170);
    // darker(230) divides the colour's brightness by 2.3 and darker(170) by 1.7, so light colours
    // are darkened more.
    painter.fillRect(QRectF(0, 0, StatusWidth, 34), band);
    // The status caption is written in black on the bottom band: a light tint of the colour.
    const QColor captionBand((colour.red() + 2 * 255) / 3, (colour.green() + 2 * 255) / 3,
                             (colour.blue() + 2 * 255) / 3);
    // One part colour to two parts white: a channel of 20 becomes (20 + 510) / 3 = 176.
    painter.fillRect(QRectF(0, StatusHeight - 26, StatusWidth, 26), captionBand);
    painter.setClipping(false);
    painter.setPen(QPen(colour.darker(200), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen of 2 reaches one pixel to each side of its line, so a line one pixel inside the card
    // has its outer edge on the card's. The 13 is StatusCornerRadius less that pixel and has to
    // change with it.
    painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), 13, 13);
    return p;
}

QPixmap logo()
{
    QPixmap p = blank(96, 46);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 128));
    painter.drawRoundedRect(QRectF(1, 3, 94, 40), 9, 9);
    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(24);
    big.setBold(true);
    painter.setFont(big);
    painter.setPen(Qt::white);
    painter.drawText(QRect(1, 2, 94, 28), Qt::AlignCenter, QStringLiteral("KIV"));
    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(10);
    small.setBold(true);
    painter.setFont(small);
    painter.setPen(QColor(0x46, 0xDC, 0xFF));
    painter.drawText(QRect(1, 27, 94, 14), Qt::AlignCenter, QStringLiteral("PEDIDOS"));
    return p;
}

QPixmap arrowUp() { return arrow(true); }
QPixmap arrowDown() { return arrow(false); }

QPixmap glyphFinish(int size)
{
    QPixmap p = blank(size, size);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    // A seventh of the size, never under 2: 21 gives a stroke of 3, and 10 gives 2.
    painter.setPen(QPen(Qt::white, qMax(2.0, size / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(size * 0.18, size * 0.55);
    tick.lineTo(size * 0.42, size * 0.78);
    tick.lineTo(size * 0.84, size * 0.24);
    painter.drawPath(tick);
    return p;
}

QPixmap glyphRecover(int size)
{
    QPixmap p = blank(size, size);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = qMax(2.0, size / 8.0);
    painter.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring(size * 0.2, size * 0.2, size * 0.6, size * 0.6);
    // Angles are in sixteenths of a degree, counterclockwise from three o'clock: the arc starts at
    // the top and runs three quarters round, leaving the upper right open. The arrowhead goes over
    // its top end.
    painter.drawArc(ring, 90 * 16, 270 * 16);
    triangle(painter, QRectF(size * 0.42, size * 0.05, size * 0.3, size * 0.3), false, Qt::white);
    return p;
}

QPixmap glyphArrow(int size, bool up)
{
    QPixmap p = blank(size, size);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    triangle(painter, QRectF(size * 0.1, size * 0.2, size * 0.8, size * 0.6), up, QColor(0, 0, 128));
    return p;
}

} // namespace Cli_Ovt05200::BoardPictures
