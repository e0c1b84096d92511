/*
 * Tests the data service's order writes, bulk finish and read lists against a real database, once
 * for each database kind named where the suite is instantiated. A test stages orders either
 * directly in the tables or by adding source sales and running the import, calls the service
 * function, then reads the rows back and compares them as text. Writes that stamp the current
 * moment become predictable because the service's clock is set first. Cases in a loop rebuild the
 * database before staging, so no order, number or injected failure is carried from one case to the
 * next. Tests on concurrency add connections or threads of their own to play another board.
 */
#include "ServiceFixture.h"

#include "platform/dataset/ClientDataSet.h"
#include "support/Clock.h"

#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <tuple>

using namespace Srv_Ovt05200;
using Platform::DbKind;

namespace {

// Adds to the service fixture what these tests share: staging of orders, a text form of the order
// table, removal of the injected failure, and the small table of label times. Expected values in
// the tests are built on the constants used here, so a change to a default changes many
// expectations.
class Updates : public ServiceTest
{
protected:
    /// A staged order with one line per product, written as the import writes them.
    void pedido(const QString &filial, const QString &nr, const QString &tipo, const QString &status,
                const QDateTime &dtUltAtu = {}, const QStringList &produtos = {QStringLiteral("1001")},
                const QString &ds = QStringLiteral("12"))
    {
        // The key joins branch and number, as in "00010000000001", so two branches can hold the
        // same order number under different keys. Orders start in sector 01 with the time 000500,
        // which the tests read as "not written yet". A dtUltAtu that is not valid goes in as NULL,
        // and estados() then ends its row with a bare space.
        db->exec(QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DSPEDIDOKIV, DSCHAVEPEDKIV, DTPEDIDOKIV, IDSTATUSPEDKIV, "
                                "DSTIPOPEDKIV, CDSETOR, QTTEMPOPEDKIV, DTULTATU) VALUES (:F, :N, :D, :K, :DT, :S, :T, '01', '000500', :U)"),
                 {{"F", filial}, {"N", nr}, {"D", ds}, {"K", filial + nr}, {"DT", hoje(8)}, {"S", status}, {"T", tipo},
                  {"U", dtUltAtu.isValid() ? QVariant(dtUltAtu) : QVariant()}});
        // The counter is raised before use, so the first line is 0000000001. A product named twice
        // in the list gives two lines with numbers of their own.
        int n = 0;
        for (const QString &produto : produtos)
            db->exec(QStringLiteral("INSERT INTO ITPEDIDOKIV (CDFILIAL, NRPEDIDOKIV, NRITPEDIDOKIV, CDPRODUTO, QTPRODPEKIV) "
                                    "VALUES (:F, :N, :I, :P, 1)"),
                     {{"F", filial}, {"N", nr}, {"I", QStringLiteral("%1").arg(++n, 10, 10, QLatin1Char('0'))}, {"P", produto}});
    }
    /// "BRANCH NUMBER STATUS TIME LASTUPDATE" of every staged order.
    QStringList estados()
    {
        // One string per order keeps a whole table comparable in one check. An order never updated
        // has no time to format, so its string ends in a space, as in "0001 0000000002 1 000500 ".
        QStringList out;
        // Sorting by branch and then number fixes the position of each order, whatever order the
        // rows were inserted or updated in. Tests that take value(0) or value(1) depend on it.
        const auto p = select(QStringLiteral("SELECT CDFILIAL, NRPEDIDOKIV, IDSTATUSPEDKIV, QTTEMPOPEDKIV, DTULTATU FROM PEDIDOKIV "
                                             "ORDER BY CDFILIAL, NRPEDIDOKIV"));
        // The five values go into a single arg() call, which replaces the markers in one pass. A
        // stored text holding a percent sign and a digit is therefore not taken for a marker.
        for (int i = 0; i < p.rows.size(); ++i)
            out << QStringLiteral("%1 %2 %3 %4 %5").arg(cell(p, i, "CDFILIAL"), cell(p, i, "NRPEDIDOKIV"), cell(p, i, "IDSTATUSPEDKIV"),
                                                        cell(p, i, "QTTEMPOPEDKIV"),
                                                        p.rows[i][p.columnIndex(QStringLiteral("DTULTATU"))].toDateTime().toString(QStringLiteral("HH:mm")));
        return out;
    }
    // Takes away the failure that falhaQuando() put on the table, so the same call can be repeated
    // and must now succeed.
    void dropTrigger(const QString &table)
    {
        // PostgreSQL ties a trigger's name to its table and wants "ON table" in the statement;
        // SQLite's DROP TRIGGER takes the name alone and would reject the rest.
        db->exec(QStringLiteral("DROP TRIGGER FALHA_INJETADA%1").arg(db->kind() == DbKind::SQLite ? QString() : QStringLiteral(" ON ") + table));
    }
    /// The columns of the label times' table.
    static void tabelaTempos(Platform::ClientDataSet &t)
    {
        // The three names are those tempoDe() looks up, and the service functions are handed the
        // table with just these columns.
        t.addFieldDef(QStringLiteral("CDFILIAL"), Platform::FieldType::String, 4);
        t.addFieldDef(QStringLiteral("NRPEDIDOKIV"), Platform::FieldType::String, 10);
        t.addFieldDef(QStringLiteral("QTTEMPOPEDKIV"), Platform::FieldType::String, 10);
        // Comes last because the dataset is built from the definitions above it; rows can be
        // appended from here on.
        t.createDataSet();
    }
    // Appends one row of label time. Rows keep the order of the calls, which matters where a test
    // expects a failure at the second row or repeats an order to see which value stays.
    static void tempoDe(Platform::ClientDataSet &t, const char *filial, const char *nr, const char *tempo)
    {
        t.append();
        t.fieldByName(QStringLiteral("CDFILIAL")).setAsString(QLatin1String(filial));
        t.fieldByName(QStringLiteral("NRPEDIDOKIV")).setAsString(QLatin1String(nr));
        t.fieldByName(QStringLiteral("QTTEMPOPEDKIV")).setAsString(QLatin1String(tempo));
        // The row belongs to the table once it is posted; until then it is still being edited.
        t.post();
    }
    // A fixed moment, so the last update of a write made under this clock reads 10:00, and times
    // set a number of seconds before it can be worked out by hand.
    const QDateTime agora{QDate(2024, 5, 15), QTime(10, 0)};
};

// Three orders are staged, two in branch 0001 and one in branch 0002 that shares number
// 0000000001. Comparing the whole table shows both that the addressed order changed and that its
// namesake in the other branch did not.
TEST_P(Updates, SetUpdStatusVendaStoresCodeTimeAndNowAsGiven)
{
    // The field estados is the complete table expected after the call, not just the changed row,
    // so a write that reaches too far fails the case.
    struct Case { const char *name; const char *nr; const char *status; const char *tempo; QStringList estados; Alteracao alteracao; };
    // Status 9 is stored as given: the call does not check the code against a list. For number
    // 0000000099 no row matches, which is told as ForaDoQuadro with an empty result and not as a
    // failure.
    const Case cases[] = {
        {"existente", "0000000001", "4", "013000", {"0001 0000000001 4 013000 10:00", "0001 0000000002 1 000500 ", "0002 0000000001 1 000500 "}, Alteracao::Feita},
        {"codigo desconhecido", "0000000002", "9", "000700", {"0001 0000000001 1 000500 ", "0001 0000000002 9 000700 10:00", "0002 0000000001 1 000500 "}, Alteracao::Feita},
        {"numero inexistente", "0000000099", "4", "010000", {"0001 0000000001 1 000500 ", "0001 0000000002 1 000500 ", "0002 0000000001 1 000500 "}, Alteracao::ForaDoQuadro},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilding must come before the staging: the cases reuse the same branch and number
        // pairs, and a row left from the case before would appear in the comparison.
        recria();
        pedido(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("MESA"), QStringLiteral("1"));
        pedido(QStringLiteral("0001"), QStringLiteral("0000000002"), QStringLiteral("MESA"), QStringLiteral("1"));
        pedido(QStringLiteral("0002"), QStringLiteral("0000000001"), QStringLiteral("MESA"), QStringLiteral("1"));
        // Set before the call because the write takes its DTULTATU from this clock; the changed
        // row then ends in 10:00 while the untouched ones keep an empty time.
        Support::Clock::setNow(agora);
        const auto result = setUpdStatusVenda(QStringLiteral("0001"), QLatin1String(c.nr), QLatin1String(c.status), QLatin1String(c.tempo));
        // An empty result means the call went through without an error and has no rows to hand
        // back. Whether something was written is told apart, by alteracao().
        EXPECT_TRUE(result.isEmpty());
        EXPECT_EQ(estados(), c.estados);
        // what it says it did is what the rows show
        EXPECT_EQ(result.alteracao(), c.alteracao);
        // alterou() is the short form of the same answer, so it has to be true for Feita and false
        // for ForaDoQuadro.
        EXPECT_EQ(result.alterou(), c.alteracao == Alteracao::Feita);
    }
}

// The result never tells of a change that did not happen: a finished order is left as it is,
// and a write the database refuses changed nothing, by either form.
TEST_P(Updates, SetUpdStatusVendaTellsOnlyTheChangeThatHappened)
{
    // Order 1 is already finished with status 4 and serves the first half; order 2 is open and is
    // the one the database will refuse to update in the second half.
    pedido(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("MESA"), QStringLiteral("4"));
    pedido(QStringLiteral("0001"), QStringLiteral("0000000002"), QStringLiteral("MESA"), QStringLiteral("1"));
    // Taken once and compared after both halves, since neither of them may change a row.
    const QStringList antes = estados();
    // Without a value the call takes its plain form; with a line number it takes the form that
    // first compares the lines of the order with what the board read. Both have to answer alike
    // here.
    for (const std::optional<QString> &item : {std::optional<QString>(), std::optional<QString>(QStringLiteral("0000000001"))}) {
        SCOPED_TRACE(item ? "visto" : "simples");
        const auto finalizado = setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("2"),
                                                  QStringLiteral("000900"), item);
        EXPECT_TRUE(finalizado.isEmpty());
        // A finished order gets the same answer as one that does not exist: it is no longer on the
        // board, so there was nothing to change.
        EXPECT_EQ(finalizado.alteracao(), Alteracao::ForaDoQuadro);
        EXPECT_FALSE(finalizado.alterou());
    }
    EXPECT_EQ(estados(), antes);

    // The injected trigger refuses updates of order 2 alone, which is open, so the failure comes
    // from the database and not from the rule on finished orders.
    falhaQuando(QStringLiteral("UPDATE"), QStringLiteral("PEDIDOKIV"), QStringLiteral("NEW.NRPEDIDOKIV = '0000000002'"));
    for (const std::optional<QString> &item : {std::optional<QString>(), std::optional<QString>(QStringLiteral("0000000001"))}) {
        SCOPED_TRACE(item ? "visto" : "simples");
        const auto recusado = setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000002"), QStringLiteral("2"),
                                                QStringLiteral("000900"), item);
        // Stops the test here if there is no failure, because the next line reads the failure's
        // text.
        ASSERT_TRUE(recusado.isFailure());
        // Looks for the injected message, to be sure the refusal reported is the one provoked and
        // not some other error.
        EXPECT_TRUE(recusado.failureText().contains(QStringLiteral("falha injetada"))) << recusado.failureText().toStdString();
        EXPECT_EQ(recusado.alteracao(), Alteracao::Falhou);
        EXPECT_FALSE(recusado.alterou());
        // The failed write must have closed its transaction. The second round of the loop runs on
        // the same data module and would otherwise start inside the leftover one.
        EXPECT_FALSE(ensureDataModule().adcControlePedido.inTransaction());
    }
    EXPECT_EQ(estados(), antes);
}

