/*
 * Totals order lines by product name: the quantity, the number of distinct orders, the earliest
 * order time and the components that go with the product. The components in the two combination
 * packets are first indexed by joined keys; then one pass over the order lines looks up each
 * line's components and adds to its product's sum. The sums live in a hash, so it is the sort at
 * the end that gives the result its order.
 */
#include "board/AllDayCounts.h"

#include "platform/dataset/DataPacket.h"
#include "platform/dataset/DateTimeText.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace Cli_Ovt05200 {

namespace {

/// Reads a packet's columns by name; a column the packet lacks reads as empty.
class Linhas
{
public:
    // Keeps a reference, so the packet has to outlive the reader.
    explicit Linhas(const Platform::DataPacket &packet) : m_packet(packet) {}
    int size() const { return int(m_packet.rows.size()); }
    QString texto(int row, const char *coluna) const
    {
        const int c = indice(coluna);
        if (c < 0)
            return {};
        const QVariant &v = m_packet.rows.at(row).value(c);
        return v.isNull() ? QString() : v.toString();
    }
    QVariant valor(int row, const char *coluna) const
    {
        const int c = indice(coluna);
        return c < 0 ? QVariant() : m_packet.rows.at(row).value(c);
    }

private:
    int indice(const char *coluna) const
    {
        // Remembers a missing column too, as its negative index, so the packet is searched once
        // per name.
        auto it = m_colunas.constFind(coluna);
        if (it == m_colunas.constEnd())
            it = m_colunas.insert(coluna, m_packet.columnIndex(QLatin1String(coluna)));
        return *it;
    }
    const Platform::DataPacket &m_packet;
    mutable QHash<QByteArray, int> m_colunas;
};

// The separator after each part keeps (1, 23) and (12, 3) apart, which would otherwise both read
// 123.
QString chave(std::initializer_list<QString> partes)
{
    QString k;
    for (const QString &p : partes)
        k += p + QChar(0x1F);
    return k;
}

QDateTime dataDe(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    return Platform::DateTimeText::parse(v.toString());
}

// Larger quantities come first, equal ones by name. Names are unique within each list sorted here,
// so the hash's order does not show in the result.
template <typename T> void porQuantidade(QList<T> &itens)
{
    std::stable_sort(itens.begin(), itens.end(), [](const T &a, const T &b) {
        if (a.quantidade != b.quantidade)
            return a.quantidade > b.quantidade;
        return a.nome < b.nome;
    });
}

} // namespace

AllDayCounts AllDayCounts::of(const Platform::DataPacket &pedidos, const Platform::DataPacket &promCombinada,
                              const Platform::DataPacket &prodCombinado)
{
    // The components of each combination line, as the assembly finds them: a table-service
    // combination by tab and combination number, a counter or table sale by its sale and item.
    QHash<QString, QStringList> promocoes, produtosCombinados;
    const Linhas prom(promCombinada);
    for (int r = 0; r < prom.size(); ++r)
        promocoes[chave({prom.texto(r, "NRCOMANDA"), prom.texto(r, "NRPRODCOMVEN")})] << prom.texto(r, "NMPRODUTO");
    const Linhas prod(prodCombinado);
    for (int r = 0; r < prod.size(); ++r)
        produtosCombinados[chave({prod.texto(r, "CDFILIAL"), prod.texto(r, "CDCAIXA"), prod.texto(r, "NRSEQVENDA"),
                                  prod.texto(r, "NRSEQUITVEND")})]
            << prod.texto(r, "NMPRODUTO");

    struct Soma
    {
        Produto produto;
        QSet<QString> pedidos;
        QHash<QString, double> componentes;
    };
    QHash<QString, Soma> somas;
    const Linhas linhas(pedidos);
    for (int r = 0; r < linhas.size(); ++r) {
        // Cancelled lines add nothing, neither quantity nor order nor time; either mark is enough.
        if (linhas.texto(r, "IDSITITPEDKIV") == QLatin1String("C") || !linhas.texto(r, "DTCANCITPED").isEmpty())
            continue;
        const QString nome = linhas.texto(r, "NMPRODUTO");
        const double quantidade = linhas.valor(r, "QTPRODPEKIV").toDouble();
        Soma &soma = somas[nome];
        soma.produto.nome = nome;
        soma.produto.quantidade += quantidade;
        // A set, so two lines of one order count as one order.
        soma.pedidos.insert(linhas.texto(r, "NRPEDIDOKIV"));
        const QDateTime quando = dataDe(linhas.valor(r, "DTPEDIDOKIV"));
        // The first valid date is taken as it is, later ones only when earlier; an invalid date
        // changes nothing.
        if (quando.isValid() && (!soma.produto.maisAntigo.isValid() || quando < soma.produto.maisAntigo))
            soma.produto.maisAntigo = quando;

        // A key without components gives an empty list, so a plain product adds none; a line found
        // in both indexes gets the components of both.
        QStringList componentes = promocoes.value(chave({linhas.texto(r, "NRCOMANDA"), linhas.texto(r, "NRPRODCOMVEN")}));
        componentes += produtosCombinados.value(chave({linhas.texto(r, "CDFILIAL"), linhas.texto(r, "CDCAIXA"),
                                                       linhas.texto(r, "NRSEQVENDA"), linhas.texto(r, "NRSEQUITVEND")}));
        // Each component gets the line's whole quantity: a line of 2 with rice and beans adds 2 to
        // each.
        for (const QString &componente : std::as_const(componentes))
            if (componente != nome) // the product itself is no component of it
                soma.componentes[componente] += quantidade;
    }

    AllDayCounts counts;
    for (Soma &soma : somas) {
        soma.produto.pedidos = int(soma.pedidos.size());
        for (auto it = soma.componentes.cbegin(); it != soma.componentes.cend(); ++it)
            soma.produto.componentes.append({it.key(), it.value()});
        porQuantidade(soma.produto.componentes);
        counts.m_produtos.append(soma.produto);
    }
    porQuantidade(counts.m_produtos);
    return counts;
}

} // namespace Cli_Ovt05200
