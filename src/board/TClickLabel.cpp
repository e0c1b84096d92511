/*
 * Turns left-button releases and double clicks into signals that carry the label itself, and
 * paints a pixmap in place of the caption once one is set. The two mouse handlers share one flag,
 * so a double click gives clicked, then doubleClicked, and no second clicked.
 */
#include "board/TClickLabel.h"

#include <QMouseEvent>
#include <QPainter>

namespace Cli_Ovt05200 {

TClickLabel::TClickLabel(QWidget *parent) : QLabel(parent) {}

void TClickLabel::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void TClickLabel::setCenter(bool on)
{
    m_center = on;
    update();
}

void TClickLabel::setStretch(bool on)
{
    m_stretch = on;
    update();
}

void TClickLabel::setAutoSize(bool on)
{
    m_autoSize = on;
}

void TClickLabel::setCaption(const QString &caption)
{
    setText(caption);
    if (m_autoSize)
        adjustSize();
}

void TClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Read and cleared on each release, whatever the button, so a double click swallows just one.
    const bool endsDoubleClick = m_doubleClicked;
    m_doubleClicked = false;
    if (event->button() == Qt::LeftButton && !endsDoubleClick && rect().contains(event->position().toPoint()))
        emit clicked(this);
    QLabel::mouseReleaseEvent(event);
}

void TClickLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_doubleClicked = true;
        emit doubleClicked(this);
    }
    QLabel::mouseDoubleClickEvent(event);
}

void TClickLabel::paintEvent(QPaintEvent *event)
{
    if (m_picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // QLabel's own painting is bypassed here, so an opaque label must fill its background itself.
    if (autoFillBackground())
        painter.fillRect(rect(), palette().color(backgroundRole()));
    QRect target(QPoint(0, 0), m_picture.size());
    // Stretching wins over centring when both are set.
    if (m_stretch)
        target = rect();
    else if (m_center)
        target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, m_picture);
}

} // namespace Cli_Ovt05200
