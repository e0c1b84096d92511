#include "ServiceFunctions.h"

#include "TrdmControlePedido.h"
#include "platform/Failure.h"
#include "platform/Log.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/db/LikePattern.h"
#include "platform/db/Retry.h"
#include "support/Clock.h"
#include "support/ConnectionString.h"
#include "support/Elapsed.h"
#include "support/StatusPedido.h"
#include "support/TextHelpers.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <utility>

namespace Srv_Ovt05200 {

using Platform::DataPacket;
using Platform::Query;
using Support::Ajusta;
using Support::EmptyString;
using Support::iif;

namespace {

/// Text of a value; a null reads as the empty text (bound as '' and not as NULL).
QString text(const QVariant &value)
{
    QString s = value.toString();
    if (s.isNull())
        s = QStringLiteral("");
    return s;
}

QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

QDateTime dateTime(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString s = value.toString().trimmed();
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime parsed = QDateTime::fromString(s, QLatin1String(format));
        if (parsed.isValid())
            return parsed;
    }
    // the ISO form some tills write ("2027-01-04T18:33:19"), read as the local wall clock
    QDateTime iso = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (iso.isValid() && iso.timeSpec() != Qt::LocalTime)
        iso = iso.toLocalTime();
    return iso;
}

/// The current row of a packet read by column name, as the nested steps read the query's row.
class PacketRow
{
public:
    explicit PacketRow(const DataPacket &packet) : m_packet(packet) {}
    void setRow(int row) { m_row = row; }
    QVariant value(const QString &column) const
    {
        const int index = m_packet.columnIndex(column);
        if (index < 0)
            throw Platform::FieldNotFound(column);
        return m_packet.rows[m_row][index];
    }
    QString asString(const QString &column) const { return text(value(column)); }

private:
    const DataPacket &m_packet;
    int m_row = 0;
};

/// Connects when not connected: the first call after a lost connection connects anew.
TrdmControlePedido &conectado()
{
    TrdmControlePedido &rdm = ensureDataModule();
    rdm.adcControlePedido.open();
    return rdm;
}

/// Leaves no statement holding a result, so no read snapshot outlives the call.
void fechaConsultas(TrdmControlePedido &rdm)
{
    for (Query *query : rdm.statements())
        query->close();
}

/// The failure text of a call. A failure that shows the connection is gone closes it, so the
/// next call connects again with the connection string fetched anew.
QString textoFalha(TrdmControlePedido &rdm, const std::exception &failure, bool boRegistra = true)
{
    const QString message = Support::ADOExceptionMessage(failure, rdm.adcControlePedido, QString());
    if (boRegistra)
        qCInfo(lcKiv).noquote() << "falha:" << message;
    fechaConsultas(rdm);
    const auto *database = dynamic_cast<const Platform::DatabaseFailure *>(&failure);
    if (database && database->connectionLost())
        rdm.adcControlePedido.close();
    return message;
}

/// The failure of a call as a service result: its text, and its kind as the connection told it.
ServiceResult falhaDe(TrdmControlePedido &rdm, const std::exception &failure, bool boRegistra = true)
{
    const auto *known = dynamic_cast<const Platform::Failure *>(&failure);
    const Platform::FailureKind kind = known ? known->kind() : Platform::FailureKind::Other;
    return ServiceResult::failure(textoFalha(rdm, failure, boRegistra), kind);
}

/// Rolls back what is still open; a rollback on a broken connection must not hide the first
/// failure, and the connection is then closed by textoFalha or here.
void desfaz(TrdmControlePedido &rdm)
{
    try {
        rdm.RollbackTrans();
    } catch (const std::exception &) {
        rdm.adcControlePedido.close();
    }
}

/// Runs a service's work on the data module's session: a deadlock victim runs once more, and so
/// does work that found its idle session lost (a server restart, a failover): every work given
/// here leaves, run twice, what it leaves run once.
template <typename Work>
auto naSessao(TrdmControlePedido &rdm, Work &&work) -> decltype(work())
{
    return Platform::retryOnLostSession(rdm.adcControlePedido,
                                        [&] { return Platform::retryOnConflict(rdm.adcControlePedido, work); });
}

/// Takes the branch's import lock for the running transaction: imports and the bulk finish of
/// one branch run one at a time. A wait beyond the session's lock time-out fails.
void travaImportacao(TrdmControlePedido &rdm, const QString &filial)
{
    rdm.acmTravaImportacao.setParam(QStringLiteral("P_CDFILIAL"), text(filial));
    QElapsedTimer espera;
    espera.start();
    rdm.acmTravaImportacao.execute();
    if (espera.elapsed() < 100)
        qCDebug(lcKiv).noquote() << "trava da importação da filial" << filial << "obtida em" << espera.elapsed() << "ms";
    else
        qCInfo(lcKiv).noquote() << "trava da importação da filial" << filial << "obtida em" << espera.elapsed() << "ms";
}

/// Where the database stands (other connections' commits), or null where it has no counter.
QVariant versaoDados(TrdmControlePedido &rdm)
{
    Query &q = rdm.adqVersaoDados;
    q.close();
    q.open();
    const QVariant versao = q.eof() ? QVariant() : q.value(QStringLiteral("VERSAO"));
    q.close();
    return versao;
}

/// A list of texts as one parameter: a JSON array, which every form of the statements reads.
QString listaJson(const QStringList &textos)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(textos)).toJson(QJsonDocument::Compact));
}

/// The order numbers (NRPEDIDOKIV) of the rows that q selects with params.
QStringList numerosDosPedidos(Query &q, const QList<std::pair<QString, QVariant>> &params)
{
    q.close();
    for (const auto &[name, value] : params)
        q.setParam(name, value);
    q.open();
    QStringList numeros;
    for (; !q.eof(); q.next())
        numeros << text(q.value(QStringLiteral("NRPEDIDOKIV")));
    q.close();
    return numeros;
}

/// Runs a lock step: the orders it selects stay locked until the transaction ends, taken in
/// order-number order as every transaction that writes orders takes them, so that two boards
/// never wait for each other in a circle. Gives the numbers of the orders it locked.
QStringList travaPedidos(Query &trava, const QList<std::pair<QString, QVariant>> &params)
{
    return numerosDosPedidos(trava, params);
}

/// A staged order that pending lines join: its number, its status and its last line number.
struct PedidoExistente
{
    QString numero;
    QString status;
    qlonglong ultimoItem = 0;
};

/// The order keys of the pending lines, each once, in the order the lines come.
QStringList chavesDosPendentes(const DataPacket &pendentes)
{
    const int coluna = pendentes.columnIndex(QStringLiteral("CHAVE"));
    QStringList chaves;
    for (const QVariantList &row : pendentes.rows)
        chaves << text(row.value(coluna));
    chaves.removeDuplicates();
    return chaves;
}

