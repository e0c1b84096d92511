#pragma once

#include "platform/Failure.h"
#include "platform/dataset/DataPacket.h"
#include "support/ServiceResult.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTimer;

namespace Platform {
class Worker;
}

namespace Cli_Ovt05200 {

/// Between the refresh timer's ticks, asks the database about once a second, on the board's
/// worker, whether what the board would import or show has changed; when it has, it runs the
/// refresh as the timer's tick does, at once, and the timer counts its interval afresh from
/// there: the interval stays the longest time between two refreshes. It asks nothing while a
/// refresh runs or while the refresh timer is paused, and the window's thread never waits for
/// it. A change it acted on that the refresh could not take in (a failing import, say) does not
/// start another refresh until the database changes again.
///
/// A probe that fails (the server ended the session, or no session can be had) puts the red bar
/// on the top bar at once, and the next second connects again; the first probe that works after
/// that runs the refresh, so the board is back within about a second of the server. After half
/// a minute of failures it tries every five seconds. While the board has read nothing yet (no
/// session since it opened), it asks for a refresh every five seconds instead.
class VigiaPedidos : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervaloMs = 1000;
    /// Every so many probes ask the tables whatever the database told.
    static constexpr int PerguntaACada = 5;

    /// What the probe compares: the pending lines the import would stage, and a summary of the
    /// board query's rows.
    struct Resumo
    {
        qlonglong pendentes = 0, linhas = 0, espera = 0, cancelados = 0, orfas = 0;
        QString ultimoPedido;
        bool operator==(const Resumo &other) const = default;
    };
    /// The summary of the rows a board read (its pending lines are none).
    static Resumo resumoDaLeitura(const Platform::DataPacket &lidos);

    /// What the probe needs of the board it watches.
    class Quadro
    {
    public:
        virtual ~Quadro() = default;
        /// False while a refresh runs or the refresh timer is paused: nothing is asked then.
        virtual bool aceitaAtualizacao() const = 0;
        /// The rows of the board's last read; no columns while it has read nothing.
        virtual const Platform::DataPacket &ultimaLeitura() const = 0;
        /// resumoDaLeitura of ultimaLeitura(), as the refresh that read it made it.
        virtual VigiaPedidos::Resumo resumoDaUltimaLeitura() const = 0;
        /// The last refresh failed.
        virtual bool atualizacaoFalhou() const = 0;
        /// The branch and sector the board shows.
        virtual QString filial() const = 0;
        virtual QString setor() const = 0;
        /// Runs the refresh now, as the refresh timer's tick does, the timer counting its
        /// interval afresh from there.
        virtual void atualizaAgora() = 0;
    };

    /// Watches board, asking on worker; a child of parent.
    VigiaPedidos(Quadro &board, Platform::Worker &worker, QObject *parent);


    /// The clock of the probe (timVigia).
    QTimer *timer() const { return m_timer; }
    /// The refreshes the probe started since the window opened.
    int atualizacoes() const { return m_atualizacoes; }

signals:
    /// After each probe: how long it took on the worker, and whether it had to read the tables
    /// (the database had told of a change, or cannot tell).
    void sondou(qint64 nanossegundos, bool consultou);
    /// A probe failed, of that kind: the board has lost the database.
    void falhou(Platform::FailureKind tipo);

private:
    void sonda();
    void recebe(const Support::ServiceResult &resultado);
    /// Runs the refresh now, as the timer's tick does, and counts the timer's interval afresh.
    void atualiza();

    Quadro &m_board;
    Platform::Worker &m_worker;
    QTimer *m_timer = nullptr;
    bool m_emCurso = false;   ///< a probe is on the worker
    bool m_forca = false;     ///< the last finding could not be acted on: ask again whatever the database says
    bool m_falhando = false;  ///< the last probe failed (told in the log once)
    QElapsedTimer m_falhaDesde; ///< since the first probe of a run of failures
    int m_pulos = 0;              ///< seconds skipped while the probes fail for long, or nothing was read
    int m_sondagens = 0;          ///< probes so far: every PerguntaACada-th asks the tables
    bool m_temDisparo = false;
    Resumo m_disparo;         ///< the finding the last refresh it started was for
    int m_atualizacoes = 0;
};

} // namespace Cli_Ovt05200
