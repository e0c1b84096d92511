#pragma once

#include "PainelConfig.h"
#include "data_service/PedidosCliente.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

/// The one thread that talks to the database. It holds the last good state of the customer
/// orders and hands it to the HTTP threads, which never wait on the database: they read the
/// last picture, wait for the next one, or queue a delivery for this thread to write.
///
/// It hears changes as a board does (the data service's change probe: SQLite's data version,
/// PostgreSQL's notices), probing five times a second; where the database cannot tell, the probe
/// says "changed" and every probe reads. It reads anyway every 10 seconds, so that ready numbers
/// leave on time and estimates count down.
class LeitorPainel
{
public:
    /// What the HTTP threads see of the last read.
    struct Foto
    {
        quint64 versao = 0;           ///< moves whenever json changes
        std::string json;             ///< the state as /estado gives it
        Srv_Ovt05200::EstadoClientes estado;
        bool ok = false;              ///< the last read worked
        std::string falha;            ///< why the last read failed
        std::string ultimaLeitura;    ///< when the last good read was (ISO), empty before the first
    };

    enum class Entrega { Feita, JaEntregue, NaoPronto, Falha, Ocupado };

    explicit LeitorPainel(PainelConfig config);
    ~LeitorPainel();
    LeitorPainel(const LeitorPainel &) = delete;
    LeitorPainel &operator=(const LeitorPainel &) = delete;

    void inicia();
    void para();

    std::shared_ptr<const Foto> foto() const;
    /// Waits until the picture's version differs from versao, the reader stops, or the time
    /// passes; the picture then current.
    std::shared_ptr<const Foto> espera(quint64 versao, std::chrono::milliseconds limite) const;
    bool parando() const;

    /// Marks the ready order of that label handed over (the oldest ready one when two share
    /// it), on the reader's thread; returns once the state without it is published, or after
    /// limite. falha: the failure text.
    Entrega entrega(const QString &rotulo, std::chrono::milliseconds limite, QString &falha);

    /// The state as JSON, as /estado gives it.
    static std::string json(const Srv_Ovt05200::EstadoClientes &estado, bool nomes);

private:
    struct Pedido
    {
        QString chave;
        QDateTime pronto;
        std::promise<std::pair<Entrega, QString>> resposta;
    };

    void roda();
    void publica(std::shared_ptr<Foto> nova);

    PainelConfig m_config;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_mudou;   ///< a new picture, or stopping
    std::condition_variable m_trabalho;        ///< a delivery queued, or stopping
    std::shared_ptr<const Foto> m_foto;
    std::deque<std::shared_ptr<Pedido>> m_fila;
    bool m_parar = false;
};