// A cook's finish or hold concerns the lines the board read of the order: when a line joined it
// since, nothing changes and the board is told, so the order comes back with that line.
TEST_P(Updates, CooksChangeConcernsTheLinesTheBoardRead)
{
    struct Case
    {
        const char *name;
        const char *status;   // the cook's change
        const char *lido;     // the highest line the board read
        bool novaLinha;       // a line of the order's sale is staged after the read
        bool novosItens;      // what the call tells
        const char *fica;     // the order's status afterwards
    };
    const Case cases[] = {
        {"finaliza o que viu", "4", "0000000001", false, false, "4"},
        {"linha chegou depois", "4", "0000000001", true, true, "1"},
        {"leu a linha nova", "4", "0000000002", true, false, "4"},
        {"espera do que viu", "2", "0000000001", false, false, "2"},
        {"espera com linha nova", "2", "0000000001", true, true, "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recria();
        // The default counter sale becomes order 0000000001 on import, the number used in the call
        // below.
        CounterLine l1;
        vendas->counter(l1);
        ASSERT_TRUE(importa().isPacket());
        // The second line has to be imported after the first one and in an import of its own, as
        // it would be when a line arrives while the order is already on the board. It belongs to
        // the same sale and joins the existing order.
        if (c.novaLinha) {
            CounterLine l2;
            l2.linha = QStringLiteral("2");
            vendas->counter(l2);
            ASSERT_TRUE(importa().isPacket());
        }
        // The last argument is the highest line number the board had read. Passing it selects the
        // form that compares lines before it writes.
        const auto result = setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000001"), QLatin1String(c.status),
                                              QStringLiteral("000700"), QLatin1String(c.lido));
        // Newer lines are not an error: the result is empty in these cases as well, and the caller
        // must look at alteracao() to learn that nothing was written.
        EXPECT_TRUE(result.isEmpty());
        EXPECT_EQ(result.alteracao() == Alteracao::NovosItens, c.novosItens);
        // a change that wrote nothing never says it did
        EXPECT_EQ(result.alterou(), !c.novosItens);
        // nothing at all is written when lines joined: neither the status nor the time
        const QString estado = estados().value(0);
        // Fields of the string are counted from 0: branch, number, status, time. Number 2 is
        // therefore the status, and number 3 in the next check is the time.
        EXPECT_EQ(estado.section(QLatin1Char(' '), 2, 2), QLatin1String(c.fica)) << estado.toStdString();
        EXPECT_EQ(estado.section(QLatin1Char(' '), 3, 3) == QLatin1String("000700"), !c.novosItens) << estado.toStdString();
        EXPECT_FALSE(ensureDataModule().adcControlePedido.inTransaction());
    }
    // a line the board cannot show (its product is gone from the catalogue) does not hold the
    // order back; an order that is gone is no failure
    recria();
    // This sale becomes order 0000000001 and is not addressed by the calls that follow; the last
    // check makes sure it still has status 1.
    CounterLine l1;
    vendas->counter(l1);
    ASSERT_TRUE(importa().isPacket());
    pedido(QStringLiteral("0001"), QStringLiteral("0000000009"), QStringLiteral("VENDA"), QStringLiteral("1"), {},
           {QStringLiteral("1001"), QStringLiteral("SEMCADASTRO")});
    const auto semCadastro = setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000009"), QStringLiteral("4"),
                                               QStringLiteral("000700"), QStringLiteral("0000000001"));
    EXPECT_TRUE(semCadastro.isEmpty());
    // Feita shows that the line without a catalogue entry was left out of the comparison.
    // Otherwise the cook could not finish this order, as the board has no way to read that line.
    EXPECT_EQ(semCadastro.alteracao(), Alteracao::Feita);
    const auto semPedido = setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000099"), QStringLiteral("4"),
                                             QStringLiteral("000700"), QStringLiteral("0000000001"));
    EXPECT_TRUE(semPedido.isEmpty());
    // With no order there are no lines either, and the answer is the same as in the plain form:
    // off the board, with no failure.
    EXPECT_EQ(semPedido.alteracao(), Alteracao::ForaDoQuadro);
    // The test has not set a moment of its own, so the expected minute comes from the same clock
    // that the write uses.
    EXPECT_EQ(estados().value(1), QStringLiteral("0001 0000000009 4 000700 %1").arg(Support::Clock::now().toString("HH:mm")));
    EXPECT_EQ(estados().value(0).section(QLatin1Char(' '), 2, 2), QStringLiteral("1"));
}

// The refresh read the order in progress; another board finishes it before this board's write of
// its time (or of its lateness) arrives, or while it is on its way. The write must not bring the
// finished order back on every board.
TEST_P(Updates, RefreshWritesNeverBringBackAnOrderAnotherBoardFinished)
{
    // grupo puts the write inside a GrupoEscritas, duranteAEscrita keeps the other board's
    // transaction open while the write arrives, and conjunto uses the grouped statement in place
    // of the single write. The last one defaults to false, so the first six cases can leave it
    // out.
    struct Case { const char *status; bool grupo; bool duranteAEscrita; bool conjunto = false; };
    const Case cases[] = {{"1", false, false}, {"3", false, false}, {"5", false, false},
                          {"1", true, false}, {"1", true, true}, {"3", false, true},
                          {"1", false, false, true}, {"1", true, true, true}, {"5", false, true, true}};
    // Both values differ from what this board writes: time 000900 against 000700, and status 4
    // against 1, 3 or 5. A write that spared the status but replaced the time would be seen too.
    const QString finaliza = QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4', QTTEMPOPEDKIV = '000900' "
                                            "WHERE CDFILIAL = '0001' AND NRPEDIDOKIV = '0000000001'");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.grupo ? " em grupo" : "") + (c.duranteAEscrita ? " durante a escrita" : "")
                     + (c.conjunto ? " de uma vez" : ""));
        recria();
        // The default tab line is staged as order 0000000001, the one that both boards address.
        vendas->tab(TabLine{});
        const auto lido = importa();
        ASSERT_TRUE(lido.isPacket());
        // Confirms the starting point: this board did read the order as open, so its later write
        // rests on a state that is out of date.
        ASSERT_EQ(cell(lido.packet(), 0, "IDSTATUSPEDKIV"), QStringLiteral("1"));

        // the other board: a connection of its own, in a thread of its own when its finish is
        // still open while this board writes
        std::promise<void> escrito;
        // Declared outside the branch so it can be joined after the write. It stays without a
        // thread in the cases where the finish is committed beforehand.
        std::thread outra;
        if (c.duranteAEscrita) {
            // The connection string is copied into the lambda and the thread opens its own
            // connection with it. The rest is captured by reference, and those objects are still
            // there when the thread is joined below.
            outra = std::thread([&, cs = db->connectionString()] {
                try {
                    auto conexao = TestDatabase::openConnection(cs);
                    conexao->beginTransaction();
                    Platform::Query q(*conexao);
                    q.setSql(finaliza);
                    q.execute();
                    // Signalled after the update and before the commit. From this point the row
                    // carries an uncommitted change, which is the state this board's write has to
                    // run into.
                    escrito.set_value();
                    // Holds the transaction open for 300 ms, to give the write on the main thread
                    // time to arrive and wait for it.
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    conexao->commit();
                } catch (...) {
                    // An exception leaving a thread function would end the whole program. Handing
                    // it to the promise makes the get() in the test's own thread throw it instead.
                    escrito.set_exception(std::current_exception());
                }
            });
        } else {
            // No transaction is opened here, so the finish is committed when execute() returns,
            // before this board writes.
            auto conexao = db->newConnection();
            Platform::Query q(*conexao);
            q.setSql(finaliza);
            q.execute();
            escrito.set_value();
        }
        // Waits for the other board's update and rethrows an error it met. Starting the write
        // earlier could let it run before the finish, and the case would prove nothing.
        escrito.get_future().get();

        // The return type is spelt out because the two calls may hand back different result types,
        // and a lambda without it needs the same type from each return.
        const auto escreve = [&]() -> Support::ServiceResult {
            if (c.conjunto)
                return setUpdStatusVendaConjunto(QStringLiteral("0001"), {{QStringLiteral("0000000001"), QLatin1String(c.status),
                                                                           QStringLiteral("000700")}});
            return setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000001"), QLatin1String(c.status),
                                     QStringLiteral("000700"));
        };
        Support::ServiceResult result;
        // In a group the write is stored by confirma(), not by the call itself. The rule on
        // finished orders has to hold there too, where the transaction is older than the write.
        if (c.grupo) {
            GrupoEscritas grupo;
            ASSERT_TRUE(grupo.inicio().isEmpty());
            result = escreve();
            EXPECT_TRUE(grupo.confirma().isEmpty());
        } else {
            result = escreve();
        }
        // Joined before the rows are read, so the other board's commit is certainly done when the
        // final state is compared.
        if (outra.joinable())
            outra.join();
        // Losing to the other board is no error. The write simply finds no order left to change.
        EXPECT_TRUE(result.isEmpty()) << (result.isFailure() ? result.failureText().toStdString() : "");
        const auto p = select(QStringLiteral("SELECT IDSTATUSPEDKIV, QTTEMPOPEDKIV FROM PEDIDOKIV WHERE NRPEDIDOKIV = '0000000001'"));
        EXPECT_EQ(cell(p, 0, "IDSTATUSPEDKIV"), QStringLiteral("4"));
        EXPECT_EQ(cell(p, 0, "QTTEMPOPEDKIV"), QStringLiteral("000900"));
    }
}

// A group of writes commits them together; one that goes without confirma() leaves nothing.
TEST_P(Updates, AGroupOfWritesCommitsTogetherOrNotAtAll)
{
    // The same two writes run once with confirma() and once without it; the only difference in the
    // outcome must come from that call.
    for (const bool confirma : {true, false}) {
        SCOPED_TRACE(confirma ? "confirmado" : "desfeito");
        recria();
        pedido(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("MESA"), QStringLiteral("1"));
        // Starts with status 5, so the expected result shows for this order that both the status
        // and the time are undone or kept together.
        pedido(QStringLiteral("0001"), QStringLiteral("0000000002"), QStringLiteral("MESA"), QStringLiteral("5"));
        Support::Clock::setNow(agora);
        {
            // The inner block sets the group's lifetime. What happens to writes that were not
            // confirmed is decided when it goes out of scope, so the checks on the outcome stand
            // after the block.
            GrupoEscritas grupo;
            // inicio() opens the group, and its answer has to be checked before writing: if it
            // failed, the writes below would not be held together.
            ASSERT_TRUE(grupo.inicio().isEmpty());
            EXPECT_TRUE(setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("1"), QStringLiteral("001000")).isEmpty());
            EXPECT_TRUE(setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000002"), QStringLiteral("3"), QStringLiteral("002000")).isEmpty());
            // another board sees none of it before the commit
            auto outra = db->newConnection();
            Platform::Query q(*outra);
            q.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM PEDIDOKIV WHERE QTTEMPOPEDKIV = '000500'"));
            q.open();
            // Both orders still show the starting time 000500 from a separate connection, although
            // both have been written inside the group. A count of 1 or 0 would mean that a write
            // was committed on its own.
            EXPECT_EQ(q.value(QStringLiteral("N")).toInt(), 2);
            q.close();
            // Skipped in the second round, in which the block ends with the writes unconfirmed and
            // they have to disappear.
            if (confirma) {
                EXPECT_TRUE(grupo.confirma().isEmpty());
            }
        }
        // In either round the end of the group leaves no transaction behind on the shared
        // connection, which the next round uses again.
        EXPECT_FALSE(rdmControlePedido()->adcControlePedido.inTransaction());
        // Confirmed, both orders carry their new time and the 10:00 stamp. Undone, they are back
        // at 000500, with status 5 restored for the second and no last update.
        EXPECT_EQ(estados(), confirma ? QStringList({"0001 0000000001 1 001000 10:00", "0001 0000000002 3 002000 10:00"})
                                      : QStringList({"0001 0000000001 1 000500 ", "0001 0000000002 5 000500 "}));
    }
}