/// Locks, before the import writes anything, the staged orders of the keys, and reads them by
/// key with the number of their last line.
QHash<QString, PedidoExistente> travaPedidosDasChaves(TrdmControlePedido &rdm, const QString &filial,
                                                      const QStringList &chaves)
{
    QHash<QString, PedidoExistente> existentes;
    if (chaves.isEmpty())
        return existentes;

    Query &trava = rdm.adqTravaPedidosChaves;
    trava.close();
    trava.setParam(QStringLiteral("P_CDFILIAL"), text(filial));
    trava.setParam(QStringLiteral("P_DSCHAVESPEDKIV"), listaJson(chaves));
    trava.open();
    QHash<QString, QString> chaveDoNumero;
    for (; !trava.eof(); trava.next()) {
        PedidoExistente pedido{text(trava.value(QStringLiteral("NRPEDIDOKIV"))),
                               text(trava.value(QStringLiteral("IDSTATUSPEDKIV"))), 0};
        const QString chave = text(trava.value(QStringLiteral("DSCHAVEPEDKIV")));
        chaveDoNumero.insert(pedido.numero, chave);
        existentes.insert(chave, pedido);
    }
    trava.close();
    if (existentes.isEmpty())
        return existentes;

    // read once they are locked: what a clean-up removed meanwhile is gone from it
    Query &ultimos = rdm.adqUltimosItensPedidos;
    ultimos.close();
    ultimos.setParam(QStringLiteral("P_CDFILIAL"), text(filial));
    ultimos.setParam(QStringLiteral("P_NRPEDIDOSKIV"), listaJson(chaveDoNumero.keys()));
    ultimos.open();
    for (; !ultimos.eof(); ultimos.next()) {
        const QString chave = chaveDoNumero.value(text(ultimos.value(QStringLiteral("NRPEDIDOKIV"))));
        existentes[chave].ultimoItem = text(ultimos.value(QStringLiteral("NRITPEDIDOKIV"))).toLongLong();
    }
    ultimos.close();
    return existentes;
}

/// "T" when there is no sector: the statements then take in every sector.
QString todosSetores(const QString &setor)
{
    return iif(EmptyString(setor), "T", "");
}

/// The production sector of a cash register, empty when it has none or is not found.
QString setorDoCaixa(TrdmControlePedido &rdm, const QString &filial, const QString &caixa)
{
    Query &q = rdm.adqBuscaSetor;
    q.close();
    q.setParam(QStringLiteral("P_CDFILIAL"), text(filial));
    q.setParam(QStringLiteral("P_CDCAIXA"), text(caixa));
    q.open();
    const QString setor = q.eof() ? QStringLiteral("") : text(q.value(QStringLiteral("CDSETOR")));
    q.close();
    return setor;
}

/// The board query of the branch and sector.
DataPacket quadroDoSetor(TrdmControlePedido &rdm, const QString &filial, const QString &setor)
{
    Query &quadro = rdm.adqPedidoKiv;
    quadro.close();
    quadro.setParam(QStringLiteral("P_CDFILIAL"), text(filial));
    quadro.setParam(QStringLiteral("P_CDSETOR"), setor);
    quadro.setParam(QStringLiteral("P_TCDSETOR"), todosSetores(setor));
    quadro.open();
    // the rows are taken before the next statement runs: the PostgreSQL driver reads a result
    // row by row and drops what is unread when another statement starts
    DataPacket packet = quadro.packet();
    quadro.close();
    return packet;
}

/// The rows of one set-based write as one JSON array text, each row written out as it comes:
/// a backlog of thousands of lines keeps its text, not a document of them.
class LinhasJson
{
public:
    void acrescenta(const QJsonObject &linha)
    {
        m_texto += m_texto.isEmpty() ? '[' : ',';
        m_texto += QJsonDocument(linha).toJson(QJsonDocument::Compact);
    }
    bool isEmpty() const { return m_texto.isEmpty(); }
    QString texto() const { return QString::fromUtf8(m_texto + ']'); }
    qsizetype tamanho() const { return m_texto.size(); }

private:
    QByteArray m_texto;
};

/// What one import writes, gathered from its pending lines and written by one statement per
/// table: the new orders, their lines, and the marks on the sale and tab lines staged.
class Importacao
{
public:
    Importacao(TrdmControlePedido &r, const DataPacket &pending, const QHash<QString, PedidoExistente> &existentes)
        : rdm(r), dialeto(r.adcControlePedido.kind()), pendentes(pending), row(pending), m_existentes(existentes)
    {
    }

    /// Every pending line, in key order: the first line of a key starts its order. The orders
    /// of the keys not staged yet are numbered in key order from one draw; lines that join a
    /// staged order continue its line numbers.
    void reuneLinhas(const QString &filial, int novos)
    {
        if (novos > 0) {
            m_proximoNumero = rdm.PrxPedidoKiv(filial, novos).toLongLong();
            rdm.adqBuscaDataAtual.close();
            rdm.adqBuscaDataAtual.open();
            m_dataAtual = dateTime(rdm.adqBuscaDataAtual.value(QStringLiteral("Data")));
            rdm.adqBuscaDataAtual.close();
        }
        const int chave = pendentes.columnIndex(QStringLiteral("CHAVE"));
        for (int i = 0; i < pendentes.rows.size(); ++i) {
            row.setRow(i);
            m_linha = i;
            if (i == 0 || text(pendentes.rows[i].value(chave)) != text(pendentes.rows[i - 1].value(chave)))
                comecaPedido();
            acrescentaLinha();
        }
    }

    /// Everything gathered, one statement per table.
    void grava()
    {
        executa(rdm.acmInserePedidosConjunto, QStringLiteral("P_PEDIDOS"), m_pedidos);
        executa(rdm.acmInsereItensPedidoConjunto, QStringLiteral("P_ITENS"), m_itens);
        executa(rdm.acmUpdItensVendaConjunto, QStringLiteral("P_LINHAS"), m_marcasVenda);
        executa(rdm.acmUpdItComandaVenConjunto, QStringLiteral("P_LINHAS"), m_marcasComanda);
    }

private:
    /// The first line of a key: a new order, or the staged one it joins.
    void comecaPedido()
    {
        const QString chave = row.asString(QStringLiteral("CHAVE"));
        const auto existente = m_existentes.constFind(chave);
        if (existente != m_existentes.constEnd()) {
            m_pedido = existente->numero;
            m_item = existente->ultimoItem;
            // a finished order comes back in progress so that the new lines reach the board
            if (Support::ehStatus(existente->status, Support::StatusPedido::Finalizado))
                reabre(row.asString(QStringLiteral("CDFILIAL")));
            return;
        }
        m_pedido = Ajusta(QString::number(m_proximoNumero++), 10);
        m_item = 0;

        const QDateTime dataPed = relogioDoPedido(chave);
        const QString setor = row.asString(QStringLiteral("CDSETOR"));
        QJsonObject pedido{
            {QStringLiteral("cdfilial"), row.asString(QStringLiteral("CDFILIAL"))},
            {QStringLiteral("nrpedidokiv"), m_pedido},
            {QStringLiteral("dspedidokiv"), row.asString(QStringLiteral("NRPEDIDO"))},
            {QStringLiteral("dschavepedkiv"), chave},
            {QStringLiteral("dtpedidokiv"), dataHora(dataPed)},
            {QStringLiteral("idstatuspedkiv"), Support::textoDoStatus(Support::StatusPedido::EmAndamento)},
            {QStringLiteral("dstipopedkiv"), row.asString(QStringLiteral("VENDA"))},
            {QStringLiteral("qtmaxpedkiv"), row.asString(QStringLiteral("QTMAXPEDKIV"))},
            {QStringLiteral("cdsetor"), setor == QLatin1String("0000") ? QStringLiteral("") : setor},
            {QStringLiteral("nrpedidokivaux"), m_pedido},
            {QStringLiteral("qttempopedkiv"), Support::Elapsed::between(dataPed, m_dataAtual).text()},
            {QStringLiteral("nrpedidokivmsde"), m_pedido},
        };
        for (const char *column : {"NRMESA", "NRCOMANDA", "DSCOMANDA", "CDLOJA", "CDSENHAPED", "NMCONSUMIDOR"})
            pedido.insert(QString::fromLatin1(column).toLower(), row.asString(QLatin1String(column)));
        m_pedidos.acrescenta(pedido);
    }

