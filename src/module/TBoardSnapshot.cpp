#include "module/TBoardSnapshot.h"

#include "board/TfrmContrPed.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace Pkg_Ovt05200 {

namespace {

/// Presses the keypad keys of keys on the board (digits, "*", "+", "-"), each down and up, as a
/// cook would before the picture is taken ("66": slot 2 selected; "3": the second page; "*": the
/// all-day counts).
void pressKeypad(Cli_Ovt05200::TfrmContrPed &window, const QString &keys)
{
    for (const QChar key : keys) {
        Qt::Key code;
        if (key.isDigit())
            code = Qt::Key(Qt::Key_0 + key.digitValue());
        else if (key == QLatin1Char('*'))
            code = Qt::Key_Asterisk;
        else if (key == QLatin1Char('+'))
            code = Qt::Key_Plus;
        else if (key == QLatin1Char('-'))
            code = Qt::Key_Minus;
        else
            continue;
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, code, Qt::KeypadModifier, QString(key));
            QCoreApplication::sendEvent(&window, &event);
        }
    }
}

} // namespace

TBoardSnapshot::TBoardSnapshot(QString path) : m_path(std::move(path))
{
    qApp->installEventFilter(this);
    Cli_Ovt05200::onEntryEnding = [this](Cli_Ovt05200::TfrmContrPed &window) {
        if (!m_written)
            m_written = write(window, m_path);
        m_written = false; // the next entry call writes again
    };
}

TBoardSnapshot::~TBoardSnapshot()
{
    Cli_Ovt05200::onEntryEnding = nullptr;
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TBoardSnapshot::write(Cli_Ovt05200::TfrmContrPed &window, const QString &path)
{
    // In the screen's pixels: a board scaled to the screen is pictured as the screen shows it.
    const qreal ratio = window.devicePixelRatioF();
    const QSize pixels = (QSizeF(window.size()) * ratio).toSize();
    QImage board(pixels, QImage::Format_ARGB32_Premultiplied);
    board.setDevicePixelRatio(ratio);
    board.fill(Qt::transparent);
    {
        // Rendered without a clip of ours: a clip on the painter keeps render() from clipping
        // children to their parents (the slot grids would spill out of their scroll boxes).
        QPainter painter(&board);
        window.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        if (!window.mask().isEmpty())
            painter.setClipRegion(window.mask());
        painter.drawImage(0, 0, board);
    }
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "Não foi possível gravar a imagem em %s.\n", qPrintable(path));
        return false;
    }
    return true;
}

bool TBoardSnapshot::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && !m_written) {
        if (auto *window = qobject_cast<Cli_Ovt05200::TfrmContrPed *>(watched)) {
            // Once the show has finished, picture the board and end the modal show.
            QPointer<Cli_Ovt05200::TfrmContrPed> board(window);
            QTimer::singleShot(0, this, [this, board] {
                if (!board)
                    return;
                pressKeypad(*board, qEnvironmentVariable("KIV_SNAPSHOT_TECLAS"));
                m_written = write(*board, m_path);
                board->done(0);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Pkg_Ovt05200
