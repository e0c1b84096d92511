#pragma once

#include "support/TBlendedShape.h"

namespace Support {

/// A shaded button: the shape with a centred caption, its own colours while pressed and while
/// disabled, and a click that fires when the pressed mouse button is released over it.
class TBlendedButton : public TBlendedShape
{
    Q_OBJECT
public:
    explicit TBlendedButton(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor &color);
    QColor DownColor() const { return m_downColor; }
    void setDownColor(const QColor &color);
    QColor DownFontColor() const { return m_downFontColor; }
    void setDownFontColor(const QColor &color);
    QColor DisabledColor() const { return m_disabledColor; }
    void setDisabledColor(const QColor &color);
    QColor DisabledFontColor() const { return m_disabledFontColor; }
    void setDisabledFontColor(const QColor &color);
    bool isDown() const { return m_down; }

signals:
    void clicked(QObject *sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    /// The colours of the current state: pressed, disabled or normal.
    QColor currentFill() const;
    QColor currentFontColor() const;
    /// The caption's rectangle; the glyph button leaves room for its picture.
    virtual void paintContent(QPainter &painter);

    bool m_pressedInside = false;

private:
    QString m_caption;
    QColor m_fontColor = Qt::black;
    QColor m_downColor = Qt::black;
    QColor m_downFontColor = Qt::white;
    QColor m_disabledColor = Qt::gray;
    QColor m_disabledFontColor = Qt::lightGray;
    bool m_down = false;
};

} // namespace Support
