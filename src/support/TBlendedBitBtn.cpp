/*
 * Paints the button's caption and glyph as one centred group, narrowing the caption when they do
 * not fit, and reports a double-click as its own signal. Without a glyph the base class paints the
 * caption alone.
 */
#include "support/TBlendedBitBtn.h"

#include <QMouseEvent>
#include <QPainter>

namespace Support {

TBlendedBitBtn::TBlendedBitBtn(QWidget *parent) : TBlendedButton(parent) {}

void TBlendedBitBtn::setGlyph(const QPixmap &glyph)
{
    m_glyph = glyph;
    update();
}

void TBlendedBitBtn::setMargin(int margin)
{
    m_margin = margin;
    update();
}

void TBlendedBitBtn::paintContent(QPainter &painter)
{
    if (m_glyph.isNull()) {
        TBlendedButton::paintContent(painter);
        return;
    }
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const QString text = caption();
    // The mnemonic mark & is not drawn, so it is not measured.
    const int naturalWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(QString(text).remove(QLatin1Char('&')));
    const QSize glyphSize = m_glyph.deviceIndependentSize().toSize();
    const int gap = text.isEmpty() ? 0 : m_margin;
    // Caption and glyph stay the margin away from both edges: a caption too wide for the room
    // left is drawn condensed rather than into the rounded corners.
    const int room = width() - 2 * m_margin;
    // At width 100, margin 6, a glyph 16 wide and a caption 80 wide, room is 88 and the caption
    // gets 66; it is scaled by 66/80 and starts at 6, and the glyph covers 78 to 94.
    const int textWidth = qMin(naturalWidth, qMax(0, room - gap - glyphSize.width()));
    const int total = textWidth + gap + glyphSize.width();
    const int left = m_margin + qMax(0, (room - total) / 2);
    // Also keeps an empty caption, whose naturalWidth is 0, away from the division below.
    if (textWidth > 0) {
        painter.save();
        painter.setPen(currentFontColor());
        painter.translate(left, 0);
        painter.scale(qreal(textWidth) / naturalWidth, 1.0);
        painter.drawText(QRect(0, 0, naturalWidth, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic,
                         text);
        painter.restore();
    }
    const QPoint glyphAt(left + textWidth + gap, (height() - glyphSize.height()) / 2);
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.drawPixmap(glyphAt, m_glyph);
    painter.setOpacity(1.0);
}

void TBlendedBitBtn::mouseDoubleClickEvent(QMouseEvent *event)
{
    TBlendedButton::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(this);
}

} // namespace Support
