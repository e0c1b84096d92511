#include "board/QueueLabel.h"

#include "board/ColorRef.h"
#include "board/StatusLook.h"
#include "platform/ui/EventGuard.h"
#include "support/Clock.h"

#include <QPainter>
#include <QTimer>

namespace Cli_Ovt05200 {

namespace {

const QString kSeparador = QStringLiteral(" · ");

/// The board's colour of a slot in that state.
QColor colourOf(QueueSummary::Level level)
{
    const char *status = level == QueueSummary::Level::Late        ? "3"
                         : level == QueueSummary::Level::Attention ? "5"
                                                                   : "1";
    return colorRef(statusLook(QLatin1String(status), QStringLiteral("N"))->colorRef);
}

/// The largest bold font, up to most pixels, in which text fits width.
QFont fitting(QFont font, const QString &text, int width, int most)
{
    for (int pixels = most; pixels > 8; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(text) <= width)
            break;
    }
    return font;
}

} // namespace

QueueLabel::QueueLabel(QWidget *parent) : Support::TBlendedShape(parent)
{
    setShape(Shape::RoundRect);
    setPenClear(true);
    QFont bold(QStringLiteral("Arial"));
    bold.setBold(true);
    setFont(bold);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("timFila"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { Platform::guarded([this] { atualiza(); }); });
    hide();
}

void QueueLabel::mostra(const QueueSummary &summary)
{
    m_summary = summary;
    atualiza();
}

void QueueLabel::atualiza()
{
    const QDateTime now = Support::Clock::now();
    m_text = m_summary.text(now);
    m_level = m_summary.level(now);
    setBrushColor(colourOf(m_level));
    if (m_text.isEmpty()) {
        m_timer->stop();
        hide();
        return;
    }
    if (!m_timer->isActive())
        m_timer->start();
    show();
    update();
}

void QueueLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintShape(painter, brushColor());

    // The count above, larger; the wait below. Both lines are the one text, cut at its separator.
    const int at = m_text.indexOf(kSeparador);
    const QString count = m_text.left(at);
    const QString wait = at < 0 ? QString() : m_text.mid(at + kSeparador.size());
    // The wait as large as the width lets it be; the count larger, in the height that is left.
    const QRect inner = rect().adjusted(5, 1, -5, -1);
    const QFont waitFont = fitting(font(), wait, inner.width(), 16);
    const int waitHeight = QFontMetrics(waitFont).height();
    const QFont countFont = fitting(font(), count, inner.width(), (inner.height() - waitHeight) * 20 / 23);
    const int countHeight = QFontMetrics(countFont).height();
    const int top = inner.top() + (inner.height() - countHeight - waitHeight) / 2;

    painter.setPen(colorRef(clBlack));
    painter.setFont(countFont);
    painter.drawText(QRect(inner.left(), top, inner.width(), countHeight), Qt::AlignCenter, count);
    painter.setFont(waitFont);
    painter.drawText(QRect(inner.left(), top + countHeight, inner.width(), waitHeight), Qt::AlignCenter, wait);
}

} // namespace Cli_Ovt05200
