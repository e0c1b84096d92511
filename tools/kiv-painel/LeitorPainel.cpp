/*
 * Runs one loop that reads the customer orders and writes the deliveries, and publishes each
 * result as a picture behind a shared pointer. Callers take m_mutex just long enough to copy that
 * pointer, so the picture they hold stays whole while a newer one replaces it. A delivery goes the
 * other way: entrega() finds the order in the current picture and queues a request with a promise,
 * and the loop writes it, publishes and then answers. inicia() starts the thread; para() stops and
 * joins it, and the destructor calls para().
 */
#include "LeitorPainel.h"

#include "data_service/ServiceFunctions.h"
#include "data_service/TrdmControlePedido.h"
#include "support/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

using namespace Srv_Ovt05200;
using Clock = std::chrono::steady_clock;

namespace {

// The longest sleep between two passes of the loop; a queued delivery or a stop ends it sooner.
constexpr auto kSonda = std::chrono::milliseconds(200);
// a database that cannot tell of changes is read at most this often
constexpr auto kSemAviso = std::chrono::seconds(1);
constexpr auto kLeituraSempre = std::chrono::seconds(10);
constexpr auto kEsperaAposFalha = std::chrono::seconds(1);
// The product times are renewed at this age once a set is held; until the first set arrives, the
// shorter span below sets the pace of the tries.
constexpr auto kTempos = std::chrono::minutes(30);
constexpr auto kTemposDeNovo = std::chrono::minutes(1);
constexpr int kDiasTempos = 28;

// Carries no zone or offset. An invalid time gives an empty string, which json() writes as "" and
// not as null.
QString iso(const QDateTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

} // namespace

LeitorPainel::LeitorPainel(PainelConfig config) : m_config(std::move(config))
{
    // m_foto must never be null: foto(), espera() and publica() use it without a test, even before
    // the first read. This one has version 0, two empty lists and ok false.
    auto inicial = std::make_shared<Foto>();
    inicial->json = json({}, false);
    inicial->falha = "ainda sem leitura";
    m_foto = inicial;
}

LeitorPainel::~LeitorPainel()
{
    para();
}

void LeitorPainel::inicia()
{
    m_thread = std::thread([this] { roda(); });
}

// The flag is set under the mutex so that a waiter between its test and its sleep cannot miss the
// notice. Both conditions are notified: m_mudou frees the callers of espera(), m_trabalho the
// loop. A second call, or one without inicia(), finds nothing to join.
void LeitorPainel::para()
{
    {
        std::lock_guard lock(m_mutex);
        m_parar = true;
    }
    m_mudou.notify_all();
    m_trabalho.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool LeitorPainel::parando() const
{
    std::lock_guard lock(m_mutex);
    return m_parar;
}

std::shared_ptr<const LeitorPainel::Foto> LeitorPainel::foto() const
{
    std::lock_guard lock(m_mutex);
    return m_foto;
}

std::shared_ptr<const LeitorPainel::Foto> LeitorPainel::espera(quint64 versao, std::chrono::milliseconds limite) const
{
    std::unique_lock lock(m_mutex);
    // The test runs before the first sleep, so a caller that is behind returns at once: holding
    // version 4 while 6 is current gives 6, and 5 is skipped. On a timeout the picture still has
    // the caller's version.
    m_mudou.wait_for(lock, limite, [&] { return m_parar || m_foto->versao != versao; });
    return m_foto;
}

std::string LeitorPainel::json(const EstadoClientes &estado, bool nomes)
{
    // written by hand so the fields keep their order: rotulo, [nome], desde, estimativa_min
    const auto texto = [](const QString &s) {
        // A QJsonDocument holds an array or an object, not a bare string. The text goes in as an
        // array of one and loses its brackets: ["A-12"] becomes "A-12", with quotes and escapes
        // kept.
        const QByteArray lista = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
        return lista.mid(1, lista.size() - 2).toStdString();
    };
    const auto lista = [&](const QList<PedidoCliente> &pedidos, bool preparo) {
        std::string out = "[";
        for (const PedidoCliente &p : pedidos) {
            if (out.size() > 1)
                out += ',';
            out += "{\"rotulo\":" + texto(p.rotulo);
            if (nomes)
                out += ",\"nome\":" + texto(p.nome);
            out += ",\"desde\":" + texto(iso(p.desde));
            if (preparo)
                out += ",\"estimativa_min\":" + (p.estimativaMin ? std::to_string(*p.estimativaMin) : std::string("null"));
            out += '}';
        }
        return out + ']';
    };
    return "{\"preparo\":" + lista(estado.preparo, true) + ",\"pronto\":" + lista(estado.pronto, false) + "}";
}

void LeitorPainel::publica(std::shared_ptr<Foto> nova)
{
    {
        std::lock_guard lock(m_mutex);
        // A read that finds the same text, or a failed one that carries the old text over, keeps
        // the version, so espera() sleeps on; ok, falha and ultimaLeitura are still replaced. At
        // version 7, a changed text makes 8.
        nova->versao = m_foto->versao + (nova->json != m_foto->json ? 1 : 0);
        m_foto = std::move(nova);
    }
    m_mudou.notify_all();
}

LeitorPainel::Entrega LeitorPainel::entrega(const QString &rotulo, std::chrono::milliseconds limite, QString &falha)
{
    auto pedido = std::make_shared<Pedido>();
    {
        const auto atual = foto();
        const PedidoCliente *achado = nullptr;
        for (const PedidoCliente &p : atual->estado.pronto)
            if (p.rotulo.compare(rotulo, Qt::CaseInsensitive) == 0 && (!achado || p.desde < achado->desde))
                achado = &p;
        if (!achado)
            return Entrega::NaoPronto;
        // Copied here because achado points into the picture that atual holds, and atual ends with
        // this block.
        pedido->chave = achado->chave;
        pedido->pronto = achado->desde;
    }
    // Taken before the request is queued, while no other thread can reach the promise.
    auto resposta = pedido->resposta.get_future();
    {
        std::lock_guard lock(m_mutex);
        // Tested under the same lock as the push. Once m_parar is set nothing more enters the
        // queue, which lets the loop's end empty it without the mutex and leave no request
        // unanswered.
        if (m_parar)
            return Entrega::Ocupado;
        // a counter that keeps clicking does not pile up writes
        if (m_fila.size() >= 32)
            return Entrega::Ocupado;
        m_fila.push_back(pedido);
    }
    m_trabalho.notify_all();
    // The loop shares the request, so its promise stays valid when this caller stops waiting
    // first; giving up does not take it off the queue.
    if (resposta.wait_for(limite) != std::future_status::ready)
        return Entrega::Ocupado;
    auto [resultado, texto] = resposta.get();
    falha = texto;
    return resultado;
}

void LeitorPainel::roda()
{
    // the thread's own data module and connection: Qt connections serve the thread that made them
    const auto rdm = threadDataModule();
    TemposProdutos tempos;
    bool temTempos = false;
    Clock::time_point temposEm{}, lidoEm{}, falhouEm{}, sondadoEm{};
    bool forca = true, ultimaOk = false, falhaDita = false;
    std::string ultimaLeitura;

    for (;;) {
        std::deque<std::shared_ptr<Pedido>> fila;
        {
            std::unique_lock lock(m_mutex);
            if (m_parar)
                break;
            // Takes the whole queue in one step, so the mutex is free during the database work
            // below.
            fila.swap(m_fila);
        }
        std::vector<std::pair<std::shared_ptr<Pedido>, std::pair<Entrega, QString>>> respostas;
        for (const auto &pedido : fila) {
            bool gravou = false;
            const ServiceResult r = setEntregaPedido(m_config.filial, pedido->chave, pedido->pronto, m_config.caixa, gravou);
            if (r.isFailure())
                respostas.push_back({pedido, {Entrega::Falha, r.failureText()}});
            else
                respostas.push_back({pedido, {gravou ? Entrega::Feita : Entrega::JaEntregue, QString()}});
            forca = true;
        }

        const auto agora = Clock::now();
        // A zero temposEm means never tried, so the first pass asks at once. The time is noted
        // before the call, so a failed try waits its span too, and a failed renewal leaves the old
        // times in use.
        if (!temTempos ? (temposEm == Clock::time_point{} || agora - temposEm > kTemposDeNovo)
                       : agora - temposEm > kTempos) {
            temposEm = agora;
            TemposProdutos novos;
            if (!getTemposProdutos(m_config.filial, kDiasTempos, novos).isFailure()) {
                tempos = std::move(novos);
                temTempos = true;
                forca = true;
            }
        }

        // Just a good read clears forca, so a forced read that fails stays due; the pause after a
        // failure outranks it.
        bool ler = forca || agora - lidoEm >= kLeituraSempre;
        // a database out of reach is asked again once a second, not at every probe
        if (!ultimaOk && falhouEm != Clock::time_point{} && agora - falhouEm < kEsperaAposFalha)
            ler = false;
        else if (!ler && ultimaOk) {
            // the board's probe over every sector; without a change it reads nothing. Where the
            // database has no way to tell, the probe always says "changed": once a second then.
            const bool ouve = rdm->sondaMudancas.temVersao || rdm->sondaMudancas.escuta;
            if (ouve || agora - sondadoEm >= kSemAviso) {
                sondadoEm = agora;
                const ServiceResult mudou = getMudancaPedidos(m_config.filial, QString(), QDate::currentDate(), false);
                ler = !mudou.isEmpty();
            }
        }
        if (ler) {
            auto nova = std::make_shared<Foto>();
            const ServiceResult r = getPedidosCliente(m_config.filial, m_config.minutosPronto, m_config.nomes,
                                                      temTempos ? &tempos : nullptr, nova->estado);
            lidoEm = Clock::now();
            if (r.isFailure()) {
                ultimaOk = false;
                falhouEm = lidoEm;
                // The last good orders stay on show: state and text are carried over, and the
                // failure is told by ok and falha alone.
                const auto atual = foto();
                nova->estado = atual->estado;
                nova->json = atual->json;
                nova->falha = r.failureText().toStdString();
                nova->ultimaLeitura = ultimaLeitura;
                // One line when an outage begins and one when it ends, not one for each failed
                // read.
                if (!falhaDita)
                    QTextStream(stderr) << "kiv-painel: falha ao ler os pedidos: " << r.failureText() << Qt::endl;
                falhaDita = true;
            } else {
                if (falhaDita)
                    QTextStream(stderr) << "kiv-painel: leitura dos pedidos de volta" << Qt::endl;
                falhaDita = false;
                ultimaOk = true;
                forca = false;
                nova->ok = true;
                nova->json = json(nova->estado, m_config.nomes);
                // The wall clock, since people read this time; the plain Clock of this code is the
                // steady one, used for spans.
                ultimaLeitura = iso(Support::Clock::now()).toStdString();
                nova->ultimaLeitura = ultimaLeitura;
            }
            publica(nova);
        }
        // the counter hears back once the state without its order is out
        for (auto &[pedido, resposta] : respostas)
            pedido->resposta.set_value(resposta);

        // The queue is tested before sleeping, so a delivery queued during the pass starts the
        // next one at once.
        std::unique_lock lock(m_mutex);
        m_trabalho.wait_for(lock, kSonda, [&] { return m_parar || !m_fila.empty(); });
    }
    // whoever still waits is told the reader is gone
    for (auto &pedido : m_fila)
        pedido->resposta.set_value({Entrega::Ocupado, QString()});
    m_fila.clear();
}
