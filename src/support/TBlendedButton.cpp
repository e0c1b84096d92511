/*
 * Handles a push button's colours and mouse states over the shape its base class paints. The mouse
 * handlers keep two flags, m_pressedInside for a press that may still become a click and m_down
 * for the pressed look; painting reads m_down, and the release decides on the click from both.
 */
#include "support/TBlendedButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace Support {

TBlendedButton::TBlendedButton(QWidget *parent) : TBlendedShape(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TBlendedButton::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TBlendedButton::setFontColor(const QColor &color) { m_fontColor = color; update(); }
void TBlendedButton::setDownColor(const QColor &color) { m_downColor = color; update(); }
void TBlendedButton::setDownFontColor(const QColor &color) { m_downFontColor = color; update(); }
void TBlendedButton::setDisabledColor(const QColor &color) { m_disabledColor = color; update(); }
void TBlendedButton::setDisabledFontColor(const QColor &color) { m_disabledFontColor = color; update(); }

QColor TBlendedButton::currentFill() const
{
    if (!isEnabled())
        return m_disabledColor;
    return m_down ? m_downColor : brushColor();
}

QColor TBlendedButton::currentFontColor() const
{
    if (!isEnabled())
        return m_disabledFontColor;
    return m_down ? m_downFontColor : m_fontColor;
}

void TBlendedButton::paintContent(QPainter &painter)
{
    painter.setPen(currentFontColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, m_caption);
}

void TBlendedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintShape(painter, currentFill());
    paintContent(painter);
}

void TBlendedButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressedInside = true;
    m_down = true;
    update();
}

void TBlendedButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressedInside)
        return;
    // Dragging out lifts the button and dragging back presses it again; m_pressedInside stays set
    // meanwhile, so the click depends on where the drag ends.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != m_down) {
        m_down = inside;
        update();
    }
}

void TBlendedButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Read before the flags are reset, which in turn comes before the signal, so that a slot finds
    // the button already up.
    const bool fire = m_pressedInside && m_down;
    m_pressedInside = false;
    m_down = false;
    update();
    if (fire)
        emit clicked(this);
}

void TBlendedButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is not a second click.
    if (event->button() == Qt::LeftButton) {
        // The release that follows then finds no pending press: a double-click emits clicked once,
        // from its first press, while the button still looks pressed.
        m_pressedInside = false;
        m_down = true;
        update();
    }
}

} // namespace Support
