// The customer order across sectors: its key, its state for the pickup screen, its delivery.

#include "ServiceFixture.h"
#include "data_service/PedidosCliente.h"
#include "data_service/StatementCatalog.h"
#include "support/Clock.h"


using namespace Srv_Ovt05200;

// A table of keys, each with the customer order it must belong to. A complete "C|" or "B|" key
// loses its last field, the sector, so "B|001|55|01" and "B|001|55|02" both become "B|001|55" and
// count as one order; other forms come back whole.
TEST(ChavePedidoCliente, EachKindOfKey)
{
    // The adjacent literals "0001100" "01" join into the single key "000110001", so that row too
    // expects its input unchanged.
    const struct { const char *chave, *cliente; } casos[] = {
        {"C|100|01", "C|100"},                  // kitchen coupon: without its sector
        {"C|100|0000", "C|100"},                // the products without sector belong to it too
        {"B|001|55|02", "B|001|55"},            // counter sale: register and sale
        {"L|7|3|12|01", "L|7|3|12|01"},         // tab line without coupon: an order of its own
        {"0001100" "01", "000110001"},          // a key of the older form stands alone
        {"C|100", "C|100"},                     // not of the coupon's form: left whole
        {"B|001|55", "B|001|55"},
        {"", ""},
    };
    for (const auto &caso : casos)
        EXPECT_EQ(chavePedidoCliente(QString::fromUtf8(caso.chave)), QString::fromUtf8(caso.cliente)) << caso.chave;
}

// Helpers for the usual path of a test: sales go in through vendas, importaTudo stages them as one
// order per sector, finaliza ends one of those orders, and estado reads what the pickup screen
// would show.
class PedidosClienteTest : public ServiceTest
{
protected:
    // minutos is how long a ready order stays listed, and tempos feeds the estimates. The check is
    // an EXPECT because an ASSERT cannot be used in a function that returns a value; after a
    // failure the caller gets e as the call left it.
    EstadoClientes estado(bool nomes = false, int minutos = 10, const TemposProdutos *tempos = nullptr)
    {
        EstadoClientes e;
        const auto r = getPedidosCliente(QStringLiteral("0001"), minutos, nomes, tempos, e);
        EXPECT_FALSE(r.isFailure()) << r.failureText().toStdString();
        return e;
    }
    // Gives the label alone, or the label, a space and the name when there is one, so comparing
    // these strings also proves that no name came along unasked.
    static QStringList rotulos(const QList<PedidoCliente> &lista)
    {
        QStringList out;
        for (const PedidoCliente &p : lista)
            out << p.rotulo + (p.nome.isEmpty() ? QString() : QLatin1Char(' ') + p.nome);
        return out;
    }
    /// Imports every sector (register 002) and gives the staged order numbers by key.
    QHash<QString, QString> importaTudo()
    {
        const auto r = importa(QStringLiteral("002"));
        EXPECT_FALSE(r.isFailure()) << r.failureText().toStdString();
        QHash<QString, QString> numeros;
        const auto p = select(QStringLiteral("SELECT DSCHAVEPEDKIV, NRPEDIDOKIV FROM PEDIDOKIV"));
        // A repeated key would replace the earlier entry, so the size counts distinct keys, not
        // rows.
        for (int i = 0; i < p.rows.size(); ++i)
            numeros.insert(cell(p, i, "DSCHAVEPEDKIV"), cell(p, i, "NRPEDIDOKIV"));
        return numeros;
    }
    // Finishes one sector's order (status 4) with a preparation time of five minutes. A failed
    // ASSERT here leaves only this helper; the calling test goes on.
    void finaliza(const QString &numero)
    {
        const auto r = setUpdStatusVenda(QStringLiteral("0001"), numero, QStringLiteral("4"), QStringLiteral("000500"));
        ASSERT_FALSE(r.isFailure()) << r.failureText().toStdString();
    }
};

