/*
 * Writes made-up orders into the sale tables, cycling through four kinds, and can mark orders as
 * finished. The constructor loads the sector's products and the highest numbers in use;
 * addOrders() counts on from there in memory, reusing its prepared inserts. Because the numbers
 * are read once, another writer on the same filial and till could draw the same ones.
 * finishOldest() and finishAll() work on PEDIDOKIV, which addOrders() doesn't fill, so the orders
 * must have been stored there beforehand.
 */
#include "ScenarioSales.h"

#include "data_service/ServiceFunctions.h"
#include "platform/Failure.h"
#include "support/TextHelpers.h"

#include <QVariant>

namespace {

// The first four widths are repeated in the constructor's LENGTH conditions; change both together,
// or the numbers written won't be found by the next object.
constexpr int wVendaRest = 10, wCoupon = 10, wSeqVenda = 10, wReceipt = 6, wItem = 3;

QVariant null() { return QVariant(); }

} // namespace

ScenarioSales::ScenarioSales(Platform::Connection &connection, QString filial, QString loja, QString caixa,
                             QString setor)
    : m_connection(connection), m_filial(std::move(filial)), m_loja(std::move(loja)), m_caixa(std::move(caixa)),
      m_setor(std::move(setor))
{
    Platform::Query products(m_connection);
    // The fixed order makes the choice of products repeatable for the same data.
    products.setSql(QStringLiteral("SELECT CDPRODUTO FROM PRODLOJA WHERE CDLOJA = :L AND CDSETOR = :S ORDER BY CDPRODUTO"));
    products.setParam(QStringLiteral("L"), m_loja);
    products.setParam(QStringLiteral("S"), m_setor);
    for (products.open(); !products.eof(); products.next())
        m_products << products.value(QStringLiteral("CDPRODUTO")).toString();
    // addOrders() takes indexes modulo the size of this list, so an empty one would divide by
    // zero.
    if (m_products.isEmpty())
        throw Platform::Failure(QStringLiteral("a loja %1 não tem produtos do setor %2").arg(m_loja, m_setor));

    // The numbers are stored as text, where "9" sorts above "10". Limiting the search to one
    // length makes the text maximum the numeric maximum too.
    m_vendaRest = maxOf(QStringLiteral("SELECT MAX(NRVENDAREST) AS M FROM VENDAREST WHERE CDFILIAL = :F AND LENGTH(NRVENDAREST) = 10"));
    m_coupon = maxOf(QStringLiteral("SELECT MAX(NRSEQPRODCUP) AS M FROM ITCOMANDAVEN WHERE CDFILIAL = :F AND LENGTH(NRSEQPRODCUP) = 10"));
    m_seqVenda = maxOf(QStringLiteral("SELECT MAX(NRSEQVENDA) AS M FROM VENDA WHERE CDFILIAL = :F AND CDCAIXA = :C AND LENGTH(NRSEQVENDA) = 10"));
    m_receipt = maxOf(QStringLiteral("SELECT MAX(NRCUPOMFIS) AS M FROM VENDA WHERE CDFILIAL = :F AND CDCAIXA = :C AND LENGTH(NRCUPOMFIS) = 6"));
}

qlonglong ScenarioSales::maxOf(const QString &sql)
{
    Platform::Query query(m_connection);
    query.setSql(sql);
    query.setParam(QStringLiteral("F"), m_filial);
    query.setParam(QStringLiteral("C"), m_caixa);
    query.open();
    // MAX over no rows still yields one row, holding NULL, which converts to 0; the first number
    // drawn is then 1.
    return query.eof() ? 0 : query.value(QStringLiteral("M")).toString().toLongLong();
}

int ScenarioSales::scalar(const QString &sql)
{
    Platform::Query query(m_connection);
    query.setSql(sql);
    query.setParam(QStringLiteral("F"), m_filial);
    query.open();
    return query.eof() ? 0 : query.value(QStringLiteral("N")).toInt();
}

// The counter holds the last number used: at 41, the call moves it to 42 and returns 42 fitted to
// the width.
QString ScenarioSales::next(qlonglong &counter, int width)
{
    return Support::Ajusta(QString::number(++counter), width);
}

