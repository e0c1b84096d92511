// kiv-admin and the speed-of-service history, as processes on both databases: a store made
// before the history gets it from kiv-admin schema, and kiv-admin historico prunes it by day.
#include "admin_cli/AdminCliFixture.h"
#include "platform/db/Query.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using Platform::DbKind;

namespace {

// Drives orders through their whole life with kiv-admin commands and checks the tables after each
// step. stage writes finished orders straight into the board's tables, setFinalizaPedidos moves
// them to PEDIDOKIVHIST and ITPEDIDOKIVHIST, historico deletes them from there by day, and
// relatorio reports on them from either place. A test must therefore stage and finish its orders
// before it can prune them. Other tests drop tables first, to see what the commands say without
// them and how schema adds them.
class HistoryCli : public AdminCliFixture
{
protected:
    /// An order of the kitchen with one line, placed on that day.
    void stage(const char *filial, const char *number, const char *placed)
    {
        // The text must match this format exactly; anything else gives an invalid QDateTime, which
        // would be bound as the order's date.
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(placed), QStringLiteral("yyyy-MM-dd HH:mm"));
        db->exec(QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DSCHAVEPEDKIV, DTPEDIDOKIV, IDSTATUSPEDKIV, "
                                "QTTEMPOPEDKIV, QTMAXPEDKIV, CDSETOR, DTULTATU) VALUES (:F, :N, :N, :D, '4', '001000', '30', "
                                "'01', :D)"),
                 {{"F", filial}, {"N", number}, {"D", when}});
        // The line number is fixed, so an order has one line. That lets the tests expect the same
        // counts, and the same list of orders, from the order tables and the line tables.
        db->exec(QStringLiteral("INSERT INTO ITPEDIDOKIV (CDFILIAL, NRPEDIDOKIV, NRITPEDIDOKIV, CDPRODUTO, QTPRODPEKIV) "
                                "VALUES (:F, :N, '0000000001', '1001', 1)"),
                 {{"F", filial}, {"N", number}});
    }

    // A null result reads as 0 through toInt.
    int count(const QString &sql) { return db->scalar(sql).toInt(); }
};

TEST_P(HistoryCli, AStoreMadeBeforeTheHistoryGetsItFromSchema)
{
    db->exec(QStringLiteral("DROP TABLE ITPEDIDOKIVHIST"));
    db->exec(QStringLiteral("DROP TABLE PEDIDOKIVHIST"));
    stage("0001", "0000000001", "2026-03-10 12:00");

    // the bulk finish removes nothing and says what to do
    ProgramRun run = kivAdmin({"setFinalizaPedidos", "0001", "01"});
    EXPECT_EQ(run.code, 1) << run.describe();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Crie-as com kiv-admin schema"))) << run.describe();
    // Both rows must survive the refusal: with no history tables to receive them, deleting them
    // from the board would lose the order.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV")), 1);
    // the report reads the board's orders and says the history is missing
    run = kivAdmin({"relatorio", "--filial", "0001", "--de", "2026-03-10", "--ate", "2026-03-10", "--saida", host.filePath("r")});
    // Unlike the bulk finish, the report succeeds without the history: it counts the order still
    // on the board and mentions the missing tables in its normal output.
    EXPECT_EQ(run.code, 0) << run.describe();
    EXPECT_TRUE(run.out.contains(QStringLiteral("1 pedido, 1 finalizado"))) << run.describe();
    EXPECT_TRUE(run.out.contains(QStringLiteral("não tem o histórico (crie-o com kiv-admin schema)"))) << run.describe();

    run = kivAdmin({"historico", "--ate", "2026-03-10"});
    EXPECT_EQ(run.code, 1) << run.describe();
    // The comparison is case-sensitive, and this message has a small \"crie-as\" where the bulk
    // finish has a capital one.
    EXPECT_TRUE(run.err.contains(QStringLiteral("crie-as com kiv-admin schema"))) << run.describe();

    run = kivAdmin({"schema"});
    EXPECT_EQ(run.code, 0) << run.describe();
    // schema runs here on a store that still has its other tables, and the exact text shows that
    // it made just the two missing ones.
    EXPECT_EQ(run.out, QStringLiteral("Tabelas do histórico criadas (PEDIDOKIVHIST, ITPEDIDOKIVHIST).\n"));
    run = kivAdmin({"setFinalizaPedidos", "0001", "01", "--caixa", "001"});
    EXPECT_EQ(run.code, 0) << run.describe();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV")), 0);
    // The register given with --caixa ends up in CDCAIXAFIN of the moved order.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIVHIST WHERE CDCAIXAFIN = '001'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIVHIST")), 1);
    run = kivAdmin({"relatorio", "--filial", "0001", "--de", "2026-03-10", "--ate", "2026-03-10", "--saida", host.filePath("r")});
    EXPECT_EQ(run.code, 0) << run.describe();
    // The same count as before the move, now that the board is empty and the order comes from the
    // history: moving an order must not change the report of its day.
    EXPECT_TRUE(run.out.contains(QStringLiteral("1 pedido, 1 finalizado"))) << run.describe();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Histórico desde 10/03/2026"))) << run.describe();

    // every table there: nothing to make
    run = kivAdmin({"schema"});
    EXPECT_EQ(run.code, 1) << run.describe();
    EXPECT_TRUE(run.err.contains(QStringLiteral("já contém tabelas"))) << run.describe();
}