TEST_P(PedidosClienteTest, ReadyOnlyWhenEverySectorFinishedAndBackInPreparationWhenRecovered)
{
    // one counter sale with a kitchen and a bar product, one tab coupon with a ticket code
    CounterLine cozinha;
    cozinha.venda = QStringLiteral("55");
    cozinha.cupomFiscal = QStringLiteral("900");
    vendas->counter(cozinha);
    // The copy keeps sale 55 and its coupon; only line and product differ. Product 2001 belongs to
    // sector 02, so the sale is staged as two orders.
    CounterLine bar = cozinha;
    bar.linha = QStringLiteral("2");
    bar.produto = QStringLiteral("2001");
    vendas->counter(bar);
    TabLine mesa;
    mesa.senha = QStringLiteral("A17");
    mesa.cupom = QStringLiteral("300");
    vendas->tab(mesa);

    const auto numeros = importaTudo();
    ASSERT_EQ(numeros.size(), 3);
    const QString nrCozinha = numeros.value(QStringLiteral("B|001|55|01"));
    const QString nrBar = numeros.value(QStringLiteral("B|001|55|02"));
    // value() gives an empty string for an absent key, which would turn into 0 in the label
    // computed below.
    ASSERT_FALSE(nrCozinha.isEmpty());
    ASSERT_FALSE(nrBar.isEmpty());
    // the counter sale is labelled by its lowest order number, the tab coupon by its ticket
    const QString rotuloVenda = QString::number(std::min(nrCozinha.toInt(), nrBar.toInt())).rightJustified(3, QLatin1Char('0'));

    EstadoClientes e = estado();
    // Three staged orders but two customer orders: both sectors of sale 55 count as one.
    EXPECT_EQ(e.preparo.size(), 2);
    EXPECT_TRUE(rotulos(e.preparo).contains(rotuloVenda)) << rotulos(e.preparo).join(',').toStdString();
    EXPECT_TRUE(rotulos(e.preparo).contains(QStringLiteral("A17")));
    EXPECT_TRUE(e.pronto.isEmpty());

    finaliza(nrCozinha);
    e = estado();
    EXPECT_EQ(rotulos(e.preparo).size(), 2) << "the bar still prepares its part";
    EXPECT_TRUE(e.pronto.isEmpty());

    finaliza(nrBar);
    e = estado();
    EXPECT_EQ(rotulos(e.pronto), QStringList{rotuloVenda});
    EXPECT_EQ(rotulos(e.preparo), QStringList{QStringLiteral("A17")});

    // Only the bar's order is brought back. The kitchen's stays finished, yet the whole customer
    // order must leave the ready list.
    bool alterado = false;
    ASSERT_FALSE(setStatusPedidoRec(QStringLiteral("0001"), nrBar, alterado).isFailure());
    e = estado();
    EXPECT_TRUE(e.pronto.isEmpty());
    EXPECT_TRUE(rotulos(e.preparo).contains(rotuloVenda));
}

TEST_P(PedidosClienteTest, DeliveredLeavesOnceAndAFinishAfterARecoveryShowsAgain)
{
    // The clock is fixed because the ready moment is the time of the finish, and the delivery
    // below is recorded against exactly that moment.
    Support::Clock::setNow(hoje(12, 30));
    CounterLine venda;
    venda.senha = QStringLiteral("42");
    vendas->counter(venda);
    const auto numeros = importaTudo();
    ASSERT_EQ(numeros.size(), 1);
    const QString numero = numeros.begin().value();
    finaliza(numero);
    EstadoClientes e = estado();
    ASSERT_EQ(rotulos(e.pronto), QStringList{QStringLiteral("42")});
    const PedidoCliente pronto = e.pronto.first();
    EXPECT_EQ(pronto.chave, QStringLiteral("B|001|1"));
    EXPECT_EQ(pronto.desde, hoje(12, 30));

    bool gravou = false;
    // A delivery is identified by the customer order's key together with its ready moment; gravou
    // tells whether this call wrote the row.
    ASSERT_FALSE(setEntregaPedido(QStringLiteral("0001"), pronto.chave, pronto.desde, QStringLiteral("003"), gravou).isFailure());
    EXPECT_TRUE(gravou);
    EXPECT_TRUE(estado().pronto.isEmpty());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT CDCAIXA FROM ENTREGAKIV")).toString(), QStringLiteral("003"));
    // a second mark of the same ready moment writes nothing
    ASSERT_FALSE(setEntregaPedido(QStringLiteral("0001"), pronto.chave, pronto.desde, QStringLiteral("003"), gravou).isFailure());
    EXPECT_FALSE(gravou);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ENTREGAKIV")).toInt(), 1);

    // brought back, finished again later: ready again until handed over anew
    Support::Clock::setNow(hoje(12, 33));
    bool alterado = false;
    ASSERT_FALSE(setStatusPedidoRec(QStringLiteral("0001"), numero, alterado).isFailure());
    EXPECT_EQ(rotulos(estado().preparo), QStringList{QStringLiteral("42")});
    // The delivery row for 12:30 is still there, but this finish makes 12:35 the ready moment,
    // which has no delivery yet, so the order shows again.
    Support::Clock::setNow(hoje(12, 35));
    finaliza(numero);
    EXPECT_EQ(rotulos(estado().pronto), QStringList{QStringLiteral("42")});
}

