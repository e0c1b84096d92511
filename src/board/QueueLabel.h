#pragma once

#include "board/QueueSummary.h"
#include "support/TBlendedShape.h"

class QTimer;

namespace Cli_Ovt05200 {

/// The queue behind the eight slots, on the top bar: "+28 na fila · mais antigo 00h:37min" in a
/// rounded box of the board's colour for in progress, attention (yellow) or late (red), in a
/// bold font as large as the box holds, the count on the first line and the wait on the second.
/// Hidden while no order waits. Its clock ticks every second, so the wait and the colour keep
/// up between refreshes, and also while a failed refresh keeps the last good board.
class QueueLabel : public Support::TBlendedShape
{
    Q_OBJECT
public:
    explicit QueueLabel(QWidget *parent = nullptr);

    /// Shows summary from now on (hidden when it holds no order).
    void mostra(const QueueSummary &summary);
    /// The text shown, empty while hidden.
    const QString &text() const { return m_text; }
    QueueSummary::Level level() const { return m_level; }
    /// The clock that keeps the wait and the colour up to date (timFila).
    QTimer *timer() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    /// Text and colour from the summary at the clock's now.
    void atualiza();

    QueueSummary m_summary;
    QString m_text;
    QueueSummary::Level m_level = QueueSummary::Level::InProgress;
    QTimer *m_timer = nullptr;
};

} // namespace Cli_Ovt05200