// Three orders get their label times row by row. Only QTTEMPOPEDKIV may change, so the status and
// the last update staged here have to come out as they went in, including the missing last update
// of orders 2 and 3.
TEST_P(Updates, GravaTimerWritesOnlyTheTimesAndRollsTheGroupBackAtAFailure)
{
    pedido(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("MESA"), QStringLiteral("2"), agora);
    pedido(QStringLiteral("0001"), QStringLiteral("0000000002"), QStringLiteral("MESA"), QStringLiteral("1"));
    pedido(QStringLiteral("0001"), QStringLiteral("0000000003"), QStringLiteral("MESA"), QStringLiteral("1"));
    // The same table serves the empty call, the failing call and the repeated one, which also
    // shows that a failure does not spoil the caller's rows.
    Platform::ClientDataSet cdsTimerPed;
    tabelaTempos(cdsTimerPed);

    // an empty table writes nothing
    const QStringList inicio = estados();
    // No rows is a success, not a failure, and the order table is compared to show it stayed as it
    // was.
    EXPECT_TRUE(GravaTimer(cdsTimerPed));
    EXPECT_EQ(estados(), inicio);

    // The rows go in by order number, so the write of order 1 comes before the refused one and the
    // write of order 3 would come after it.
    for (const auto &[nr, tempo] : {std::pair{"0000000001", "011500"}, std::pair{"0000000002", "002000"}, std::pair{"0000000003", "003000"}}) {
        tempoDe(cdsTimerPed, "0001", nr, tempo);
    }
    // Refuses the second of the three writes, so there is one earlier write to undo and one later
    // write that must not happen.
    falhaQuando(QStringLiteral("UPDATE"), QStringLiteral("PEDIDOKIV"), QStringLiteral("NEW.NRPEDIDOKIV = '0000000002'"));
    EXPECT_FALSE(GravaTimer(cdsTimerPed));
    // the write before the failing one is undone with it
    EXPECT_EQ(estados(), QStringList({"0001 0000000001 2 000500 10:00", "0001 0000000002 1 000500 ", "0001 0000000003 1 000500 "}));
    EXPECT_FALSE(rdmControlePedido()->adcControlePedido.inTransaction());
    // After a failure the table stays on the row that failed, counted from 1, so the caller can
    // tell which order it was.
    EXPECT_EQ(cdsTimerPed.recNo(), 2);

    dropTrigger(QStringLiteral("PEDIDOKIV"));
    // The table still stands on row 2 when this call starts. Order 1 gets its time all the same,
    // as the next check shows, so GravaTimer goes back to the first row itself.
    EXPECT_TRUE(GravaTimer(cdsTimerPed));
    // Order 1 keeps its 10:00 and the others still have no last update: storing a label time does
    // not count as an update of the order.
    EXPECT_EQ(estados(), QStringList({"0001 0000000001 2 011500 10:00", "0001 0000000002 1 002000 ", "0001 0000000003 1 003000 "}));
    // A full run ends past the last row, in contrast to the failed run that stopped at row 2.
    EXPECT_TRUE(cdsTimerPed.eof());
}