TEST_P(PedidosClienteTest, ReadyLeavesAfterItsTimeAndNamesOnlyWhenAsked)
{
    Support::Clock::setNow(hoje(12, 0));
    CounterLine venda;
    // The sale carries both a client and a consumer, while the label expected below has a single
    // name.
    venda.cliente = QStringLiteral("000001");
    venda.consumidor = QStringLiteral("000002");
    vendas->counter(venda);
    const auto numeros = importaTudo();
    finaliza(numeros.begin().value());

    // With the default window of 10 minutes the order is listed at 9 and gone at 11. The number is
    // padded to three digits, so order 7 would read "007".
    const struct { int minutosDepois; bool nomes; QStringList pronto; } casos[] = {
        {0, false, {QStringLiteral("%1").arg(numeros.begin().value().toInt(), 3, 10, QLatin1Char('0'))}},
        {9, true, {QStringLiteral("%1 JOÃO PEREIRA").arg(numeros.begin().value().toInt(), 3, 10, QLatin1Char('0'))}},
        {11, false, {}},
    };
    for (const auto &caso : casos) {
        // Only the clock moves between the cases; nothing is written, so the order leaves the list
        // by time alone.
        Support::Clock::setNow(hoje(12, caso.minutosDepois));
        EXPECT_EQ(rotulos(estado(caso.nomes).pronto), caso.pronto) << caso.minutosDepois << " min";
    }
}

TEST_P(PedidosClienteTest, EstimateFromTheMediansOfItsProductsOnlyWithEnoughHistory)
{
    Support::Clock::setNow(hoje(13, 0));
    // 20 finished orders of 1001 taking 6 minutes, 19 of 2001 taking 3
    for (int i = 1; i <= 20; ++i) {
        CounterLine v;
        v.venda = QString::number(100 + i);
        vendas->counter(v);
        // Sales 101 to 119 get a bar line as well and sale 120 does not, which leaves 2001 one
        // order short of the 20 that 1001 has.
        if (i < 20) {
            CounterLine b = v;
            b.linha = QStringLiteral("2");
            b.produto = QStringLiteral("2001");
            vendas->counter(b);
        }
    }
    importaTudo();
    const auto abertos = select(QStringLiteral("SELECT NRPEDIDOKIV, CDSETOR FROM PEDIDOKIV"));
    for (int i = 0; i < abertos.rows.size(); ++i) {
        // The time goes by sector: six minutes for the kitchen's 20 orders, three for the bar's
        // 19. As the 20 are equal, the median of 1001 is exactly 6.0.
        const QString tempo = cell(abertos, i, "CDSETOR") == QStringLiteral("01") ? QStringLiteral("000600") : QStringLiteral("000300");
        ASSERT_FALSE(setUpdStatusVenda(QStringLiteral("0001"), cell(abertos, i, "NRPEDIDOKIV"), QStringLiteral("4"), tempo).isFailure());
    }
    TemposProdutos tempos;
    ASSERT_FALSE(getTemposProdutos(QStringLiteral("0001"), 28, tempos).isFailure());
    EXPECT_EQ(tempos.pedidos.value(QStringLiteral("1001")), 20);
    EXPECT_EQ(tempos.pedidos.value(QStringLiteral("2001")), 19);
    EXPECT_DOUBLE_EQ(tempos.mediana.value(QStringLiteral("1001")), 6.0);

    // two open orders placed two minutes ago: one of 1001 alone, one with 2001 beside it
    CounterLine so;
    so.venda = QStringLiteral("500");
    // Two minutes before the fixed 13:00. The copies made below keep this opening time, so both
    // open sales have waited equally long.
    so.abertura = hoje(12, 58);
    so.senha = QStringLiteral("S1");
    vendas->counter(so);
    CounterLine mista = so;
    mista.venda = QStringLiteral("501");
    mista.senha = QStringLiteral("S2");
    vendas->counter(mista);
    CounterLine mistaBar = mista;
    mistaBar.linha = QStringLiteral("2");
    mistaBar.produto = QStringLiteral("2001");
    vendas->counter(mistaBar);
    importaTudo();
    const EstadoClientes e = estado(false, 10, &tempos);
    ASSERT_EQ(e.preparo.size(), 2);
    // The list's order is not assumed; the ticket tells the two apart. S1 gets 6 - 2 = 4 minutes,
    // while S2 gets no estimate at all, although 1001 in it has enough history.
    for (const PedidoCliente &p : e.preparo) {
        if (p.rotulo == QStringLiteral("S1"))
            EXPECT_EQ(p.estimativaMin, std::optional<int>(4)) << "6 minutes of median, 2 gone";
        else
            EXPECT_EQ(p.estimativaMin, std::nullopt) << "2001 is in 19 finished orders only";
    }
}

