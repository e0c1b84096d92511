#include "board/AllDayCounts.h"

#include "platform/dataset/DataPacket.h"
#include "platform/dataset/DateTimeText.h"
#include "support/StatusPedido.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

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
    // The components of each tab line, by sale, tab and combination number, with the quantity stored
    // for the whole line; those of a counter sale, which name no line of it, by the sale.
    struct Componente
    {
        QString nome;
        QVariant quantidade;
    };
    QHash<QString, QList<Componente>> promocoes;
    QHash<QString, QStringList> componentesDaVenda;
    const Linhas prom(promCombinada);
    for (int r = 0; r < prom.size(); ++r)
        promocoes[chave({prom.texto(r, "NRVENDAREST"), prom.texto(r, "NRCOMANDA"), prom.texto(r, "NRPRODCOMVEN")})].append(
            {prom.texto(r, "NMPRODUTO"), prom.valor(r, "QTPROCOMEST")});
    const Linhas prod(prodCombinado);
    for (int r = 0; r < prod.size(); ++r) {
        if (prod.texto(r, "CDCAIXA").isEmpty())
            continue; // a tab line's, found above
        // every line of a sale lists all of the sale's components: each once
        QStringList &nomes = componentesDaVenda[chave(
            {prod.texto(r, "CDFILIAL"), prod.texto(r, "CDCAIXA"), prod.texto(r, "NRSEQVENDA")})];
        if (!nomes.contains(prod.texto(r, "NMPRODUTO")))
            nomes << prod.texto(r, "NMPRODUTO");
    }

    struct Soma
    {
        Produto produto;
        QSet<QString> pedidos;
        QList<AllDayCounts::Componente> componentes;
    };
    QHash<QString, Soma> somas;
    const auto somaDe = [&](const QString &nome) -> Soma & {
        Soma &soma = somas[nome];
        soma.produto.nome = nome;
        return soma;
    };
    const auto conta = [](Soma &soma, const QString &nrPedido, const QDateTime &quando) {
        soma.pedidos.insert(nrPedido);
        if (quando.isValid() && (!soma.produto.maisAntigo.isValid() || quando < soma.produto.maisAntigo))
            soma.produto.maisAntigo = quando;
    };
    const auto somaComponente = [](Soma &soma, const QString &nome, const QVariant &quantidade) {
        auto it = std::find_if(soma.componentes.begin(), soma.componentes.end(),
                               [&](const AllDayCounts::Componente &c) { return c.nome == nome; });
        if (it == soma.componentes.end()) {
            soma.componentes.append({nome, 0, false});
            it = soma.componentes.end() - 1;
        }
        bool ok = false;
        const double valor = quantidade.isNull() ? 0 : quantidade.toDouble(&ok);
        if (ok && std::isfinite(valor))
            it->quantidade += valor;
        else
            it->semQuantidade = true; // a part of the sum is unknown: so is the sum
    };

    // A counter sale's live lines and its order, for its components once per order.
    struct Venda
    {
        QString chave, nrPedido;
        QDateTime quando;
        QStringList produtos;
    };
    QHash<QString, Venda> vendas;
    QStringList ordemDasVendas;

    const Linhas linhas(pedidos);
    for (int r = 0; r < linhas.size(); ++r) {
        if (Support::ehSituacao(linhas.texto(r, "IDSITITPEDKIV"), Support::SituacaoLinha::Cancelada) || !linhas.texto(r, "DTCANCITPED").isEmpty())
            continue;
        const QString nome = linhas.texto(r, "NMPRODUTO");
        const QString nrPedido = linhas.texto(r, "NRPEDIDOKIV");
        const QVariant valor = linhas.valor(r, "QTPRODPEKIV");
        bool numero = false;
        const double quantidade = valor.isNull() ? 0 : valor.toDouble(&numero);
        const QDateTime quando = dataDe(linhas.valor(r, "DTPEDIDOKIV"));
        Soma &soma = somaDe(nome);
        if (numero && std::isfinite(quantidade))
            soma.produto.quantidade += quantidade;
        else
            soma.produto.semQuantidade = true;
        conta(soma, nrPedido, quando);

        for (const Componente &componente :
             promocoes.value(chave({linhas.texto(r, "NRVENDAREST"), linhas.texto(r, "NRCOMANDA"), linhas.texto(r, "NRPRODCOMVEN")})))
            if (componente.nome != nome) // the product itself is no component of it
                somaComponente(soma, componente.nome, componente.quantidade);

        if (!linhas.texto(r, "CDCAIXA").isEmpty() && !linhas.texto(r, "NRSEQVENDA").isEmpty()) {
            const QString venda =
                chave({linhas.texto(r, "CDFILIAL"), linhas.texto(r, "CDCAIXA"), linhas.texto(r, "NRSEQVENDA")});
            if (!vendas.contains(nrPedido))
                ordemDasVendas << nrPedido;
            Venda &v = vendas[nrPedido];
            v.chave = venda;
            v.nrPedido = nrPedido;
            v.quando = quando;
            v.produtos << nome;
        }
    }

    // A counter sale's components, once per order as its slot lists them, one each (the sale
    // stores no quantity for them): under its product when the order holds that one product
    // alone, else as products of their own, since no line of the order is theirs.
    for (const QString &nrPedido : std::as_const(ordemDasVendas)) {
        const Venda &v = vendas[nrPedido];
        QStringList distintos = v.produtos;
        distintos.removeDuplicates();
        for (const QString &componente : componentesDaVenda.value(v.chave)) {
            if (distintos.size() == 1 && componente == distintos.first())
                continue;
            if (distintos.size() == 1) {
                somaComponente(somas[distintos.first()], componente, 1.0);
            } else {
                Soma &soma = somaDe(componente);
                soma.produto.quantidade += 1;
                conta(soma, nrPedido, v.quando);
            }
        }
    }

    AllDayCounts counts;
    for (Soma &soma : somas) {
        soma.produto.pedidos = int(soma.pedidos.size());
        soma.produto.componentes = soma.componentes;
        porQuantidade(soma.produto.componentes);
        counts.m_produtos.append(soma.produto);
    }
    porQuantidade(counts.m_produtos);
    return counts;
}

} // namespace Cli_Ovt05200