// Every column of every staged order, for comparing two paths of writing.
QStringList todasAsColunas(const Platform::DataPacket &p)
{
    // Works on a packet from SELECT *, so a column added to the table later is compared as well
    // without a change here.
    QStringList out;
    for (const QVariantList &row : p.rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The refresh's one statement stores what today's writes one by one store, DTULTATU included:
// repeated orders (the last values stay), finished orders left alone, another branch's order of
// the same number, an order that is gone, and texts that the lists must carry as they are.
TEST_P(Updates, GroupedWritesStoreWhatTheWritesOneByOneStore)
{
    // Both paths must start from the same rows, so the state is built by one lambda and called
    // twice. The orders go in as 3, 1, 2, which keeps the order of insertion different from the
    // order of the numbers.
    const auto base = [&] {
        recria();
        pedido(QStringLiteral("0001"), QStringLiteral("0000000003"), QStringLiteral("MESA"), QStringLiteral("1"));
        pedido(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("MESA"), QStringLiteral("1"));
        // Last updated at 09:50, ten minutes before the fixed moment. The write must move it on to
        // 10:00.
        pedido(QStringLiteral("0001"), QStringLiteral("0000000002"), QStringLiteral("VENDA"), QStringLiteral("2"), agora.addSecs(-600));
        // Finished, and last updated 900 seconds before 10:00. The write to it must change
        // nothing, so it still reads 000500 and 09:45 at the end.
        pedido(QStringLiteral("0001"), QStringLiteral("0000000004"), QStringLiteral("MESA"), QStringLiteral("4"), agora.addSecs(-900));
        pedido(QStringLiteral("0001"), QStringLiteral("0000000005"), QStringLiteral("MESA"), QStringLiteral("5"));
        pedido(QStringLiteral("0001"), QStringLiteral("0000000006"), QStringLiteral("MESA"), QStringLiteral("1"));
        // A NULL status is not the finished one, so this order must be written. In SQL a bare
        // comparison such as "status <> '4'" yields NULL for it and would leave the row out.
        db->exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = NULL WHERE NRPEDIDOKIV = '0000000006'"));
        pedido(QStringLiteral("0002"), QStringLiteral("0000000001"), QStringLiteral("MESA"), QStringLiteral("1"));
        Support::Clock::setNow(agora);
    };
    // Order 1 appears twice, first with 5 and 001000 and later with 3 and 001100; the later pair
    // must stay. Order 3 comes three times with equal values, order 4 is finished and order 99
    // does not exist. Quotes, backslash, comma, braces and a closing parenthesis would be syntax
    // in a list or a statement if they were not carried as plain data.
    const QList<TempoPedido> escritas = {
        {QStringLiteral("0000000003"), QStringLiteral("1"), QStringLiteral("004200")},
        {QStringLiteral("0000000003"), QStringLiteral("1"), QStringLiteral("004200")},
        {QStringLiteral("0000000003"), QStringLiteral("1"), QStringLiteral("004200")},
        {QStringLiteral("0000000001"), QStringLiteral("5"), QStringLiteral("001000")},
        {QStringLiteral("0000000002"), QStringLiteral("2"), QStringLiteral("000900")},
        {QStringLiteral("0000000001"), QStringLiteral("3"), QStringLiteral("001100")},
        {QStringLiteral("0000000004"), QStringLiteral("1"), QStringLiteral("002000")},
        {QStringLiteral("0000000005"), QStringLiteral("\""), QStringLiteral("a\\\"b,{}")},
        {QStringLiteral("0000000006"), QStringLiteral(","), QStringLiteral("'); --")},
        {QStringLiteral("0000000099"), QStringLiteral("1"), QStringLiteral("000100")},
    };
    // Reads all columns in a fixed row order, so the lists from the two paths can be compared
    // position by position.
    const auto colunas = [&] {
        return todasAsColunas(select(QStringLiteral("SELECT * FROM PEDIDOKIV ORDER BY CDFILIAL, NRPEDIDOKIV")));
    };

    base();
    // The single write serves as the reference. It stops at the first failure, because a partly
    // built reference would make the comparison below worthless.
    for (const TempoPedido &e : escritas)
        ASSERT_TRUE(setUpdStatusVenda(QStringLiteral("0001"), e.stNrPedidoKiv, e.stStatus, e.stTemPed).isEmpty());
    const QStringList umAUm = colunas();

    // Rebuilds the starting rows; without it the grouped write would run over the results of the
    // single writes and could pass without doing anything.
    base();
    const auto result = setUpdStatusVendaConjunto(QStringLiteral("0001"), escritas);
    EXPECT_TRUE(result.isEmpty()) << (result.isFailure() ? result.failureText().toStdString() : "");
    // Compares all columns, among them the ones neither path should touch, and the order of branch
    // 0002 that shares number 0000000001.
    EXPECT_EQ(colunas(), umAUm);
    EXPECT_FALSE(rdmControlePedido()->adcControlePedido.inTransaction());
    // what the one-by-one path stores, spelt out for the orders that matter
    EXPECT_EQ(estados(), QStringList({"0001 0000000001 3 001100 10:00", "0001 0000000002 2 000900 10:00",
                                      "0001 0000000003 1 004200 10:00", "0001 0000000004 4 000500 09:45",
                                      "0001 0000000005 \" a\\\"b,{} 10:00", "0001 0000000006 , '); -- 10:00",
                                      "0002 0000000001 1 000500 "}));

    // nothing to write: no statement, no failure
    EXPECT_TRUE(setUpdStatusVendaConjunto(QStringLiteral("0001"), {}).isEmpty());
}

// The label times: the one statement stores what GravaTimer's row-by-row writes store.
TEST_P(Updates, GroupedLabelTimesStoreWhatGravaTimerStores)
{
    // Order 3 is finished here and order 1 has a last update, since the label times treat both
    // differently from the status write tested above.
    const auto base = [&] {
        recria();
        pedido(QStringLiteral("0001"), QStringLiteral("0000000002"), QStringLiteral("MESA"), QStringLiteral("1"));
        pedido(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("MESA"), QStringLiteral("2"), agora);
        pedido(QStringLiteral("0001"), QStringLiteral("0000000003"), QStringLiteral("MESA"), QStringLiteral("4"), agora);
        pedido(QStringLiteral("0002"), QStringLiteral("0000000001"), QStringLiteral("MESA"), QStringLiteral("1"));
    };
    Platform::ClientDataSet cdsTimerPed;
    tabelaTempos(cdsTimerPed);
    // The branch is part of each row here, so one table can address two branches. Order 0000000002
    // comes twice and its last time, 002100, must stay. Number 0000000099 has no order and is
    // passed over without a failure.
    const std::tuple<const char *, const char *, const char *> linhas[] = {
        {"0001", "0000000002", "002000"}, {"0001", "0000000001", "011500"}, {"0001", "0000000003", "003000"},
        {"0002", "0000000001", "a\\\"{,}"}, {"0001", "0000000099", "000100"}, {"0001", "0000000002", "002100"}};
    for (const auto &[filial, nr, tempo] : linhas) {
        tempoDe(cdsTimerPed, filial, nr, tempo);
    }
    const auto colunas = [&] {
        return todasAsColunas(select(QStringLiteral("SELECT * FROM PEDIDOKIV ORDER BY CDFILIAL, NRPEDIDOKIV")));
    };
    base();
    // The row-by-row function gives the reference. It reads the table through its cursor, while
    // the grouped one is handed the rows as a packet.
    ASSERT_TRUE(GravaTimer(cdsTimerPed));
    const QStringList linhaALinha = colunas();
    base();
    EXPECT_TRUE(GravaTimerConjunto(cdsTimerPed.packet()));
    EXPECT_EQ(colunas(), linhaALinha);
    // The finished order 3 does get its 003000, unlike in the status write, which leaves finished
    // orders alone. The last updates stay as staged: 10:00 for orders 1 and 3, none for the
    // others.
    EXPECT_EQ(estados(), QStringList({"0001 0000000001 2 011500 10:00", "0001 0000000002 1 002100 ",
                                      "0001 0000000003 4 003000 10:00", "0002 0000000001 1 a\\\"{,} "}));

    // a failure writes nothing and leaves no transaction open
    base();
    // Order 3 is one of several orders in the statement, so a write that stored part of its rows
    // before the refusal would be visible in the others.
    falhaQuando(QStringLiteral("UPDATE"), QStringLiteral("PEDIDOKIV"), QStringLiteral("NEW.NRPEDIDOKIV = '0000000003'"));
    // This function reports failure with false alone and gives no text, so the state of the rows
    // is what shows that nothing was kept.
    EXPECT_FALSE(GravaTimerConjunto(cdsTimerPed.packet()));
    EXPECT_EQ(estados(), QStringList({"0001 0000000001 2 000500 10:00", "0001 0000000002 1 000500 ",
                                      "0001 0000000003 4 000500 10:00", "0002 0000000001 1 000500 "}));
    EXPECT_FALSE(rdmControlePedido()->adcControlePedido.inTransaction());
}

// The grouped write of the elapsed times fails as a whole: nothing of it stays, inside the
// refresh's group (which the caller rolls back) or alone.
TEST_P(Updates, AFailingGroupedWriteLeavesNothing)
{
    // Alone, the grouped write must undo itself. In a group the transaction belongs to the group,
    // and the rows are put back when that goes.
    for (const bool noGrupo : {false, true}) {
        SCOPED_TRACE(noGrupo ? "no grupo" : "sozinho");
        // The failure is injected anew in each round under the same trigger name, so the rebuild
        // also has to clear the one from the round before.
        recria();
        pedido(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("MESA"), QStringLiteral("1"));
        pedido(QStringLiteral("0001"), QStringLiteral("0000000002"), QStringLiteral("MESA"), QStringLiteral("1"));
        // Refuses order 2 but not order 1, so a write that stored the first order and then stopped
        // would show up as 001000.
        falhaQuando(QStringLiteral("UPDATE"), QStringLiteral("PEDIDOKIV"), QStringLiteral("NEW.NRPEDIDOKIV = '0000000002'"));
        const QList<TempoPedido> escritas = {{QStringLiteral("0000000001"), QStringLiteral("1"), QStringLiteral("001000")},
                                             {QStringLiteral("0000000002"), QStringLiteral("1"), QStringLiteral("002000")}};
        // Declared outside the branches because the group has to be gone before the checks, while
        // the result is still needed for them.
        Support::ServiceResult result;
        if (noGrupo) {
            // Goes out of scope without confirma() after the failed write, as a caller would leave
            // it on an error.
            GrupoEscritas grupo;
            ASSERT_TRUE(grupo.inicio().isEmpty());
            result = setUpdStatusVendaConjunto(QStringLiteral("0001"), escritas);
        } else {
            result = setUpdStatusVendaConjunto(QStringLiteral("0001"), escritas);
        }
        ASSERT_TRUE(result.isFailure());
        EXPECT_TRUE(result.failureText().contains(QStringLiteral("falha injetada"))) << result.failureText().toStdString();
        // Checked after the group has ended, so it covers both the write's own transaction and the
        // group's.
        EXPECT_FALSE(rdmControlePedido()->adcControlePedido.inTransaction());
        EXPECT_EQ(estados(), QStringList({"0001 0000000001 1 000500 ", "0001 0000000002 1 000500 "}));
    }
}

// Two boards that lock the same orders lock them in one order, or each could hold what the other
// waits for. The grouped write is handed the orders in reverse and the table holds them in
// reverse too, and its session's plans read the table in its stored order: it must still hold
// order 1 while it waits for order 2.
TEST_P(Updates, GroupedWriteLocksItsOrdersInOrderNumberOrder)
{
    // The test depends on row locks and on PostgreSQL's own settings and views, none of which
    // SQLite has.
    if (db->kind() != DbKind::PostgreSQL)
        GTEST_SKIP() << "SQLite locks the whole database, not rows";
    // Inserted before order 1 on purpose: a scan in stored order meets number 2 first, and a write
    // that locked rows as it found them would wait there without holding order 1.
    pedido(QStringLiteral("0001"), QStringLiteral("0000000002"), QStringLiteral("MESA"), QStringLiteral("1"));
    pedido(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("MESA"), QStringLiteral("1"));
    // a table larger than the list: the plan hashes the list and reads the table
    db->exec(QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DSCHAVEPEDKIV, IDSTATUSPEDKIV) "
                            "SELECT '0009', LPAD(CAST(N AS VARCHAR), 10, '0'), CAST(N AS VARCHAR), '1' FROM generate_series(1, 500) N"));
    // Gives the planner current row counts, so that it sees the 502 rows and plans for a table
    // much larger than the list of two orders.
    db->exec(QStringLiteral("ANALYZE PEDIDOKIV"));
    auto outra = db->newConnection();
    // FOR UPDATE keeps its row locks until the transaction ends. Closing the query below does not
    // release them; the commit near the end of the test does.
    outra->beginTransaction();
    Platform::Query trava(*outra);
    trava.setSql(QStringLiteral("SELECT NRPEDIDOKIV FROM PEDIDOKIV WHERE NRPEDIDOKIV = '0000000002' FOR UPDATE"));
    trava.open();
    trava.close();

    Support::Clock::setNow(agora);
    // launch::async makes the write run at once in its own thread. A deferred task would start
    // only at get(), and the polling below would never see it waiting.
    auto escrita = std::async(std::launch::async, [] {
        // a board of its own on this thread, whose plans take the table in its stored order
        const auto rdm = threadDataModule();
        rdm->adcControlePedido.open();
        // With nested loops, merge joins and index scans switched off, the planner is left with a
        // hash join over a scan of the whole table. SET lasts for this session, so the other
        // connections keep their normal plans.
        for (const char *plano : {"enable_nestloop", "enable_mergejoin", "enable_indexscan", "enable_bitmapscan"})
            rdm->adcControlePedido.execute(QStringLiteral("SET %1 = off").arg(QLatin1String(plano)));
        // Number 2 is listed first as well, so neither the list nor the stored rows lead to the
        // right locking order by accident.
        const auto r = setUpdStatusVendaConjunto(QStringLiteral("0001"),
                                                 {{QStringLiteral("0000000002"), QStringLiteral("1"), QStringLiteral("002000")},
                                                  {QStringLiteral("0000000001"), QStringLiteral("1"), QStringLiteral("001000")}});
        // The connection was opened in this thread for this one write, and is closed here before
        // the thread ends.
        rdm->adcControlePedido.close();
        return r;
    });
    // the write holds order 1 once it waits on order 2
    auto terceira = db->newConnection();
    Platform::Query olha(*terceira);
    // Counts sessions of this database that are waiting for a lock. The grouped write is the only
    // one here that should have to wait.
    olha.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                               "AND datname = current_database()"));
    bool esperando = false;
    // Polls up to 200 times with 10 ms between, so about two seconds at most. The query is opened
    // anew each time and outside a transaction, because PostgreSQL keeps showing the same activity
    // snapshot within one.
    for (int i = 0; i < 200 && !esperando; ++i) {
        olha.open();
        esperando = olha.value(QStringLiteral("N")).toInt() > 0;
        olha.close();
        if (!esperando)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // If the write never waited, a missing lock on order 1 would say nothing about the order of
    // locking, so the test stops here.
    ASSERT_TRUE(esperando) << "the grouped write never waited on order 2";
    terceira->beginTransaction();
    Platform::Query tenta(*terceira);
    // NOWAIT makes PostgreSQL raise an error at once when the row is locked. Without it this query
    // would wait for the write, which itself waits for a lock this thread has yet to release.
    tenta.setSql(QStringLiteral("SELECT NRPEDIDOKIV FROM PEDIDOKIV WHERE NRPEDIDOKIV = '0000000001' FOR UPDATE NOWAIT"));
    // Stays empty if the lock on order 1 could be taken, and the check after the query then fails.
    QString falhaTrava;
    try {
        tenta.open();
        tenta.close();
    } catch (const Platform::DatabaseFailure &failure) {
        falhaTrava = failure.message();
    }
    // The error has to be about a lock; any other database failure in the query must not count as
    // proof that order 1 was held.
    EXPECT_TRUE(falhaTrava.contains(QStringLiteral("lock"), Qt::CaseInsensitive))
        << "order 1 was not locked before order 2: " << falhaTrava.toStdString();
    // Ends the third session's transaction before the write goes on. Had it obtained order 1 after
    // all, it would otherwise stand in the write's way.
    terceira->rollback();
    // Releases order 2, and the waiting write can finish. It has to come before get(), which waits
    // for that write.
    outra->commit();
    const auto r = escrita.get();
    EXPECT_TRUE(r.isEmpty()) << (r.isFailure() ? r.failureText().toStdString() : "");
    // The two orders of branch 0001 sort before the 500 filler rows of branch 0009, so the first
    // two entries are the ones written.
    EXPECT_EQ(estados().mid(0, 2), QStringList({"0001 0000000001 1 001000 10:00", "0001 0000000002 1 002000 10:00"}));
}