TEST_P(HistoryCli, AStoreMadeBeforeTheCounterDeliveriesGetsTheirTableFromSchema)
{
    db->exec(QStringLiteral("DROP TABLE ENTREGAKIV"));
    ProgramRun run = kivAdmin({"schema"});
    EXPECT_EQ(run.code, 0) << run.describe();
    EXPECT_EQ(run.out, QStringLiteral("Tabela das entregas no balcão criada (ENTREGAKIV).\n"));
    // The query would fail on a missing table, so this shows that ENTREGAKIV is there as well as
    // empty.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ENTREGAKIV")), 0);
    run = kivAdmin({"schema"});
    EXPECT_EQ(run.code, 1) << run.describe();
    EXPECT_TRUE(run.err.contains(QStringLiteral("já contém tabelas"))) << run.describe();
}

TEST_P(HistoryCli, HistoricoPrunesUpToTheDayIncludedOfOneBranchOrOfAll)
{
    // The times sit on both edges of 10 March: 00:00 and 23:59 must go with --ate 2026-03-10, and
    // 00:00 of the 11th must stay. Branch 0002 reuses number 0000000001, so a delete that matched
    // by number alone would take the wrong order.
    stage("0001", "0000000001", "2026-03-09 23:59");
    stage("0001", "0000000002", "2026-03-10 00:00");
    stage("0001", "0000000003", "2026-03-10 23:59");
    stage("0001", "0000000004", "2026-03-11 00:00");
    stage("0002", "0000000001", "2026-03-10 12:00");
    for (const char *filial : {"0001", "0002"}) {
        const ProgramRun run = kivAdmin({"setFinalizaPedidos", QString::fromLatin1(filial)});
        ASSERT_EQ(run.code, 0) << run.describe();
    }
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIVHIST")), 5);
    const auto left = [this](const char *table) {
        QStringList out;
        Platform::Query q(db->connection());
        // A table name cannot be bound as a parameter, so it is put into the text.
        q.setSql(QStringLiteral("SELECT CDFILIAL, NRPEDIDOKIV FROM %1 ORDER BY CDFILIAL, NRPEDIDOKIV").arg(QLatin1String(table)));
        for (const QVariantList &row : q.packet().rows)
            out << row[0].toString() + QLatin1Char(' ') + row[1].toString();
        return out;
    };

    struct Step { QStringList args; const char *out; QStringList left; };
    // The steps share one store and must run in this order. Of five orders, the first step removes
    // none, as branch 0002 has nothing up to the 9th; the second removes three of branch 0001; the
    // third, without --filial, reaches the one of branch 0002 and leaves the order of the 11th.
    // The first date printed is that of the oldest order removed: 09/03, then 10/03.
    const Step steps[] = {
        {{"--ate", "2026-03-09", "--filial", "0002"}, "Nenhum pedido feito até 09/03/2026 no histórico da filial 0002: nada foi apagado.\n",
         {"0001 0000000001", "0001 0000000002", "0001 0000000003", "0001 0000000004", "0002 0000000001"}},
        {{"--ate", "2026-03-10", "--filial", "0001"}, "3 pedidos feitos de 09/03/2026 a 10/03/2026 apagados do histórico da filial 0001.\n",
         {"0001 0000000004", "0002 0000000001"}},
        {{"--ate", "2026-03-10"}, "1 pedidos feitos de 10/03/2026 a 10/03/2026 apagados do histórico de todas as filiais.\n",
         {"0001 0000000004"}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.args.join(' ').toStdString());
        const ProgramRun run = kivAdmin(QStringList{"historico"} + s.args);
        EXPECT_EQ(run.code, 0) << run.describe();
        EXPECT_EQ(run.out, QString::fromUtf8(s.out));
        EXPECT_EQ(left("PEDIDOKIVHIST"), s.left);
        EXPECT_EQ(left("ITPEDIDOKIVHIST"), s.left);
    }
    const ProgramRun report = kivAdmin({"relatorio", "--filial", "0001", "--de", "2026-03-10", "--ate", "2026-03-11",
                                        "--saida", host.filePath("r")});
    EXPECT_EQ(report.code, 0) << report.describe();
    // The one order left is of 11 March, so the history now starts there, and the 10th, which the
    // report also covers, gets the warning.
    EXPECT_TRUE(report.out.contains(QStringLiteral("Histórico desde 11/03/2026"))) << report.describe();
    EXPECT_TRUE(report.out.contains(QStringLiteral("Os dias antes de 11/03/2026 podem estar incompletos."))) << report.describe();
}

