/*
 * Turns a branch's staged orders, one or more per sale, into the customer orders of a pickup
 * display, and records their handover. Rows are read whole, grouped by the shared part of their
 * key, then filtered by time and handover, given an estimate and sorted. The estimate rests on
 * medians that the caller gets beforehand from getTemposProdutos and passes in. What
 * setEntregaPedido writes is matched by key and ready time on a later getPedidosCliente. The three
 * service calls share the data module's connection and statements, and turn a std::exception from
 * their database work into a failed ServiceResult after closing those statements.
 */
#include "PedidosCliente.h"

#include "TrdmControlePedido.h"
#include "platform/Failure.h"
#include "platform/Log.h"
#include "support/Clock.h"
#include "support/ConnectionString.h"
#include "support/Elapsed.h"
#include "support/StatusPedido.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace Srv_Ovt05200 {

using Platform::DataPacket;
using Platform::Query;

namespace {

QString texto(const QVariant &value)
{
    // A null QString becomes an empty one that is not null, since Qt tells the two apart and may
    // bind the null one as SQL NULL.
    const QString s = value.toString();
    return s.isNull() ? QStringLiteral("") : s;
}

// Drivers deliver dates in different types: a date-time is taken as it is, a plain date counts
// from the start of its day, and the rest is parsed as text. Callers check isValid() on the
// result.
QDateTime dataHora(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    return Platform::Query::parseSqliteDateTime(value.toString());
}

/// What the failure was, as the connection told it.
Platform::FailureKind tipoDe(const std::exception &failure)
{
    // The pointer form of dynamic_cast gives null for a foreign exception instead of throwing, so
    // such a failure ends up as Other.
    const auto *known = dynamic_cast<const Platform::Failure *>(&failure);
    return known ? known->kind() : Platform::FailureKind::Other;
}

/// The failure text of a call; a failure that shows the connection is gone closes it, so the
/// next call connects anew.
QString falha(TrdmControlePedido &rdm, const std::exception &failure)
{
    const QString message = Support::ADOExceptionMessage(failure, rdm.adcControlePedido, QString());
    // info, as the other service calls: the pickup server tells a run of failures once
    qCInfo(lcKiv).noquote() << "falha:" << message;
    // The exception may have come between an open() and its close(), so every statement is closed
    // here; otherwise a result could stay open after the failed call.
    for (Query *query : rdm.statements())
        query->close();
    const auto *database = dynamic_cast<const Platform::DatabaseFailure *>(&failure);
    if (database && database->connectionLost())
        rdm.adcControlePedido.close();
    return message;
}

/// "0000000042" reads "042": what a customer can read off a screen and say at a counter.
QString numeroCurto(const QString &numero)
{
    QString curto = numero.trimmed();
    // Stops at three characters even if zeros remain: "0000001234" gives "1234", "0000000000"
    // gives "000".
    while (curto.size() > 3 && curto.startsWith(QLatin1Char('0')))
        curto.remove(0, 1);
    return curto;
}

/// Minutes of an elapsed-time text "HHMMSS" (hours may run past two digits), or a negative
/// number when it is none.
double minutosDoTempo(const QString &tempo)
{
    // "001530" is 930 seconds and gives 15.5. The -1 for unreadable text lets the caller drop the
    // row with a simple test for below zero.
    const std::optional<Support::Elapsed> decorrido = Support::Elapsed::fromText(tempo.trimmed());
    return decorrido ? double(decorrido->seconds()) / 60.0 : -1;
}

// The list must not be empty, as the even branch would then index before its start. It is taken by
// value, so sorting leaves the caller's list alone. {4, 10, 6} gives 6; {4, 6, 10, 20} gives (6 +
// 10) / 2 = 8.
double mediana(QList<double> valores)
{
    std::sort(valores.begin(), valores.end());
    const qsizetype n = valores.size();
    return n % 2 ? valores[n / 2] : (valores[n / 2 - 1] + valores[n / 2]) / 2.0;
}

} // namespace