// Finds the insert by its full SQL text, so each pair of table and column list is prepared once.
// The list holds pointers, so a returned reference stays valid when more statements are added.
Platform::Query &ScenarioSales::statement(const QString &table, const QStringList &columns)
{
    // For table T with columns A and B this gives INSERT INTO T (A, B) VALUES (:A, :B); parameters
    // therefore carry the column names.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), columns.join(QStringLiteral(", :")));
    for (const auto &query : m_statements)
        if (query->sql() == sql)
            return *query;
    m_statements.push_back(std::make_unique<Platform::Query>(m_connection));
    m_statements.back()->setSql(sql);
    return *m_statements.back();
}

// Returns the number of order lines, not orders: 1,000 orders of 3 lines give 3,000. Component
// rows aren't counted.
int ScenarioSales::addOrders(int orders, int linesPerOrder, int newestMinutes, int oldestMinutes)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Columns and values are paired by position and must be equally long. Nulls are set explicitly
    // too, since a reused statement could otherwise keep the value of an earlier row.
    auto insert = [this](const QString &table, const QStringList &columns, const QVariantList &values) {
        Platform::Query &query = statement(table, columns);
        for (int i = 0; i < columns.size(); ++i)
            query.setParam(columns[i], values[i]);
        query.execute();
    };
    int written = 0;
    // One transaction for the whole call, so other connections see an order only together with its
    // lines.
    m_connection.beginTransaction();
    try {
        for (int o = 0; o < orders; ++o) {
            // Spreads the ages evenly, oldest first. For 60 orders from 29 to 1 minutes, o = 0
            // gives 29, o = 30 gives 29 - 840 / 59 = 15 and o = 59 gives 1. A single order takes
            // newestMinutes, which avoids dividing by zero.
            const int minutes = orders > 1 ? oldestMinutes - (oldestMinutes - newestMinutes) * o / (orders - 1) : newestMinutes;
            const QDateTime opened = now.addSecs(-qint64(minutes) * 60 - 7);
            // The turn is kept across calls, so a caller adding one order at a time still gets all
            // four kinds, although o is 0 each time.
            const int turn = m_orderTurn++ % 4;
            if (turn < 3) {
                // table service, delivery or a plain tab: one kitchen coupon for the order
                const QString venda = next(m_vendaRest, wVendaRest);
                const QString comanda = venda.right(6);
                const QString ds = turn == 0 ? QStringLiteral("RES %1").arg(o % 40 + 1)
                                 : turn == 1 ? QStringLiteral("DLV %1").arg(comanda)
                                             : QStringLiteral("CMD %1").arg(comanda);
                insert(QStringLiteral("VENDAREST"), {"CDFILIAL", "NRVENDAREST", "NRMESA", "CDLOJA", "DTHRABERMESA"},
                       {m_filial, venda, QString::number(o % 40 + 1), m_loja, opened});
                insert(QStringLiteral("COMANDAVEN"), {"CDFILIAL", "NRVENDAREST", "NRCOMANDA", "DSCOMANDA", "IDSTCOMANDA"},
                       {m_filial, venda, comanda, ds, QStringLiteral("A")});
                // Drawn once outside the loop, so all lines of the order share it.
                const QString coupon = next(m_coupon, wCoupon);
                for (int l = 1; l <= linesPerOrder; ++l) {
                    const QString item = Support::Ajusta(QString::number(l), wItem);
                    const bool combo = m_lineTurn++ % 5 == 4;
                    insert(QStringLiteral("ITCOMANDAVEN"),
                           {"CDFILIAL", "NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN", "NRSEQPRODCUP", "CDPRODUTO",
                            "QTPRODCOMVEN", "DTHRINCOMVEN", "TXPRODCOMVEN", "CDSENHAPED", "IDSTPRCOMVEN"},
                           {m_filial, venda, comanda, item, coupon, m_products[(o + l) % m_products.size()], 1.0,
                            opened, l == 1 ? QVariant(QStringLiteral("sem cebola")) : null(), null(), QStringLiteral("1")});
                    for (int c = 0; combo && c < 3; ++c)
                        insert(QStringLiteral("ITCOMANDAEST"),
                               {"CDFILIAL", "NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN", "CDPRODUTO", "QTPROCOMEST",
                                "TXPRODCOMVENEST"},
                               {m_filial, venda, comanda, item, m_products[(o + c) % m_products.size()], 1.0, null()});
                    ++written;
                }
            } else {
                // The fourth kind goes to VENDA and ITEMVENDA instead, with a sequence and a
                // receipt number from separate counters.
                const QString seq = next(m_seqVenda, wSeqVenda);
                insert(QStringLiteral("VENDA"),
                       {"CDFILIAL", "CDCAIXA", "NRSEQVENDA", "NRCUPOMFIS", "DTABERVENDA", "DTVENDA", "DTENTRVENDA",
                        "CDLOJA", "IDSITUVENDA"},
                       {m_filial, m_caixa, seq, next(m_receipt, wReceipt), opened, opened, opened, m_loja,
                        QStringLiteral("F")});
                bool combo = false;
                for (int l = 1; l <= linesPerOrder; ++l) {
                    combo = combo || m_lineTurn++ % 5 == 4;
                    insert(QStringLiteral("ITEMVENDA"),
                           {"CDFILIAL", "CDCAIXA", "NRSEQVENDA", "NRSEQUITVEND", "CDPRODUTO", "QTPRODVEND", "DSOBSITEMVENDA"},
                           {m_filial, m_caixa, seq, Support::Ajusta(QString::number(l), wItem),
                            m_products[(o + l) % m_products.size()], 1.0, null()});
                    ++written;
                }
                // These rows carry no line number, so the components are written once per order,
                // after its lines, however many of them are combos.
                for (int c = 0; combo && c < 3; ++c)
                    insert(QStringLiteral("ITEMVENDAEST"), {"CDFILIAL", "CDCAIXA", "NRSEQVENDA", "CDPRODUTO"},
                           {m_filial, m_caixa, seq, m_products[(o + c) % m_products.size()]});
            }
        }
        m_connection.commit();
    } catch (...) {
        // Undoes the rows but not the counters: numbers drawn by a failed call are skipped, not
        // reused.
        m_connection.rollback();
        throw;
    }
    return written;
}

