#include "board/SelectionBorder.h"

#include "board/BoardPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace Cli_Ovt05200 {

SelectionBorder::SelectionBorder(QWidget *parent) : Support::TBlendedShape(parent)
{
    setShape(Shape::RoundRect);
    setPenClear(true);
    // Clicks go to the slot picture underneath, as they did with the border behind it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRect SelectionBorder::around(const QRect &picture)
{
    return picture.adjusted(-Outside, -OutsideTop, Outside, Outside);
}

void SelectionBorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The picture's own corners, grown and shrunk with the ring.
    const QRectF picture = QRectF(rect()).adjusted(Outside, OutsideTop, -Outside, -Outside);
    const qreal radius = BoardPictures::StatusCornerRadius;
    QPainterPath ring;
    ring.addRoundedRect(picture.adjusted(-Outside, -OutsideTop, Outside, Outside), radius + Outside,
                        radius + Outside);
    ring.addRoundedRect(picture.adjusted(Over, Over, -Over, -Over), radius - Over, radius - Over);
    ring.setFillRule(Qt::OddEvenFill);
    painter.fillPath(ring, brushColor());
}

} // namespace Cli_Ovt05200