// Covers the HistoryCli test further down too: googletest pairs tests with instantiations when it
// starts, whatever their order in the source.
INSTANTIATE_TEST_SUITE_P(Db, HistoryCli, kBothDatabases, dbKindName);

} // namespace

namespace {

// A day of today or later would take today's orders, or the whole history, with it.
TEST_P(HistoryCli, HistoricoRefusesTodayAndLaterUnlessForced)
{
    const QDate hoje = QDate::currentDate();
    const QString ontem = hoje.addDays(-1).toString(Qt::ISODate);
    // The digits and colon in the format are not date codes, so they are copied as they stand and
    // give noon of that day in the form stage parses.
    stage("0001", "0000000001", qPrintable(hoje.addDays(-3).toString(QStringLiteral("yyyy-MM-dd 12:00"))));
    stage("0001", "0000000002", qPrintable(ontem + QStringLiteral(" 12:00")));
    stage("0001", "0000000003", qPrintable(hoje.toString(QStringLiteral("yyyy-MM-dd 00:01"))));
    ASSERT_EQ(kivAdmin({"setFinalizaPedidos", "0001"}).code, 0);
    const auto kept = [this] { return count(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIVHIST")); };

    for (const QString &ate : {hoje.toString(Qt::ISODate), hoje.addDays(1).toString(Qt::ISODate), QStringLiteral("9999-12-31")}) {
        SCOPED_TRACE(ate.toStdString());
        const ProgramRun run = kivAdmin({"historico", "--ate", ate});
        // A refused day exits 2, whereas missing history tables exit 1.
        EXPECT_EQ(run.code, 2) << run.describe();
        EXPECT_TRUE(run.err.contains(QStringLiteral("não é anterior a hoje"))) << run.describe();
        EXPECT_TRUE(run.err.contains(QStringLiteral("--forcar"))) << run.describe();
        EXPECT_EQ(kept(), 3);
    }

    // Yesterday is the latest day accepted without --forcar. It takes the orders of three days ago
    // and of yesterday, and leaves the one of today at 00:01.
    ProgramRun run = kivAdmin({"historico", "--ate", ontem});
    EXPECT_EQ(run.code, 0) << run.describe();
    EXPECT_EQ(run.out, QStringLiteral("2 pedidos feitos de %1 a %2 apagados do histórico de todas as filiais.\n")
                           .arg(hoje.addDays(-3).toString(QStringLiteral("dd/MM/yyyy")),
                                hoje.addDays(-1).toString(QStringLiteral("dd/MM/yyyy"))));
    EXPECT_EQ(kept(), 1);

    run = kivAdmin({"historico", "--ate", hoje.toString(Qt::ISODate), "--forcar"});
    EXPECT_EQ(run.code, 0) << run.describe();
    EXPECT_EQ(kept(), 0);
    // The lines must go with their orders, or they would stay in the history with no order to
    // belong to.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIVHIST")), 0);
}

} // namespace