QString chavePedidoCliente(const QString &dsChavePedKiv)
{
    const QStringList campos = dsChavePedKiv.split(QLatin1Char('|'));
    // Both the letter and the number of fields must fit before the sector is cut: "C|123|01" gives
    // "C|123" and "B|1|55|02" gives "B|1|55". A key already cut no longer fits either form, so
    // passing it again changes nothing.
    const bool cupom = campos.size() == 3 && campos[0] == QLatin1String("C");
    const bool balcao = campos.size() == 4 && campos[0] == QLatin1String("B");
    if (cupom || balcao)
        return dsChavePedKiv.left(dsChavePedKiv.lastIndexOf(QLatin1Char('|')));
    return dsChavePedKiv;
}

QList<PedidoCliente> agrupaPedidosCliente(const DataPacket &pedidos, bool boNomes)
{
    const int cNumero = pedidos.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    const int cChave = pedidos.columnIndex(QStringLiteral("DSCHAVEPEDKIV"));
    const int cStatus = pedidos.columnIndex(QStringLiteral("IDSTATUSPEDKIV"));
    const int cPedido = pedidos.columnIndex(QStringLiteral("DTPEDIDOKIV"));
    const int cAtu = pedidos.columnIndex(QStringLiteral("DTULTATU"));
    const int cSenha = pedidos.columnIndex(QStringLiteral("CDSENHAPED"));
    const int cNome = pedidos.columnIndex(QStringLiteral("NMCONSUMIDOR"));
    const int cProduto = pedidos.columnIndex(QStringLiteral("CDPRODUTO"));
    // Only these five columns are required. Ticket code, name and product may be absent; their
    // index is then -1 and the loop skips them.
    if (cNumero < 0 || cChave < 0 || cStatus < 0 || cPedido < 0 || cAtu < 0)
        throw Platform::FieldNotFound(QStringLiteral("NRPEDIDOKIV, DSCHAVEPEDKIV, IDSTATUSPEDKIV, DTPEDIDOKIV, DTULTATU"));

    // Gathers one customer order while its rows come in any order. primeiro covers all rows and
    // ultimoFim only the finished ones; which of them becomes desde is known only after the last
    // row.
    struct Grupo
    {
        PedidoCliente pedido;
        // A set, because several rows may carry the same staged order number.
        QSet<QString> numeros;
        bool aberto = false;
        QDateTime primeiro, ultimoFim;
        QString senha, nome;
    };
    QMap<QString, Grupo> grupos;
    for (const QVariantList &row : pedidos.rows) {
        const QString chave = chavePedidoCliente(texto(row[cChave]));
        Grupo &g = grupos[chave];
        g.pedido.chave = chave;
        const QString numero = texto(row[cNumero]);
        g.numeros.insert(numero);
        const bool aberto = !Support::ehStatus(texto(row[cStatus]), Support::StatusPedido::Finalizado);
        // One unfinished row is enough to hold the whole customer order in preparation, wherever
        // it comes among the rows.
        g.aberto = g.aberto || aberto;
        const QDateTime dtPedido = dataHora(row[cPedido]);
        if (dtPedido.isValid() && (!g.primeiro.isValid() || dtPedido < g.primeiro))
            g.primeiro = dtPedido;
        if (!aberto) {
            // For a finished row the last update time serves as its finish time; the latest one
            // says when the whole order became ready.
            const QDateTime fim = dataHora(row[cAtu]);
            if (fim.isValid() && (!g.ultimoFim.isValid() || fim > g.ultimoFim))
                g.ultimoFim = fim;
        }
        // The first row with a non-blank value wins, here and for the name, so blank rows do not
        // erase it.
        if (cSenha >= 0 && g.senha.isEmpty())
            g.senha = texto(row[cSenha]).trimmed();
        if (cNome >= 0 && g.nome.isEmpty())
            g.nome = texto(row[cNome]).trimmed();
        if (aberto && cProduto >= 0) {
            const QString produto = texto(row[cProduto]);
            if (!produto.isEmpty() && !g.pedido.produtos.contains(produto))
                g.pedido.produtos << produto;
        }
    }

    QList<PedidoCliente> lista;
    for (Grupo &g : grupos) {
        PedidoCliente p = std::move(g.pedido);
        p.numeros = QStringList(g.numeros.begin(), g.numeros.end());
        // A set has no order. Sorting puts the lowest number first for the label below and the
        // highest last, where getPedidosCliente looks to break ties. The comparison is by text, so
        // it follows the numeric order only for numbers padded to one width.
        std::sort(p.numeros.begin(), p.numeros.end());
        p.pronto = !g.aberto;
        p.desde = p.pronto ? g.ultimoFim : g.primeiro;
        p.rotulo = g.senha.isEmpty() ? numeroCurto(p.numeros.value(0)) : g.senha;
        if (boNomes)
            p.nome = g.nome;
        if (p.pronto)
            p.produtos.clear();
        lista << p;
    }
    return lista;
}

