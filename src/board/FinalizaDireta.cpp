/*
 * Holds the last finished order next to a banner and a single-shot timer, all three ending
 * together in fecha. finalizado fills the fields and starts the timer; its timeout or toma,
 * whichever comes first, empties them. A filled order number is what marks the finish as undoable.
 */
#include "board/FinalizaDireta.h"

#include <QSettings>
#include <QTimer>

namespace Cli_Ovt05200 {

FinalizaDireta::FinalizaDireta(bool ligada, const QString &texto, QWidget *parent)
    : AvisoQuadro(QStringLiteral("lblDesfaz"),
                  QStringLiteral("QLabel { background: #006000; color: white; border-radius: 8px; }"), parent),
      m_ligada(ligada), m_texto(texto)
{
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("timDesfaz"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(DesfazMs);
    connect(m_timer, &QTimer::timeout, this, &FinalizaDireta::fecha);
}

bool FinalizaDireta::ligada(const QString &settingsFile)
{
    const QSettings settings(settingsFile, QSettings::IniFormat);
    // " Sim " counts as on; a missing key gives an empty text, which is not in the list.
    const QString valor = settings.value(QStringLiteral("finaliza_sem_pergunta")).toString().trimmed().toLower();
    static const QStringList on = {QStringLiteral("sim"), QStringLiteral("s"),  QStringLiteral("1"),
                                   QStringLiteral("true"), QStringLiteral("on"), QStringLiteral("ligado")};
    return on.contains(valor);
}

void FinalizaDireta::finalizado(const QString &stNrPedidoKiv, const QString &stStatus, const QString &stTempo)
{
    m_stNrPedidoKiv = stNrPedidoKiv;
    m_stStatus = stStatus;
    m_stTempo = stTempo;
    setText(QString(m_texto).replace(QStringLiteral("%s"), stNrPedidoKiv));
    show();
    raise();
    // Starting a running timer restarts it, so a second finish replaces the first and gets its
    // full DesfazMs.
    m_timer->start();
}

FinalizaDireta::Desfeito FinalizaDireta::toma()
{
    // Copied before fecha clears the fields; with nothing held, the texts come back empty.
    Desfeito d{m_stNrPedidoKiv, m_stStatus, m_stTempo};
    fecha();
    return d;
}

void FinalizaDireta::fecha()
{
    m_timer->stop();
    m_stNrPedidoKiv.clear();
    m_stStatus.clear();
    m_stTempo.clear();
    hide();
}

} // namespace Cli_Ovt05200
