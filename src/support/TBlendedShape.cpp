/*
 * Draws a filled rounded rectangle or circle over the widget's area. The setters store a value and
 * request a repaint; paintEvent then passes the stored brush to paintShape, which takes its fill
 * as a parameter so that a subclass can draw the same shape in another colour.
 */
#include "support/TBlendedShape.h"

#include <QPainter>
#include <QPainterPath>

namespace Support {

TBlendedShape::TBlendedShape(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void TBlendedShape::setShape(Shape shape)
{
    m_shape = shape;
    update();
}

void TBlendedShape::setBrushColor(const QColor &color)
{
    m_brush = color;
    update();
}

void TBlendedShape::setPenClear(bool clear)
{
    m_penClear = clear;
    update();
}

void TBlendedShape::paintShape(QPainter &painter, const QColor &fill) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_penClear ? QPen(Qt::NoPen) : QPen(Qt::black));
    painter.setBrush(fill);
    // The half-pixel inset keeps a one-pixel outline inside the widget. A 100 by 40 widget gives
    // 99 by 39: a circle 39 across, or corners of radius 9.75.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_shape == Shape::Circle) {
        const qreal d = qMin(r.width(), r.height());
        QRectF c(0, 0, d, d);
        c.moveCenter(r.center());
        painter.drawEllipse(c);
    } else {
        // The corner ellipse is a quarter of the shorter side, as a rounded shape draws it.
        const qreal radius = qMin(r.width(), r.height()) / 4.0;
        painter.drawRoundedRect(r, radius, radius);
    }
}

void TBlendedShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintShape(painter, m_brush);
}

} // namespace Support