// Compares by position, so the same orders in another sequence count as a change. numeros and
// produtos are left out: a difference in them alone leaves two states equal. An estimate that
// moved by a minute makes them differ.
bool EstadoClientes::operator==(const EstadoClientes &other) const
{
    const auto iguais = [](const QList<PedidoCliente> &a, const QList<PedidoCliente> &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].chave != b[i].chave || a[i].rotulo != b[i].rotulo || a[i].nome != b[i].nome
                || a[i].desde != b[i].desde || a[i].estimativaMin != b[i].estimativaMin)
                return false;
        return true;
    };
    return iguais(preparo, other.preparo) && iguais(pronto, other.pronto);
}

std::optional<double> TemposProdutos::previsto(const QStringList &produtos) const
{
    if (produtos.isEmpty())
        return std::nullopt;
    double maior = 0;
    for (const QString &produto : produtos) {
        // A product missing from the history reads as 0 orders and so also gives no forecast,
        // rather than a median of 0.
        if (pedidos.value(produto) < MinimoPedidos)
            return std::nullopt;
        maior = std::max(maior, mediana.value(produto));
    }
    return maior;
}

ServiceResult getPedidosCliente(const QString &STCDFILIAL, int inMinutosPronto, bool boNomes,
                                const TemposProdutos *tempos, EstadoClientes &estado)
{
    TrdmControlePedido &rdm = ensureDataModule();
    try {
        rdm.adcControlePedido.open();
        const QDateTime agora = Support::Clock::now();
        // A negative window counts as zero. The 60LL makes the product 64-bit, so a large number
        // of minutes does not overflow an int.
        const QDateTime desdePronto = agora.addSecs(-60LL * std::max(inMinutosPronto, 0));

        Query &q = rdm.adqPedidosCliente;
        q.close();
        q.setParam(QStringLiteral("P_CDFILIAL"), texto(STCDFILIAL));
        q.setParam(QStringLiteral("P_DTPRONTO"), desdePronto);
        q.open();
        const DataPacket pedidos = q.packet();
        q.close();

        Query &e = rdm.adqEntregasCliente;
        e.close();
        e.setParam(QStringLiteral("P_CDFILIAL"), texto(STCDFILIAL));
        e.setParam(QStringLiteral("P_DTPRONTO"), desdePronto);
        e.open();
        QHash<QString, QDateTime> entregues;
        for (; !e.eof(); e.next())
            entregues.insert(texto(e.value(QStringLiteral("DSCHAVEPEDKIV"))), dataHora(e.value(QStringLiteral("DTPRONTOPEDKIV"))));
        e.close();

        EstadoClientes novo;
        for (PedidoCliente &p : agrupaPedidosCliente(pedidos, boNomes)) {
            if (p.pronto) {
                const QDateTime entregue = entregues.value(p.chave);
                // A handover only covers the ready time it was made for. If it noted 12:10 and a
                // further part of the order was finished at 12:25, 12:10 is earlier than desde and
                // the order is shown again. A ready order without a valid finish time is left out.
                if (!p.desde.isValid() || p.desde < desdePronto || (entregue.isValid() && entregue >= p.desde))
                    continue;
                novo.pronto << p;
            } else {
                if (tempos && p.desde.isValid()) {
                    if (const std::optional<double> previsto = tempos->previsto(p.produtos)) {
                        const double passados = p.desde.secsTo(agora) / 60.0;
                        // With 12 minutes forecast and 4.5 gone, 7.5 is rounded up to 8. With 20
                        // gone the result would be -8, so an overdue order stays at 1.
                        p.estimativaMin = std::max(1, int(std::ceil(*previsto - passados)));
                    }
                }
                novo.preparo << p;
            }
        }
        // within one second, the higher order number is the newer order
        const auto maisNovoPrimeiro = [](const PedidoCliente &a, const PedidoCliente &b) {
            if (a.desde != b.desde)
                return a.desde > b.desde;
            if (a.numeros.value(a.numeros.size() - 1) != b.numeros.value(b.numeros.size() - 1))
                return a.numeros.value(a.numeros.size() - 1) > b.numeros.value(b.numeros.size() - 1);
            // The key settles the remaining ties, so equal data gives the same sequence on each
            // read and the positional operator== sees no false change.
            return a.chave < b.chave;
        };
        std::sort(novo.preparo.begin(), novo.preparo.end(), maisNovoPrimeiro);
        std::sort(novo.pronto.begin(), novo.pronto.end(), maisNovoPrimeiro);
        // Replaced only once everything has succeeded; after a failure the caller still holds its
        // former state.
        estado = std::move(novo);
        return {};
    } catch (const std::exception &failure) {
        return ServiceResult::failure(falha(rdm, failure), tipoDe(failure));
    }
}

