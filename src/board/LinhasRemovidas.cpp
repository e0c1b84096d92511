/*
 * Compares each board read with the one before it and keeps the lines that disappeared, so that
 * they can be merged back as cancelled rows. leitura() takes a read, files the missing lines of
 * orders still present under m_removidas, and parks wholly missing orders in m_sumidos. The caller
 * then looks into those, with linhasDeComanda() if it needs their tab lines, and answers through
 * pedidosRemovidos() before the next leitura(), which empties m_sumidos. comRemovidas() and
 * semRemovidas() add and strip the kept lines, and vence() drops those whose time is up.
 */
#include "board/LinhasRemovidas.h"

#include "platform/dataset/ClientDataSet.h"
#include "support/Clock.h"

namespace Cli_Ovt05200 {

namespace {

// Positions of the four columns the class works with, looked up by name in one packet. Rows are
// indexed with them unchecked, so validas() has to hold first.
struct Colunas
{
    int pedido, item, situacao, cancelamento;
    explicit Colunas(const Platform::DataPacket &p)
        : pedido(p.columnIndex(QStringLiteral("NRPEDIDOKIV"))), item(p.columnIndex(QStringLiteral("NRITPEDIDOKIV"))),
          situacao(p.columnIndex(QStringLiteral("IDSITITPEDKIV"))), cancelamento(p.columnIndex(QStringLiteral("DTCANCITPED")))
    {
    }
    bool validas() const { return pedido >= 0 && item >= 0 && situacao >= 0 && cancelamento >= 0; }
};

// Kept rows are plain value lists without names, so they fit another packet only when the same
// columns stand in the same order. Types are not compared.
bool mesmasColunas(const QList<Platform::PacketColumn> &a, const QList<Platform::PacketColumn> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].name.compare(b[i].name, Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

/// A removed line as it is shown: cancelled, since it was noticed unless the point of sale
/// cancelled it before.
QVariantList cancelada(QVariantList row, const QDateTime &desde, int situacao, int cancelamento)
{
    // row is a copy: the kept line stays as it was read, and only the row handed out becomes
    // cancelled.
    row[situacao] = QStringLiteral("C");
    // a line cancelled at the point of sale keeps its own time
    if (row[cancelamento].isNull() || row[cancelamento].toString().isEmpty())
        row[cancelamento] = desde;
    return row;
}

} // namespace

QStringList LinhasRemovidas::leitura(const Platform::DataPacket &lido)
{
    // Expired lines go first, even when the read turns out to be unusable below.
    vence();
    const Colunas c(lido);
    if (!c.validas()) {
        // Without a previous read the next usable one has nothing to miss, so no line is taken for
        // removed because of this gap. Lines already kept stay.
        m_anterior.clear();
        return {};
    }
    // a read of another shape (another database form): nothing to compare it with
    if (!mesmasColunas(m_colunas, lido.columns)) {
        // The first read also comes through here, since m_colunas starts empty; it therefore
        // reports nothing.
        m_removidas.clear();
        m_sumidos.clear();
        m_pedidosRemovidos.clear();
        m_anterior.clear();
    }
    m_colunas = lido.columns;
    // Order -> line -> row; if a read repeats an order and line, the last row wins.
    QHash<QString, QHash<QString, QVariantList>> agora;
    for (const QVariantList &row : lido.rows)
        agora[row[c.pedido].toString()].insert(row[c.item].toString(), row);

    // One instant for the whole read, so lines noticed together also expire together.
    const QDateTime instante = Support::Clock::now();
    QStringList sumidos;
    // Orders of the last read that the caller never answered for are dropped here.
    m_sumidos.clear();
    for (auto antes = m_anterior.cbegin(); antes != m_anterior.cend(); ++antes) {
        const auto lidoAgora = agora.constFind(antes.key());
        if (lidoAgora == agora.constEnd()) {
            // finished, held elsewhere, bulk finished, or removed: the caller asks
            if (!m_pedidosRemovidos.contains(antes.key())) {
                sumidos << antes.key();
                m_sumidos.insert(antes.key(), antes.value());
            }
            continue;
        }
        // The order is still there but some lines are not. A line already kept is not inserted
        // again, so its two minutes run from the first time it was noticed.
        for (auto linha = antes->cbegin(); linha != antes->cend(); ++linha)
            if (!lidoAgora->contains(linha.key()) && !m_removidas.value(antes.key()).contains(linha.key()))
                m_removidas[antes.key()].insert(linha.key(), {linha.value(), instante});
    }
    // an order that is read again (brought back, say) shows as read
    for (auto it = m_removidas.begin(); it != m_removidas.end();) {
        // remove() is true only for an order that was marked as gone whole. An order that merely
        // lost some lines keeps them here although it is read again.
        if (agora.contains(it.key()) && m_pedidosRemovidos.remove(it.key())) {
            it = m_removidas.erase(it);
            continue;
        }
        ++it;
    }
    // From now on this read is the reference, so a disappearance is reported by one call only.
    m_anterior = agora;
    // Hash order is arbitrary; sorting gives the caller a stable list.
    sumidos.sort();
    return sumidos;
}

QStringList LinhasRemovidas::linhasDeComanda(const QString &stNrPedidoKiv) const
{
    // These two columns are not part of Colunas, because a read without them is still usable; only
    // this method then returns nothing.
    const int venda = [&] {
        for (int i = 0; i < m_colunas.size(); ++i)
            if (m_colunas[i].name.compare(QLatin1String("NRVENDAREST"), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }();
    const int linha = [&] {
        for (int i = 0; i < m_colunas.size(); ++i)
            if (m_colunas[i].name.compare(QLatin1String("NRPRODCOMVEN"), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }();
    QStringList linhas;
    const auto itens = m_sumidos.constFind(stNrPedidoKiv);
    if (venda < 0 || linha < 0 || itens == m_sumidos.constEnd())
        return {};
    for (const QVariantList &row : *itens) {
        const QString v = row.value(venda).toString(), l = row.value(linha).toString();
        if (v.isEmpty() || l.isEmpty())
            return {};
        linhas << v + QLatin1Char('|') + l;
    }
    return linhas;
}

// Settles every order in m_sumidos: those named in nrs are kept as removed whole, the others lose
// their kept lines. Numbers in nrs that leitura() did not hand back have no effect.
void LinhasRemovidas::pedidosRemovidos(const QStringList &nrs)
{
    const QDateTime instante = Support::Clock::now();
    for (auto linhas = m_sumidos.cbegin(); linhas != m_sumidos.cend(); ++linhas) {
        const QString &nr = linhas.key();
        // finished or held elsewhere: its removed lines go with it
        if (!nrs.contains(nr)) {
            m_removidas.remove(nr);
            continue;
        }
        // Lines that went before the rest of the order keep their earlier time, so they may expire
        // sooner.
        for (auto linha = linhas->cbegin(); linha != linhas->cend(); ++linha)
            if (!m_removidas.value(nr).contains(linha.key()))
                m_removidas[nr].insert(linha.key(), {linha.value(), instante});
        m_pedidosRemovidos.insert(nr);
    }
    // The answer is used up; a second call before the next leitura() changes nothing.
    m_sumidos.clear();
}

void LinhasRemovidas::acrescenta(Platform::ClientDataSet &fonte) const
{
    if (m_removidas.isEmpty() || !fonte.active())
        return;
    // Reloads the dataset, which is why the method returns early when there is nothing to add.
    fonte.loadPacket(comRemovidas(fonte.packet()));
}

// Expects a read that does not hold the removed lines yet: it does not look for them and would
// append them twice. With other columns than the last read, the packet comes back unchanged.
Platform::DataPacket LinhasRemovidas::comRemovidas(const Platform::DataPacket &lido) const
{
    if (m_removidas.isEmpty())
        return lido;
    Platform::DataPacket p = lido;
    const Colunas c(p);
    if (!c.validas() || !mesmasColunas(m_colunas, p.columns))
        return lido;
    // Collected before anything is appended, so that only orders really read count as present.
    QSet<QString> lidos;
    for (const QVariantList &row : std::as_const(p.rows))
        lidos.insert(row[c.pedido].toString());
    for (auto it = m_removidas.cbegin(); it != m_removidas.cend(); ++it) {
        // only beside the order's other lines, or for an order removed whole
        if (!lidos.contains(it.key()) && !m_pedidosRemovidos.contains(it.key()))
            continue;
        for (auto linha = it->cbegin(); linha != it->cend(); ++linha)
            p.rows.append(cancelada(linha->linha, linha->desde, c.situacao, c.cancelamento));
    }
    return p;
}

// Unlike comRemovidas(), takes every kept line, whether or not its order is still read. Before the
// first usable read there are no columns and the packet is empty.
Platform::DataPacket LinhasRemovidas::mostradas() const
{
    Platform::DataPacket p;
    p.columns = m_colunas;
    const Colunas c(p);
    if (!c.validas())
        return p;
    for (auto it = m_removidas.cbegin(); it != m_removidas.cend(); ++it)
        for (auto linha = it->cbegin(); linha != it->cend(); ++linha)
            p.rows.append(cancelada(linha->linha, linha->desde, c.situacao, c.cancelamento));
    return p;
}

Platform::DataPacket LinhasRemovidas::semRemovidas(const Platform::DataPacket &lido) const
{
    if (m_removidas.isEmpty())
        return lido;
    const Colunas c(lido);
    if (!c.validas())
        return lido;
    Platform::DataPacket p = lido;
    // Order, line and situation "C" must all match. A kept line that was read again in another
    // situation therefore stays in the packet.
    p.rows.removeIf([&](const QVariantList &row) {
        const auto it = m_removidas.constFind(row[c.pedido].toString());
        return it != m_removidas.constEnd() && it->contains(row[c.item].toString())
               && row[c.situacao].toString() == QLatin1String("C");
    });
    return p;
}

void LinhasRemovidas::aoSelecionar(const QString &stNrPedidoKiv)
{
    // an order gone with all its lines stays until it is cleared or its time is up
    if (!m_pedidosRemovidos.contains(stNrPedidoKiv))
        esquece(stNrPedidoKiv);
}

// The next leitura() does not notice these lines anew, since m_anterior holds just the rows of the
// last read.
void LinhasRemovidas::esquece(const QString &stNrPedidoKiv)
{
    m_removidas.remove(stNrPedidoKiv);
    m_pedidosRemovidos.remove(stNrPedidoKiv);
}

// Removes lines shown for MostraMs or longer: one noticed at 12:00:00 goes with the first call at
// or after 12:02:00.
void LinhasRemovidas::vence()
{
    const QDateTime agora = Support::Clock::now();
    for (auto it = m_removidas.begin(); it != m_removidas.end();) {
        for (auto linha = it->begin(); linha != it->end();)
            linha = linha->desde.msecsTo(agora) >= MostraMs ? it->erase(linha) : std::next(linha);
        // The mark of an order gone whole ends with its last line; left behind, pedidoRemovido()
        // would stay true for an order with nothing to show.
        if (it->isEmpty()) {
            m_pedidosRemovidos.remove(it.key());
            it = m_removidas.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Cli_Ovt05200
