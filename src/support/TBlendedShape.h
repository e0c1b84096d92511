#pragma once

#include <QColor>
#include <QWidget>

namespace Support {

/// A painted shape of the suite: a rounded rectangle or a circle filled with its brush colour,
/// without an outline unless a pen colour is given.
class TBlendedShape : public QWidget
{
    Q_OBJECT
public:
    enum class Shape { RoundRect, Circle };

    explicit TBlendedShape(QWidget *parent = nullptr);

    Shape shape() const { return m_shape; }
    void setShape(Shape shape);
    QColor brushColor() const { return m_brush; }
    void setBrushColor(const QColor &color);
    /// Pen clear (the default) draws no outline.
    bool penClear() const { return m_penClear; }
    void setPenClear(bool clear);

protected:
    void paintEvent(QPaintEvent *event) override;
    /// Paints the shape in fill; buttons call it with their pressed or disabled colour.
    void paintShape(QPainter &painter, const QColor &fill) const;

private:
    Shape m_shape = Shape::RoundRect;
    QColor m_brush = Qt::white;
    bool m_penClear = true;
};

} // namespace Support
