#include "board/AtualizacaoQuadro.h"

#include "board/BoardModel.h"
#include "board/TimeTexts.h"
#include "data_service/ServiceFunctions.h"
#include "platform/Failure.h"
#include "platform/Log.h"
#include "support/Elapsed.h"
#include "support/Mensagem.h"
#include "support/TextHelpers.h"

#include <QElapsedTimer>
#include <algorithm>
#include <exception>

namespace Cli_Ovt05200 {

using Platform::DataPacket;
using Support::ServiceResult;

namespace {

const QString kUnidade = QStringLiteral("Cli_Ovt05200");

/// A service's packet, or its failure as the report the board tells.
DataPacket pacote(const ServiceResult &result, const QString &service, const QString &detail, const QString &code)
{
    if (result.isPacket())
        return result.packet();
    if (result.isFailure())
        throw Platform::Failure(Support::failureReport(service, kUnidade, detail, code, result.failureText()),
                                result.failureKind());
    return DataPacket();
}

/// The lines of the read joined by the removed ones shown.
DataPacket comRemovidas(const DataPacket &lido, const DataPacket &removidas)
{
    if (removidas.rows.isEmpty() || removidas.columns.size() != lido.columns.size())
        return lido;
    DataPacket p = lido;
    p.rows += removidas.rows;
    return p;
}

} // namespace

QHash<QString, QStringList> comandasSumidas(const DataPacket &anterior, const DataPacket &lido,
                                            const QSet<QString> &jaRemovidos)
{
    QHash<QString, QStringList> sumidas;
    const int pedido = anterior.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    const int venda = anterior.columnIndex(QStringLiteral("NRVENDAREST"));
    const int linha = anterior.columnIndex(QStringLiteral("NRPRODCOMVEN"));
    const int pedidoLido = lido.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    if (pedido < 0 || venda < 0 || linha < 0 || pedidoLido < 0)
        return sumidas;
    QSet<QString> lidos;
    for (const QVariantList &row : lido.rows)
        lidos.insert(row.value(pedidoLido).toString());
    QSet<QString> semComanda;
    for (const QVariantList &row : anterior.rows) {
        const QString nr = row.value(pedido).toString();
        if (lidos.contains(nr) || jaRemovidos.contains(nr) || semComanda.contains(nr))
            continue;
        const QString v = row.value(venda).toString(), l = row.value(linha).toString();
        if (v.isEmpty() || l.isEmpty()) {
            // the point of sale's removal is followed for tab lines only
            semComanda.insert(nr);
            sumidas.remove(nr);
            continue;
        }
        sumidas[nr] << v + QLatin1Char('|') + l;
    }
    return sumidas;
}

void gravaMarcasDeAtraso(const QString &filial, const DataPacket &fonte, int numeroDaPagina, const QString &stSeguido,
                         BoardRead &r)
{
    // a time or maximum that is no number ends the check, as it ends the assembly, which tells it
    QList<Srv_Ovt05200::TempoPedido> marcas;
    try {
        marcas = marcasDeAtraso(fonte, paginaDaLeitura(fonte, numeroDaPagina, stSeguido));
    } catch (const Platform::Failure &) {
    }
    if (marcas.isEmpty())
        return;
    const ServiceResult gravou = Srv_Ovt05200::setUpdStatusVendaConjunto(filial, marcas);
    if (gravou.isFailure()) {
        const QString relato = Support::failureReport(QStringLiteral("setUpdStatusVenda"), kUnidade, filial,
                                                      QStringLiteral("002"), gravou.failureText());
        // told on the top bar with the refresh's; the board keeps the new statuses
        qCInfo(lcKiv).noquote() << "marcas de atraso não gravadas:" << relato;
        if (r.falha.isEmpty()) {
            r.falha = relato;
            r.tipoFalha = gravou.failureKind();
        }
    }
}

BoardRead atualizaQuadro(const PedidoDeAtualizacao &p)
{
    BoardRead r;
    QElapsedTimer duracao, passo;
    duracao.start();
    const auto mede = [&passo](double &ms) {
        ms += double(passo.nsecsElapsed()) / 1e6;
        passo.start();
    };
    passo.start();
    const QString &filial = p.stFilial;
    const QDate hoje = p.agora.date();
    QString setor = p.stCdSetor;
    try {
        r.pedidos = pacote(Srv_Ovt05200::getPedidoPrimeiro(setor, filial, p.stCaixa, hoje), QStringLiteral("getPedido"),
                           filial, QString());
        r.stCdSetor = setor;
        r.lido = true;
        mede(r.msLeituras);

        // Every line's write at once, in one transaction that commits once: an order read with
        // several lines is written once, with the values its last line's write would leave.
        {
            QList<Srv_Ovt05200::TempoPedido> escritas;
            const int numero = r.pedidos.columnIndex(QStringLiteral("NRPEDIDOKIV"));
            const int data = r.pedidos.columnIndex(QStringLiteral("DTPEDIDOKIV"));
            const int status = r.pedidos.columnIndex(QStringLiteral("IDSTATUSPEDKIV"));
            escritas.reserve(r.pedidos.rows.size());
            for (const QVariantList &row : std::as_const(r.pedidos.rows)) {
                const QString nr = row.value(numero).toString();
                // an order shown with every line cancelled for its time leaves the board: finished
                escritas.append({nr, p.vencidos.contains(nr) ? QStringLiteral("4") : row.value(status).toString(),
                                 Support::Elapsed::between(row.value(data).toDateTime(), p.agora).text()});
            }
            if (!escritas.isEmpty())
                pacote(Srv_Ovt05200::setUpdStatusVendaConjunto(filial, escritas), QStringLiteral("setUpdStatusVenda"),
                       filial, QStringLiteral("002"));
            mede(r.msStatus);
        }

        r.pedidos = pacote(Srv_Ovt05200::getPedidoSegundo(setor, filial, p.stCaixa, hoje), QStringLiteral("getPedido"),
                           filial, QString());
        r.stCdSetor = setor;
        mede(r.msLeituras);

        // the times the board on screen shows, in one statement, from the rows themselves
        if (!p.tempos.rows.isEmpty())
            Srv_Ovt05200::GravaTimerConjunto(p.tempos);
        mede(r.msTempos);

        // the second is not asked for when the first fails
        r.promCombinada = pacote(Srv_Ovt05200::getPromCombinada(filial), QStringLiteral("getPromCombinada"), filial,
                                 QString());
        r.promLida = true;
        QString stFilial = filial;
        r.prodCombinado = pacote(Srv_Ovt05200::getProdCombinado(stFilial), QStringLiteral("getProdCombinado"), filial,
                                 QString());
        r.prodLido = true;
        mede(r.msConsultas);
    } catch (const Platform::Failure &failure) {
        r.falha = failure.message();
        r.tipoFalha = failure.kind();
    } catch (const std::exception &failure) {
        r.falha = QString::fromUtf8(failure.what());
    }
    r.stCdSetor = setor;
    r.falhaLeitura = r.falha;
    if (!r.lido) {
        r.ms = duracao.elapsed();
        return r;
    }

    // Which orders that left the board were removed at the point of sale with all their lines:
    // only the database tells; without an answer none is shown removed.
    const QHash<QString, QStringList> sumidas = comandasSumidas(p.anterior, r.pedidos, p.jaRemovidos);
    if (!sumidas.isEmpty()) {
        QStringList linhas;
        for (const QStringList &delas : sumidas)
            linhas << delas;
        const ServiceResult existentes = Srv_Ovt05200::getItComandaExistentes(filial, linhas);
        if (existentes.isPacket()) {
            const DataPacket &e = existentes.packet();
            const int coluna = e.columnIndex(QStringLiteral("LINHA"));
            QSet<QString> existem;
            for (const QVariantList &row : e.rows)
                existem.insert(row.value(coluna).toString());
            for (auto it = sumidas.cbegin(); it != sumidas.cend(); ++it)
                if (std::none_of(it->cbegin(), it->cend(), [&](const QString &l) { return existem.contains(l); }))
                    r.removidos << it.key();
            r.removidos.sort();
        } else if (existentes.isFailure()) {
            qCWarning(lcKiv).noquote() << "pedidos que saíram do quadro não conferidos:" << existentes.failureText();
        }
    }

    // The page the window will show: the paid flags of its tabs, the lateness marks of its
    // orders (and of the first page's, on another page).
    const DataPacket fonte = comRemovidas(r.pedidos, p.removidas);
    const PaginaDaLeitura pagina = paginaDaLeitura(fonte, p.pagina, p.stSeguido);
    for (const ComandaDaPagina &c : comandasDaPagina(fonte, pagina)) {
        bool boPago = false;
        const ServiceResult pago = Srv_Ovt05200::leIdPago(c.stCdFilial, c.stNrComanda, c.stDsComanda, boPago);
        const QString stPago = pago.isFailure() ? pago.failureText() : boPago ? QStringLiteral("S") : QStringLiteral("N");
        // a failure text counts as unpaid; it goes to the top bar with the refresh's
        if (pago.isFailure() && r.falha.isEmpty()) {
            r.falha = stPago;
            r.tipoFalha = pago.failureKind();
        }
        r.idPago.insert(c.stNrPedidoKiv, stPago);
    }
    gravaMarcasDeAtraso(filial, fonte, p.pagina, p.stSeguido, r);
    mede(r.msPagina);
    r.ms = duracao.elapsed();
    return r;
}

} // namespace Cli_Ovt05200