// Bringing an order back sets its status from 4 to 1 and stamps the current moment, while its
// elapsed time stays at 000500.
TEST_P(Updates, SetStatusPedidoRecBringsBackOnlyTheOrderOfTheBoardsBranch)
{
    // order numbers start at 1 in every branch: two branches share them
    struct Case { const char *filial; QStringList estados; };
    // The orders were finished 3600 seconds before 10:00, so an untouched one still reads 09:00
    // and the one brought back reads 10:00. Order 0000000008 guards against a call that reopens
    // the whole branch.
    const Case cases[] = {
        {"0001", {"0001 0000000007 1 000500 10:00", "0001 0000000008 4 000500 09:00", "0002 0000000007 4 000500 09:00"}},
        {"0002", {"0001 0000000007 4 000500 09:00", "0001 0000000008 4 000500 09:00", "0002 0000000007 1 000500 10:00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filial);
        recria();
        pedido(QStringLiteral("0001"), QStringLiteral("0000000007"), QStringLiteral("MESA"), QStringLiteral("4"), agora.addSecs(-3600));
        pedido(QStringLiteral("0002"), QStringLiteral("0000000007"), QStringLiteral("VENDA"), QStringLiteral("4"), agora.addSecs(-3600));
        pedido(QStringLiteral("0001"), QStringLiteral("0000000008"), QStringLiteral("MESA"), QStringLiteral("4"), agora.addSecs(-3600));
        // The clock is set after staging and before the call, so 10:00 in a row can come only from
        // the call under test.
        Support::Clock::setNow(agora);
        EXPECT_TRUE(setStatusPedidoRec(QLatin1String(c.filial), QStringLiteral("0000000007")).isEmpty());
        EXPECT_EQ(estados(), c.estados);
    }
}

// The call asks for tab 12 with the description "MESA 12" in branch 0001, against one sale that
// varies. Tabs 112 and 120 count because they contain 12; 13 does not, and a different description
// or branch gives N however well the number fits.
TEST_P(Updates, GetIdPagoMatchesTheTabNumberAnywhereAndTheDescriptionExactly)
{
    struct Case { const char *nrVenda; const char *dsVenda; const char *filial; const char *pago; };
    const Case cases[] = {
        {"12", "MESA 12", "0001", "S"}, {"112", "MESA 12", "0001", "S"}, {"120", "MESA 12", "0001", "S"},
        {"13", "MESA 12", "0001", "N"}, {"12", "MESA 13", "0001", "N"}, {"12", "MESA 12", "0002", "N"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.nrVenda) + "/" + c.dsVenda + "/" + c.filial);
        // Each case needs to be the only sale in the database, as one matching sale left over
        // would turn an expected N into S.
        recria();
        CounterLine venda;
        venda.filial = QLatin1String(c.filial);
        venda.nrComanda = QLatin1String(c.nrVenda);
        venda.dsComanda = QLatin1String(c.dsVenda);
        vendas->counter(venda);
        EXPECT_EQ(getIdPago(QStringLiteral("0001"), QStringLiteral("12"), QStringLiteral("MESA 12")), QLatin1String(c.pago));
    }
}

// The tab number is looked for as it stands: "%" and "_" in it are no wildcards, and the
// escape character is a character like the others.
TEST_P(Updates, GetIdPagoTakesTheTabNumberLiterally)
{
    struct Case { const char *nrVenda; const char *nrComanda; const char *pago; };
    // The pairs are chosen so that a pattern would give the wrong answer: as a wildcard "1%" would
    // match 12 and "1_" would match it too, yet both must give N. "A1%B" does contain the text
    // "1%" and gives S. The brackets check for ranges, the apostrophe for the end of a quoted
    // text, and the last pair for the ordinary match inside a number.
    const Case cases[] = {
        {"1%", "1%", "S"}, {"A1%B", "1%", "S"}, {"12", "1%", "N"}, {"1", "1%", "N"},
        {"1_", "1_", "S"}, {"12", "1_", "N"},
        {"%", "%", "S"}, {"7", "%", "N"}, {"_", "_", "S"}, {"7", "_", "N"},
        {"1!", "1!", "S"}, {"1", "1!", "N"}, {"1!%", "!%", "S"}, {"1%", "!%", "N"},
        {"[1]", "[1]", "S"}, {"1", "[1]", "N"}, {"1", "[1-9]", "N"},
        {"M'12", "'1", "S"}, {"112", "12", "S"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.nrVenda) + " / " + c.nrComanda);
        recria();
        CounterLine venda;
        venda.filial = QStringLiteral("0001");
        venda.nrComanda = QString::fromUtf8(c.nrVenda);
        // The same description is stored and asked for in all cases, so the answer depends on the
        // tab number alone.
        venda.dsComanda = QStringLiteral("COMANDA");
        vendas->counter(venda);
        EXPECT_EQ(getIdPago(QStringLiteral("0001"), QString::fromUtf8(c.nrComanda), QStringLiteral("COMANDA")),
                  QLatin1String(c.pago));
    }
}