// Finishes up to count orders, lowest number first, through the service function; returns fewer
// when fewer are open.
int ScenarioSales::finishOldest(int count)
{
    Platform::Query query(m_connection);
    query.setSql(QStringLiteral("SELECT NRPEDIDOKIV, QTTEMPOPEDKIV FROM PEDIDOKIV WHERE CDFILIAL = :F "
                                "AND IDSTATUSPEDKIV <> '4' ORDER BY NRPEDIDOKIV"));
    query.setParam(QStringLiteral("F"), m_filial);
    QList<QPair<QString, QString>> orders;
    for (query.open(); !query.eof() && orders.size() < count; query.next())
        orders.append({query.value(QStringLiteral("NRPEDIDOKIV")).toString(),
                       query.value(QStringLiteral("QTTEMPOPEDKIV")).toString()});
    // The list is complete and the query closed before the updates begin, so no read is left open
    // on the table being changed.
    query.close();
    for (const auto &[number, tempo] : orders) {
        // Passes back the tempo read with the order, so that the status change supplies the value
        // already stored.
        const auto result = Srv_Ovt05200::setUpdStatusVenda(m_filial, number, QStringLiteral("4"), tempo);
        if (result.isFailure())
            throw Platform::Failure(result.failureText());
    }
    return int(orders.size());
}

// Marks all of the filial's open orders with one statement, without the service call per order
// that finishOldest() makes.
int ScenarioSales::finishAll()
{
    Platform::Query update(m_connection);
    update.setSql(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4', DTULTATU = :D WHERE CDFILIAL = :F "
                                 "AND IDSTATUSPEDKIV <> '4'"));
    update.setParam(QStringLiteral("F"), m_filial);
    update.setParam(QStringLiteral("D"), QDateTime::currentDateTime());
    return update.execute();
}
