#pragma once

#include "support/TBlendedButton.h"

#include <QPixmap>

namespace Support {

/// A shaded button with a picture (glyph) placed right of the caption, the margin (6 pixels)
/// from the caption, both kept the margin inside the button's edges, and a double-click of its
/// own.
class TBlendedBitBtn : public TBlendedButton
{
    Q_OBJECT
public:
    explicit TBlendedBitBtn(QWidget *parent = nullptr);

    const QPixmap &glyph() const { return m_glyph; }
    void setGlyph(const QPixmap &glyph);
    int margin() const { return m_margin; }
    void setMargin(int margin);

signals:
    void doubleClicked(QObject *sender);

protected:
    void paintContent(QPainter &painter) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPixmap m_glyph;
    int m_margin = 6;
};

} // namespace Support