// The list holds the 20 latest finished orders, every line of each: an order finished by
// mistake stays in it however many lines the orders after it had. Latest first, its lines in order.
TEST_P(Updates, FinishedOrderListHoldsThe20LatestOrdersWithAllTheirLines)
{
    // mesas and vendas are the numbers of finished table orders and counter sales, linhas the
    // lines in each order, and pedidos how many orders the list should hold.
    struct Case { int mesas; int vendas; int linhas; int pedidos; };
    // With 30 orders of 3 lines the list has 60 rows, which a limit on rows instead of orders
    // would cut. The mix of 15 and 15 must yield 20 orders from both kinds together, and 3 and 2
    // orders stay below the limit and are all listed.
    for (const Case &c : {Case{30, 0, 3, 20}, Case{15, 15, 2, 20}, Case{3, 2, 4, 5}}) {
        SCOPED_TRACE(std::to_string(c.mesas) + "+" + std::to_string(c.vendas));
        recria();
        // Takes the first products as lines, so the number of rows per order is known and the same
        // for all orders in the case.
        const QStringList produtos = QStringList({QStringLiteral("1001"), QStringLiteral("2001"), QStringLiteral("1002"),
                                                  QStringLiteral("2002")}).mid(0, c.linhas);
        // every order a minute apart; table orders odd minutes, counter sales even ones
        for (int i = 0; i < c.mesas; ++i)
            pedido(QStringLiteral("0001"), QStringLiteral("%1").arg(100 + i, 10, 10, QLatin1Char('0')), QStringLiteral("MESA"),
                   QStringLiteral("4"), agora.addSecs(60 * (2 * i + 1)), produtos, QStringLiteral("M%1").arg(i));
        // Counter sales are numbered from 200 and tables from 100, so number order and time order
        // disagree. A list sorted by order number would not pass.
        for (int i = 0; i < c.vendas; ++i)
            pedido(QStringLiteral("0001"), QStringLiteral("%1").arg(200 + i, 10, 10, QLatin1Char('0')), QStringLiteral("VENDA"),
                   QStringLiteral("4"), agora.addSecs(60 * (2 * i)), produtos, QStringLiteral("001-%1").arg(i));
        // not finished: never listed
        pedido(QStringLiteral("0001"), QStringLiteral("0000000999"), QStringLiteral("MESA"), QStringLiteral("1"), agora.addDays(1));
        // The unfinished order above is dated a day later than the rest, so it would head the list
        // if it were let in.
        const auto result = getPedidoFinalizado(QStringLiteral("0001"));
        ASSERT_TRUE(result.isPacket());
        const auto &p = result.packet();
        QStringList names;
        for (const auto &column : p.columns)
            names << column.name.toUpper();
        // The column order is part of the check, because the comparison of the last update below
        // takes its column by position.
        EXPECT_EQ(names, QStringList({"NRPEDIDOKIV", "CHAVE", "DTPEDIDOKIV", "DTULTATU", "IDSTATUSPEDKIV", "NMPRODUTO", "QTPRODPEKIV"}));
        // Stops on a wrong number of rows, since the loop below works out an order from each row's
        // position.
        ASSERT_EQ(p.rows.size(), c.pedidos * c.linhas);
        // the expected orders: the latest of both kinds
        QList<std::pair<QDateTime, QString>> esperado;
        for (int i = 0; i < c.mesas; ++i)
            esperado << std::pair{agora.addSecs(60 * (2 * i + 1)), QStringLiteral("MESA - M%1").arg(i)};
        // Table orders show as "MESA - M3" and counter sales as "CAIXA-CF - 001-3", so the text
        // identifies both the kind and the order.
        for (int i = 0; i < c.vendas; ++i)
            esperado << std::pair{agora.addSecs(60 * (2 * i)), QStringLiteral("CAIXA-CF - 001-%1").arg(i)};
        // No two orders share a moment, so sorting by time alone gives a single possible sequence.
        std::sort(esperado.begin(), esperado.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        for (int i = 0; i < p.rows.size(); ++i) {
            // Whole division maps a row to its order: with 3 lines per order, rows 0 to 2 belong
            // to order 0 and rows 3 to 5 to order 1. Orders past the limit remain in the expected
            // list but are not reached.
            const auto &pedidoEsperado = esperado[i / c.linhas];
            // Column 3 is DTULTATU, as the check on the names has established.
            EXPECT_EQ(p.rows[i][3].toDateTime(), pedidoEsperado.first) << i;
            EXPECT_EQ(cell(p, i, "CHAVE"), pedidoEsperado.second) << i;
            EXPECT_EQ(cell(p, i, "IDSTATUSPEDKIV"), QStringLiteral("4"));
        }
    }
}

// Uses one product on two lines, which a join or a DISTINCT on the product name would fold into a
// single row.
TEST_P(Updates, FinishedOrderListHasOneRowPerLine)
{
    pedido(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("DELIVERY"), QStringLiteral("4"), agora,
           {QStringLiteral("1001"), QStringLiteral("2001"), QStringLiteral("2001")}, QStringLiteral("77"));
    const auto result = getPedidoFinalizado(QStringLiteral("0001"));
    ASSERT_TRUE(result.isPacket());
    QStringList rows;
    for (int i = 0; i < result.packet().rows.size(); ++i)
        rows << cell(result.packet(), i, "CHAVE") + QLatin1Char('/') + cell(result.packet(), i, "NMPRODUTO");
    // two lines of one product are two lines of the order, in the order's own line order
    EXPECT_EQ(rows, QStringList({"DELIVERY - 77/X-BURGUER", "DELIVERY - 77/CAIPIRINHA", "DELIVERY - 77/CAIPIRINHA"}));
}

// Numbers 1 and 2 exist in both branches, each finished in one and open in the other. A join on
// the number alone would put the lines of one branch under the other's order.
TEST_P(Updates, FinishedOrderListHoldsTheBranchsOrdersWithTheirOwnLines)
{
    // the same numbers in two branches, finished in one and open in the other
    pedido(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("MESA"), QStringLiteral("4"), agora,
           {QStringLiteral("1001")}, QStringLiteral("12"));
    pedido(QStringLiteral("0002"), QStringLiteral("0000000001"), QStringLiteral("MESA"), QStringLiteral("1"), agora,
           {QStringLiteral("2001")}, QStringLiteral("30"));
    pedido(QStringLiteral("0002"), QStringLiteral("0000000002"), QStringLiteral("VENDA"), QStringLiteral("4"), agora,
           {QStringLiteral("1002")}, QStringLiteral("001-9"));
    pedido(QStringLiteral("0001"), QStringLiteral("0000000002"), QStringLiteral("MESA"), QStringLiteral("2"), agora,
           {QStringLiteral("2002")}, QStringLiteral("14"));
    struct Case { const char *filial; QStringList rows; };
    // Each branch shows just its own finished order with its own product. Branch 0003 has no
    // orders and still gets a packet, an empty one.
    const Case cases[] = {
        {"0001", {"0000000001 MESA - 12/X-BURGUER"}},
        {"0002", {"0000000002 CAIXA-CF - 001-9/BATATA FRITA"}},
        {"0003", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filial);
        const auto result = getPedidoFinalizado(QLatin1String(c.filial));
        ASSERT_TRUE(result.isPacket());
        QStringList rows;
        for (int i = 0; i < result.packet().rows.size(); ++i)
            rows << cell(result.packet(), i, "NRPEDIDOKIV") + QLatin1Char(' ') + cell(result.packet(), i, "CHAVE")
                        + QLatin1Char('/') + cell(result.packet(), i, "NMPRODUTO");
        EXPECT_EQ(rows, c.rows);
    }
}

// The components come from the source sales, but only those whose tab lines are on an unfinished
// staged order may be listed. The test goes from staged and finished, through not yet staged, to
// staged and finished again.
TEST_P(Updates, PromCombinadaListsTheComponentsOfTheTabLinesOnUnfinishedOrders)
{
    // yesterday's sale used the same tab number and line number; its order is finished
    TabLine antiga;
    antiga.venda = QStringLiteral("8");
    antiga.comanda = QStringLiteral("5");
    antiga.linha = QStringLiteral("3");
    antiga.cupom = QStringLiteral("80");
    vendas->tab(antiga);
    vendas->tabComponent(antiga, QStringLiteral("1004"), 1);
    // The old sale has to be staged and finished before the new one is added, or the update below
    // would finish both.
    ASSERT_TRUE(importa().isPacket());
    db->exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4'"));

    TabLine combo;
    combo.comanda = QStringLiteral("5");
    // The same tab and line number as the old sale, with a different sale. Only the sale can keep
    // the two apart.
    combo.linha = QStringLiteral("3");
    vendas->tab(combo);
    vendas->tabComponent(combo, QStringLiteral("1002"), 2, QStringLiteral("grande"));
    vendas->tabComponent(combo, QStringLiteral("2002"), 1);
    // another tab of the same sale with the same line number: its components repeat
    TabLine outra = combo;
    // The sale and the line number stay those of the copied line and the tab changes. No
    // components are added for tab 6.
    outra.comanda = QStringLiteral("6");
    outra.dsComanda = QStringLiteral("RES 02");
    outra.cupom = QStringLiteral("101");
    vendas->tab(outra);
    // a component whose tab line does not exist is not listed
    TabLine semLinha = combo;
    semLinha.venda = QStringLiteral("9");
    vendas->tabComponent(semLinha, QStringLiteral("1004"), 1);
    // not staged yet: nothing of this sale is on a board
    ASSERT_TRUE(getPromCombinada(QStringLiteral("0001")).isPacket());
    // The old order is finished and the new sale is not imported, so the list is empty at this
    // point even though the source rows are there.
    EXPECT_TRUE(getPromCombinada(QStringLiteral("0001")).packet().rows.isEmpty());

    // Stages both tabs. From here on the same call has to list the components, without a change to
    // the source rows.
    ASSERT_TRUE(importa().isPacket());
    const auto result = getPromCombinada(QStringLiteral("0001"));
    ASSERT_TRUE(result.isPacket());
    const auto &p = result.packet();
    QStringList names;
    for (const auto &column : p.columns)
        names << column.name.toUpper();
    EXPECT_EQ(names, QStringList({"CDPRODUTO", "NMPRODUTO", "NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN", "QTPROCOMEST", "TXPRODCOMVENEST"}));
    QStringList rows;
    // The quantity goes through a double so that 2 prints alike, whichever number of decimals the
    // database hands back.
    for (int i = 0; i < p.rows.size(); ++i)
        rows << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(cell(p, i, "CDPRODUTO"), cell(p, i, "NMPRODUTO"), cell(p, i, "NRCOMANDA"),
                                                      cell(p, i, "NRPRODCOMVEN"), QString::number(p.rows[i][p.columnIndex(QStringLiteral("QTPROCOMEST"))].toDouble()),
                                                      cell(p, i, "TXPRODCOMVENEST"));
    // The sequence of the rows is not under test, so they are sorted before the comparison.
    rows.sort();
    // the finished sale's component (1004, tab 5, line 3) would show on today's tab 5 line 3
    EXPECT_EQ(rows, QStringList({"1002 BATATA FRITA 5 3 2 grande", "1002 BATATA FRITA 5 3 2 grande",
                                 "2002 SUCO DE LARANJA 5 3 1 ", "2002 SUCO DE LARANJA 5 3 1 "}));

    // Finishes all orders, after which the components have to leave the list with them.
    db->exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4'"));
    EXPECT_TRUE(getPromCombinada(QStringLiteral("0001")).packet().rows.isEmpty());
}

// The board filters the list by tab and line number only, which repeat across branches: a list
// of every branch would put another branch's components under the board's line.
TEST_P(Updates, PromCombinadaListsOnlyTheBranchOfTheBoard)
{
    for (const char *filial : {"0001", "0002"}) {
        TabLine linha;
        linha.filial = QLatin1String(filial);
        linha.comanda = QStringLiteral("5");
        linha.linha = QStringLiteral("3");
        vendas->tab(linha);
        vendas->tabComponent(linha, QLatin1String(filial) == QLatin1String("0001") ? QStringLiteral("1002") : QStringLiteral("2002"), 1);
        // Stages the order by hand, so both branches carry the same order number without a run of
        // the import.
        pedido(QLatin1String(filial), QStringLiteral("0000000001"), QStringLiteral("MESA"), QStringLiteral("1"));
        // pedido() does not fill the columns that tie an order's line to its source, so they are
        // set here; without them the staged line would not lead to the tab line.
        db->exec(QStringLiteral("UPDATE ITPEDIDOKIV SET NRVENDAREST = '1', NRCOMANDA = '5', NRPRODCOMVEN = '3' WHERE CDFILIAL = :F"),
                 {{"F", QLatin1String(filial)}});
    }
    struct Case { const char *filial; QStringList rows; };
    // Branch 0003 has neither sales nor orders and must get an empty list, not the rows of the
    // others.
    const Case cases[] = {{"0001", {"1002 5 3"}}, {"0002", {"2002 5 3"}}, {"0003", {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filial);
        const auto result = getPromCombinada(QLatin1String(c.filial));
        ASSERT_TRUE(result.isPacket()) << (result.isFailure() ? result.failureText().toStdString() : "");
        QStringList rows;
        for (int i = 0; i < result.packet().rows.size(); ++i)
            rows << QStringLiteral("%1 %2 %3").arg(cell(result.packet(), i, "CDPRODUTO"), cell(result.packet(), i, "NRCOMANDA"),
                                                   cell(result.packet(), i, "NRPRODCOMVEN"));
        EXPECT_EQ(rows, c.rows);
    }
}

// Places entries one second inside and outside each limit. The clock stands at 15 May 10:00;
// counter sales are taken from exactly two days back up to that moment, tab lines by whole days,
// yesterday and today.
TEST_P(Updates, ProdCombinadoReadsTwoDaysOfStagedCounterSalesAndTwoCalendarDaysOfTabLines)
{
    const QDate d = agora.date();
    int venda = 0;
    // Sales 1 to 4 enter on 13 May at 09:59:59 and 10:00:00, and on 15 May at 10:00:00 and
    // 10:00:01. The second and third lie on the limits and are expected, so both ends are
    // included.
    for (const QDateTime &entrada : {QDateTime(d.addDays(-2), QTime(9, 59, 59)), QDateTime(d.addDays(-2), QTime(10, 0)),
                                     QDateTime(d, QTime(10, 0)), QDateTime(d, QTime(10, 0, 1))}) {
        CounterLine l;
        l.venda = QString::number(++venda);
        l.entrada = entrada;
        l.abertura = entrada;
        vendas->counter(l);
        // A second line of the same sale, with no component of its own. The expected rows list the
        // sale's component under both lines, as 2002 2/1 and 2002 2/2.
        CounterLine l2 = l;
        l2.linha = QStringLiteral("2");
        vendas->counter(l2);
        vendas->counterComponent(l, QStringLiteral("2002"));
    }
    int linha = 0;
    for (const QDateTime &entrada : {QDateTime(d.addDays(-2), QTime(23, 59, 59)), QDateTime(d.addDays(-1), QTime(0, 0)),
                                     QDateTime(d, QTime(23, 0)), QDateTime(d.addDays(1), QTime(0, 0))}) {
        TabLine l;
        l.venda = QStringLiteral("5");
        l.linha = QString::number(++linha);
        // All four lines have the same opening time, so the entry time is what decides between
        // them.
        l.abertura = QDateTime(d.addDays(-2), QTime(8, 0));
        l.entrada = entrada;
        vendas->tab(l);
        vendas->tabComponent(l, QStringLiteral("1004"), 1);
    }
    // Entered right at the clock's moment but in branch 0002, so its component 2003 can be kept
    // out only by the branch.
    CounterLine outraFilial;
    outraFilial.filial = QStringLiteral("0002");
    outraFilial.entrada = agora;
    vendas->counter(outraFilial);
    vendas->counterComponent(outraFilial, QStringLiteral("2003"));
    // the sales are staged on the board of every sector, on that day: the board shows the
    // components of its own lines only
    QString setor;
    // An empty sector stages the sales of all sectors. This has to run before the list is read,
    // because components are shown just for lines on a staged order.
    ASSERT_TRUE(getPedido(setor, QStringLiteral("0001"), QStringLiteral("002"), d).isPacket());

    // Both limits are counted from this clock, so it has to be set before the list is asked for.
    Support::Clock::setNow(agora);
    QString filial = QStringLiteral("0001");
    const auto result = getProdCombinado(filial);
    ASSERT_TRUE(result.isPacket());
    const auto &p = result.packet();
    QStringList names;
    for (const auto &column : p.columns)
        names << column.name.toUpper();
    EXPECT_EQ(names, QStringList({"CDPRODUTO", "NMPRODUTO", "NRSEQVENDA", "NRSEQUITVEND", "CDFILIAL", "CDCAIXA"}));
    QStringList rows;
    for (int i = 0; i < p.rows.size(); ++i)
        rows << QStringLiteral("%1 %2/%3").arg(cell(p, i, "CDPRODUTO"), cell(p, i, "NRSEQVENDA"), cell(p, i, "NRSEQUITVEND"));
    rows.sort();
    EXPECT_EQ(rows, QStringList({"1004 5/2", "1004 5/3", "2002 2/1", "2002 2/2", "2002 3/1", "2002 3/2"}));

    // finished orders leave the board, and their components with them: of tab lines too
    db->exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4'"));
    const auto fim = getProdCombinado(filial);
    ASSERT_TRUE(fim.isPacket());
    EXPECT_TRUE(fim.packet().rows.isEmpty()) << fim.packet().rows.size();
}

TEST_P(Updates, ProdCombinadoListsOnlyTheCounterSalesOfTheBranchsUnfinishedOrders)
{
    // two registers number their sales alike: sale 7 of each, with components of its own
    for (const auto &[caixa, componente] : {std::pair{"001", "2002"}, std::pair{"002", "2003"}}) {
        // Both registers use sale number 7 in the same branch. If the register were left out of
        // the join, each component would appear under both sales.
        CounterLine l = CounterLine();
        l.caixa = QLatin1String(caixa);
        l.venda = QStringLiteral("7");
        l.entrada = hoje(9);
        l.abertura = hoje(9);
        vendas->counter(l);
        vendas->counterComponent(l, QLatin1String(componente));
    }
    // a sale whose order is finished, and a cancelled sale that is never staged
    CounterLine finalizada;
    // Staged with the others and finished by its key further down, so its component 1004 must not
    // be listed.
    finalizada.venda = QStringLiteral("8");
    finalizada.produto = QStringLiteral("1002");
    finalizada.entrada = hoje(9);
    finalizada.abertura = hoje(9);
    vendas->counter(finalizada);
    vendas->counterComponent(finalizada, QStringLiteral("1004"));
    // The copy keeps the times and the product of the finished sale and changes the sale number
    // and the state, so the state C is what keeps it from being staged.
    CounterLine cancelada = finalizada;
    cancelada.venda = QStringLiteral("9");
    cancelada.situacao = QStringLiteral("C");
    vendas->counter(cancelada);
    vendas->counterComponent(cancelada, QStringLiteral("1003"));
    ASSERT_TRUE(importa().isPacket());
    // Finishes one order by its key, which carries the register and the sale, and leaves the
    // orders of the two sales numbered 7 open.
    db->exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4' WHERE DSCHAVEPEDKIV = :K"), {{"K", "B|001|8|01"}});
    // another branch stages the same register, sale and line numbers
    CounterLine outraFilial = CounterLine();
    // Added after the import, so this sale is not staged by it. The order and the line inserted
    // below take its place on the board of branch 0002.
    outraFilial.filial = QStringLiteral("0002");
    outraFilial.venda = QStringLiteral("7");
    outraFilial.entrada = hoje(9);
    vendas->counter(outraFilial);
    vendas->counterComponent(outraFilial, QStringLiteral("2001"));
    db->exec(QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DSCHAVEPEDKIV, IDSTATUSPEDKIV, DSTIPOPEDKIV, CDSETOR) "
                            "VALUES ('0002', '0000000001', 'B|001|7|01', '1', 'VENDA', '01')"));
    // Register, sale and line are filled in here because they lead from the staged line back to
    // the source sale.
    db->exec(QStringLiteral("INSERT INTO ITPEDIDOKIV (CDFILIAL, NRPEDIDOKIV, NRITPEDIDOKIV, CDPRODUTO, QTPRODPEKIV, CDCAIXA, "
                            "NRSEQVENDA, NRSEQUITVEND) VALUES ('0002', '0000000001', '0000000001', '1001', 1, '001', '7', '1')"));

    // The sales entered at 9, one hour earlier, so they are well within the time limits and only
    // the order's state and the branch decide.
    Support::Clock::setNow(hoje(10));
    struct Case { const char *filial; QStringList rows; };
    // Each row reads component, then branch, register, sale and line. Sale 7 of register 001
    // exists in both branches with different components, 2002 and 2001, and neither may appear in
    // the other's list.
    const Case cases[] = {
        {"0001", {"2002 0001/001/7/1", "2003 0001/002/7/1"}},
        {"0002", {"2001 0002/001/7/1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filial);
        QString filial = QLatin1String(c.filial);
        const auto result = getProdCombinado(filial);
        ASSERT_TRUE(result.isPacket());
        const auto &p = result.packet();
        QStringList rows;
        for (int i = 0; i < p.rows.size(); ++i)
            rows << QStringLiteral("%1 %2/%3/%4/%5").arg(cell(p, i, "CDPRODUTO"), cell(p, i, "CDFILIAL"), cell(p, i, "CDCAIXA"),
                                                       cell(p, i, "NRSEQVENDA"), cell(p, i, "NRSEQUITVEND"));
        rows.sort();
        EXPECT_EQ(rows, c.rows);
    }
}

// Removes orders with their lines for one branch, and for one sector if the board has one. Each
// case runs first with an injected failure, then for real, so it covers the rollback and the
// outcome on the same rows.
TEST_P(Updates, BulkFinishRemovesTheBoardsBranchAndSectorInOneTransaction)
{
    struct Case
    {
        const char *setor;    // the board's sector; empty: a board of every sector
        QStringList ficam;    // "BRANCH NUMBER SECTOR: lines" of the orders left
        QStringList finalizados; // the branch's finished-order list afterwards
    };
    // Five orders are staged: 1 and 50 in sector 01, 60 in sector 02, 70 with an empty sector, and
    // one in branch 0002. A board of sector 01 leaves 60, 70 and the other branch; an empty sector
    // takes all of branch 0001. Orders with no sector are therefore removed by a board of all
    // sectors, not by a board of one.
    const Case cases[] = {
        {"01", {"0001 0000000060 02: 1", "0001 0000000070 : 1", "0002 0000000001 01: 1"}, {"0000000060"}},
        {"02", {"0001 0000000001 01: 1", "0001 0000000050 01: 1", "0001 0000000070 : 1", "0002 0000000001 01: 1"},
         {"0000000050"}},
        {"", {"0002 0000000001 01: 1"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setor);
        recria();
        // This one comes through the import and not through pedido(), so it has a source line
        // whose mark can be checked after the order is gone.
        vendas->tab(TabLine());
        ASSERT_TRUE(importa().isPacket());
        pedido(QStringLiteral("0002"), QStringLiteral("0000000001"), QStringLiteral("VENDA"), QStringLiteral("4"), agora);
        pedido(QStringLiteral("0001"), QStringLiteral("0000000050"), QStringLiteral("MESA"), QStringLiteral("4"), agora,
               {QStringLiteral("1002")});
        pedido(QStringLiteral("0001"), QStringLiteral("0000000060"), QStringLiteral("MESA"), QStringLiteral("4"), agora,
               {QStringLiteral("2001")});
        pedido(QStringLiteral("0001"), QStringLiteral("0000000070"), QStringLiteral("MESA"), QStringLiteral("1"), agora,
               {QStringLiteral("3001")});
        // pedido() puts its orders in sector 01, so the two that need another sector are changed
        // afterwards.
        db->exec(QStringLiteral("UPDATE PEDIDOKIV SET CDSETOR = '02' WHERE NRPEDIDOKIV = '0000000060'"));
        db->exec(QStringLiteral("UPDATE PEDIDOKIV SET CDSETOR = '' WHERE NRPEDIDOKIV = '0000000070'"));
        // Counts the lines of each order along with the order, so a delete that removed lines and
        // kept their order is noticed. It also checks for orphans each time it runs. The check is
        // an EXPECT because an ASSERT cannot be used in a function that returns a value.
        auto ficam = [this] {
            QStringList out;
            const auto p = select(QStringLiteral(
                "SELECT P.CDFILIAL, P.NRPEDIDOKIV, P.CDSETOR, (SELECT COUNT(*) FROM ITPEDIDOKIV I WHERE I.CDFILIAL = P.CDFILIAL "
                "AND I.NRPEDIDOKIV = P.NRPEDIDOKIV) AS LINHAS FROM PEDIDOKIV P ORDER BY P.CDFILIAL, P.NRPEDIDOKIV"));
            for (int i = 0; i < p.rows.size(); ++i)
                out << QStringLiteral("%1 %2 %3: %4").arg(cell(p, i, "CDFILIAL"), cell(p, i, "NRPEDIDOKIV"),
                                                          cell(p, i, "CDSETOR"), cell(p, i, "LINHAS"));
            // a line without its order would be lost for good as well
            EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV I WHERE NOT EXISTS (SELECT 1 FROM PEDIDOKIV P "
                                                "WHERE P.CDFILIAL = I.CDFILIAL AND P.NRPEDIDOKIV = I.NRPEDIDOKIV)")).toInt(), 0);
            return out;
        };
        const QStringList antes = ficam();
        // One imported order and four staged by hand. With fewer, the expectations on what remains
        // would not mean what they say.
        ASSERT_EQ(antes.size(), 5);

        // a failure between the two deletes leaves both tables as they were
        falhaQuando(QStringLiteral("DELETE"), QStringLiteral("PEDIDOKIV"), QStringLiteral("1 = 1"));
        // The trigger's condition 1 = 1 holds for any row, so the delete on the order table is
        // refused whichever order it meets first.
        const auto failed = setFinalizaPedidos(QStringLiteral("0001"), QLatin1String(c.setor));
        ASSERT_TRUE(failed.isFailure());
        EXPECT_TRUE(failed.failureText().contains(QStringLiteral("falha injetada")));
        // The strings contain the line counts, so equality shows that the deleted lines are back
        // as well as the orders.
        EXPECT_EQ(ficam(), antes);
        EXPECT_FALSE(ensureDataModule().adcControlePedido.inTransaction());

        // Has to go before the second attempt, which runs the same call on the same rows and must
        // now succeed.
        dropTrigger(QStringLiteral("PEDIDOKIV"));
        EXPECT_TRUE(setFinalizaPedidos(QStringLiteral("0001"), QLatin1String(c.setor)).isEmpty());
        EXPECT_EQ(ficam(), c.ficam);
        // the source lines keep their marks: they are never staged again
        EXPECT_EQ(pendentes(), 0);
        // Another import puts the claim to the test: if the source lines had lost their marks, the
        // removed orders would reappear in the comparison that follows.
        ASSERT_TRUE(importa().isPacket());
        EXPECT_EQ(ficam(), c.ficam);
        const auto list = getPedidoFinalizado(QStringLiteral("0001"));
        ASSERT_TRUE(list.isPacket());
        QStringList finalizados;
        for (int i = 0; i < list.packet().rows.size(); ++i)
            finalizados << cell(list.packet(), i, "NRPEDIDOKIV");
        // Finished orders in the removed sector leave this list too, while the finished order of
        // the other sector of the branch stays in it.
        EXPECT_EQ(finalizados, c.finalizados);
    }
}

// The board's bulk finish removes what the board read: the orders numbered up to the highest
// it read, finished ones too; orders imported after the read stay, and so does an order it read
// that gained a line since, with all its lines, named to the board.
TEST_P(Updates, BoardsBulkFinishRemovesWhatTheBoardRead)
{
    // What changes between the board's read and its bulk finish: nothing, a further order, or a
    // further line in an order already read.
    enum class Depois { Nada, PedidoNovo, LinhaNova };
    struct Case
    {
        const char *name;
        Depois depois;      // what happens after the board's read
        bool novosItens;
        QStringList ficam;  // numbers of the orders left
    };
    // The counter sale is order 1 and the tab order 2, so a later sale becomes order 3 and is the
    // one left in the second case. In the third case order 2 gained a line and is left, while
    // order 1 still goes.
    const Case cases[] = {
        {"nada mudou", Depois::Nada, false, {}},
        {"pedido novo depois da leitura", Depois::PedidoNovo, false, {"0000000003"}},
        {"linha nova num pedido lido", Depois::LinhaNova, true, {"0000000002"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recria();
        vendas->tab(TabLine());
        CounterLine v;
        vendas->counter(v);
        ASSERT_TRUE(importa().isPacket());
        // the counter sale's order is finished: it is not in the board's read, and goes too
        ASSERT_TRUE(setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("4"),
                                      QStringLiteral("000100")).isEmpty());
        // This second import gives the read that the board later hands back. It must be taken
        // after order 1 is finished and before anything is added.
        const auto lido = importa();
        ASSERT_TRUE(lido.isPacket());
        // One row: the tab's order with its single line. The finished order is absent although the
        // bulk finish has to remove it, which works through its number being below the highest one
        // read.
        ASSERT_EQ(lido.packet().rows.size(), 1);
        if (c.depois == Depois::PedidoNovo) {
            CounterLine outra;
            outra.venda = QStringLiteral("7");
            vendas->counter(outra);
        } else if (c.depois == Depois::LinhaNova) {
            // Uses the default tab with another line number, so it joins order 2 and does not open
            // an order of its own.
            TabLine l;
            l.linha = QStringLiteral("2");
            vendas->tab(l);
        }
        // Stages what was added. The packet in lido is still the earlier read, and that gap is
        // what the case is about.
        ASSERT_TRUE(importa().isPacket());

        // Starts with an entry in it, so the checks also show that the call replaces the list and
        // does not add to it.
        QStringList comNovosItens{QStringLiteral("x")};
        EXPECT_TRUE(setFinalizaPedidos(QStringLiteral("0001"), QStringLiteral("01"), QStringLiteral("001"), lido.packet(),
                                       comNovosItens).isEmpty());
        // An order kept back is named to the caller, yet the call succeeds: its result is empty in
        // all three cases.
        EXPECT_EQ(comNovosItens, c.novosItens ? QStringList{QStringLiteral("0000000002")} : QStringList());
        // what stayed has all its lines; nothing of it went into the history
        if (c.novosItens) {
            // Both lines are still there, the one the board had read and the one that came later.
            // Order 2 is in neither history table, while order 1 was removed and so has its row in
            // the history.
            EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV WHERE NRPEDIDOKIV = '0000000002'")).toInt(), 2);
            EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIVHIST WHERE NRPEDIDOKIV = '0000000002'")).toInt(), 0);
            EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIVHIST WHERE NRPEDIDOKIV = '0000000002'")).toInt(), 0);
            EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIVHIST WHERE NRPEDIDOKIV = '0000000001'")).toInt(), 1);
        }
        QStringList ficam;
        const auto p = select(QStringLiteral("SELECT NRPEDIDOKIV FROM PEDIDOKIV ORDER BY NRPEDIDOKIV"));
        for (int i = 0; i < p.rows.size(); ++i)
            ficam << cell(p, i, "NRPEDIDOKIV");
        EXPECT_EQ(ficam, c.ficam);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV I WHERE NOT EXISTS (SELECT 1 FROM PEDIDOKIV P "
                                            "WHERE P.CDFILIAL = I.CDFILIAL AND P.NRPEDIDOKIV = I.NRPEDIDOKIV)")).toInt(), 0);
        EXPECT_FALSE(ensureDataModule().adcControlePedido.inTransaction());
    }
    // a board that read nothing removes nothing
    bool novosItens = true;
    // Passes a bool where the calls above pass a list, the form that just says whether orders were
    // kept back. It starts as true, so the false checked below was written by the call.
    EXPECT_TRUE(setFinalizaPedidos(QStringLiteral("0001"), QStringLiteral("01"), QStringLiteral("001"), Platform::DataPacket(),
                                   novosItens).isEmpty());
    EXPECT_FALSE(novosItens);
    // The one order is number 2, left from the last case in the loop because the database is not
    // rebuilt after it.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV")).toInt(), 1);
}

