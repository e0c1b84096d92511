/*
 * Reads the SQL text of the statement catalogue in its four database forms and checks it against a
 * hand-kept table of components and parameters. For SQL Server and Oracle, patterns in the text
 * stand in for execution: lock waits, JSON error clauses and date comparisons. The fixture-based
 * tests then write sales, run the pending-line query or the import, and compare column names,
 * values and row order. A last test asks SQLite for its query plan, so that the locks taken by
 * every refresh keep using their indexes.
 */
#include "ServiceFixture.h"

#include "data_service/StatementCatalog.h"
#include "support/ConnectionString.h"

#include <QRegularExpression>

#include <tuple>

using namespace Srv_Ovt05200;
using Platform::DbKind;

namespace {

// A statement may use one parameter several times. Keeping only the first occurrence turns the
// names X, Y, X into X, Y, so the result can be compared with a table that lists each parameter
// once.
QStringList firstOccurrences(const QString &sql)
{
    QStringList names;
    for (const QString &name : Platform::Query::parsePlaceholders(sql).names)
        if (!names.contains(name))
            names << name;
    return names;
}

// What one statement must look like in every form. The order of the parameters counts for the SQL
// Server form alone; the other forms are compared as sorted lists.
struct CatalogueEntry
{
    const char *component;
    QStringList parameters; // in the order of their first occurrence
};

// The expected contents of both the data module and the statement files. A statement that is
// added, renamed or given another parameter needs its row changed here, or the catalogue test
// fails. An empty list means that no form of the statement may have a placeholder.
const CatalogueEntry kCatalogue[] = {
    {"adqBuscaSetor", {"P_CDFILIAL", "P_CDCAIXA"}},
    {"adqPedido", {"P_CDFILIAL", "P_CDSETOR", "P_TCDSETOR", "P_DATAINI", "P_DATAFIN"}},
    {"adqVerifPed", {"P_CDFILIAL", "P_DSCHAVEPEDKIV"}},
    {"adqBuscaDataAtual", {}},
    {"acmInserePedido", {"CDFILIAL", "NRPEDIDOKIV", "DSPEDIDOKIV", "DSCHAVEPEDKIV", "DTPEDIDOKIV", "IDSTATUSPEDKIV",
                         "DSTIPOPEDKIV", "NRMESA", "NRCOMANDA", "DSCOMANDA", "QTMAXPEDKIV", "CDSETOR", "NRPEDIDOKIVAUX",
                         "CDLOJA", "CDSENHAPED", "QTTEMPOPEDKIV", "NRPEDIDOKIVMSDE", "NMCONSUMIDOR"}},
    {"acmInsereItemPedido", {"CDFILIAL", "NRPEDIDOKIV", "NRITPEDIDOKIV", "CDPRODUTO", "QTPRODPEKIV", "CDCAIXA",
                             "NRSEQVENDA", "NRSEQUITVEND", "NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN", "TXPRODPED"}},
    {"acmUpdItemVenda", {"CDFILIAL", "NRPEDIDOKIV", "CDCAIXA", "NRSEQVENDA", "NRSEQUITVEND"}},
    {"acmUpdItComandaVen", {"CDFILIAL", "NRPEDIDOKIV", "NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN"}},
    {"adqPedidoKiv", {"P_CDFILIAL", "P_CDSETOR", "P_TCDSETOR"}},
    {"adqVndRest", {"P_CDFILIAL"}},
    {"acmDeletaPedidoEst", {"P_CDFILIAL", "P_NRPEDIDOSKIV", "P_CDFILIAL2"}},
    {"acmUpdPedidoKiv", {"P_IDSTATUSPEDKIV", "P_QTTEMPOPEDKIV", "P_DTULTATU", "P_CDFILIAL", "P_NRPEDIDOKIV"}},
    {"acmUpdTempPedKiv", {"P_QTTEMPOPEDKIV", "P_CDFILIAL", "P_NRPEDIDOKIV"}},
    {"adqIdPago", {"P_CDFILIAL", "P_NRCOMANDAVND", "P_DSCOMANDAVND"}},
    {"adqPedidoFinalizado", {"P_CDFILIAL"}},
    {"adqItComandaExistentes", {"P_CDFILIAL", "P_NRVENDAREST", "P_LINHAS"}},
    {"acmUpdPedidoRec", {"P_DTULTATU", "P_CDFILIAL", "P_NRPEDIDOKIV"}},
    {"acmUpdPedidoRecFinalizado", {"P_DTULTATU", "P_CDFILIAL", "P_NRPEDIDOKIV"}},
    {"adqPromCombinada", {"P_CDFILIAL"}},
    {"adqProdCombinado", {"P_CDFILIAL", "P_DTINICIAL", "P_DTFIM"}},
    {"acmFinalizaPedidos", {"P_CDFILIAL", "P_CDSETOR", "P_TCDSETOR", "P_NRPEDIDOKIV", "P_NRPEDIDOSFICAM"}},
    {"acmFinalizaItPedidos", {"P_CDFILIAL", "P_CDSETOR", "P_TCDSETOR", "P_NRPEDIDOKIV", "P_NRPEDIDOSFICAM"}},
    {"acmTravaImportacao", {"P_CDFILIAL"}},
    {"adqPedidoChave", {"P_CDFILIAL", "P_DSCHAVEPEDKIV"}},
    {"adqUltimoItemPedido", {"P_CDFILIAL", "P_NRPEDIDOKIV"}},
    {"acmReabrePedidoKiv", {"P_DTULTATU", "P_CDFILIAL", "P_NRPEDIDOKIV"}},
    {"adqTravaPedidoKiv", {"P_CDFILIAL", "P_NRPEDIDOKIV"}},
    {"acmUpdPedidoKivVisto", {"P_IDSTATUSPEDKIV", "P_QTTEMPOPEDKIV", "P_DTULTATU", "P_CDFILIAL", "P_NRPEDIDOKIV",
                              "P_NRITPEDIDOKIV"}},
    {"adqItensFinalizaPedidos", {"P_CDFILIAL", "P_CDSETOR", "P_TCDSETOR", "P_NRPEDIDOKIV"}},
    {"adqHistoricoExiste", {}},
    {"acmHistoricoItPedidos", {"P_CDFILIAL", "P_CDSETOR", "P_TCDSETOR", "P_NRPEDIDOKIV", "P_NRPEDIDOSFICAM"}},
    {"acmHistoricoPedidos", {"P_DTFINPEDKIV", "P_CDCAIXAFIN", "P_CDFILIAL", "P_CDSETOR", "P_TCDSETOR", "P_NRPEDIDOKIV", "P_NRPEDIDOSFICAM"}},
    {"adqHistoricoRepetidos", {"P_CDFILIAL", "P_CDSETOR", "P_TCDSETOR", "P_NRPEDIDOKIV", "P_NRPEDIDOSFICAM"}},
    {"adqHistoricoChaveUsada", {"P_CDFILIAL", "P_NRPEDIDOKIVHIST"}},
    {"acmHistoricoItPedidoRepetido", {"P_NRPEDIDOKIVHIST", "P_CDFILIAL", "P_NRPEDIDOKIV"}},
    {"acmHistoricoPedidoRepetido", {"P_NRPEDIDOKIVHIST", "P_DTFINPEDKIV", "P_CDCAIXAFIN", "P_CDFILIAL", "P_NRPEDIDOKIV"}},
    {"adqAberturaVenda", {"P_CDFILIAL", "P_NRVENDAREST"}},
    {"adqMudancaPedidos", {"P_CDFILIAL", "P_DATAINI", "P_DATAFIN", "P_CDSETOR", "P_TCDSETOR"}},
    {"adqVersaoDados", {}},
    {"adqGatilhosAviso", {}},
    {"adqTravaPedidosChaves", {"P_CDFILIAL", "P_DSCHAVESPEDKIV"}},
    {"adqTravaFinalizaPedidos", {"P_CDFILIAL", "P_CDSETOR", "P_TCDSETOR", "P_NRPEDIDOKIV"}},
    {"adqTravaPedidosEst", {"P_CDFILIAL"}},
    {"acmDeletaPedidosSemItens", {"P_CDFILIAL", "P_NRPEDIDOSKIV"}},
    {"adqTravaPedidosConjunto", {"P_CDFILIAL", "P_NRPEDIDOKIV"}},
    {"acmUpdPedidoKivConjunto", {"P_DTULTATU", "P_NRPEDIDOKIV", "P_IDSTATUSPEDKIV", "P_QTTEMPOPEDKIV", "P_CDFILIAL"}},
    {"adqTravaTempPedKivConjunto", {"P_CDFILIAL", "P_NRPEDIDOKIV"}},
    {"acmUpdTempPedKivConjunto", {"P_CDFILIAL", "P_NRPEDIDOKIV", "P_QTTEMPOPEDKIV"}},
    {"adqUltimosItensPedidos", {"P_CDFILIAL", "P_NRPEDIDOSKIV"}},
    {"acmInserePedidosConjunto", {"P_PEDIDOS"}},
    {"acmInsereItensPedidoConjunto", {"P_ITENS"}},
    {"acmUpdItensVendaConjunto", {"P_LINHAS"}},
    {"acmUpdItComandaVenConjunto", {"P_LINHAS"}},
    {"adqPedidosCliente", {"P_CDFILIAL", "P_DTPRONTO"}},
    {"adqEntregasCliente", {"P_CDFILIAL", "P_DTPRONTO"}},
    {"acmEntregaPedido", {"P_CDFILIAL", "P_DSCHAVEPEDKIV", "P_DTPRONTOPEDKIV", "P_DTENTREGAKIV", "P_CDCAIXA"}},
    {"adqTemposProdutos", {"P_DTINICIO", "P_CDFILIAL"}},
    {"acmAtualizaQuadro", {"P_CDSETOR", "P_DSVERSAO", "P_NMHOST", "P_DTULTATUOK", "P_DTULTFALHA", "P_DSULTFALHA",
                           "P_CDFILIAL", "P_CDCAIXA"}},
    {"acmInsereQuadro", {"P_CDFILIAL", "P_CDCAIXA", "P_CDSETOR", "P_DSVERSAO", "P_NMHOST", "P_DTULTATUOK", "P_DTULTFALHA",
                         "P_DSULTFALHA"}},
    {"adqQuadros", {}},
    {"adqPermissaoTabela", {"P_TABELA", "P_PRIVILEGIO"}},
    {"adqPermissaoColuna", {"P_TABELA", "P_PRIVILEGIO", "P_COLUNA"}},
};

// The forms whose text is checked, whether or not a test can run them. The tests that execute
// statements take their databases from kBothDatabases instead.
const DbKind kAllForms[] = {DbKind::SQLite, DbKind::PostgreSQL, DbKind::SQLServer, DbKind::Oracle};

// Compares in both directions: each row of the table must exist in all four forms with its
// parameters, and afterwards the module and each form's file must hold no component that the table
// lacks.
TEST(StatementCatalogue, EveryComponentHasEveryFormWithItsParameters)
{
    const StatementCatalog &catalog = StatementCatalog::instance();
    // A module of the test's own, used just for the names of its statements; no statement is run
    // through it.
    TrdmControlePedido module;
    QStringList modulesStatements;
    for (Platform::Query *query : module.statements())
        modulesStatements << query->name();
    QStringList listed;
    for (const CatalogueEntry &entry : kCatalogue) {
        listed << QLatin1String(entry.component);
        for (DbKind kind : kAllForms) {
            SCOPED_TRACE(std::string(entry.component) + " form " + std::to_string(int(kind)));
            const QString sql = catalog.form(QLatin1String(entry.component), kind);
            // A component missing from one form ends the test here, since an empty text has no
            // parameters worth comparing.
            ASSERT_FALSE(sql.isEmpty());
            // Qt rewrites the placeholders for PostgreSQL without knowing comments: a quote in
            // one would hide every placeholder after it
            EXPECT_FALSE(sql.contains(QLatin1String("--")));
            // the suite's own form keeps the catalogue's order; ours may meet them in another
            // order (values are bound by name), but use exactly these
            QStringList used = firstOccurrences(sql), expected = entry.parameters;
            // Sorting removes the order but not a difference in names. If acmUpdPedidoKiv met
            // P_CDFILIAL before P_DTULTATU, the PostgreSQL form would still pass and the SQL
            // Server form would fail; a missing or extra name fails in all of them.
            if (kind != DbKind::SQLServer) {
                used.sort();
                expected.sort();
            }
            EXPECT_EQ(used, expected);
        }
    }
    // nothing in the module or the files that the table above does not check
    modulesStatements.sort();
    // Both lists are sorted but keep their duplicates, so a name registered twice in the module,
    // or listed twice in the table, also breaks the equality.
    listed.sort();
    EXPECT_EQ(modulesStatements, listed);
    for (DbKind kind : kAllForms) {
        // Checked form by form, because a statement added to one database's file alone would go
        // unnoticed by the loop above, which asks only for listed names.
        QStringList inFile = catalog.components(kind);
        inFile.sort();
        EXPECT_EQ(inFile, listed) << int(kind);
    }
}

// The forms of the suite's own databases cannot run here; what they must keep is read in them.
TEST(StatementCatalogue, ImportLocksOfTheSuitesDatabasesWaitTheSessionsBound)
{
    // The bound is one constant in milliseconds. SQL Server takes it as it is, while Oracle counts
    // in seconds, so the expected text uses an integer division: 5000 would be looked for as 5,
    // and 2500 as 2.
    const StatementCatalog &catalog = StatementCatalog::instance();
    const QString sqlServer = catalog.form(QStringLiteral("acmTravaImportacao"), DbKind::SQLServer);
    EXPECT_TRUE(sqlServer.contains(QStringLiteral("@LockTimeout = %1").arg(Support::kEsperaBloqueioMs))) << sqlServer.toStdString();
    const QString oracle = catalog.form(QStringLiteral("acmTravaImportacao"), DbKind::Oracle);
    EXPECT_TRUE(oracle.contains(QStringLiteral("DBMS_LOCK.REQUEST(HANDLE, DBMS_LOCK.X_MODE, %1, TRUE)")
                                    .arg(Support::kEsperaBloqueioMs / 1000))) << oracle.toStdString();
    // MAXWAIT is the DBMS_LOCK constant for its longest wait; a request using it would hold up an
    // import far beyond the session's bound.
    EXPECT_FALSE(oracle.contains(QStringLiteral("MAXWAIT"))) << oracle.toStdString();
}

// Oracle cannot run here: its forms are read. A JSON_TABLE that met a value it cannot take would
// give null without a word (a long accented note staged as no note), and a note counted in bytes
// would not hold 2000 accented characters.
TEST(StatementCatalogue, OracleFormsFailOnAValueTheyCannotTakeAndCountTheNoteInCharacters)
{
    const StatementCatalog &catalog = StatementCatalog::instance();
    // The error clause is an optional group, so a JSON_TABLE without it still matches and leaves
    // the group empty. Were it required, the faulty calls would simply not be found. The clause
    // must come straight after the row path.
    const QRegularExpression jsonTable(QStringLiteral("JSON_TABLE\\s*\\([^,]+,\\s*'[^']*'\\s*(ERROR ON ERROR)?"));
    int tables = 0;
    for (const QString &component : catalog.components(DbKind::Oracle)) {
        const QString sql = catalog.form(component, DbKind::Oracle);
        for (auto m = jsonTable.globalMatch(sql); m.hasNext();) {
            ++tables;
            // next() inside the expectation is also what moves the loop on to the following match.
            EXPECT_FALSE(m.next().captured(1).isEmpty()) << component.toStdString();
        }
        // Without a unit Oracle follows the session's length semantics, which are bytes by
        // default. VARCHAR2(2000 CHAR) does not match this pattern, as the bracket must follow the
        // number directly.
        EXPECT_FALSE(sql.contains(QRegularExpression(QStringLiteral("VARCHAR2\\(2000\\)")))) << component.toStdString();
    }
    // Guards the loop itself: if the pattern stopped matching the way the calls are written, no
    // call would be examined and the test would pass without having checked anything.
    EXPECT_GE(tables, 4);
    const QString itens = catalog.form(QStringLiteral("acmInsereItensPedidoConjunto"), DbKind::Oracle);
    EXPECT_TRUE(itens.contains(QStringLiteral("TXPRODPED VARCHAR2(2000 CHAR) PATH '$.txprodped' ERROR ON ERROR"))) << itens.toStdString();
}

// A staged order that lines join stays locked for the rest of the import, and a cook's change of
// an order locks it before looking at its lines; SQL Server and Oracle keep that, and Oracle's
// row locks (it has no session lock time-out) wait the same seconds as every other lock.
TEST(StatementCatalogue, OrderLocksOfTheSuitesDatabasesWaitTheSessionsBound)
{
    const StatementCatalog &catalog = StatementCatalog::instance();
    // The statements that lock orders, through a key, a number or a whole selection. A new one
    // that takes such row locks belongs in this list, as nothing else here looks at its wait.
    for (const char *component : {"adqPedidoChave", "adqTravaPedidoKiv", "adqTravaPedidosChaves",
                                  "adqTravaFinalizaPedidos", "adqTravaPedidosEst"}) {
        SCOPED_TRACE(component);
        const QString sqlServer = catalog.form(QLatin1String(component), DbKind::SQLServer);
        // The table may carry the alias P. UPDLOCK makes a second reader that also asks for it
        // wait until the first transaction ends, and ROWLOCK asks for locks on rows rather than
        // pages.
        EXPECT_TRUE(sqlServer.contains(QRegularExpression(QStringLiteral("PEDIDOKIV( P)? WITH \\(UPDLOCK, ROWLOCK\\)"))))
            << sqlServer.toStdString();
        const QString oracle = catalog.form(QLatin1String(component), DbKind::Oracle);
        // The lock clause has to be the very end of the text, so even a trailing semicolon fails.
        EXPECT_TRUE(oracle.endsWith(QStringLiteral("FOR UPDATE WAIT %1").arg(Support::kEsperaBloqueioMs / 1000)))
            << oracle.toStdString();
        // Ending in plain FOR UPDATE also rules out NOWAIT and SKIP LOCKED, which would fail at
        // once or silently leave out orders held by another session.
        EXPECT_TRUE(catalog.form(QLatin1String(component), DbKind::PostgreSQL).endsWith(QStringLiteral("FOR UPDATE")));
    }
}

// SQL Server turns text into a date-time by the login's date format: a day written as text
// and compared with a date-time reads 13/05 as month 13 with a month-first login.
TEST(StatementCatalogue, SqlServerComparesDatesAsDatesWhateverTheLoginsLanguage)
{
    const StatementCatalog &catalog = StatementCatalog::instance();
    // Style 103 writes dd/mm/yyyy. The pattern wants a DT column turned into such text and then
    // compared: CONVERT(VARCHAR, P.DTPEDIDOKIV, 103) = is caught, while the same conversion
    // followed by a comma in a select list is allowed.
    static const QRegularExpression textAgainstDate(
        QStringLiteral("CONVERT\\(\\s*VARCHAR\\s*,\\s*\\w+\\.DT\\w*\\s*,\\s*103\\s*\\)\\s*(BETWEEN|[<>=])"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &component : catalog.components(DbKind::SQLServer)) {
        SCOPED_TRACE(component.toStdString());
        const QString sql = catalog.form(component, DbKind::SQLServer);
        EXPECT_FALSE(textAgainstDate.match(sql).hasMatch()) << textAgainstDate.match(sql).captured().toStdString();
    }
}

// The sample holds the cases the parser must tell apart. Text before the first marker and comment
// lines right under a marker are dropped, a comment after SQL on its line is kept, and a marker
// counts even with extra spaces and a carriage return. Blank lines at the end of a statement go
// too.
TEST(StatementCatalogue, ParsesMarkersAndDropsTheCommentsUnderThem)
{
    const auto parsed = StatementCatalog::parse(QStringLiteral(
        "-- file header\n\n-- @adqUm\n-- what it does\nSELECT 1\n  FROM X -- kept\n\n--   @acmDois  \r\nDELETE FROM Y\n"));
    EXPECT_EQ(parsed.value(QStringLiteral("adqUm")), QStringLiteral("SELECT 1\n  FROM X -- kept"));
    EXPECT_EQ(parsed.value(QStringLiteral("acmDois")), QStringLiteral("DELETE FROM Y"));
    EXPECT_EQ(parsed.size(), 2);
    // A repeated marker is refused even though both texts are valid; otherwise one of two
    // statements with the same name would be lost without notice.
    EXPECT_THROW(StatementCatalog::parse(QStringLiteral("-- @a\nSELECT 1\n-- @a\nSELECT 2\n")), Platform::Failure);
}

// Adds nothing to the fixture; its own name lets these tests be instantiated as a separate suite.
class StatementColumns : public ServiceTest
{
};

// Upper case makes the names comparable, because PostgreSQL folds unquoted names to lower case.
// Order and repeated names are kept, which the board query needs: it returns NRCOMANDA twice.
QStringList columnNames(const Platform::DataPacket &packet)
{
    QStringList names;
    for (const Platform::PacketColumn &c : packet.columns)
        names << c.name.toUpper();
    return names;
}

// One tab line and one counter line are written, so that both kinds of sale contribute a row. The
// statement is run directly rather than through an import, which would stage the lines and return
// the board instead.
TEST_P(StatementColumns, PendingLinesHaveTheir25ColumnsInEveryPart)
{
    TabLine mesa;
    vendas->tab(mesa);
    CounterLine balcao;
    vendas->counter(balcao);
    TrdmControlePedido &rdm = ensureDataModule();
    // The query is used without a service function around it, so the test opens the shared
    // connection itself.
    rdm.adcControlePedido.open();
    Platform::Query &q = rdm.adqPedido;
    q.setParam(QStringLiteral("P_CDFILIAL"), QStringLiteral("0001"));
    q.setParam(QStringLiteral("P_CDSETOR"), QStringLiteral("01"));
    q.setParam(QStringLiteral("P_TCDSETOR"), QStringLiteral(""));
    q.setParam(QStringLiteral("P_DATAINI"), QDate::currentDate().addDays(-2).startOfDay());
    // Both bounds are starts of days, yet the sales written above, at 12:00 today, must be found:
    // the final day counts whole.
    q.setParam(QStringLiteral("P_DATAFIN"), QDate::currentDate().startOfDay());
    q.open();
    // Held by value, so the rows and columns can still be read once the query is closed.
    const Platform::DataPacket packet = q.packet();
    q.close();
    EXPECT_EQ(columnNames(packet),
              QStringList({"CHAVE", "VENDA", "TIPO", "NRPEDIDO", "DATA", "CDPRODUTO", "QTDEPROD", "NMPRODUTO", "CDFILIAL",
                           "CDCAIXA", "NRSEQVENDA", "NRSEQUITVEND", "NRMESA", "NRCOMANDAVND", "DSCOMANDAVND", "CDSETOR",
                           "NRVENDAREST", "NRCOMANDA", "DSCOMANDA", "NRPRODCOMVEN", "QTMAXPEDKIV", "CDLOJA",
                           "TXPRODCOMVEN", "CDSENHAPED", "NMCONSUMIDOR"}));
    // Stops the test when a row is missing, before the cells of rows 0 and 1 are read.
    ASSERT_EQ(packet.rows.size(), 2);
    EXPECT_EQ(cell(packet, 0, "TIPO"), QStringLiteral("3"));
    EXPECT_EQ(cell(packet, 1, "TIPO"), QStringLiteral("1"));
}

TEST_P(StatementColumns, BoardQueryHas27ColumnsWithTheLinesTabNumberFirst)
{
    TabLine mesa;
    mesa.comanda = QStringLiteral("41");
    vendas->tab(mesa);
    ASSERT_TRUE(importa().isPacket());
    // Gives the order another number than its line, so that the two columns of the same name can
    // be told apart below.
    db->exec(QStringLiteral("UPDATE PEDIDOKIV SET NRCOMANDA = '99'"));
    // The line is already staged, so this second import has nothing to add and returns the board
    // with the changed order; a single row is expected.
    const auto result = importa();
    ASSERT_TRUE(result.isPacket());
    const Platform::DataPacket &packet = result.packet();
    EXPECT_EQ(columnNames(packet),
              QStringList({"CDFILIAL", "NRPEDIDOKIV", "DSPEDIDOKIV", "DSCHAVEPEDKIV", "DTPEDIDOKIV", "IDSTATUSPEDKIV",
                           "NRITPEDIDOKIV", "CDPRODUTO", "QTPRODPEKIV", "CDCAIXA", "NRSEQVENDA", "NRSEQUITVEND",
                           "NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN", "NMPRODUTO", "DSTIPOPEDKIV", "NRMESA",
                           "DSCOMANDA", "NRCOMANDA", "TXPRODPED", "QTTEMPOPEDKIV", "QTMAXPEDKIV", "IDSITITPEDKIV",
                           "DTCANCITPED", "CDSENHAPED", "NMCONSUMIDOR"}));
    ASSERT_EQ(packet.rows.size(), 1);
    // the line's tab number, then the order's
    EXPECT_EQ(packet.rows[0][13].toString(), QStringLiteral("41"));
    EXPECT_EQ(packet.rows[0][19].toString(), QStringLiteral("99"));
    // Reading by name must find the first of the two columns, index 13, which is why the line's
    // number has to come before the order's at index 19.
    EXPECT_EQ(cell(packet, 0, "NRCOMANDA"), QStringLiteral("41"));
    // Column 4 is DTPEDIDOKIV. It must arrive typed as a date-time on SQLite as well, which has no
    // such storage type of its own.
    EXPECT_EQ(packet.columns[4].type, Platform::FieldType::DateTime);
}

TEST_P(StatementColumns, BoardRowsComeByTabLineNumberThenOrderDate)
{
    // the first coupon's order is staged first but was ordered later
    for (const auto &[venda, cupom, hora, linhas] : {std::tuple{"1", "100", 10, QStringList{"2", "3"}},
                                                      std::tuple{"2", "200", 9, QStringList{"1", "2"}}}) {
        for (const QString &linha : linhas) {
            TabLine l;
            l.venda = QLatin1String(venda);
            l.cupom = QLatin1String(cupom);
            l.linha = linha;
            // With no entry time set, the line's entry follows this opening, so the sale's hour
            // decides both.
            l.abertura = hoje(hora);
            vendas->tab(l);
        }
    }
    const auto result = importa();
    ASSERT_TRUE(result.isPacket());
    QStringList rows;
    for (int i = 0; i < result.packet().rows.size(); ++i)
        rows << cell(result.packet(), i, "NRPEDIDOKIV") + QLatin1Char(':') + cell(result.packet(), i, "NRPRODCOMVEN");
    EXPECT_EQ(rows, QStringList({"0000000002:1", "0000000002:2", "0000000001:2", "0000000001:3"}));
}

// Runs each test of the suite once per database kind in kBothDatabases, with the kind in the
// test's name.
INSTANTIATE_TEST_SUITE_P(Db, StatementColumns, kBothDatabases, dbKindName);

} // namespace

namespace {

// The order locks of every refresh start from the keys or from the open orders: led by the number
// order alone, SQLite walked every order of the branch's history (1.5 s a refresh at 365 days).
TEST(StatementPlans, RefreshLocksOfOrdersReadTheirIndexOnSqlite)
{
    // Needs no fixture or sales: the plan is asked of a fresh database, and EXPLAIN QUERY PLAN in
    // this form is SQLite's.
    auto db = TestDatabase::create(DbKind::SQLite);
    const StatementCatalog &catalog = StatementCatalog::instance();
    // Each lock with the index its plan must name: the one by key for a list of keys, the one of
    // the board for the open orders.
    const std::pair<const char *, const char *> cases[] = {
        {"adqTravaPedidosChaves", "XPEDIDOKIV_CHAVE"},
        {"adqTravaPedidosEst", "XPEDIDOKIV_BOARD"},
    };
    for (const auto &[component, index] : cases) {
        const QString sql = catalog.form(QLatin1String(component), DbKind::SQLite);
        Platform::Query plan(db->connection());
        // The prefix makes SQLite describe how it would read the tables instead of running the
        // statement, so no order is locked or changed.
        plan.setSql(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        // Every placeholder gets a value once, however often it occurs. The list of keys is a JSON
        // array in text form, here with the single key C|1|01.
        for (const QString &name : firstOccurrences(sql))
            plan.setParam(name, name == QLatin1String("P_DSCHAVESPEDKIV") ? QStringLiteral("[\"C|1|01\"]") : QStringLiteral("1"));
        QString text;
        // The last column of each plan row is the readable step, such as SEARCH PEDIDOKIV USING
        // INDEX followed by the index name. The steps are joined, so the index may appear in any
        // of them and a failure prints the whole plan.
        for (const auto &row : plan.packet().rows)
            text += row.last().toString() + QLatin1Char('\n');
        EXPECT_TRUE(text.contains(QLatin1String(index))) << component << "\n" << text.toStdString();
    }
}

} // namespace