    /// A line of the current order, and the mark on the sale or tab line it comes from.
    void acrescentaLinha()
    {
        QJsonObject item{
            {QStringLiteral("cdfilial"), row.asString(QStringLiteral("CDFILIAL"))},
            {QStringLiteral("nrpedidokiv"), m_pedido},
            {QStringLiteral("nritpedidokiv"), Ajusta(QString::number(++m_item), 10)},
            {QStringLiteral("cdproduto"), row.asString(QStringLiteral("CDPRODUTO"))},
            {QStringLiteral("qtprodpekiv"), quantidade(row.value(QStringLiteral("QTDEPROD")))},
            {QStringLiteral("txprodped"), row.asString(QStringLiteral("TXPRODCOMVEN"))},
        };
        for (const char *column : {"CDCAIXA", "NRSEQVENDA", "NRSEQUITVEND", "NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN"})
            item.insert(QString::fromLatin1(column).toLower(), row.asString(QLatin1String(column)));
        m_itens.acrescenta(item);

        const bool venda = row.asString(QStringLiteral("VENDA")) == QLatin1String("VENDA");
        QJsonObject marca{{QStringLiteral("cdfilial"), row.asString(QStringLiteral("CDFILIAL"))},
                          {QStringLiteral("nrpedidokiv"), m_pedido}};
        const QStringList chaves = venda ? QStringList{QStringLiteral("CDCAIXA"), QStringLiteral("NRSEQVENDA"), QStringLiteral("NRSEQUITVEND")}
                                         : QStringList{QStringLiteral("NRVENDAREST"), QStringLiteral("NRCOMANDA"), QStringLiteral("NRPRODCOMVEN")};
        for (const QString &chave : chaves)
            marca.insert(chave.toLower(), row.asString(chave));
        (venda ? m_marcasVenda : m_marcasComanda).acrescenta(marca);
    }

private:
    /// When the order's clock starts: the date of its first line that has a readable one; else
    /// the table's opening; else the staging. An order without a clock would show "00h:00min"
    /// forever and never turn late. Said once in the log, as the order is staged once.
    QDateTime relogioDoPedido(const QString &chave)
    {
        const QVariant data = row.value(QStringLiteral("DATA"));
        QDateTime dataPed = dateTime(data);
        if (dataPed.isValid())
            return dataPed;
        const int colChave = pendentes.columnIndex(QStringLiteral("CHAVE"));
        const int colData = pendentes.columnIndex(QStringLiteral("DATA"));
        for (int i = m_linha + 1; i < pendentes.rows.size() && text(pendentes.rows[i].value(colChave)) == chave && !dataPed.isValid(); ++i)
            dataPed = dateTime(pendentes.rows[i].value(colData));
        QString desde = QStringLiteral("a data de outra linha do pedido");
        const QString venda = row.asString(QStringLiteral("NRVENDAREST"));
        if (!dataPed.isValid() && !venda.isEmpty()) {
            Query &abertura = rdm.adqAberturaVenda;
            abertura.close();
            abertura.setParam(QStringLiteral("P_CDFILIAL"), row.asString(QStringLiteral("CDFILIAL")));
            abertura.setParam(QStringLiteral("P_NRVENDAREST"), venda);
            abertura.open();
            if (!abertura.eof())
                dataPed = dateTime(abertura.value(QStringLiteral("DTHRABERMESA")));
            abertura.close();
            desde = QStringLiteral("a abertura da mesa");
        }
        if (!dataPed.isValid()) {
            dataPed = m_dataAtual;
            desde = QStringLiteral("agora");
        }
        qCWarning(lcKiv).noquote() << QStringLiteral("linha sem data legível (%1) no pedido %2 da filial %3, chave %4: o tempo do pedido conta desde %5 (%6)")
                                          .arg(data.isNull() ? QStringLiteral("nula") : QLatin1Char('"') + data.toString().left(40) + QLatin1Char('"'),
                                               m_pedido, row.asString(QStringLiteral("CDFILIAL")), chave, desde,
                                               dataPed.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        return dataPed;
    }

    void reabre(const QString &filial)
    {
        Query &cmd = rdm.acmReabrePedidoKiv;
        cmd.setParam(QStringLiteral("P_DTULTATU"), Support::Clock::now());
        cmd.setParam(QStringLiteral("P_CDFILIAL"), filial);
        cmd.setParam(QStringLiteral("P_NRPEDIDOKIV"), m_pedido);
        cmd.execute();
    }

    /// A date-time as the statements read it from the rows: the local wall clock, with its
    /// milliseconds where the column keeps them.
    QJsonValue dataHora(const QDateTime &valor) const
    {
        if (!valor.isValid())
            return QJsonValue::Null;
        return valor.toString(dialeto == Platform::DbKind::SQLite ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                                  : QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }

    /// A quantity as a JSON value. A line without one stays without one: the board shows "—"
    /// for it, not a quantity of 0 that nobody ordered. JSON has no infinity: it travels as a
    /// number text that the databases that can hold one read as infinite; not-a-number is stored
    /// as null, as a bound one is.
    static QJsonValue quantidade(const QVariant &lida)
    {
        if (lida.isNull())
            return QJsonValue::Null;
        const double valor = lida.toDouble();
        if (std::isnan(valor))
            return QJsonValue::Null;
        if (std::isinf(valor))
            return valor > 0 ? QStringLiteral("1e999") : QStringLiteral("-1e999");
        return valor;
    }

    static void executa(Query &cmd, const QString &parametro, const LinhasJson &linhas)
    {
        if (linhas.isEmpty())
            return;
        // the rows travel as one bound JSON text, never as part of the SQL
        // A backlog's text is megabytes, which the prepared statement and the database would
        // keep until the next import: such a statement is let go once it ran and prepared anew.
        constexpr qsizetype kTextoGrande = 1 << 20;
        const bool grande = linhas.tamanho() > kTextoGrande;
        cmd.setParam(parametro, linhas.texto());
        const auto solta = qScopeGuard([&cmd, grande] {
            if (grande)
                cmd.release();
        });
        cmd.execute();
    }

    TrdmControlePedido &rdm;
    const Platform::DbKind dialeto;
    const DataPacket &pendentes;
    PacketRow row;
    const QHash<QString, PedidoExistente> &m_existentes;
    qlonglong m_proximoNumero = 0;
    int m_linha = 0;
    QDateTime m_dataAtual;
    QString m_pedido;
    qlonglong m_item = 0;
    LinhasJson m_pedidos, m_itens, m_marcasVenda, m_marcasComanda;
};

// Staged restaurant lines whose tab line was removed from the sale after staging, and the orders
// they leave without lines, in one transaction: no board ever sees an order without lines. One
// delete for the whole branch leaves the same rows as one delete per staged sale.
void DeletaPedidoEst(TrdmControlePedido &rdm, const QString &stCdFilial)
{
    Platform::retryOnConflict(rdm.adcControlePedido, [&] {
        rdm.StartTrans();
        const QStringList pedidos = travaPedidos(rdm.adqTravaPedidosEst, {{QStringLiteral("P_CDFILIAL"), text(stCdFilial)}});
        if (!pedidos.isEmpty()) {
            const QString lista = listaJson(pedidos);
            Query &cmd = rdm.acmDeletaPedidoEst;
            cmd.setParam(QStringLiteral("P_CDFILIAL"), text(stCdFilial));
            cmd.setParam(QStringLiteral("P_CDFILIAL2"), text(stCdFilial));
            cmd.setParam(QStringLiteral("P_NRPEDIDOSKIV"), lista);
            cmd.execute();
            Query &vazios = rdm.acmDeletaPedidosSemItens;
            vazios.setParam(QStringLiteral("P_CDFILIAL"), text(stCdFilial));
            vazios.setParam(QStringLiteral("P_NRPEDIDOSKIV"), lista);
            vazios.execute();
        }
        rdm.CommitTrans();
    });
}

} // namespace

ServiceResult getPedido(QString &stCdSetor, const QString &stCdFilial, const QString &stCdCaixa, const QDate &data)
{
    TrdmControlePedido &rdm = ensureDataModule();
    try {
        rdm.adcControlePedido.open();
        // staged lines are marked in the same transaction: a second run stages only what is
        // still pending, reads the board and cleans up again
        return Platform::retryOnLostSession(rdm.adcControlePedido, [&] {
            QString setorCaixa;
            Platform::retryOnConflict(rdm.adcControlePedido, [&] {
                rdm.StartTrans();
                // the imports of one branch run one at a time, or two boards could stage a line twice
                travaImportacao(rdm, stCdFilial);

                setorCaixa = setorDoCaixa(rdm, stCdFilial, stCdCaixa);
                stCdSetor = setorCaixa;

                Query &pedido = rdm.adqPedido;
                pedido.close();
                pedido.setParam(QStringLiteral("P_CDFILIAL"), text(stCdFilial));
                pedido.setParam(QStringLiteral("P_CDSETOR"), setorCaixa);
                pedido.setParam(QStringLiteral("P_TCDSETOR"), todosSetores(setorCaixa));
                pedido.setParam(QStringLiteral("P_DATAINI"), data.startOfDay().addDays(-2));
                pedido.setParam(QStringLiteral("P_DATAFIN"), data.startOfDay());
                pedido.open();
                // the whole result first: the marks below change the tables it reads
                const DataPacket pendentes = pedido.packet();
                pedido.close();
                // each key is one order: the lines come in key order
                const QStringList chaves = chavesDosPendentes(pendentes);
                const QHash<QString, PedidoExistente> existentes = travaPedidosDasChaves(rdm, stCdFilial, chaves);
                const auto novos = std::count_if(chaves.cbegin(), chaves.cend(),
                                                 [&](const QString &chave) { return !existentes.contains(chave); });

                Importacao importacao(rdm, pendentes, existentes);
                importacao.reuneLinhas(stCdFilial, int(novos));
                importacao.grava();
                rdm.CommitTrans();
            });
            ServiceResult result(quadroDoSetor(rdm, stCdFilial, setorCaixa));

            DeletaPedidoEst(rdm, stCdFilial);
            return result;
        });
    } catch (const std::exception &failure) {
        desfaz(rdm);
        return falhaDe(rdm, failure);
    }
}

bool verifPedido(const QString &P_CDFILIAL, const QString &P_DSCHAVEPEDKIV)
{
    Query &q = conectado().adqVerifPed;
    q.close();
    q.setParam(QStringLiteral("P_CDFILIAL"), text(P_CDFILIAL));
    q.setParam(QStringLiteral("P_DSCHAVEPEDKIV"), text(P_DSCHAVEPEDKIV));
    q.open();
    const qlonglong registros = q.eof() ? 0 : q.value(QStringLiteral("REGISTRO")).toLongLong();
    q.close();
    return registros <= 0;
}

namespace {

/// The plain write: the status and time of the order, unless it is finished.
ResultadoStatus gravaStatus(TrdmControlePedido &rdm, const QString &STCDFILIAL, const QString &STNRPEDIDOKIV,
                            const QString &STIDSTATUSPEDKIV, const QString &STQTTEMPOPEDKIV)
{
    bool boAlterado = false;
    // keyed on the order, setting its status and time: a second run sets the same
    naSessao(rdm, [&] {
        Query &cmd = rdm.acmUpdPedidoKiv;
        cmd.setParam(QStringLiteral("P_IDSTATUSPEDKIV"), text(STIDSTATUSPEDKIV));
        cmd.setParam(QStringLiteral("P_QTTEMPOPEDKIV"), text(STQTTEMPOPEDKIV));
        cmd.setParam(QStringLiteral("P_DTULTATU"), Support::Clock::now());
        cmd.setParam(QStringLiteral("P_CDFILIAL"), text(STCDFILIAL));
        cmd.setParam(QStringLiteral("P_NRPEDIDOKIV"), text(STNRPEDIDOKIV));
        boAlterado = cmd.execute() > 0;
    });
    return ResultadoStatus(boAlterado ? Alteracao::Feita : Alteracao::ForaDoQuadro);
}

/// The cook's change: only when no line joined the order after the board read its lines up to
/// STNRITPEDIDOKIV.
ResultadoStatus gravaStatusVisto(TrdmControlePedido &rdm, const QString &STCDFILIAL, const QString &STNRPEDIDOKIV,
                                 const QString &STIDSTATUSPEDKIV, const QString &STQTTEMPOPEDKIV,
                                 const QString &STNRITPEDIDOKIV)
{
    Alteracao alteracao = Alteracao::ForaDoQuadro;
    // When a lost session ended the first run at its commit, nobody knows whether it
    // committed: a second run that finds the order already in the status it was to get
    // counts as done.
    bool confirmacaoIncerta = false;
    naSessao(rdm, [&] {
        const bool incerta = std::exchange(confirmacaoIncerta, false);
        alteracao = Alteracao::ForaDoQuadro;
        // The order's row first, in a statement of its own: it waits for an import adding lines
        // to the order, and the change after it sees them. One statement would not: PostgreSQL
        // re-checks only the row it waited for, and its look at the lines keeps the old picture.
        // One order only, so the one lock order of the orders holds.
        rdm.StartTrans();
        Query &trava = rdm.adqTravaPedidoKiv;
        trava.close();
        trava.setParam(QStringLiteral("P_CDFILIAL"), text(STCDFILIAL));
        trava.setParam(QStringLiteral("P_NRPEDIDOKIV"), text(STNRPEDIDOKIV));
        trava.open();
        // another board may have finished it since this board read it: nothing to change then
        const QString status = trava.eof() ? QString() : trava.value(QStringLiteral("IDSTATUSPEDKIV")).toString();
        const bool existe = !trava.eof() && !Support::ehStatus(status, Support::StatusPedido::Finalizado);
        trava.close();
        if (incerta && status == text(STIDSTATUSPEDKIV))
            alteracao = Alteracao::Feita;
        if (existe) {
            Query &cmd = rdm.acmUpdPedidoKivVisto;
            cmd.setParam(QStringLiteral("P_IDSTATUSPEDKIV"), text(STIDSTATUSPEDKIV));
            cmd.setParam(QStringLiteral("P_QTTEMPOPEDKIV"), text(STQTTEMPOPEDKIV));
            cmd.setParam(QStringLiteral("P_DTULTATU"), Support::Clock::now());
            cmd.setParam(QStringLiteral("P_CDFILIAL"), text(STCDFILIAL));
            cmd.setParam(QStringLiteral("P_NRPEDIDOKIV"), text(STNRPEDIDOKIV));
            cmd.setParam(QStringLiteral("P_NRITPEDIDOKIV"), text(STNRITPEDIDOKIV));
            alteracao = cmd.execute() == 0 ? Alteracao::NovosItens : Alteracao::Feita;
        }
        confirmacaoIncerta = true;
        rdm.CommitTrans();
        confirmacaoIncerta = false;
    });
    return ResultadoStatus(alteracao);
}

} // namespace

ResultadoStatus setUpdStatusVenda(const QString &STCDFILIAL, const QString &STNRPEDIDOKIV,
                                  const QString &STIDSTATUSPEDKIV, const QString &STQTTEMPOPEDKIV,
                                  const std::optional<QString> &STNRITPEDIDOKIV)
{
    TrdmControlePedido &rdm = ensureDataModule();
    try {
        conectado();
        if (!STNRITPEDIDOKIV)
            return gravaStatus(rdm, STCDFILIAL, STNRPEDIDOKIV, STIDSTATUSPEDKIV, STQTTEMPOPEDKIV);
        return gravaStatusVisto(rdm, STCDFILIAL, STNRPEDIDOKIV, STIDSTATUSPEDKIV, STQTTEMPOPEDKIV, *STNRITPEDIDOKIV);
    } catch (const std::exception &failure) {
        // a transaction the cook's change left open goes; the plain write opens none
        if (STNRITPEDIDOKIV)
            desfaz(rdm);
        return falhaDe(rdm, failure);
    }
}

QString getIdPago(const QString &STCDFILIAL, const QString &STNRCOMANDA, const QString &STDSCOMANDA)
{
    bool boPago = false;
    const ServiceResult r = leIdPago(STCDFILIAL, STNRCOMANDA, STDSCOMANDA, boPago);
    if (r.isFailure())
        return r.failureText();
    return boPago ? QStringLiteral("S") : QStringLiteral("N");
}

ServiceResult leIdPago(const QString &STCDFILIAL, const QString &STNRCOMANDA, const QString &STDSCOMANDA, bool &boPago)
{
    TrdmControlePedido &rdm = ensureDataModule();
    boPago = false;
    try {
        conectado();
        boPago = naSessao(rdm, [&] {
            Query &q = rdm.adqIdPago;
            q.close();
            q.setParam(QStringLiteral("P_CDFILIAL"), text(STCDFILIAL));
            // the tab number anywhere in the sale's, its "%" and "_" as themselves
            q.setParam(QStringLiteral("P_NRCOMANDAVND"), Platform::likeContaining(STNRCOMANDA, rdm.adcControlePedido.kind()));
            q.setParam(QStringLiteral("P_DSCOMANDAVND"), text(STDSCOMANDA));
            q.open();
            const qlonglong cont = q.eof() ? 0 : q.value(QStringLiteral("CONT")).toLongLong();
            q.close();
            return cont > 0;
        });
        return {};
    } catch (const std::exception &failure) {
        return falhaDe(rdm, failure);
    }
}

bool GravaTimer(Platform::ClientDataSet &cdsTimerPed)
{
    TrdmControlePedido &rdm = ensureDataModule();
    try {
        conectado();
        return naSessao(rdm, [&] {
            // one commit for all the times (a durable server syncs at every commit)
            GrupoEscritas grupo;
            if (grupo.inicio().isFailure())
                return false;
            Query &cmd = rdm.acmUpdTempPedKiv;
            cdsTimerPed.first();
            while (!cdsTimerPed.eof()) {
                cmd.setParam(QStringLiteral("P_CDFILIAL"), text(cdsTimerPed.fieldByName(QStringLiteral("CDFILIAL")).asString()));
                cmd.setParam(QStringLiteral("P_NRPEDIDOKIV"), text(cdsTimerPed.fieldByName(QStringLiteral("NRPEDIDOKIV")).asString()));
                cmd.setParam(QStringLiteral("P_QTTEMPOPEDKIV"), text(cdsTimerPed.fieldByName(QStringLiteral("QTTEMPOPEDKIV")).asString()));
                cmd.execute();
                cdsTimerPed.next();
            }
            return grupo.confirma().isEmpty();
        });
    } catch (const std::exception &failure) {
        textoFalha(rdm, failure);
        return false;
    }
}

GrupoEscritas::GrupoEscritas()
{
    TrdmControlePedido &rdm = ensureDataModule();
    try {
        conectado();
        // a transaction someone else began is theirs to end
        if (rdm.adcControlePedido.inTransaction())
            return;
        // an idle session lost meanwhile is found at the begin, before any write
        Platform::retryOnLostSession(rdm.adcControlePedido, [&] { rdm.StartTrans(); });
        m_aberto = true;
    } catch (const std::exception &failure) {
        m_inicio = falhaDe(rdm, failure);
    }
}

GrupoEscritas::~GrupoEscritas()
{
    if (m_aberto)
        desfaz(ensureDataModule());
}

ServiceResult GrupoEscritas::confirma()
{
    if (!m_aberto)
        return m_inicio;
    TrdmControlePedido &rdm = ensureDataModule();
    m_aberto = false;
    try {
        rdm.CommitTrans();
        return {};
    } catch (const std::exception &failure) {
        desfaz(rdm);
        return falhaDe(rdm, failure);
    }
}

namespace {
/// Closes and reopens a list with its parameters and returns all its rows.
ServiceResult lista(Query &(*query)(TrdmControlePedido &), const QList<std::pair<QString, QVariant>> &params = {})
{
    TrdmControlePedido &rdm = ensureDataModule();
    try {
        Query &q = query(conectado());
        return naSessao(rdm, [&] {
            q.close();
            for (const auto &[name, value] : params)
                q.setParam(name, value);
            q.open();
            DataPacket packet = q.packet();
            q.close();
            return packet;
        });
    } catch (const std::exception &failure) {
        return falhaDe(rdm, failure);
    }
}
} // namespace

ServiceResult getPedidoFinalizado(const QString &STCDFILIAL)
{
    return lista([](TrdmControlePedido &rdm) -> Query & { return rdm.adqPedidoFinalizado; },
                 {{QStringLiteral("P_CDFILIAL"), text(STCDFILIAL)}});
}

ServiceResult getItComandaExistentes(const QString &STCDFILIAL, const QStringList &linhas)
{
    QStringList vendas;
    for (const QString &linha : linhas)
        if (const QString venda = linha.section(QLatin1Char('|'), 0, 0); !vendas.contains(venda))
            vendas << venda;
    return lista([](TrdmControlePedido &rdm) -> Query & { return rdm.adqItComandaExistentes; },
                 {{QStringLiteral("P_CDFILIAL"), text(STCDFILIAL)},
                  {QStringLiteral("P_NRVENDAREST"), listaJson(vendas)},
                  {QStringLiteral("P_LINHAS"), listaJson(linhas)}});
}

namespace {
/// The recovery's statement on the branch's order of that number; the rows it changed.
ServiceResult recupera(Query &(*comando)(TrdmControlePedido &), const QString &STCDFILIAL,
                       const QString &STNRPEDIDOKIV, int &inAlterados)
{
    inAlterados = 0;
    TrdmControlePedido &rdm = ensureDataModule();
    try {
        Query &cmd = comando(conectado());
        // keyed on the order and its finished status
        naSessao(rdm, [&] {
            cmd.setParam(QStringLiteral("P_DTULTATU"), Support::Clock::now());
            cmd.setParam(QStringLiteral("P_CDFILIAL"), text(STCDFILIAL));
            cmd.setParam(QStringLiteral("P_NRPEDIDOKIV"), text(STNRPEDIDOKIV));
            inAlterados = cmd.execute();
        });
        return {};
    } catch (const std::exception &failure) {
        return falhaDe(rdm, failure);
    }
}
} // namespace

ServiceResult setStatusPedidoRec(const QString &STCDFILIAL, const QString &STNRPEDIDOKIV)
{
    int inAlterados = 0;
    return recupera([](TrdmControlePedido &rdm) -> Query & { return rdm.acmUpdPedidoRec; }, STCDFILIAL,
                    STNRPEDIDOKIV, inAlterados);
}

ServiceResult setStatusPedidoRec(const QString &STCDFILIAL, const QString &STNRPEDIDOKIV, bool &boAlterado)
{
    int inAlterados = 0;
    ServiceResult resultado = recupera(
        [](TrdmControlePedido &rdm) -> Query & { return rdm.acmUpdPedidoRecFinalizado; }, STCDFILIAL,
        STNRPEDIDOKIV, inAlterados);
    boAlterado = inAlterados > 0;
    return resultado;
}

ServiceResult getPromCombinada(const QString &STCDFILIAL)
{
    return lista([](TrdmControlePedido &rdm) -> Query & { return rdm.adqPromCombinada; },
                 {{QStringLiteral("P_CDFILIAL"), text(STCDFILIAL)}});
}

ServiceResult getProdCombinado(QString &stCdfilial)
{
    const QDateTime now = Support::Clock::now();
    return lista([](TrdmControlePedido &rdm) -> Query & { return rdm.adqProdCombinado; },
                 {{QStringLiteral("P_CDFILIAL"), text(stCdfilial)},
                  {QStringLiteral("P_DTINICIAL"), now.addDays(-2)},
                  {QStringLiteral("P_DTFIM"), now}});
}

namespace {
/// A key of the history that no drawn number can be: a letter and the number's last nine digits,
/// the first letter whose key the branch's history does not hold yet. Empty when all are taken.
QString chaveLivreNoHistorico(TrdmControlePedido &rdm, const QString &filial, const QString &numero)
{
    Query &usada = rdm.adqHistoricoChaveUsada;
    for (char letra = 'A'; letra <= 'Z'; ++letra) {
        const QString chave = QLatin1Char(letra) + numero.right(9);
        usada.close();
        usada.setParam(QStringLiteral("P_CDFILIAL"), text(filial));
        usada.setParam(QStringLiteral("P_NRPEDIDOKIVHIST"), chave);
        usada.open();
        const bool livre = !usada.eof() && usada.value(QStringLiteral("N")).toInt() == 0;
        usada.close();
        if (livre)
            return chave;
    }
    return {};
}

/// The orders about to be copied whose number the branch's history holds already (the numbering
/// was reset, and the number was handed out again): each is copied under a key of its own, so
/// the history keeps both orders, and the log says under which.
void guardaRepetidos(TrdmControlePedido &rdm, const QList<std::pair<QString, QVariant>> &params, const QString &caixa,
                     const QDateTime &fim)
{
    const QString filial = params.first().second.toString();
    const QStringList numeros = numerosDosPedidos(rdm.adqHistoricoRepetidos, params);
    for (const QString &numero : numeros) {
        const QString chave = chaveLivreNoHistorico(rdm, filial, numero);
        if (chave.isEmpty())
            throw Platform::Failure(QStringLiteral(
                "O histórico da filial %1 já guarda o pedido %2 e todas as suas cópias: nenhum pedido foi finalizado. "
                "Apague o histórico antigo com kiv-admin historico e finalize novamente.")
                                        .arg(filial, numero));
        for (Query *cmd : {&rdm.acmHistoricoItPedidoRepetido, &rdm.acmHistoricoPedidoRepetido}) {
            cmd->setParam(QStringLiteral("P_CDFILIAL"), text(filial));
            cmd->setParam(QStringLiteral("P_NRPEDIDOKIV"), numero);
            cmd->setParam(QStringLiteral("P_NRPEDIDOKIVHIST"), chave);
            if (cmd == &rdm.acmHistoricoPedidoRepetido) {
                cmd->setParam(QStringLiteral("P_DTFINPEDKIV"), fim);
                cmd->setParam(QStringLiteral("P_CDCAIXAFIN"), text(caixa));
            }
            cmd->execute();
        }
        qCWarning(lcKiv).noquote() << QStringLiteral("o histórico da filial %1 já tinha um pedido %2 (numeração reiniciada): "
                                                     "o pedido finalizado agora foi guardado nele como %3")
                                          .arg(filial, numero, chave);
    }
}

/// Copies what the bulk finish is about to remove into the history, in its transaction, with
/// when and by which board (branch and register) it was finished. A store without the history
/// tables stops the bulk finish: removing the orders without them would lose them for the report.
void guardaHistorico(TrdmControlePedido &rdm, const QList<std::pair<QString, QVariant>> &params, const QString &caixa)
{
    Query &existe = rdm.adqHistoricoExiste;
    existe.close();
    existe.open();
    const int tabelas = existe.eof() ? 0 : existe.value(QStringLiteral("N")).toInt();
    existe.close();
    if (tabelas < 2)
        throw Platform::Failure(QStringLiteral(
            "O banco de dados não tem as tabelas do histórico de pedidos (PEDIDOKIVHIST, ITPEDIDOKIVHIST): nenhum "
            "pedido foi finalizado. Crie-as com kiv-admin schema e finalize novamente."));
    const QDateTime fim = Support::Clock::now();
    guardaRepetidos(rdm, params, caixa, fim);
    for (Query *cmd : {&rdm.acmHistoricoItPedidos, &rdm.acmHistoricoPedidos}) {
        for (const auto &[name, value] : params)
            cmd->setParam(name, value);
        cmd->setParam(QStringLiteral("P_DTFINPEDKIV"), fim);
        cmd->setParam(QStringLiteral("P_CDCAIXAFIN"), text(caixa));
        cmd->execute();
    }
}

/// The bulk finish of the orders of a branch and sector numbered up to ateNumero, by the board of
/// register caixa. With lidos (the board's read, "order/line"), an unfinished order among them
/// with a line the board did not read stays, with all its lines, and is listed in ficam: it goes
/// back to the board to be seen. The others go.
ServiceResult finalizaPedidos(const QString &filial, const QString &setor, const QString &caixa, const QString &ateNumero,
                              const QSet<QString> *lidos, QStringList &ficam)
{
    ficam.clear();
    TrdmControlePedido &rdm = ensureDataModule();
    try {
        conectado();
        QList<std::pair<QString, QVariant>> params = {{QStringLiteral("P_CDFILIAL"), text(filial)},
                                                      {QStringLiteral("P_CDSETOR"), text(setor)},
                                                      {QStringLiteral("P_TCDSETOR"), todosSetores(setor)},
                                                      {QStringLiteral("P_NRPEDIDOKIV"), text(ateNumero)}};
        // what a first run removed, a second finds gone: it copies and removes nothing twice
        naSessao(rdm, [&] {
            ficam.clear();
            // both deletes or neither: no orders without lines, no lines without orders; the
            // branch's imports wait, so none stages an order or a line between the statements
            rdm.StartTrans();
            travaImportacao(rdm, filial);
            // the orders before their lines, and in number order: a delete alone would lock them
            // in the order it finds them in, against the other boards' writes
            travaPedidos(rdm.adqTravaFinalizaPedidos, params);
            if (lidos) {
                Query &itens = rdm.adqItensFinalizaPedidos;
                itens.close();
                for (const auto &[name, value] : params)
                    itens.setParam(name, value);
                itens.open();
                for (; !itens.eof(); itens.next()) {
                    const QString pedido = text(itens.value(QStringLiteral("NRPEDIDOKIV")));
                    if (!lidos->contains(pedido + QLatin1Char('/') + text(itens.value(QStringLiteral("NRITPEDIDOKIV"))))
                        && !ficam.contains(pedido))
                        ficam.append(pedido);
                }
                itens.close();
            }
            auto todos = params;
            todos.append({QStringLiteral("P_NRPEDIDOSFICAM"), listaJson(ficam)});
            // the copy after the lock: what it keeps is what the deletes remove
            guardaHistorico(rdm, todos, caixa);
            for (Query *cmd : {&rdm.acmFinalizaItPedidos, &rdm.acmFinalizaPedidos}) {
                for (const auto &[name, value] : todos)
                    cmd->setParam(name, value);
                cmd->execute();
            }
            rdm.CommitTrans();
        });
        std::sort(ficam.begin(), ficam.end());
        return {};
    } catch (const std::exception &failure) {
        desfaz(rdm);
        ficam.clear();
        return falhaDe(rdm, failure);
    }
}
} // namespace

ServiceResult setFinalizaPedidos(const QString &STCDFILIAL, const QString &STCDSETOR, const QString &STCDCAIXA)
{
    QStringList ficam;
    return finalizaPedidos(STCDFILIAL, STCDSETOR, STCDCAIXA, QStringLiteral("9999999999"), nullptr, ficam);
}

ServiceResult setFinalizaPedidos(const QString &STCDFILIAL, const QString &STCDSETOR, const QString &STCDCAIXA,
                                 const Platform::DataPacket &lidos, QStringList &pedidosFicam)
{
    pedidosFicam.clear();
    const int pedido = lidos.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    const int item = lidos.columnIndex(QStringLiteral("NRITPEDIDOKIV"));
    QSet<QString> itens;
    QString ateNumero;
    if (pedido >= 0 && item >= 0) {
        for (const QVariantList &row : lidos.rows) {
            const QString numero = text(row[pedido]);
            itens.insert(numero + QLatin1Char('/') + text(row[item]));
            ateNumero = qMax(ateNumero, numero);
        }
    }
    // a board that read no order removes none
    if (ateNumero.isEmpty())
        return {};
    return finalizaPedidos(STCDFILIAL, STCDSETOR, STCDCAIXA, ateNumero, &itens, pedidosFicam);
}

ServiceResult setFinalizaPedidos(const QString &STCDFILIAL, const QString &STCDSETOR, const QString &STCDCAIXA,
                                 const Platform::DataPacket &lidos, bool &boNovosItens)
{
    QStringList ficam;
    ServiceResult resultado = setFinalizaPedidos(STCDFILIAL, STCDSETOR, STCDCAIXA, lidos, ficam);
    boNovosItens = !ficam.isEmpty();
    return resultado;
}

bool conexaoAberta()
{
    return ensureDataModule().adcControlePedido.connected();
}

int pedidosLidos(const Platform::DataPacket &lidos)
{
    const int pedido = lidos.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    QSet<QString> pedidos;
    if (pedido >= 0)
        for (const QVariantList &row : lidos.rows)
            pedidos.insert(text(row[pedido]));
    return int(pedidos.size());
}

namespace {
const QString kCanalAviso = QStringLiteral("kiv_pedidos");

/// Learns how the open session hears of changes: a data version, the triggers' notifications,
/// or neither (then every probe asks).
void conheceSessao(TrdmControlePedido &rdm)
{
    TrdmControlePedido::SondaMudancas &sonda = rdm.sondaMudancas;
    sonda = {};
    sonda.geracao = rdm.adcControlePedido.generation();
    sonda.temVersao = !versaoDados(rdm).isNull();
    Query &gatilhos = rdm.adqGatilhosAviso;
    gatilhos.close();
    gatilhos.open();
    const bool temGatilhos = !gatilhos.eof() && gatilhos.value(QStringLiteral("GATILHOS")).toInt() == 1;
    gatilhos.close();
    sonda.escuta = temGatilhos && rdm.adcControlePedido.listen(kCanalAviso);
}

/// Counts the triggers' notices of the branch that other sessions sent since the last call.
void ouveAvisos(TrdmControlePedido &rdm, const QString &filial)
{
    for (const QString &aviso : rdm.adcControlePedido.takeNotifications(kCanalAviso))
        if (aviso.isEmpty() || aviso == filial)
            ++rdm.sondaMudancas.avisos;
}

/// Where the database stands for the branch as far as the session can tell, without reading
/// the tables: the data version, or the notices heard so far. Null when it cannot tell; a mark
/// of another session never equals one of this.
QVariant marcaDeMudancas(TrdmControlePedido &rdm, const QString &filial)
{
    TrdmControlePedido::SondaMudancas &sonda = rdm.sondaMudancas;
    if (sonda.geracao != rdm.adcControlePedido.generation())
        conheceSessao(rdm);
    QVariant marca;
    if (sonda.temVersao) {
        marca = versaoDados(rdm);
    } else if (sonda.escuta) {
        ouveAvisos(rdm, filial);
        marca = sonda.avisos;
    }
    return marca.isNull() ? QVariant() : QVariant(QVariantList{sonda.geracao, marca});
}
} // namespace

ServiceResult getMudancaPedidos(const QString &stCdFilial, const QString &stCdSetor, const QDate &data, bool boForca)
{
    TrdmControlePedido &rdm = ensureDataModule();
    try {
        Platform::Connection &conexao = rdm.adcControlePedido;
        // a session lost is sought again at once: the board is back as soon as the server is,
        // not at the refresh timer's next tick (the caller sets the pace of the attempts)
        if (!conexao.connected())
            conexao.open();
        // a session the server ended while it sat idle is connected again in the same probe,
        // which then reads the tables: the board is back within the second that found it gone
        return Platform::retryOnLostSession(conexao, [&]() -> ServiceResult {
            TrdmControlePedido::SondaMudancas &sonda = rdm.sondaMudancas;
            bool boMudou = boForca;
            if (sonda.geracao != conexao.generation()) {
                conheceSessao(rdm);
                boMudou = true;
            } else if (!sonda.temVersao && !sonda.escuta) {
                boMudou = true;
            }
            // read before the probe: what changes after it moves them again for the next call
            if (sonda.temVersao) {
                const QVariant agora = versaoDados(rdm);
                boMudou = boMudou || agora != sonda.versao;
                sonda.versao = agora;
            }
            if (sonda.escuta) {
                ouveAvisos(rdm, stCdFilial);
                boMudou = boMudou || sonda.avisos != sonda.avisosNaSondagem;
                sonda.avisosNaSondagem = sonda.avisos;
            }
            if (!boMudou)
                return ServiceResult();

            Query &q = rdm.adqMudancaPedidos;
            q.close();
            q.setParam(QStringLiteral("P_CDFILIAL"), text(stCdFilial));
            q.setParam(QStringLiteral("P_CDSETOR"), text(stCdSetor));
            q.setParam(QStringLiteral("P_TCDSETOR"), todosSetores(stCdSetor));
            q.setParam(QStringLiteral("P_DATAINI"), data.startOfDay().addDays(-2));
            q.setParam(QStringLiteral("P_DATAFIN"), data.startOfDay());
            q.open();
            DataPacket packet = q.packet();
            q.close();
            return packet;
        });
    } catch (const std::exception &failure) {
        // the probe is asked again in a second: its failures are not logged one by one
        rdm.sondaMudancas.geracao = 0;
        return falhaDe(rdm, failure, false);
    }
}

ServiceResult gravaBatimento(const Batimento &b)
{
    TrdmControlePedido &rdm = ensureDataModule();
    try {
        // the refresh reconnects: the heartbeat of a board that lost its database waits for it
        if (!rdm.adcControlePedido.connected())
            return ServiceResult::failure(QStringLiteral("Sem conexão com o banco de dados."), Platform::FailureKind::LostSession);
        Support::applyApplicationName(rdm.adcControlePedido);
        const auto quando = [](const QDateTime &t) { return t.isValid() ? QVariant(t) : QVariant(QMetaType::fromType<QDateTime>()); };
        for (Query *cmd : {&rdm.acmAtualizaQuadro, &rdm.acmInsereQuadro}) {
            cmd->setParam(QStringLiteral("P_CDFILIAL"), text(b.stCdFilial));
            cmd->setParam(QStringLiteral("P_CDCAIXA"), text(b.stCdCaixa));
            cmd->setParam(QStringLiteral("P_CDSETOR"), text(b.stCdSetor));
            cmd->setParam(QStringLiteral("P_DSVERSAO"), text(b.stVersao.left(20)));
            cmd->setParam(QStringLiteral("P_NMHOST"), text(b.stHost.left(60)));
            cmd->setParam(QStringLiteral("P_DTULTATUOK"), quando(b.dtUltimaAtualizacao));
            cmd->setParam(QStringLiteral("P_DTULTFALHA"), quando(b.dtUltimaFalha));
            cmd->setParam(QStringLiteral("P_DSULTFALHA"), text(b.stUltimaFalha.left(400)));
        }
        // one row per board: the first heartbeat makes it (two boards of one register race
        // for it only when set up alike by mistake; the loser writes at its next beat)
        if (rdm.acmAtualizaQuadro.execute() == 0)
            rdm.acmInsereQuadro.execute();
        return {};
    } catch (const std::exception &failure) {
        return falhaDe(rdm, failure, false);
    }
}

ServiceResult getQuadros()
{
    TrdmControlePedido &rdm = ensureDataModule();
    try {
        Query &q = rdm.adqQuadros;
        q.close();
        q.open();
        DataPacket packet = q.packet();
        q.close();
        return packet;
    } catch (const std::exception &failure) {
        return falhaDe(rdm, failure, true);
    }
}

// ---------------------------------------------------------------------------------------------
// The refresh's grouped writes: one statement for all its orders

namespace {

/// A list of texts as one bound value, in the form the connection's statements unpack: an array
/// literal on PostgreSQL (unnest), a JSON array elsewhere. Never part of the SQL text.
QString listaSql(const QStringList &valores, Platform::DbKind kind)
{
    if (kind != Platform::DbKind::PostgreSQL)
        return listaJson(valores);
    QString lista = QStringLiteral("{");
    for (const QString &valor : valores) {
        if (lista.size() > 1)
            lista += QLatin1Char(',');
        QString escapado = valor;
        escapado.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        lista += QLatin1Char('"') + escapado + QLatin1Char('"');
    }
    return lista + QLatin1Char('}');
}

} // namespace

ServiceResult setUpdStatusVendaConjunto(const QString &STCDFILIAL, const QList<TempoPedido> &pedidos)
{
    // the last values of each order, in order-number order
    QHash<QString, std::pair<QString, QString>> porPedido;
    for (const TempoPedido &p : pedidos)
        porPedido.insert(text(p.stNrPedidoKiv), {text(p.stStatus), text(p.stTemPed)});
    if (porPedido.isEmpty())
        return {};
    QStringList numeros = porPedido.keys(), status, tempos;
    std::sort(numeros.begin(), numeros.end());
    for (const QString &numero : std::as_const(numeros)) {
        status << porPedido.value(numero).first;
        tempos << porPedido.value(numero).second;
    }

    TrdmControlePedido &rdm = ensureDataModule();
    GrupoEscritas grupo;
    if (grupo.inicio().isFailure())
        return grupo.inicio();
    try {
        const Platform::DbKind kind = rdm.adcControlePedido.kind();
        const QString listaNumeros = listaSql(numeros, kind);
        travaPedidos(rdm.adqTravaPedidosConjunto,
                     {{QStringLiteral("P_CDFILIAL"), text(STCDFILIAL)}, {QStringLiteral("P_NRPEDIDOKIV"), listaNumeros}});
        Query &cmd = rdm.acmUpdPedidoKivConjunto;
        cmd.setParam(QStringLiteral("P_DTULTATU"), Support::Clock::now());
        cmd.setParam(QStringLiteral("P_CDFILIAL"), text(STCDFILIAL));
        cmd.setParam(QStringLiteral("P_NRPEDIDOKIV"), listaNumeros);
        cmd.setParam(QStringLiteral("P_IDSTATUSPEDKIV"), listaSql(status, kind));
        cmd.setParam(QStringLiteral("P_QTTEMPOPEDKIV"), listaSql(tempos, kind));
        cmd.execute();
    } catch (const std::exception &failure) {
        // a group begun by the caller is rolled back by the caller, as after a failed write in it
        return falhaDe(rdm, failure);
    }
    return grupo.confirma();
}

bool GravaTimerConjunto(const DataPacket &tempos)
{
    const int colFilial = tempos.columnIndex(QStringLiteral("CDFILIAL"));
    const int colPedido = tempos.columnIndex(QStringLiteral("NRPEDIDOKIV"));
    const int colTempo = tempos.columnIndex(QStringLiteral("QTTEMPOPEDKIV"));
    if (tempos.rows.isEmpty())
        return true;
    if (colFilial < 0 || colPedido < 0 || colTempo < 0)
        return false;
    // the last time of each order, in (branch, order number) order
    QHash<std::pair<QString, QString>, QString> porPedido;
    for (const QVariantList &row : tempos.rows)
        porPedido.insert({text(row[colFilial]), text(row[colPedido])}, text(row[colTempo]));
    QList<std::pair<QString, QString>> pedidosEmOrdem = porPedido.keys();
    std::sort(pedidosEmOrdem.begin(), pedidosEmOrdem.end());
    QStringList filiais, numeros, textos;
    for (const auto &pedido : std::as_const(pedidosEmOrdem)) {
        filiais << pedido.first;
        numeros << pedido.second;
        textos << porPedido.value(pedido);
    }

    TrdmControlePedido &rdm = ensureDataModule();
    GrupoEscritas grupo;
    if (grupo.inicio().isFailure())
        return false;
    try {
        const Platform::DbKind kind = rdm.adcControlePedido.kind();
        const QString listaFiliais = listaSql(filiais, kind);
        const QString listaNumeros = listaSql(numeros, kind);
        travaPedidos(rdm.adqTravaTempPedKivConjunto,
                     {{QStringLiteral("P_CDFILIAL"), listaFiliais}, {QStringLiteral("P_NRPEDIDOKIV"), listaNumeros}});
        Query &cmd = rdm.acmUpdTempPedKivConjunto;
        cmd.setParam(QStringLiteral("P_CDFILIAL"), listaFiliais);
        cmd.setParam(QStringLiteral("P_NRPEDIDOKIV"), listaNumeros);
        cmd.setParam(QStringLiteral("P_QTTEMPOPEDKIV"), listaSql(textos, kind));
        cmd.execute();
    } catch (const std::exception &failure) {
        textoFalha(rdm, failure);
        return false;
    }
    return grupo.confirma().isEmpty();
}

// ---------------------------------------------------------------------------------------------
// The second read of a refresh

namespace {

const char *const kVersaoPrimeiraLeitura = "kivVersaoPrimeiraLeitura";

} // namespace

ServiceResult getPedidoPrimeiro(QString &stCdSetor, const QString &stCdFilial, const QString &stCdCaixa, const QDate &data)
{
    TrdmControlePedido &rdm = ensureDataModule();
    QVariant antes;
    try {
        antes = marcaDeMudancas(conectado(), stCdFilial);
    } catch (const std::exception &) {
        // no mark: the second read imports
    }
    ServiceResult result = getPedido(stCdSetor, stCdFilial, stCdCaixa, data);
    rdm.setProperty(kVersaoPrimeiraLeitura, result.isFailure() ? QVariant() : antes);
    return result;
}

ServiceResult getPedidoSegundo(QString &stCdSetor, const QString &stCdFilial, const QString &stCdCaixa, const QDate &data)
{
    TrdmControlePedido &rdm = ensureDataModule();
    const QVariant antes = rdm.property(kVersaoPrimeiraLeitura);
    rdm.setProperty(kVersaoPrimeiraLeitura, QVariant());
    try {
        if (antes.isNull() || marcaDeMudancas(conectado(), stCdFilial) != antes)
            return getPedido(stCdSetor, stCdFilial, stCdCaixa, data);

        const QString setorCaixa = setorDoCaixa(rdm, stCdFilial, stCdCaixa);
        stCdSetor = setorCaixa;

        ServiceResult result(quadroDoSetor(rdm, stCdFilial, setorCaixa));
        DeletaPedidoEst(rdm, stCdFilial);
        return result;
    } catch (const std::exception &failure) {
        return falhaDe(rdm, failure);
    }
}

} // namespace Srv_Ovt05200