// Takes one table away per case, so a statement of the function under test fails, and checks that
// the caller gets the database's message with the table's name.
TEST_P(Updates, AFailingStatementGivesItsTextInsteadOfTheResult)
{
    // Each call is wrapped to yield a text, since the functions return results of different kinds.
    // The field table is the one renamed and the name looked for in the message.
    struct Case { const char *table; std::function<QString()> call; };
    // getIdPago has no failure text apart from its answer: the message comes back in place of S or
    // N. The others give it through failureText(). Both forms of the status write and of the bulk
    // finish are listed, because each runs statements of its own.
    const Case cases[] = {
        {"PRODUTO", [] { return getPedidoFinalizado(QStringLiteral("0001")).failureText(); }},
        {"ITCOMANDAEST", [] { return getPromCombinada(QStringLiteral("0001")).failureText(); }},
        {"ITEMVENDAEST", [] { QString f = QStringLiteral("0001"); return getProdCombinado(f).failureText(); }},
        {"VENDA", [] { return getIdPago(QStringLiteral("0001"), QStringLiteral("1"), QStringLiteral("X")); }},
        {"PEDIDOKIV", [] { return setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("000100")).failureText(); }},
        {"PEDIDOKIV", [] {
             return setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("000100"),
                                      QStringLiteral("0000000001")).failureText();
         }},
        {"PEDIDOKIV", [] { return setStatusPedidoRec(QStringLiteral("0001"), QStringLiteral("1")).failureText(); }},
        {"ITPEDIDOKIV", [] { return setFinalizaPedidos(QStringLiteral("0001"), QStringLiteral("01")).failureText(); }},
        {"ITPEDIDOKIV", [] {
             // A board that read nothing removes nothing and succeeds, so this form needs a packet
             // with a row to get as far as the failing table. Order number and line number are the
             // columns filled in for that.
             Platform::DataPacket lido;
             lido.columns = {{QStringLiteral("NRPEDIDOKIV"), Platform::FieldType::String, 10},
                             {QStringLiteral("NRITPEDIDOKIV"), Platform::FieldType::String, 10}};
             lido.rows = {{QStringLiteral("0000000001"), QStringLiteral("0000000001")}};
             bool novos = false;
             return setFinalizaPedidos(QStringLiteral("0001"), QStringLiteral("01"), QStringLiteral("001"), lido, novos)
                 .failureText();
         }},
        {"CAIXA", [] { QString s; return getPedido(s, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate()).failureText(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        // The marker %1 stands twice in the text, and a single arg() call replaces both, giving
        // for example "ALTER TABLE VENDA RENAME TO FORA_VENDA".
        db->exec(QStringLiteral("ALTER TABLE %1 RENAME TO FORA_%1").arg(QLatin1String(c.table)));
        const QString text = c.call();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Erro no banco de dados"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.table), Qt::CaseInsensitive)) << text.toStdString();
        // The table gets its name back before the next call, which reads from some of the tables
        // renamed here and has to succeed.
        db->exec(QStringLiteral("ALTER TABLE FORA_%1 RENAME TO %1").arg(QLatin1String(c.table)));
        // the data module stays usable
        EXPECT_TRUE(getPedidoFinalizado(QStringLiteral("0001")).isPacket());
    }
    // GravaTimer is handled apart from the loop because it answers with a bool and offers no text
    // to compare.
    db->exec(QStringLiteral("ALTER TABLE PEDIDOKIV RENAME TO FORA_PEDIDOKIV"));
    Platform::ClientDataSet cds;
    cds.addFieldDef(QStringLiteral("CDFILIAL"), Platform::FieldType::String, 4);
    cds.addFieldDef(QStringLiteral("NRPEDIDOKIV"), Platform::FieldType::String, 10);
    cds.addFieldDef(QStringLiteral("QTTEMPOPEDKIV"), Platform::FieldType::String, 6);
    cds.createDataSet();
    // One blank row is enough, and it is needed: with an empty table GravaTimer writes nothing and
    // returns true even while the order table is missing.
    cds.append();
    cds.post();
    EXPECT_FALSE(GravaTimer(cds));
}

// After the numbering table lost its row (or was lowered) while orders were open, the branch goes
// on staging; an order whose number the history holds already is kept there beside the old one.
TEST_P(Updates, AResetNumberingStopsNeitherTheImportNorTheBulkFinish)
{
    // Two separate sales become orders 1 and 2, and these are still open when the numbering is
    // lost.
    for (const char *cupom : {"100", "101"}) {
        TabLine l;
        l.venda = QLatin1String(cupom);
        l.cupom = QLatin1String(cupom);
        vendas->tab(l);
    }
    ASSERT_TRUE(importa().isPacket());
    // Without its row the numbering has nothing to count on from. Starting again at 1 would
    // collide with the open orders.
    db->exec(QStringLiteral("DELETE FROM KIVNUMERACAO"));
    TabLine nova;
    nova.venda = QStringLiteral("102");
    nova.cupom = QStringLiteral("102");
    vendas->tab(nova);
    // The new order gets 0000000003, one above the highest open number, so the import has to look
    // at the staged orders and not just at the numbering table.
    const auto depois = importa();
    ASSERT_TRUE(depois.isPacket()) << depois.failureText().toStdString();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT NRPEDIDOKIV FROM PEDIDOKIV WHERE DSCHAVEPEDKIV = 'C|102|01'")).toString(),
              QStringLiteral("0000000003"));

    // the history of an earlier day, staged before a reset: it holds numbers 1 and 2 already, and a
    // copy of number 2 under the first letter
    const QDateTime ontem = hoje(12, 0, 0, -1);
    // Number 1 is taken once, and number 2 is taken both plain and with the letter A. The two
    // cases then need a different number of steps to find a free key.
    for (const char *numero : {"0000000001", "0000000002", "A000000002"}) {
        // The register OLD here and the product 9999 in the lines mark these rows as the earlier
        // ones, so a row overwritten by the bulk finish can be recognised.
        db->exec(QStringLiteral("INSERT INTO PEDIDOKIVHIST (CDFILIAL, NRPEDIDOKIV, DTPEDIDOKIV, IDSTATUSPEDKIV, DTFINPEDKIV, "
                                "CDCAIXAFIN) VALUES ('0001', :N, :D, '4', :D, 'OLD')"),
                 {{"N", QLatin1String(numero)}, {"D", ontem}});
        db->exec(QStringLiteral("INSERT INTO ITPEDIDOKIVHIST (CDFILIAL, NRPEDIDOKIV, NRITPEDIDOKIV, CDPRODUTO, QTPRODPEKIV) "
                                "VALUES ('0001', :N, '0000000001', '9999', 1)"),
                 {{"N", QLatin1String(numero)}});
    }
    // Moves the open orders 1, 2 and 3 into the history, where the first two numbers are already
    // in use.
    const auto fim = setFinalizaPedidos(QStringLiteral("0001"), QStringLiteral("01"), QStringLiteral("001"));
    ASSERT_TRUE(fim.isEmpty()) << fim.failureText().toStdString();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV")).toInt(), 0);

    struct Kept { const char *key; const char *caixa; const char *produto; };
    // Order 3 keeps its number because it is free. Order 1 becomes A000000001, with the letter in
    // place of the first digit. For order 2 both 0000000002 and A000000002 are taken, so it
    // becomes B000000002. The old rows stay as they were.
    const Kept kept[] = {
        {"0000000001", "OLD", "9999"}, {"0000000002", "OLD", "9999"}, {"0000000003", "001", "1001"},
        {"A000000001", "001", "1001"}, {"A000000002", "OLD", "9999"}, {"B000000002", "001", "1001"},
    };
    // The join finds a row only if the order and its line were stored under the same key, so an
    // order renamed without its lines would be missing here.
    const auto history = select(QStringLiteral(
        "SELECT H.NRPEDIDOKIV, H.CDCAIXAFIN, I.CDPRODUTO FROM PEDIDOKIVHIST H JOIN ITPEDIDOKIVHIST I "
        "ON I.CDFILIAL = H.CDFILIAL AND I.NRPEDIDOKIV = H.NRPEDIDOKIV ORDER BY H.NRPEDIDOKIV"));
    // Must hold before the loop, which uses the row's position as an index into the expected list.
    ASSERT_EQ(history.rows.size(), int(std::size(kept)));
    for (int i = 0; i < history.rows.size(); ++i) {
        SCOPED_TRACE(kept[i].key);
        EXPECT_EQ(cell(history, i, "NRPEDIDOKIV"), QLatin1String(kept[i].key));
        EXPECT_EQ(cell(history, i, "CDCAIXAFIN"), QLatin1String(kept[i].caixa));
        EXPECT_EQ(cell(history, i, "CDPRODUTO"), QLatin1String(kept[i].produto));
    }

    // and the next draw goes past what the history keeps
    TabLine outra;
    outra.venda = QStringLiteral("103");
    outra.cupom = QStringLiteral("103");
    vendas->tab(outra);
    // Removed a second time, now with no open orders left. The next number can then be worked out
    // from the history alone.
    db->exec(QStringLiteral("DELETE FROM KIVNUMERACAO"));
    ASSERT_TRUE(importa().isPacket());
    // The highest plain number in the history is 3, so the new order gets 4; the keys with a
    // letter do not disturb the count. It is the only order staged, so the query needs no
    // condition.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT NRPEDIDOKIV FROM PEDIDOKIV")).toString(), QStringLiteral("0000000004"));
}

// Runs each test of the suite once per entry in kBothDatabases, with dbKindName supplying the
// ending of the test's name. A test that suits one kind only has to skip itself, as the one on row
// locks does.
INSTANTIATE_TEST_SUITE_P(Db, Updates, kBothDatabases, dbKindName);

} // namespace
