#include "board/VigiaPedidos.h"

#include "data_service/ServiceFunctions.h"
#include "platform/Log.h"
#include "platform/Worker.h"
#include "platform/ui/EventGuard.h"
#include "support/Clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace Cli_Ovt05200 {

namespace {

qlonglong numero(const Platform::DataPacket &packet, const char *column)
{
    // A missing column or an empty packet counts as 0, the same as nothing found.
    const int i = packet.columnIndex(QLatin1String(column));
    return i >= 0 && !packet.rows.isEmpty() ? packet.rows.first().at(i).toLongLong() : 0;
}

} // namespace

VigiaPedidos::VigiaPedidos(Quadro &board, Platform::Worker &worker, QObject *parent)
    : QObject(parent), m_board(board), m_worker(worker)
{
    setObjectName(QStringLiteral("vigiaPedidos"));
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("timVigia"));
    m_timer->setInterval(IntervaloMs);
    connect(m_timer, &QTimer::timeout, this, [this] { Platform::guarded([this] { sonda(); }); });
    m_timer->start();
}

VigiaPedidos::Resumo VigiaPedidos::resumoDaLeitura(const Platform::DataPacket &lidos)
{
    Resumo resumo;
    const int pedido = lidos.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    const int status = lidos.columnIndex(QStringLiteral("IDSTATUSPEDKIV"));
    const int situacao = lidos.columnIndex(QStringLiteral("IDSITITPEDKIV"));
    for (const QVariantList &row : lidos.rows) {
        ++resumo.linhas;
        // The numbers are compared as text, which finds the latest order only because the import
        // writes them at a fixed width of ten; unpadded, "9" would beat "10".
        if (pedido >= 0)
            resumo.ultimoPedido = qMax(resumo.ultimoPedido, row.at(pedido).toString());
        if (status >= 0 && row.at(status).toString() == QLatin1String("2"))
            ++resumo.espera;
        if (situacao >= 0 && row.at(situacao).toString() == QLatin1String("C"))
            ++resumo.cancelados;
    }
    return resumo;
}

void VigiaPedidos::sonda()
{
    // Not beside a refresh, nor while a command holds the refreshes back.
    if (m_emCurso || !m_board.aceitaAtualizacao())
        return;
    // Nothing read yet to compare with: the refreshes failed since the board opened (no session
    // to be had); one is tried every few seconds, not only at the timer's interval.
    if (m_board.ultimaLeitura().columns.isEmpty()) {
        if (m_board.atualizacaoFalhou() && ++m_pulos % 5 == 0)
            atualiza();
        return;
    }
    // a server gone for long is asked less often
    if (m_falhando && m_falhaDesde.elapsed() > 30000 && ++m_pulos % 5 != 0)
        return;
    m_emCurso = true;
    const QString filial = m_board.filial();
    const QString setor = m_board.setor();
    const QDate hoje = Support::Clock::now().date();
    // Now and then the probe asks the tables even when the database has told of no change: told
    // by notices, which need no round trip, it would not find a server that stopped answering.
    const bool forca = m_forca || ++m_sondagens % PerguntaACada == 0;
    struct Sondagem
    {
        Support::ServiceResult resultado;
        qint64 ns = 0;
    };
    m_worker.post(
        this,
        [filial, setor, hoje, forca] {
            QElapsedTimer relogio;
            relogio.start();
            Sondagem s{Srv_Ovt05200::getMudancaPedidos(filial, setor, hoje, forca), 0};
            s.ns = relogio.nsecsElapsed();
            return s;
        },
        [this](Sondagem s) {
            m_emCurso = false;
            emit sondou(s.ns, !s.resultado.isEmpty());
            Platform::guarded([&] { recebe(s.resultado); });
        });
}

void VigiaPedidos::recebe(const Support::ServiceResult &resultado)
{
    if (resultado.isFailure()) {
        // once per spell of failures: the probe asks again every second
        if (!m_falhando) {
            qCInfo(lcKiv).noquote() << "sondagem de mudanças sem resposta:" << resultado.failureText();
            m_falhaDesde.start();
        }
        m_falhando = true;
        // the cook sees it now, not at the next refresh
        emit falhou(resultado.failureKind());
        return;
    }
    const bool voltou = m_falhando;
    if (m_falhando)
        qCInfo(lcKiv) << "sondagem de mudanças respondendo de novo";
    m_falhando = false;
    // Back after a lost session: the refresh runs now, takes in what came meanwhile and takes
    // the bar away.
    if (voltou) {
        m_forca = false;
        m_temDisparo = false;
        atualiza();
        return;
    }
    if (!resultado.isPacket())
        return; // the database tells of no change since the last probe

    const Platform::DataPacket &achado = resultado.packet();
    Resumo banco;
    banco.pendentes = numero(achado, "PENDENTES");
    banco.linhas = numero(achado, "LINHAS");
    banco.espera = numero(achado, "ESPERA");
    banco.cancelados = numero(achado, "CANCELADOS");
    banco.orfas = numero(achado, "ORFAS");
    const int ultimo = achado.columnIndex(QStringLiteral("ULTIMOPEDIDO"));
    if (ultimo >= 0 && !achado.rows.isEmpty())
        banco.ultimoPedido = achado.rows.first().at(ultimo).toString();

    Resumo quadro = m_board.resumoDaUltimaLeitura();
    // a staged line whose tab line is gone: the refresh's clean-up deletes it and shows it removed
    const bool desatualizado = banco.pendentes > 0 || banco.orfas > 0 || banco.linhas != quadro.linhas
                               || banco.ultimoPedido != quadro.ultimoPedido || banco.espera != quadro.espera
                               || banco.cancelados != quadro.cancelados;
    if (!desatualizado) {
        m_forca = false;
        m_temDisparo = false;
        return;
    }
    // A refresh began meanwhile, or the refresh timer is paused: the next probe asks again.
    if (!m_board.aceitaAtualizacao()) {
        m_forca = true;
        return;
    }
    m_forca = false;
    // The refresh this finding started could not take it in: the next one comes with the
    // timer, or with the next change.
    if (m_temDisparo && m_disparo == banco)
        return;
    m_temDisparo = true;
    m_disparo = banco;
    qCInfo(lcKiv) << "mudança no banco:" << banco.pendentes << "linhas pendentes," << banco.linhas
                  << "linhas no quadro; atualização antecipada";
    atualiza();
}

void VigiaPedidos::atualiza()
{
    ++m_atualizacoes;
    m_board.atualizaAgora();
}

} // namespace Cli_Ovt05200
