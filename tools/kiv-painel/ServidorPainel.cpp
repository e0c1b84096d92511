/*
 * Serves the pickup screen and the counter page over HTTP, on top of the reader's pictures. The
 * constructor sets the limits and registers the routes; liga() then binds the port and roda()
 * serves until para(). The read routes copy from the current picture, /eventos follows its
 * versions as an event stream, and the counter's POST passes its checks before it hands a delivery
 * to the reader and waits for the outcome. Handlers run on several pool threads at once, so the
 * counters they share are atomic and the table of PIN attempts has its own mutex.
 */
#include "ServidorPainel.h"

#include <httplib.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Reads from the resources built into the program; a page that cannot be opened gives an empty
// string.
std::string pagina(const char *nome)
{
    QFile file(QStringLiteral(":/painel/%1").arg(QLatin1String(nome)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// QJsonObject sorts its keys, so the fields come out in alphabetical order, not in the order
// given.
std::string jsonDe(std::initializer_list<std::pair<const char *, QJsonValue>> campos)
{
    QJsonObject o;
    for (const auto &[k, v] : campos)
        o.insert(QLatin1String(k), v);
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// Sets a body along with the status, which makes the error handler in rotas() leave the answer as
// it is.
void erro(httplib::Response &res, int status, const QString &texto)
{
    res.status = status;
    res.set_content(jsonDe({{"erro", texto}}), "application/json; charset=utf-8");
}

/// Only the characters a ticket code or an order number holds: anything else (and so any byte
/// that is not ASCII, broken UTF-8 included) is refused before it goes further.
bool rotuloValido(const std::string &rotulo)
{
    if (rotulo.empty() || rotulo.size() > 20)
        return false;
    // unsigned char matters: std::isalnum is undefined for a negative value. The 0x80 limit shuts
    // out letters that a locale might add. "A-12" passes, "A 12" does not.
    for (unsigned char c : rotulo)
        if (!(std::isalnum(c) && c < 0x80) && c != '-')
            return false;
    return true;
}

/// The pool of connection threads, counting what it holds so the routing can refuse beyond
/// the cap instead of queueing without end.
class FilaContada : public httplib::TaskQueue
{
public:
    // emCurso belongs to the server object and must outlive this queue, whose tasks write to it.
    FilaContada(size_t threads, std::atomic<int> &emCurso) : m_pool(threads), m_emCurso(emCurso) {}
    void enqueue(std::function<void()> fn) override
    {
        // Counted before it is queued, so connections waiting for a thread weigh on the cap as
        // well as those being served; the task takes itself off when it ends.
        ++m_emCurso;
        m_pool.enqueue([this, fn = std::move(fn)] {
            fn();
            --m_emCurso;
        });
    }
    void shutdown() override { m_pool.shutdown(); }

private:
    httplib::ThreadPool m_pool;
    std::atomic<int> &m_emCurso;
};

} // namespace

ServidorPainel::ServidorPainel(LeitorPainel &leitor, PainelConfig config)
    : m_leitor(leitor), m_config(std::move(config)), m_servidor(std::make_unique<httplib::Server>())
{
    httplib::Server &s = *m_servidor;
    // The library asks for the queue when it starts to listen, and owns and deletes the object
    // returned.
    s.new_task_queue = [this] { return new FilaContada(Threads, m_emCurso); };
    s.set_read_timeout(TempoLeituraS, 0);
    s.set_write_timeout(TempoLeituraS, 0);
    s.set_keep_alive_timeout(TempoLeituraS);
    s.set_keep_alive_max_count(100);
    s.set_payload_max_length(MaxCorpo);
    rotas();
}

ServidorPainel::~ServidorPainel() = default;

// Returns the port in use, or -1 when binding fails. Port 0 lets the system choose a free one.
// Must succeed before roda().
int ServidorPainel::liga(const std::string &endereco, int porta)
{
    if (porta == 0)
        return m_servidor->bind_to_any_port(endereco);
    return m_servidor->bind_to_port(endereco, porta) ? porta : -1;
}

// Blocks its thread until para() is called from another one.
bool ServidorPainel::roda()
{
    return m_servidor->listen_after_bind();
}

// Ends the listening loop, and so roda(). The streams of /eventos also watch the reader's own stop
// flag.
void ServidorPainel::para()
{
    m_servidor->stop();
}

void ServidorPainel::rotas()
{
    httplib::Server &s = *m_servidor;

    s.set_pre_routing_handler([this](const httplib::Request &, httplib::Response &res) {
        // The count includes the connection that carries this request, hence ">": with a cap of
        // 10, ten are served and a request is refused while there are eleven. Handled keeps the
        // routes from running.
        if (m_emCurso.load() > MaxConexoes) {
            res.set_header("Connection", "close");
            erro(res, 503, QStringLiteral("Servidor ocupado; tente de novo."));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // every answer: nothing from elsewhere, nothing read as another type, the state never cached
    s.set_post_routing_handler([](const httplib::Request &req, httplib::Response &res) {
        res.set_header("Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("X-Frame-Options", "DENY");
        // A handler's own choice wins, as in /eventos. "no-cache" lets the browser keep the two
        // pages but makes it ask again before use; the rest is not stored.
        if (!res.has_header("Cache-Control"))
            res.set_header("Cache-Control", req.path == "/" || req.path == "/balcao" ? "no-cache" : "no-store");
    });
    s.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        // An empty body means the library made the error, such as an unknown path or a body over
        // the limit. Texts set by erro() are kept.
        if (res.body.empty()) {
            const QString texto = res.status == 404 ? QStringLiteral("Página não encontrada.")
                                : res.status == 413 ? QStringLiteral("Pedido grande demais.")
                                                    : QStringLiteral("Pedido inválido.");
            res.set_content(jsonDe({{"erro", texto}}), "application/json; charset=utf-8");
        }
    });

    // The page is read once, as the route is registered, and its handler keeps a copy; requests
    // open no file.
    const auto estatica = [&s](const char *caminho, const char *nome, const char *tipo) {
        const std::string corpo = pagina(nome);
        const std::string contentType = tipo;
        s.Get(caminho, [corpo, contentType](const httplib::Request &, httplib::Response &res) {
            res.set_content(corpo, contentType.c_str());
        });
    };
    estatica("/", "painel.html", "text/html; charset=utf-8");
    estatica("/painel.css", "painel.css", "text/css; charset=utf-8");
    estatica("/painel.js", "painel.js", "text/javascript; charset=utf-8");
    estatica("/balcao", "balcao.html", "text/html; charset=utf-8");
    estatica("/balcao.css", "balcao.css", "text/css; charset=utf-8");
    estatica("/balcao.js", "balcao.js", "text/javascript; charset=utf-8");

    // browsers ask for it on their own: nothing to give, and no error to log
    s.Get("/favicon.ico", [](const httplib::Request &, httplib::Response &res) { res.status = 204; });

    // Just what the page needs to draw itself: branch, register and PIN are not sent.
    s.Get("/config.json", [this](const httplib::Request &, httplib::Response &res) {
        res.set_content(jsonDe({{"voz", m_config.voz}, {"minutos_pronto", m_config.minutosPronto}, {"nomes", m_config.nomes}}),
                        "application/json; charset=utf-8");
    });

    // After a failed read this is still the last good state, with status 200; /saude is where the
    // failure shows.
    s.Get("/estado", [this](const httplib::Request &, httplib::Response &res) {
        res.set_content(m_leitor.foto()->json, "application/json; charset=utf-8");
    });

    s.Get("/saude", [this](const httplib::Request &, httplib::Response &res) {
        // One picture for the whole answer, so ok, the failure text and the time belong to the
        // same read. Before the first read it gives 503 and a null time.
        const auto f = m_leitor.foto();
        const QJsonValue ultima = f->ultimaLeitura.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(f->ultimaLeitura));
        if (f->ok) {
            res.set_content(jsonDe({{"estado", QStringLiteral("ok")}, {"ultima_leitura", ultima}}), "application/json; charset=utf-8");
        } else {
            res.status = 503;
            res.set_content(jsonDe({{"estado", QStringLiteral("falha")}, {"falha", QString::fromStdString(f->falha)},
                                    {"ultima_leitura", ultima}}),
                            "application/json; charset=utf-8");
        }
    });

    s.Get("/eventos", [this](const httplib::Request &, httplib::Response &res) {
        // Adding first and testing after keeps two pages that arrive together from both taking the
        // last place. A stream holds its pool thread for as long as it is open, so without a cap
        // the screens could use up the threads.
        if (++m_eventos > MaxEventos) {
            --m_eventos;
            erro(res, 503, QStringLiteral("Telas demais abertas neste painel."));
            return;
        }
        // given back when the stream ends, however it ends
        const std::shared_ptr<void> vaga(nullptr, [this](void *) { --m_eventos; });
        // The version last sent, empty until the first message. It is shared because the provider
        // goes on running after this handler has returned.
        const auto enviada = std::make_shared<std::optional<quint64>>();
        res.set_header("Cache-Control", "no-store");
        // The library calls the provider again and again; false ends the stream. Its captures keep
        // vaga alive, and a shared_ptr runs its deleter even for a null pointer, so the place is
        // freed when the last copy goes.
        res.set_chunked_content_provider("text/event-stream", [this, vaga, enviada](size_t, httplib::DataSink &sink) {
            if (m_leitor.parando())
                return false;
            std::string mensagem;
            std::shared_ptr<const LeitorPainel::Foto> f;
            // The first call does not wait: a page that has just connected, or reconnected, gets
            // the current state at once.
            if (!enviada->has_value()) {
                mensagem = "retry: 1000\n\n";
                f = m_leitor.foto();
            } else {
                // a pulse every two seconds: the page tells silence from a quiet kitchen
                f = m_leitor.espera(**enviada, std::chrono::seconds(2));
                // Tested again because espera() also returns early when the reader stops.
                if (m_leitor.parando())
                    return false;
            }
            if (!enviada->has_value() || f->versao != **enviada) {
                // Line breaks inside the JSON strings are escaped, so the state fits on one data
                // line; the blank line closes the event.
                mensagem += "event: estado\ndata: " + f->json + "\n\n";
                *enviada = f->versao;
            } else {
                mensagem += "event: pulso\ndata: {}\n\n";
            }
            // False once the browser is gone, which ends the stream.
            return sink.write(mensagem.data(), mensagem.size());
        });
    });

    // The checks run from the cheapest to the costliest, and the label is looked at after the PIN,
    // so a caller without the PIN learns nothing about the orders.
    s.Post("/balcao/entrega", [this](const httplib::Request &req, httplib::Response &res) {
        // a page of another site may not mark orders through the counter's browser
        if (req.has_header("Origin")) {
            const std::string origem = req.get_header_value("Origin");
            // Origin holds scheme, host and port, Host the last two, so a page served from here
            // matches exactly. A request without Origin goes on to the other checks.
            if (origem != "http://" + req.get_header_value("Host")) {
                erro(res, 403, QStringLiteral("Origem não permitida."));
                return;
            }
        }
        // Compares the beginning alone, so a trailing "; charset=utf-8" is accepted.
        if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
            erro(res, 415, QStringLiteral("Envie o formulário do balcão."));
            return;
        }
        // pinConfere() would refuse too, but this names the cause and does not count as a wrong
        // attempt.
        if (m_config.pin.isEmpty()) {
            erro(res, 403, QStringLiteral("O balcão não tem PIN configurado (pin= no arquivo de configuração)."));
            return;
        }
        const auto agora = std::chrono::steady_clock::now();
        {
            // Tested before the PIN is compared: during the wait even the right PIN is refused,
            // and the attempt is not counted.
            std::lock_guard lock(m_pinMutex);
            const auto t = m_tentativas.find(req.remote_addr);
            if (t != m_tentativas.end() && agora < t->second.bloqueadoAte) {
                erro(res, 429, QStringLiteral("PIN errado vezes demais; espere %1 segundos.").arg(EsperaPinS));
                return;
            }
        }
        const std::string pin = req.get_param_value("pin");
        const std::string rotulo = req.get_param_value("rotulo");
        // A repeated field is refused instead of picking one of its values. 12 is the longest PIN
        // the settings accept, so a longer text cannot match.
        const bool pinCerto = req.get_param_value_count("pin") == 1 && pin.size() <= 12
                           && m_config.pinConfere(QString::fromLatin1(pin.data(), qsizetype(pin.size())));
        {
            std::lock_guard lock(m_pinMutex);
            if (!pinCerto) {
                // the table stays small: addresses whose wait is over are forgotten
                if (m_tentativas.size() > 1024)
                    std::erase_if(m_tentativas, [&](const auto &e) { return e.second.bloqueadoAte < agora; });
                Tentativas &t = m_tentativas[req.remote_addr];
                // With a limit of 3, the third wrong PIN starts the wait and the count returns to
                // 0, so three more are allowed afterwards. A right PIN drops the entry below.
                if (++t.erradas >= TentativasPin) {
                    t.erradas = 0;
                    t.bloqueadoAte = agora + std::chrono::seconds(EsperaPinS);
                }
            } else {
                m_tentativas.erase(req.remote_addr);
            }
        }
        if (!pinCerto) {
            erro(res, 403, QStringLiteral("PIN incorreto."));
            return;
        }
        if (req.get_param_value_count("rotulo") != 1 || !rotuloValido(rotulo)) {
            erro(res, 400, QStringLiteral("Número inválido: use só letras, algarismos e hífen."));
            return;
        }
        // Exact, because rotuloValido() let through ASCII alone.
        const QString qRotulo = QString::fromLatin1(rotulo.data(), qsizetype(rotulo.size()));
        QString falha;
        // Holds this connection's thread until the reader answers, for ten seconds at most. falha
        // has a text just in the Falha case.
        switch (m_leitor.entrega(qRotulo, std::chrono::seconds(10), falha)) {
        case LeitorPainel::Entrega::Feita:
            res.set_content(jsonDe({{"resultado", QStringLiteral("entregue")},
                                    {"mensagem", QStringLiteral("Pedido %1 entregue.").arg(qRotulo)}}),
                            "application/json; charset=utf-8");
            return;
        case LeitorPainel::Entrega::JaEntregue:
            res.set_content(jsonDe({{"resultado", QStringLiteral("ja_entregue")},
                                    {"mensagem", QStringLiteral("Pedido %1 já estava entregue.").arg(qRotulo)}}),
                            "application/json; charset=utf-8");
            return;
        // Decided from the current picture, without asking the database.
        case LeitorPainel::Entrega::NaoPronto:
            erro(res, 404, QStringLiteral("O pedido %1 não está em Pronto.").arg(qRotulo));
            return;
        case LeitorPainel::Entrega::Falha:
            erro(res, 503, QStringLiteral("A entrega não foi gravada: %1").arg(falha));
            return;
        case LeitorPainel::Entrega::Ocupado:
            erro(res, 503, QStringLiteral("A entrega não foi gravada: o banco de dados não respondeu a tempo."));
            return;
        }
    });
}