ServiceResult getTemposProdutos(const QString &STCDFILIAL, int inDias, TemposProdutos &tempos)
{
    TrdmControlePedido &rdm = ensureDataModule();
    try {
        rdm.adcControlePedido.open();
        Query &q = rdm.adqTemposProdutos;
        q.close();
        q.setParam(QStringLiteral("P_CDFILIAL"), texto(STCDFILIAL));
        // Zero or negative days are read as one day.
        q.setParam(QStringLiteral("P_DTINICIO"), Support::Clock::now().addDays(-std::max(inDias, 1)));
        q.open();
        // one time per order of each product, whatever its lines
        QHash<QString, QHash<QString, double>> porProduto;
        for (; !q.eof(); q.next()) {
            const double minutos = minutosDoTempo(texto(q.value(QStringLiteral("QTTEMPOPEDKIV"))));
            if (minutos < 0)
                continue;
            // Inserting under the order number replaces an earlier time, so an order with three
            // lines of one product adds one time to its median and one to its count.
            porProduto[texto(q.value(QStringLiteral("CDPRODUTO")))].insert(texto(q.value(QStringLiteral("NRPEDIDOKIV"))), minutos);
        }
        q.close();
        TemposProdutos novos;
        for (auto it = porProduto.cbegin(); it != porProduto.cend(); ++it) {
            novos.pedidos.insert(it.key(), int(it.value().size()));
            // An inner hash exists only after an insert, so mediana gets at least one value here.
            novos.mediana.insert(it.key(), mediana(it.value().values()));
        }
        tempos = std::move(novos);
        return {};
    } catch (const std::exception &failure) {
        return ServiceResult::failure(falha(rdm, failure), tipoDe(failure));
    }
}

ServiceResult setEntregaPedido(const QString &STCDFILIAL, const QString &STDSCHAVEPEDKIV, const QDateTime &DTPRONTO,
                               const QString &STCDCAIXA, bool &boGravou)
{
    // Cleared first, so that a failure also leaves it false.
    boGravou = false;
    TrdmControlePedido &rdm = ensureDataModule();
    try {
        rdm.adcControlePedido.open();
        Query &cmd = rdm.acmEntregaPedido;
        cmd.setParam(QStringLiteral("P_CDFILIAL"), texto(STCDFILIAL));
        cmd.setParam(QStringLiteral("P_DSCHAVEPEDKIV"), texto(STDSCHAVEPEDKIV));
        // Must be the desde of the ready order, with its customer key above: getPedidosCliente
        // looks the mark up by that key and compares this time with desde.
        cmd.setParam(QStringLiteral("P_DTPRONTOPEDKIV"), DTPRONTO);
        cmd.setParam(QStringLiteral("P_DTENTREGAKIV"), Support::Clock::now());
        cmd.setParam(QStringLiteral("P_CDCAIXA"), texto(STCDCAIXA));
        // No row written is not a failure: the call still returns the empty value, and only
        // boGravou tells the difference.
        boGravou = cmd.execute() > 0;
        return {};
    } catch (const std::exception &failure) {
        return ServiceResult::failure(falha(rdm, failure), tipoDe(failure));
    }
}

} // namespace Srv_Ovt05200
