/*
 * Invents restaurant and counter sales and writes them to the point of sale's tables; for past
 * days it also writes the finished kitchen orders. loadCatalogue() must run first, since the rest
 * draws on the branch, products, registers and counters it fills. round(), historyDay() and
 * showcase() build Sale objects in memory and hand them to writeSale(), which queues rows in one
 * BatchInsert per table. inOneTransaction() wraps each of them, so its rows are flushed and
 * committed together or discarded. chance() and between() share one seeded generator, so adding or
 * moving a draw changes what follows.
 */
#include "SalesSimulator.h"

#include "platform/Failure.h"
#include "platform/db/Query.h"
#include "support/Elapsed.h"
#include "support/StatusPedido.h"
#include "support/TdtmKivProxCodigo.h"
#include "support/TextHelpers.h"

#include <QScopeGuard>
#include <QSet>

namespace {

// Widths of the sale numbers this simulator writes (zero-padded, so text order is number order).
constexpr int wVendaRest = 10;
// The widths also select, in loadCatalogue(), the numbers that the counters continue from. With a
// changed width the old numbers no longer match and counting restarts at 1.
constexpr int wCoupon = 10;
constexpr int wSeqVenda = 10;
constexpr int wReceipt = 6;
constexpr int wItem = 3;

const QStringList lineNotes = {
    QStringLiteral("sem cebola"), QStringLiteral("bem passado"), QStringLiteral("ao ponto"),
    QStringLiteral("sem gelo"), QStringLiteral("com limão e gelo"), QStringLiteral("molho à parte"),
    QStringLiteral("sem sal"), QStringLiteral("pouco açúcar"), QStringLiteral("para viagem"),
    QStringLiteral("alergia a amendoim, cuidado"), QStringLiteral("cortar em 4 \"pedaços\""),
};
// The quantities of a rush in fractions, whole portions the most frequent.
const QList<double> fractionLines = {1, 1, 1, 1, 2, 3, 0.5, 0.5, 1.5, 2.5, 0.25, 0.75, 2.25, 0.3, 1.2, 0.125};
// Used for components, like the list above for lines, only when the fracoes option is set.
const QList<double> fractionComponents = {1, 1, 2, 0.5, 1.5, 0.25, 0.75, 3, 0.2};
const QStringList componentNotes = {
    QStringLiteral("sem maionese"), QStringLiteral("batata grande"), QStringLiteral("refri zero"),
};
const QStringList pickupNames = {
    QStringLiteral("JOÃO"), QStringLiteral("MARIA"), QStringLiteral("ANA PAULA"), QStringLiteral("JOSÉ"),
    QStringLiteral("CAROLINA"), QStringLiteral("PEDRO"),
};
const QStringList streets = {
    QStringLiteral("RUA DAS FLORES"), QStringLiteral("AV. BRASIL"), QStringLiteral("RUA SÃO JOÃO"),
    QStringLiteral("TRAV. DO COMÉRCIO"),
};

// For the sale tables, where a missing text is stored as null; the staging tables use stagedText()
// instead.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The import copies its query's empty texts, never nulls, into the staging columns.
QVariant stagedText(const QString &text)
{
    // A default QString is null and would go out as a null value, so it is replaced by an empty
    // text that is not null.
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

} // namespace

QString SalesSimulator::elapsedText(int minutes)
{
    return Support::Elapsed::fromMinutes(minutes).text();
}

SalesSimulator::SalesSimulator(Platform::Connection &connection, Options options)
    : m_connection(connection), m_options(std::move(options)), m_random(m_options.seed)
{
    // The column list fixes the order of the values: each add() in writeSale() and writeStaging()
    // gives them by position, so a column added or moved here must be added or moved there too.
    auto batch = [&](const char *table, QStringList columns) {
        return std::make_unique<BatchInsert>(m_connection, QString::fromLatin1(table), std::move(columns));
    };
    m_vendaRest = batch("VENDAREST", {"CDFILIAL", "NRVENDAREST", "NRMESA", "CDLOJA", "DTHRABERMESA", "CDCLIENTE",
                                      "CDCONSUMIDOR"});
    m_comandaVen = batch("COMANDAVEN", {"CDFILIAL", "NRVENDAREST", "NRCOMANDA", "DSCOMANDA", "IDSTCOMANDA"});
    m_itComandaVen = batch("ITCOMANDAVEN", {"CDFILIAL", "NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN", "NRSEQPRODCUP",
                                            "CDPRODUTO", "QTPRODCOMVEN", "DTHRINCOMVEN", "TXPRODCOMVEN", "CDSENHAPED",
                                            "IDSTPRCOMVEN", "NRPEDIDOKIV", "CDFILIALPED"});
    m_itComandaEst = batch("ITCOMANDAEST", {"CDFILIAL", "NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN", "CDPRODUTO",
                                            "QTPROCOMEST", "TXPRODCOMVENEST"});
    m_venda = batch("VENDA", {"CDFILIAL", "CDCAIXA", "NRSEQVENDA", "NRCUPOMFIS", "DTABERVENDA", "DTVENDA",
                              "DTENTRVENDA", "NRMESA", "NRCOMANDAVND", "DSCOMANDAVND", "CDSENHAPED", "CDCLIENTE",
                              "CDCONSUMIDOR", "CDLOJA", "IDSITUVENDA"});
    m_itemVenda = batch("ITEMVENDA", {"CDFILIAL", "CDCAIXA", "NRSEQVENDA", "NRSEQUITVEND", "CDPRODUTO", "QTPRODVEND",
                                      "DSOBSITEMVENDA", "NRPEDIDOKIV", "CDFILIALPED"});
    m_itemVendaEst = batch("ITEMVENDAEST", {"CDFILIAL", "CDCAIXA", "NRSEQVENDA", "CDPRODUTO"});
    m_pedidoKiv = batch("PEDIDOKIV", {"CDFILIAL", "NRPEDIDOKIV", "DSPEDIDOKIV", "DSCHAVEPEDKIV", "DTPEDIDOKIV",
                                      "IDSTATUSPEDKIV", "DSTIPOPEDKIV", "NRMESA", "NRCOMANDA", "DSCOMANDA",
                                      "QTMAXPEDKIV", "CDSETOR", "NRPEDIDOKIVAUX", "CDLOJA", "CDSENHAPED",
                                      "QTTEMPOPEDKIV", "NRPEDIDOKIVMSDE", "NMCONSUMIDOR", "DTULTATU"});
    m_itPedidoKiv = batch("ITPEDIDOKIV", {"CDFILIAL", "NRPEDIDOKIV", "NRITPEDIDOKIV", "CDPRODUTO", "QTPRODPEKIV",
                                          "CDCAIXA", "NRSEQVENDA", "NRSEQUITVEND", "NRVENDAREST", "NRCOMANDA",
                                          "NRPRODCOMVEN", "TXPRODPED", "IDSITITPEDKIV", "DTCANCITPED"});
}

SalesSimulator::~SalesSimulator() = default;

// --- random choices

bool SalesSimulator::chance(double p)
{
    // The draw lies from 0 up to but not including 1, so chance(0) is never true and chance(1)
    // always is.
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < p;
}

// Both ends can come up, and low must not be above high.
int SalesSimulator::between(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

const SalesSimulator::Product &SalesSimulator::anyProduct()
{
    return pick(m_products);
}

// The counter holds the last number used and is raised before use: from 41 with width 10 the
// result is 0000000042. It is changed in place, so each call uses up a number.
QString SalesSimulator::nextCode(qlonglong &counter, int width)
{
    return Support::Ajusta(QString::number(++counter), width);
}

// --- catalogue

qlonglong SalesSimulator::maxNumber(const QString &sql, const QString &column, int width)
{
    Platform::Query query(m_connection);
    query.setSql(sql);
    query.setParam(QStringLiteral("P_CDFILIAL"), m_filial);
    query.setParam(QStringLiteral("P_WIDTH"), width);
    query.open();
    // MAX over no rows gives one row with a null, which reads as an empty text and so as 0; the
    // first number made is then 1. Since only numbers of one width are compared, the greatest text
    // is the greatest number.
    const qlonglong value = query.eof() ? 0 : query.value(column).toString().toLongLong();
    query.close();
    return value;
}

// Reads what the sales are made from and raises a Failure when the store, its products or its
// registers are missing. The lists are appended to and not cleared first, so call it once per
// simulator.
void SalesSimulator::loadCatalogue()
{
    Platform::Query query(m_connection);
    const QString stores = QStringLiteral("SELECT CDFILIAL, CDLOJA, QTMAXPEDKIV, CDPRODCOUVER, CDPRODCONSUM, "
                                          "CDPRODCONSUF FROM LOJA %1 ORDER BY CDFILIAL, CDLOJA");
    if (m_options.filial.isEmpty()) {
        query.setSql(stores.arg(QString()));
    } else {
        query.setSql(stores.arg(QStringLiteral("WHERE CDFILIAL = :P_CDFILIAL")));
        query.setParam(QStringLiteral("P_CDFILIAL"), m_options.filial);
    }
    query.open();
    if (query.eof())
        throw Platform::Failure(m_options.filial.isEmpty()
                                    ? QStringLiteral("Nenhuma loja cadastrada: rode antes kiv-admin demo-data.")
                                    : QStringLiteral("A filial %1 não tem loja cadastrada.").arg(m_options.filial));
    // Only the first row is used: the first store of the requested branch or, without one, of the
    // lowest branch code.
    m_filial = query.value(QStringLiteral("CDFILIAL")).toString();
    m_loja = query.value(QStringLiteral("CDLOJA")).toString();
    m_maxMinutes = query.value(QStringLiteral("QTMAXPEDKIV")).toInt();
    // These products are charges of the store and not dishes. Kept in a list of their own, they
    // cannot be drawn by anyProduct(); addLines() adds one at times to a table's tab.
    QSet<QString> charges;
    for (const char *column : {"CDPRODCOUVER", "CDPRODCONSUM", "CDPRODCONSUF"}) {
        const QString code = query.value(QString::fromLatin1(column)).toString();
        if (!code.isEmpty())
            charges.insert(code);
    }
    query.close();

    query.setSql(QStringLiteral("SELECT PR.CDPRODUTO, PR.NMPRODUTO, PL.CDSETOR FROM PRODLOJA PL "
                                "JOIN PRODUTO PR ON PR.CDPRODUTO = PL.CDPRODUTO "
                                "WHERE PL.CDLOJA = :P_CDLOJA ORDER BY PR.CDPRODUTO"));
    // The query object is reused, so the parameters of the statement before must go.
    query.clearParams();
    query.setParam(QStringLiteral("P_CDLOJA"), m_loja);
    for (query.open(); !query.eof(); query.next()) {
        Product product{query.value(QStringLiteral("CDPRODUTO")).toString(),
                        query.value(QStringLiteral("NMPRODUTO")).toString(),
                        query.value(QStringLiteral("CDSETOR")).toString()};
        (charges.contains(product.code) ? m_charges : m_products).append(product);
    }
    query.close();
    // Every sale picks from this list, and an empty one would leave nothing to pick. The same
    // holds for the registers below.
    if (m_products.isEmpty())
        throw Platform::Failure(QStringLiteral("A loja %1 não tem produtos cadastrados.").arg(m_loja));

    query.setSql(QStringLiteral("SELECT CDCAIXA FROM CAIXA WHERE CDFILIAL = :P_CDFILIAL ORDER BY CDCAIXA"));
    query.clearParams();
    query.setParam(QStringLiteral("P_CDFILIAL"), m_filial);
    for (query.open(); !query.eof(); query.next())
        m_registers << query.value(QStringLiteral("CDCAIXA")).toString();
    query.close();
    if (m_registers.isEmpty())
        throw Platform::Failure(QStringLiteral("A filial %1 não tem caixas cadastrados.").arg(m_filial));

    query.setSql(QStringLiteral("SELECT CDCLIENTE, CDCONSUMIDOR, NMCONSUMIDOR FROM CONSUMIDOR "
                                "ORDER BY CDCLIENTE, CDCONSUMIDOR"));
    // An empty list is accepted here: sales are then made without a consumer.
    query.clearParams();
    for (query.open(); !query.eof(); query.next())
        m_consumers.append({query.value(QStringLiteral("CDCLIENTE")).toString(),
                            query.value(QStringLiteral("CDCONSUMIDOR")).toString(),
                            query.value(QStringLiteral("NMCONSUMIDOR")).toString()});
    query.close();

    // Runs never reuse a sale number: continue after the highest one of our width.
    m_nextVendaRest = maxNumber(QStringLiteral("SELECT MAX(NRVENDAREST) AS M FROM VENDAREST "
                                               "WHERE CDFILIAL = :P_CDFILIAL AND LENGTH(NRVENDAREST) = :P_WIDTH"),
                                QStringLiteral("M"), wVendaRest);
    m_nextCoupon = maxNumber(QStringLiteral("SELECT MAX(NRSEQPRODCUP) AS M FROM ITCOMANDAVEN "
                                            "WHERE CDFILIAL = :P_CDFILIAL AND LENGTH(NRSEQPRODCUP) = :P_WIDTH"),
                             QStringLiteral("M"), wCoupon);
    // Sale and receipt numbers run separately for each register, so each register gets its own two
    // counters, while the tab and coupon counters above cover the whole branch.
    for (const QString &register_ : m_registers) {
        for (const auto &[column, width, target] :
             {std::tuple{"NRSEQVENDA", wSeqVenda, &m_nextSeqVenda}, std::tuple{"NRCUPOMFIS", wReceipt, &m_nextReceipt}}) {
            Platform::Query max(m_connection);
            // The arg() call fills both places of %1 with the same column, so the maximum and the
            // width test look at the same numbers.
            max.setSql(QStringLiteral("SELECT MAX(%1) AS M FROM VENDA WHERE CDFILIAL = :P_CDFILIAL "
                                      "AND CDCAIXA = :P_CDCAIXA AND LENGTH(%1) = :P_WIDTH")
                           .arg(QString::fromLatin1(column)));
            max.setParam(QStringLiteral("P_CDFILIAL"), m_filial);
            max.setParam(QStringLiteral("P_CDCAIXA"), register_);
            max.setParam(QStringLiteral("P_WIDTH"), width);
            max.open();
            (*target)[register_] = max.eof() ? 0 : max.value(QStringLiteral("M")).toString().toLongLong();
            max.close();
        }
    }
}

// --- making sales

void SalesSimulator::addLines(Sale &sale, int count, const QDateTime &earliest, const QDateTime &latest)
{
    // Counter sales have no kitchen coupon: theirs stays empty, and their lines take the time the
    // sale was opened.
    const bool restaurant = sale.kind != Kind::Balcao;
    // Held at zero so that between() below never gets an upper end under its lower one when latest
    // is before earliest.
    const qint64 span = qMax<qint64>(0, earliest.secsTo(latest));
    // A tab of three or more lines is sent in two goes with a chance of 40 %. The second coupon
    // starts at count / 2: of five lines, the first two share one coupon and the other three the
    // next.
    int coupons = restaurant ? (count > 2 && chance(0.4) ? 2 : 1) : 0;
    QDateTime entered = earliest;
    QString coupon;
    for (int i = 0; i < count; ++i) {
        // A kitchen coupon holds the lines the waiter sent together.
        if (restaurant && (i == 0 || (coupons > 1 && i == count / 2))) {
            coupon = nextCode(m_nextCoupon, wCoupon);
            entered = earliest.addSecs(span > 0 ? between(0, int(span)) : 0);
        }
        Line line;
        line.number = Support::Ajusta(QString::number(sale.lines.size() + 1), wItem);
        line.coupon = coupon;
        line.product = anyProduct();
        // Without the fracoes option 75 % of the lines have quantity 1, 5 % (a fifth of the other
        // quarter) have one half, and the remaining 20 % have 2 to 4.
        line.quantity = m_options.fracoes ? pick(fractionLines)
                                          : chance(0.75) ? 1.0 : (chance(0.2) ? 0.5 : double(between(2, 4)));
        if (chance(0.25))
            line.note = pick(lineNotes);
        // State 6 is a cancelled tab line: it is written to the tab, but staged() keeps it from
        // the kitchen.
        if (restaurant && chance(0.04))
            line.state = QStringLiteral("6");
        line.entered = restaurant ? entered : sale.opened;
        line.ticket = sale.ticket;
        if (chance(0.2)) {
            // A combination product: three components the kitchen must see.
            for (int c = 0; c < 3; ++c)
                line.components.append({anyProduct().code,
                                        m_options.fracoes ? pick(fractionComponents) : chance(0.8) ? 1.0 : 2.0,
                                        chance(0.2) ? pick(componentNotes) : QString()});
        }
        sale.lines.append(line);
    }
    // The charge comes on top of count, so a sale can have one line more than asked for. The
    // excluded mark makes staged() leave it out, although it carries the coupon of the last lines.
    if (sale.kind == Kind::Mesa && !m_charges.isEmpty() && chance(0.3)) {
        Line couvert;
        couvert.number = Support::Ajusta(QString::number(sale.lines.size() + 1), wItem);
        couvert.coupon = coupon;
        couvert.product = pick(m_charges);
        couvert.quantity = between(1, 4);
        couvert.entered = sale.opened;
        couvert.excluded = true;
        sale.lines.append(couvert);
    }
}

// Makes one random sale that is not yet written; it only uses up numbers. The kind decides which
// fields are filled: a counter sale is known by register and number, the others by a tab number of
// the branch. Lines are added last because they copy the ticket and the opening time.
SalesSimulator::Sale SalesSimulator::makeSale(const QDateTime &opened, const QDateTime &latest, int maxLines)
{
    Sale sale;
    // The limits are cumulative: 30 % tables, 10 % pickups, 15 % deliveries, 15 % tabs and 30 %
    // counter sales.
    const int roll = between(1, 100);
    sale.kind = roll <= 30 ? Kind::Mesa : roll <= 40 ? Kind::Retirada : roll <= 55 ? Kind::Delivery
              : roll <= 70 ? Kind::Comanda : Kind::Balcao;
    sale.opened = opened;
    if (!m_consumers.isEmpty() && chance(0.4))
        sale.consumer = between(0, int(m_consumers.size()) - 1);

    switch (sale.kind) {
    case Kind::Mesa:
        sale.table = QString::number(between(1, 40));
        sale.tab = sale.table;
        sale.tabText = QStringLiteral("RES MESA ") + sale.table;
        break;
    case Kind::Retirada:
        sale.table = QString::number(between(90, 99));
        // Runs through 100 to 999 and starts over: counter 1 gives 101, 899 gives 999 and 900
        // gives 100.
        sale.tab = QString::number(++m_nextPickup % 900 + 100);
        sale.tabText = QStringLiteral("PKR ") + pick(pickupNames);
        sale.ticket = QStringLiteral("R") + sale.tab;
        break;
    case Kind::Delivery:
        sale.tab = QString::number(between(1, 999));
        sale.tabText = QStringLiteral("DLV %1 %2, %3").arg(sale.tab, pick(streets)).arg(between(1, 2000));
        // A pending delivery tab, which staged() holds back from the kitchen in full.
        if (chance(0.15))
            sale.tabState = QStringLiteral("P");
        break;
    case Kind::Comanda:
        sale.tab = QString::number(between(1, 300));
        sale.tabText = chance(0.5) ? QStringLiteral("COMANDA ") + sale.tab
                                   : QStringLiteral("BALCÃO ") + QString::number(between(1, 9));
        break;
    case Kind::Balcao: {
        sale.register_ = pick(m_registers);
        // The counter belongs to the register just drawn, so two registers can give out the same
        // number; only both together name a sale.
        sale.number = nextCode(m_nextSeqVenda[sale.register_], wSeqVenda);
        if (chance(0.8))
            sale.receipt = nextCode(m_nextReceipt[sale.register_], wReceipt);
        if (chance(0.2))
            sale.table = QString::number(between(1, 40));
        if (chance(0.5))
            sale.ticket = QStringLiteral("S") + QString::number(between(1, 999));
        const int state = between(1, 100);
        // Gives C in 5 % of the sales, A in 10 % and F in the rest. Of the three, staged() refuses
        // only C.
        sale.saleState = state <= 5 ? QStringLiteral("C") : state <= 15 ? QStringLiteral("A") : QStringLiteral("F");
        break;
    }
    }
    if (sale.kind != Kind::Balcao)
        sale.number = nextCode(m_nextVendaRest, wVendaRest);
    // A sale asks for one to five lines, cut to maxLines, which must be at least 1 or the sale may
    // end up empty.
    addLines(sale, qMin(maxLines, between(1, 5)), opened, latest);
    return sale;
}

// The two settles fields are what keeps this sale from the kitchen: staged() refuses a counter
// sale that has either of them.
SalesSimulator::Sale SalesSimulator::settlingSale(const Sale &tab, const QDateTime &at)
{
    // The tab paid at the register: a counter sale tied to it, which the kitchen never sees.
    Sale sale;
    sale.kind = Kind::Balcao;
    sale.register_ = pick(m_registers);
    sale.number = nextCode(m_nextSeqVenda[sale.register_], wSeqVenda);
    sale.receipt = nextCode(m_nextReceipt[sale.register_], wReceipt);
    sale.settlesTab = tab.tab;
    sale.settlesTabText = tab.tabText;
    sale.opened = at;
    sale.consumer = tab.consumer;
    // The lines keep product, quantity, note and number but lose coupon and components, which
    // belong to the tab. They are copied before historyDay() gives out order numbers, so these
    // items are written without one.
    for (const Line &tabLine : tab.lines) {
        Line line = tabLine;
        line.coupon.clear();
        line.entered = at;
        line.components.clear();
        sale.lines.append(line);
    }
    return sale;
}

// Decides for ordersOf() which lines become part of a kitchen order. The counter test returns by
// itself, so line states and tab states matter only for the other kinds.
bool SalesSimulator::staged(const Sale &sale, const Line &line) const
{
    // The lines the import takes: the store's charges, cancelled tab lines, delivery tabs still
    // pending, counter sales cancelled or tied to a tab are left out.
    if (line.excluded)
        return false;
    if (sale.kind == Kind::Balcao)
        return sale.settlesTab.isEmpty() && sale.settlesTabText.isEmpty() && sale.saleState != QLatin1String("C");
    if (line.state == QLatin1String("6"))
        return false;
    return !(sale.kind == Kind::Delivery && sale.tabState == QLatin1String("P"));
}

// --- writing

void SalesSimulator::writeSale(const Sale &sale)
{
    // Without a consumer both codes are written as null. The pointer is good for this call, since
    // m_consumers is filled only by loadCatalogue().
    const Consumer *consumer = sale.consumer >= 0 ? &m_consumers[sale.consumer] : nullptr;
    const QVariant cliente = consumer ? QVariant(consumer->cliente) : QVariant();
    const QVariant consumidor = consumer ? QVariant(consumer->consumidor) : QVariant();
    const QVariant filialPed = QVariant(m_filial);
    if (sale.kind == Kind::Balcao) {
        // entered a while after it was opened, but never after the moment it is written
        QDateTime entered = sale.opened.addSecs(between(30, 300));
        // m_now is valid only while round() runs. There a sale opened one minute ago with a draw
        // of 200 seconds would lie in the future and is pulled back to now; past days and the
        // showcase are not capped.
        if (m_now.isValid() && entered > m_now)
            entered = m_now;
        m_venda->add({m_filial, sale.register_, sale.number, textOrNull(sale.receipt), sale.opened,
                      QDateTime(sale.opened.date(), QTime(0, 0)), entered,
                      textOrNull(sale.table), textOrNull(sale.settlesTab), textOrNull(sale.settlesTabText),
                      textOrNull(sale.ticket), cliente, consumidor, m_loja, sale.saleState});
        // ITEMVENDAEST rows name the sale and the component but no line, so a component used by
        // two lines must be written once only.
        QSet<QString> components;
        for (const Line &line : sale.lines) {
            // The order number and its branch are set together or are both null. Only historyDay()
            // fills the number before writing; sales of round() and showcase() go out without one,
            // as not yet imported.
            m_itemVenda->add({m_filial, sale.register_, sale.number, line.number, line.product.code, line.quantity,
                              textOrNull(line.note), textOrNull(line.order),
                              line.order.isEmpty() ? QVariant() : filialPed});
            for (const Component &component : line.components)
                components.insert(component.product);
        }
        for (const QString &component : components)
            m_itemVendaEst->add({m_filial, sale.register_, sale.number, component});
        return;
    }
    // From here on the sale is a tab: one row for the sale, one for the tab, then its lines, each
    // with its components tied to it by the line's number.
    m_vendaRest->add({m_filial, sale.number, textOrNull(sale.table), m_loja, sale.opened, cliente, consumidor});
    m_comandaVen->add({m_filial, sale.number, sale.tab, sale.tabText, sale.tabState});
    for (const Line &line : sale.lines) {
        m_itComandaVen->add({m_filial, sale.number, sale.tab, line.number, line.coupon, line.product.code,
                             line.quantity, line.entered, textOrNull(line.note), textOrNull(line.ticket), line.state,
                             textOrNull(line.order), line.order.isEmpty() ? QVariant() : filialPed});
        for (const Component &component : line.components)
            m_itComandaEst->add({m_filial, sale.number, sale.tab, line.number, component.product, component.quantity,
                                 textOrNull(component.note)});
    }
}

// The orders hold pointers to the sales and lines in the list. It must outlive them and must not
// grow or be replaced while they are in use. The lines are reachable for change, which lets
// historyDay() put the order number on them.
QList<SalesSimulator::Order> SalesSimulator::ordersOf(QList<Sale> &sales)
{
    // One order per kitchen coupon (restaurant) or counter sale, and sector: the import's key.
    QList<Order> orders;
    QHash<QString, int> byKey;
    for (Sale &sale : sales) {
        for (Line &line : sale.lines) {
            if (!staged(sale, line))
                continue;
            // Products without a sector share the key part 0000. One coupon with lines for two
            // sectors gives two keys and so two orders.
            const QString sector = line.product.sector.isEmpty() ? QStringLiteral("0000") : line.product.sector;
            const QString key = sale.kind == Kind::Balcao ? m_filial + sale.register_ + sale.number + sector
                                                          : m_filial + line.coupon + sector;
            auto found = byKey.constFind(key);
            if (found == byKey.constEnd()) {
                // The map keeps positions and not pointers, because orders can move its elements
                // as it grows.
                found = byKey.insert(key, int(orders.size()));
                orders.append({key, QString(), &sale, {}});
            }
            orders[*found].lines.append(&line);
        }
    }
    return orders;
}

// Writes the orders of a past day as finished ones, with their lines. Each order must have its
// number by now, and at least one line, which ordersOf() ensures by creating an order only for a
// line it adds. The first line gives the sector and, for tabs, the time and the ticket.
void SalesSimulator::writeStaging(const QList<Order> &orders)
{
    for (const Order &order : orders) {
        const Sale &sale = *order.sale;
        const Line &first = *order.lines.first();
        const Consumer *consumer = sale.consumer >= 0 ? &m_consumers[sale.consumer] : nullptr;
        QString type, reference;
        switch (sale.kind) {
        case Kind::Mesa:
        case Kind::Retirada: type = QStringLiteral("MESA"); reference = sale.table; break;
        case Kind::Delivery: type = QStringLiteral("DELIVERY"); reference = sale.tab; break;
        case Kind::Comanda: type = QStringLiteral("COMANDA"); reference = sale.tabText; break;
        case Kind::Balcao:
            type = QStringLiteral("VENDA");
            // A counter sale is shown as register and receipt, or register and sale number where
            // no receipt was issued: register 001 with receipt 000123 gives 001-000123.
            reference = sale.register_ + QLatin1Char('-') + (sale.receipt.isEmpty() ? sale.number : sale.receipt);
            break;
        }
        const bool counter = sale.kind == Kind::Balcao;
        const QDateTime ordered = counter ? sale.opened : first.entered;
        // A store time of 20 minutes gives 3 to 35, so some orders end late. The floor of 4 keeps
        // the range valid for a very small store time. The same minutes give the elapsed text and
        // the last update, so the two agree.
        const int minutes = between(3, qMax(4, m_maxMinutes + 15));
        const QString number = order.number;
        m_pedidoKiv->add({m_filial, number, stagedText(reference), order.key, ordered, Support::textoDoStatus(Support::StatusPedido::Finalizado), type,
                          stagedText(counter ? sale.table : QString()), stagedText(counter ? QString() : sale.tab),
                          stagedText(counter ? QString() : sale.tabText), QString::number(m_maxMinutes),
                          stagedText(first.product.sector), number, m_loja,
                          stagedText(counter ? sale.ticket : first.ticket), elapsedText(minutes), number,
                          stagedText(consumer ? consumer->name : QString()), ordered.addSecs(minutes * 60)});
        int item = 0;
        for (const Line *line : order.lines) {
            // About one line in a hundred is cancelled, one to ten minutes after the order. State
            // and time are filled together or both left null.
            const bool cancelled = chance(0.01);
            // Items are numbered from 1 within each order. A line points either to a counter sale
            // (register, sale, item) or to a tab (sale, tab, line); the three columns of the other
            // kind hold empty texts.
            m_itPedidoKiv->add({m_filial, number, Support::Ajusta(QString::number(++item), 10), line->product.code,
                                line->quantity, stagedText(counter ? sale.register_ : QString()),
                                stagedText(counter ? sale.number : QString()), stagedText(counter ? line->number : QString()),
                                stagedText(counter ? QString() : sale.number), stagedText(counter ? QString() : sale.tab),
                                stagedText(counter ? QString() : line->number), stagedText(line->note),
                                cancelled ? QVariant(QString(Support::codigo(Support::SituacaoLinha::Cancelada))) : QVariant(),
                                cancelled ? QVariant(ordered.addSecs(between(60, 600))) : QVariant()});
        }
    }
}

// Sales go out before their tabs and lines, and orders before their items, an order that foreign
// keys would ask for. A new batch has to be added here and in discardAll().
void SalesSimulator::flushAll()
{
    for (auto *batch : {m_vendaRest.get(), m_comandaVen.get(), m_itComandaVen.get(), m_itComandaEst.get(),
                        m_venda.get(), m_itemVenda.get(), m_itemVendaEst.get(), m_pedidoKiv.get(),
                        m_itPedidoKiv.get()})
        batch->flush();
}

// Drops what a failed write left queued; otherwise the next transaction would write those rows
// along with its own.
void SalesSimulator::discardAll()
{
    for (auto *batch : {m_vendaRest.get(), m_comandaVen.get(), m_itComandaVen.get(), m_itComandaEst.get(),
                        m_venda.get(), m_itemVenda.get(), m_itemVendaEst.get(), m_pedidoKiv.get(),
                        m_itPedidoKiv.get()})
        batch->discard();
}

// --- what happens to orders already on the board

namespace {
// The %1 takes a further condition or nothing. cancelLine() reads the five columns by position, so
// their order must stay. Newest orders come first, and lines that already have a state are left
// out, so no line is cancelled twice.
const QString stagedLines = QStringLiteral(
    "SELECT I.NRPEDIDOKIV, I.NRITPEDIDOKIV, I.NRVENDAREST, I.NRCOMANDA, I.NRPRODCOMVEN "
    "FROM ITPEDIDOKIV I JOIN PEDIDOKIV P ON P.CDFILIAL = I.CDFILIAL AND P.NRPEDIDOKIV = I.NRPEDIDOKIV "
    "WHERE I.CDFILIAL = :P_CDFILIAL AND P.IDSTATUSPEDKIV <> '4' AND I.IDSITITPEDKIV IS NULL %1 "
    "ORDER BY I.NRPEDIDOKIV DESC, I.NRITPEDIDOKIV LIMIT 40");
}

// Cancels a random one of up to 40 open lines and returns how many were cancelled, 0 or 1, for the
// summary of round().
int SalesSimulator::cancelStagedLine(const QDateTime &now)
{
    Platform::Query candidates(m_connection);
    candidates.setSql(stagedLines.arg(QString()));
    candidates.setParam(QStringLiteral("P_CDFILIAL"), m_filial);
    candidates.open();
    // The rows are copied out so that the query can be closed before the updates run on the same
    // connection.
    const Platform::DataPacket lines = candidates.packet();
    candidates.close();
    if (lines.rows.isEmpty())
        return 0;
    cancelLine(pick(lines.rows), now);
    return 1;
}

// Cancels one given line, named by sale number and line number. It returns false when no open
// order holds that line, which is also the answer to a second call for the same line.
bool SalesSimulator::cancelStagedLine(const QString &nrVendaRest, const QString &nrProdComVen, const QDateTime &now)
{
    Platform::Query candidates(m_connection);
    candidates.setSql(stagedLines.arg(QStringLiteral("AND I.NRVENDAREST = :P_NRVENDAREST AND I.NRPRODCOMVEN = :P_NRPRODCOMVEN")));
    candidates.setParam(QStringLiteral("P_CDFILIAL"), m_filial);
    candidates.setParam(QStringLiteral("P_NRVENDAREST"), nrVendaRest);
    candidates.setParam(QStringLiteral("P_NRPRODCOMVEN"), nrProdComVen);
    candidates.open();
    const Platform::DataPacket lines = candidates.packet();
    candidates.close();
    if (lines.rows.isEmpty())
        return false;
    cancelLine(lines.rows.first(), now);
    return true;
}

void SalesSimulator::cancelLine(const QVariantList &line, const QDateTime &now)
{
    // The point of sale marks the kitchen's copy of the line as cancelled, and the tab line too.
    Platform::Query cancel(m_connection);
    cancel.setSql(QStringLiteral("UPDATE ITPEDIDOKIV SET IDSITITPEDKIV = 'C', DTCANCITPED = :P_DTCANCITPED "
                                 "WHERE CDFILIAL = :P_CDFILIAL AND NRPEDIDOKIV = :P_NRPEDIDOKIV "
                                 "AND NRITPEDIDOKIV = :P_NRITPEDIDOKIV"));
    cancel.setParam(QStringLiteral("P_DTCANCITPED"), now);
    cancel.setParam(QStringLiteral("P_CDFILIAL"), m_filial);
    cancel.setParam(QStringLiteral("P_NRPEDIDOKIV"), line[0]);
    cancel.setParam(QStringLiteral("P_NRITPEDIDOKIV"), line[1]);
    cancel.execute();
    // A line from a counter sale has no tab number, so there is no tab line to mark.
    if (!line[2].toString().isEmpty()) {
        Platform::Query tabLine(m_connection);
        tabLine.setSql(QStringLiteral("UPDATE ITCOMANDAVEN SET IDSTPRCOMVEN = '6' WHERE CDFILIAL = :P_CDFILIAL "
                                      "AND NRVENDAREST = :P_NRVENDAREST AND NRCOMANDA = :P_NRCOMANDA "
                                      "AND NRPRODCOMVEN = :P_NRPRODCOMVEN"));
        tabLine.setParam(QStringLiteral("P_CDFILIAL"), m_filial);
        tabLine.setParam(QStringLiteral("P_NRVENDAREST"), line[2]);
        tabLine.setParam(QStringLiteral("P_NRCOMANDA"), line[3]);
        tabLine.setParam(QStringLiteral("P_NRPRODCOMVEN"), line[4]);
        tabLine.execute();
    }
}

// Deletes the tab's rows of a random line that the kitchen already has. The staged copy is left
// alone, so the two sides then differ, as they do when a waiter removes a line.
int SalesSimulator::removeStagedTabLine()
{
    Platform::Query candidates(m_connection);
    candidates.setSql(QStringLiteral(
        "SELECT I.NRVENDAREST, I.NRCOMANDA, I.NRPRODCOMVEN "
        "FROM ITPEDIDOKIV I JOIN PEDIDOKIV P ON P.CDFILIAL = I.CDFILIAL AND P.NRPEDIDOKIV = I.NRPEDIDOKIV "
        "WHERE I.CDFILIAL = :P_CDFILIAL AND P.IDSTATUSPEDKIV <> '4' AND I.NRVENDAREST <> '' "
        "ORDER BY I.NRPEDIDOKIV DESC, I.NRITPEDIDOKIV LIMIT 40"));
    candidates.setParam(QStringLiteral("P_CDFILIAL"), m_filial);
    candidates.open();
    const Platform::DataPacket lines = candidates.packet();
    candidates.close();
    if (lines.rows.isEmpty())
        return 0;
    const QVariantList &line = pick(lines.rows);

    // The waiter takes a line off the tab after the kitchen got it: the line and its components go.
    int removed = 0;
    // Components go before the line they belong to, so no component is ever left without its line.
    for (const char *table : {"ITCOMANDAEST", "ITCOMANDAVEN"}) {
        Platform::Query remove(m_connection);
        remove.setSql(QStringLiteral("DELETE FROM %1 WHERE CDFILIAL = :P_CDFILIAL AND NRVENDAREST = :P_NRVENDAREST "
                                     "AND NRCOMANDA = :P_NRCOMANDA AND NRPRODCOMVEN = :P_NRPRODCOMVEN")
                          .arg(QString::fromLatin1(table)));
        remove.setParam(QStringLiteral("P_CDFILIAL"), m_filial);
        remove.setParam(QStringLiteral("P_NRVENDAREST"), line[0]);
        remove.setParam(QStringLiteral("P_NRCOMANDA"), line[1]);
        remove.setParam(QStringLiteral("P_NRPRODCOMVEN"), line[2]);
        // Each pass overwrites the count, so the value left is that of ITCOMANDAVEN. It is 0 when
        // the staged copy points to a tab line that was deleted before, and the method then
        // reports nothing removed.
        removed = remove.execute();
    }
    return removed > 0 ? 1 : 0;
}

// --- rounds and days

void SalesSimulator::inOneTransaction(const std::function<void()> &write)
{
    // Statements that write() runs directly and rows it only queues end up in the same
    // transaction, because the queues are flushed before the commit.
    m_connection.beginTransaction();
    try {
        write();
        flushAll();
        m_connection.commit();
    } catch (...) {
        discardAll();
        // A failed commit or a lost connection may have ended the transaction already, so it is
        // rolled back only if still open. The failure then goes on to the caller.
        if (m_connection.inTransaction())
            m_connection.rollback();
        throw;
    }
}

// Writes quantity new sales as if they were just made, and sometimes changes older orders. It
// writes no staging rows: the import has still to pick the sales up.
SalesSimulator::RoundSummary SalesSimulator::round(int quantity, const QDateTime &now)
{
    RoundSummary summary;
    m_now = now;
    // Clears m_now on a failure too; left set, it would cap the entry times of a later
    // historyDay() or showcase().
    const auto past = qScopeGuard([&] { m_now = QDateTime(); });
    inOneTransaction([&] {
        QList<Sale> sales;
        for (int i = 0; i < quantity; ++i) {
            // Most orders were just sent; a few waited long enough to be near or past the limit.
            const int age = chance(0.1) ? between(m_maxMinutes / 2, m_maxMinutes + 10) : between(0, 8);
            // With a store time of 20 minutes one sale in ten is 10 to 30 minutes old and the
            // others 0 to 8, plus up to 59 seconds.
            const QDateTime opened = now.addSecs(-60 * age - between(0, 59));
            // The lines are entered within two minutes of the opening but never after now.
            sales.append(makeSale(opened, qMin(now, opened.addSecs(120)), 5));
            // This reference points into the list, and append() may move the elements.
            // settlingSale() has finished its own copy by then, but sale must not be used after
            // the append.
            const Sale &sale = sales.last();
            if ((sale.kind == Kind::Comanda || sale.kind == Kind::Mesa) && chance(0.1))
                sales.append(settlingSale(sale, now));
        }
        for (const Sale &sale : sales) {
            writeSale(sale);
            summary.lines += int(sale.lines.size());
        }
        // Settling sales count too, so the total can be above quantity.
        summary.sales = int(sales.size());
        // The new sales are still only queued and not staged, so this and the removal below can
        // touch only orders staged earlier.
        if (chance(0.35))
            summary.cancelled = cancelStagedLine(now);
        if (chance(0.2))
            summary.removed = removeStagedTabLine();
    });
    return summary;
}

// Fills one past day up to about linhasDia lines and returns the number written. Sales are made
// first, then grouped into orders and numbered, and only then written, since the sale rows carry
// the order number.
int SalesSimulator::historyDay(const QDate &day)
{
    int lines = 0;
    inOneTransaction([&] {
        QList<Sale> sales;
        const QDateTime opening(day, QTime(11, 0));
        while (lines < m_options.linhasDia) {
            // Opening times fall between 11:00 and 23:00, and the lines of a tab follow within 40
            // minutes.
            const QDateTime opened = opening.addSecs(between(0, 12 * 3600));
            // The lines still missing are the limit of the sale, so the day ends close to its
            // target; a table's charge can take it one over.
            sales.append(makeSale(opened, opened.addSecs(40 * 60), m_options.linhasDia - lines));
            lines += int(sales.last().lines.size());
            const Sale &sale = sales.last();
            if ((sale.kind == Kind::Comanda || sale.kind == Kind::Mesa) && chance(0.1)
                && lines + sale.lines.size() <= m_options.linhasDia) {
                // Paid an hour after the opening, and only when the copied lines still fit in the
                // day.
                sales.append(settlingSale(sale, opened.addSecs(3600)));
                lines += int(sales.last().lines.size());
            }
        }
        QList<Order> orders = ordersOf(sales);
        if (!orders.isEmpty()) {
            // One block of numbers for the day, so that the board never draws one of them again.
            Support::TdtmKivProxCodigo numbering(m_connection);
            // The returned number is used as the first of a run: with 501 and three orders they
            // become 501, 502 and 503. An empty day asks for no numbers.
            const qlonglong first = numbering.PrxPedidoKiv(m_filial, int(orders.size())).toLongLong();
            for (int i = 0; i < orders.size(); ++i) {
                orders[i].number = Support::Ajusta(QString::number(first + i), 10);
                // Writes through the pointers into sales, so the loop below finds the number on
                // each staged line; lines that were not staged keep none.
                for (Line *line : orders[i].lines)
                    line->order = orders[i].number;
            }
        }
        for (const Sale &sale : sales)
            writeSale(sale);
        writeStaging(orders);
    });
    return lines;
}

// --- the demo's first look

const SalesSimulator::Product &SalesSimulator::product(const QString &code) const
{
    // Searches the dishes only, so a planned code that the store uses as a charge is reported as
    // missing too. The reference returned points into m_products.
    for (const Product &p : m_products)
        if (p.code == code)
            return p;
    throw Platform::Failure(QStringLiteral("A loja %1 não tem o produto %2 da demonstração.").arg(m_loja, code));
}

// Writes a fixed set of sales with known ages and returns the sale numbers of those that get a
// special status. Nothing is staged here: the caller has to stage the sales before it can look for
// their orders.
SalesSimulator::Showcase SalesSimulator::showcase(const QDateTime &now)
{
    struct Plan
    {
        Kind kind;
        int minutes;
        QString table, tab, tabText;
        struct PlanLine
        {
            const char *code;
            QString note;
            double quantity = 1;
        };
        QList<PlanLine> lines;
        // Only the first line is affected, because components are given while the sale has no line
        // yet.
        bool combination = false; // the first line has components
    };
    // With a store time of 20 minutes this is 16. The floor of 2 serves stores with next to no
    // time set.
    const int attention = qMax(2, m_maxMinutes * 8 / 10); // past 70 % of the store's time
    // Eleven minutes past the store's time: 31 where it is 20.
    const int late = m_maxMinutes + 11;
    // Tables and tabs above the numbers that rounds and history use: a tab of the same number
    // settled at the register on another day would show these as paid. They are older than the
    // orders a round sends just now, so that the board's first page, the oldest orders, shows them.
    const QList<Plan> plans = {
        {Kind::Mesa, 9, "42", "42", "RES MESA 42", {{"1001", "sem cebola"}, {"1002", {}}}},
        {Kind::Balcao, 20, {}, {}, {}, {{"1003", {}}, {"1004", "molho à parte e sem croutons"}}},
        {Kind::Mesa, attention, "47", "47", "RES MESA 47", {{"1004", {}}, {"1001", "bem passado, sem picles e sem cebola"}}},
        {Kind::Delivery, late, {}, "1045", "DLV 1045 RUA DAS FLORES, 120",
         {{"1001", {}}, {"1002", {}}, {"1003", "sem queijo ralado por cima"}, {"1004", {}}}},
        {Kind::Retirada, 16, "95", "1318", "PKR MARIA", {{"1003", "para viagem"}}},
        {Kind::Comanda, 13, {}, "388", "COMANDA 388", {{"1001", {}}, {"1004", {}}, {"1002", {}}}},
        {Kind::Mesa, 11, "50", "50", "RES MESA 50", {{"1001", {}, 2}, {"1004", {}, 0.5}}, true},
        {Kind::Mesa, 10, "43", "43", "RES MESA 43", {{"1004", {}, 0.5}, {"1003", "ao ponto", 1.5}}},
    };

    Showcase showcase;
    inOneTransaction([&] {
        for (const Plan &plan : plans) {
            Sale sale;
            sale.kind = plan.kind;
            // A single time serves the sale and all its lines, so the order's age is the planned
            // number of minutes.
            sale.opened = now.addSecs(-60 * plan.minutes);
            sale.table = plan.table;
            sale.tab = plan.tab;
            sale.tabText = plan.tabText;
            if (plan.kind == Kind::Balcao) {
                // The first register, not a random one, so the demo looks the same each time; its
                // numbers still come from the running counters.
                sale.register_ = m_registers.first();
                sale.number = nextCode(m_nextSeqVenda[sale.register_], wSeqVenda);
                sale.receipt = nextCode(m_nextReceipt[sale.register_], wReceipt);
            } else {
                sale.number = nextCode(m_nextVendaRest, wVendaRest);
                if (plan.kind == Kind::Retirada)
                    sale.ticket = QStringLiteral("R") + plan.tab;
            }
            // All lines of a tab share one coupon, so the tab gives one order per sector.
            const QString coupon = plan.kind == Kind::Balcao ? QString() : nextCode(m_nextCoupon, wCoupon);
            for (const Plan::PlanLine &planned : plan.lines) {
                Line line;
                line.number = Support::Ajusta(QString::number(sale.lines.size() + 1), wItem);
                line.coupon = coupon;
                // A code missing from the store raises a Failure here, and the transaction takes
                // back the sales before it.
                line.product = product(QString::fromLatin1(planned.code));
                line.note = planned.note;
                line.quantity = planned.quantity;
                line.entered = sale.opened;
                line.ticket = sale.ticket;
                if (plan.combination && sale.lines.isEmpty())
                    // two burgers with two portions of fries and one juice, as the tab stored them
                    line.components = {{QStringLiteral("1002"), 2, QStringLiteral("batata grande com cheddar")},
                                       {QStringLiteral("2002"), 1, {}}};
                sale.lines.append(line);
            }
            writeSale(sale);
            // Keeps the number just drawn together with the planned age, from which the caller
            // finds the order and writes its elapsed time.
            const Showcase::Order order{sale.number, plan.minutes};
            if (plan.kind == Kind::Retirada) {
                showcase.onHold = order;
            } else if (plan.minutes == attention) {
                showcase.attention = order;
            } else if (plan.minutes == late) {
                showcase.late = order;
            } else if (plan.kind == Kind::Comanda) {
                showcase.cancelled = order;
                // The number of the last line, 003 in a tab of three, is what cancelStagedLine()
                // later looks for.
                showcase.cancelledLine = sale.lines.last().number;
            }
        }
    });
    return showcase;
}
