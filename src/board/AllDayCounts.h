#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace Platform {
struct DataPacket;
}

namespace Cli_Ovt05200 {

/// What is still to make across the sector's open orders ("all day"): per product, how many,
/// in how many orders and since when the oldest of them waits; the components of combination
/// products under their product. Made from the rows the board already read (the board query and
/// the two combination lookups): it asks the database nothing.
class AllDayCounts
{
public:
    struct Componente
    {
        QString nome;
        double quantidade = 0;     ///< the sum of the quantities stored for it
        bool semQuantidade = false; ///< one of them is missing or no number: the sum is unknown
    };
    struct Produto
    {
        QString nome;
        double quantidade = 0;
        bool semQuantidade = false; ///< a line of it holds no quantity: the sum is unknown
        int pedidos = 0;
        QDateTime maisAntigo; ///< DTPEDIDOKIV of the oldest order that has it
        QList<Componente> componentes;
    };

    AllDayCounts() = default;
    /// From the board query's rows and the two combination lookups. Cancelled lines are left
    /// out; products are sorted by quantity, most first (then by name), components likewise. A
    /// tab line's components count the quantity stored for them (for the whole line); a counter
    /// sale's, which carry none and name no line, one each per order.
    static AllDayCounts of(const Platform::DataPacket &pedidos, const Platform::DataPacket &promCombinada,
                           const Platform::DataPacket &prodCombinado);

    const QList<Produto> &produtos() const { return m_produtos; }

private:
    QList<Produto> m_produtos;
};

} // namespace Cli_Ovt05200
