/*
 * Keeps one state record beside the window and posts copies of it to the worker. The end of each
 * refresh updates the record; the first such end also writes it at once and starts the timer,
 * whose ticks then write whatever the record holds by that time. A flag keeps a second write from
 * being posted until the first one's result is back.
 */
#include "board/BatimentoQuadro.h"

#include "platform/Log.h"
#include "platform/Worker.h"
#include "platform/ui/EventGuard.h"
#include "support/Clock.h"
#include "support/ConnectionString.h"

#include <QSysInfo>
#include <QTimer>

namespace Cli_Ovt05200 {

BatimentoQuadro::BatimentoQuadro(Platform::Worker &worker, QObject *parent) : QObject(parent), m_worker(worker)
{
    setObjectName(QStringLiteral("batimentoQuadro"));
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("timBatimento"));
    m_timer->setInterval(IntervaloMs);
    connect(m_timer, &QTimer::timeout, this, [this] { Platform::guarded([this] { grava(); }); });
    m_estado.stVersao = QStringLiteral(KIV_VERSION);
    m_estado.stHost = QSysInfo::machineHostName();
}

void BatimentoQuadro::atualizacaoTerminou(const QString &filial, const QString &caixa, const QString &setor,
                                          const QString &falha)
{
    const bool primeira = !m_conhecido;
    m_conhecido = true;
    m_estado.stCdFilial = filial;
    m_estado.stCdCaixa = caixa;
    // a failed refresh may not have read the sector: the last one known stays
    if (falha.isEmpty() || !setor.isEmpty())
        m_estado.stCdSetor = setor;
    // A success leaves the last failure's time and text in place, and a failure leaves the last
    // success's time, so the record carries both.
    const QDateTime agora = Support::Clock::now();
    if (falha.isEmpty()) {
        m_estado.dtUltimaAtualizacao = agora;
    } else {
        m_estado.dtUltimaFalha = agora;
        m_estado.stUltimaFalha = falha;
    }
    // the database's sessions tell the boards apart by branch, register and sector
    Support::setApplicationName(QStringLiteral("kiv-quadro filial %1 caixa %2 setor %3")
                                    .arg(filial, caixa, m_estado.stCdSetor.isEmpty() ? QStringLiteral("-") : m_estado.stCdSetor));
    if (primeira) {
        grava();
        m_timer->start();
    }
}

void BatimentoQuadro::grava()
{
    // one write at a time: a worker held up by a slow database gets no queue of heartbeats
    if (m_emCurso || !m_conhecido)
        return;
    m_emCurso = true;
    // The job captures a copy of m_estado: a refresh that ends during the write changes only what
    // a later tick sends.
    m_worker.post(
        this, [estado = m_estado] { return Srv_Ovt05200::gravaBatimento(estado); },
        [this](const Support::ServiceResult &resultado) {
            m_emCurso = false;
            const QString falha = resultado.isFailure() ? resultado.failureText() : QString();
            // Only a change of outcome is logged: three failures and then a success give two
            // lines. m_falhando must therefore still hold the previous outcome here.
            if (!falha.isEmpty() && !m_falhando)
                qCInfo(lcKiv).noquote() << "batimento do quadro não gravado:" << falha;
            else if (falha.isEmpty() && m_falhando)
                qCInfo(lcKiv) << "batimento do quadro gravado de novo";
            m_falhando = !falha.isEmpty();
            m_ultimaFalha = falha;
            ++m_escritas;
            emit gravou(falha);
        });
}

} // namespace Cli_Ovt05200