/// The plan of a statement for branch 0001 and a recent moment, one line per step.
QString planOf(TestDatabase &db, const QString &sql)
{
    // One set of values serves the three statements: the ready moment is today's noon and the
    // history starts 28 days before it.
    return db.plan(sql, {{"P_CDFILIAL", "0001"}, {"P_DTPRONTO", hoje(12, 0)}, {"P_DTINICIO", hoje(12, 0).addDays(-28)}});
}

TEST_P(PedidosClienteTest, ReadsAreServedByIndexesNotByTheWholeFinishedList)
{
    const bool sqlite = GetParam() == Platform::DbKind::SQLite;
    // PostgreSQL's planner rightly reads a small table whole, so the plan means something only
    // with many rows. 20000 orders six minutes apart span about 83 days.
    if (!sqlite) {
        // three months of finished orders and their statistics
        db->exec(QStringLiteral(
            "INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DSCHAVEPEDKIV, DTPEDIDOKIV, IDSTATUSPEDKIV, QTTEMPOPEDKIV, "
            "CDSETOR, DTULTATU) "
            "SELECT '0001', LPAD(G::TEXT, 10, '0'), 'C|' || G || '|01', TIMESTAMP '2025-12-01 11:00' + G * INTERVAL '6 minutes', "
            "'4', '002000', '01', TIMESTAMP '2025-12-01 11:20' + G * INTERVAL '6 minutes' FROM GENERATE_SERIES(1, 20000) G"));
        // Each delivery matches a finished order above: the same key without "|01" and the same
        // ready moment, 20 minutes after the order was placed.
        db->exec(QStringLiteral(
            "INSERT INTO ENTREGAKIV (CDFILIAL, DSCHAVEPEDKIV, DTPRONTOPEDKIV, DTENTREGAKIV) "
            "SELECT '0001', 'C|' || G, TIMESTAMP '2025-12-01 11:20' + G * INTERVAL '6 minutes', "
            "TIMESTAMP '2025-12-01 11:22' + G * INTERVAL '6 minutes' FROM GENERATE_SERIES(1, 20000) G"));
        // The planner goes by stored statistics, which would not yet reflect the bulk inserts.
        for (const char *table : {"PEDIDOKIV", "ITPEDIDOKIV", "ENTREGAKIV"})
            db->exec(QStringLiteral("ANALYZE %1").arg(QLatin1String(table)));
    }
    // The index names are checked on SQLite only; P and H are the aliases the plan shows for the
    // tables.
    const struct { const char *statement; QStringList sqlite; } cases[] = {
        {"adqPedidosCliente", {"P USING INDEX XPEDIDOKIV_BOARD", "P USING INDEX XPEDIDOKIV_FINAL"}},
        {"adqEntregasCliente", {"ENTREGAKIV USING INDEX XENTREGAKIV_PRONTO"}},
        {"adqTemposProdutos", {"P USING INDEX XPEDIDOKIV_FINAL", "H USING INDEX XPEDIDOKIVHIST_FINAL"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        const QString sql = StatementCatalog::instance().form(QLatin1String(c.statement), GetParam());
        const QString plan = planOf(*db, sql);
        if (sqlite) {
            // Whole plan lines are compared, so this catches a bare "SCAN P" and not a longer line
            // that begins with it; the SEARCH check below then demands the named index.
            for (const char *table : {"SCAN P", "SCAN H", "SCAN ENTREGAKIV"})
                EXPECT_FALSE(plan.split(QLatin1Char('\n')).contains(QLatin1String(table))) << plan.toStdString();
            for (const QString &index : c.sqlite)
                EXPECT_TRUE(plan.contains(QStringLiteral("SEARCH ") + index)) << index.toStdString() << "\n" << plan.toStdString();
        } else {
            // PostgreSQL shows unquoted names in lower case. Being a substring, this also matches
            // a sequential scan of a table whose name merely begins with pedidokiv.
            EXPECT_FALSE(plan.contains(QStringLiteral("Seq Scan on pedidokiv"))) << plan.toStdString();
            EXPECT_FALSE(plan.contains(QStringLiteral("Seq Scan on entregakiv"))) << plan.toStdString();
        }
    }
}

// Runs each TEST_P above once per database kind; GetParam() gives the kind of the current run.
INSTANTIATE_TEST_SUITE_P(Db, PedidosClienteTest, kBothDatabases, dbKindName);
