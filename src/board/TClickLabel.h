#pragma once

#include <QLabel>

namespace Cli_Ovt05200 {

/// A label or an image of the board: QLabel with click and double-click, an optional picture
/// drawn centred and/or stretched, and an opaque or transparent background.
class TClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TClickLabel(QWidget *parent = nullptr);

    /// The picture shown (an image component); a null pixmap shows the caption instead.
    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }
    void setCenter(bool on);
    void setStretch(bool on);
    /// Sizes the label to its caption on every later caption change (the toolkit's AutoSize).
    void setAutoSize(bool on);
    void setCaption(const QString &caption);
    QString caption() const { return text(); }

signals:
    void clicked(QObject *sender);
    void doubleClicked(QObject *sender);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    bool m_center = false;
    bool m_stretch = false;
    bool m_autoSize = false;
    /// The release that ends a double click is not another click.
    bool m_doubleClicked = false;
};

} // namespace Cli_Ovt05200
