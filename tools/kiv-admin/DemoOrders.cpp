/*
 * Prepares a demo board on one connection, in an order that must hold: the simulator writes the
 * showcase's sales, getPedido then stages them for register caixa, and the rows it returns tell
 * which order number belongs to which sale. Only with those numbers can the statuses be set, and
 * only a staged line can be cancelled, so both come last. Every step that fails ends the run with
 * a Platform::Failure.
 */
#include "DemoOrders.h"
#include "SalesSimulator.h"

#include "data_service/ServiceFunctions.h"
#include "data_service/TrdmControlePedido.h"
#include "platform/Failure.h"
#include "support/Clock.h"
#include "support/StatusPedido.h"

namespace {

void check(const Support::ServiceResult &result)
{
    if (result.isFailure())
        throw Platform::Failure(result.failureText());
}

} // namespace

void writeDemoOrders(const QString &caixa)
{
    Platform::Connection &connection = Srv_Ovt05200::ensureDataModule().adcControlePedido;
    connection.open();
    SalesSimulator simulator(connection, {});
    // showcase() needs the branch, products, registers and last used numbers that this call reads.
    simulator.loadCatalogue();
    // One instant serves the ages of the sales, the staging date and the cancellation, so they all
    // count from the same moment.
    const QDateTime now = Support::Clock::now();
    const SalesSimulator::Showcase showcase = simulator.showcase(now);

    QString setor;
    const Support::ServiceResult staged = Srv_Ovt05200::getPedido(setor, simulator.filial(), caixa, now.date());
    check(staged);
    const Platform::DataPacket &lines = staged.packet();
    // The packet has a row per line, so the first row of the sale is enough. Columns are found by
    // name, so their order in the packet does not matter.
    const auto orderOf = [&](const SalesSimulator::Showcase::Order &order) {
        const int sale = lines.columnIndex(QStringLiteral("NRVENDAREST"));
        const int number = lines.columnIndex(QStringLiteral("NRPEDIDOKIV"));
        for (const QVariantList &row : lines.rows)
            if (row.value(sale).toString() == order.nrVendaRest)
                return row.value(number).toString();
        throw Platform::Failure(QStringLiteral("O caixa %1 não mostra a venda %2 da demonstração.").arg(caixa, order.nrVendaRest));
    };
    using Support::StatusPedido;
    const std::pair<const SalesSimulator::Showcase::Order *, StatusPedido> statuses[] = {
        {&showcase.onHold, StatusPedido::EmEspera}, {&showcase.attention, StatusPedido::Atencao},
        {&showcase.late, StatusPedido::Atrasado}};
    for (const auto &[order, status] : statuses)
        check(Srv_Ovt05200::setUpdStatusVenda(simulator.filial(), orderOf(*order), Support::textoDoStatus(status),
                                              SalesSimulator::elapsedText(order->minutes)));
    if (!simulator.cancelStagedLine(showcase.cancelled.nrVendaRest, showcase.cancelledLine, now))
        throw Platform::Failure(QStringLiteral("A linha a cancelar da demonstração não foi importada."));
}
