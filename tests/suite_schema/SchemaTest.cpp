/*
 * Builds databases with TestDatabase and checks the tables, columns, types, unique keys and
 * indexes of the schema, then the demo rows that Suite::writeDemoData adds to it. Tests on the
 * parameterised fixture run once per database kind, and each creates its own database before doing
 * anything else. TestDatabase::create hands back a database that already has the schema, while
 * createEmpty gives one without it. The last test stands apart: it runs on SQLite alone and reads
 * the query planner's answer instead of data.
 */
#include "common/db/TestDatabase.h"
#include "platform/Failure.h"
#include "platform/db/Query.h"
#include "suite/Suite.h"

using Platform::DbKind;

namespace {

// The parameter is the database kind. It goes to TestDatabase::create, and a test whose SQL
// differs between the databases branches on it.
class SchemaTest : public ::testing::TestWithParam<DbKind> {};

// every column the order board reads or writes, per table
const QList<QPair<QString, QString>> kColumns = {
    {"PEDIDOKIV", "CDFILIAL, NRPEDIDOKIV, DSPEDIDOKIV, DSCHAVEPEDKIV, DTPEDIDOKIV, IDSTATUSPEDKIV, DSTIPOPEDKIV, NRMESA, "
                  "NRCOMANDA, DSCOMANDA, QTMAXPEDKIV, CDSETOR, NRPEDIDOKIVAUX, CDLOJA, CDSENHAPED, QTTEMPOPEDKIV, "
                  "NRPEDIDOKIVMSDE, NMCONSUMIDOR, DTULTATU"},
    {"ITPEDIDOKIV", "CDFILIAL, NRPEDIDOKIV, NRITPEDIDOKIV, CDPRODUTO, QTPRODPEKIV, CDCAIXA, NRSEQVENDA, NRSEQUITVEND, "
                    "NRVENDAREST, NRCOMANDA, NRPRODCOMVEN, TXPRODPED, IDSITITPEDKIV, DTCANCITPED"},
    {"VENDA", "CDFILIAL, CDCAIXA, NRSEQVENDA, NRCUPOMFIS, DTABERVENDA, DTVENDA, DTENTRVENDA, NRMESA, NRCOMANDAVND, "
              "DSCOMANDAVND, CDSENHAPED, CDCLIENTE, CDCONSUMIDOR, CDLOJA, IDSITUVENDA"},
    {"ITEMVENDA", "CDFILIAL, CDCAIXA, NRSEQVENDA, NRSEQUITVEND, CDPRODUTO, QTPRODVEND, DSOBSITEMVENDA, NRPEDIDOKIV, CDFILIALPED"},
    {"VENDAREST", "CDFILIAL, NRVENDAREST, NRMESA, CDLOJA, DTHRABERMESA, CDCLIENTE, CDCONSUMIDOR"},
    {"COMANDAVEN", "CDFILIAL, NRVENDAREST, NRCOMANDA, DSCOMANDA, IDSTCOMANDA"},
    {"ITCOMANDAVEN", "CDFILIAL, NRVENDAREST, NRCOMANDA, NRPRODCOMVEN, NRSEQPRODCUP, CDPRODUTO, QTPRODCOMVEN, DTHRINCOMVEN, "
                     "TXPRODCOMVEN, CDSENHAPED, IDSTPRCOMVEN, NRPEDIDOKIV, CDFILIALPED"},
    {"ITCOMANDAEST", "CDFILIAL, NRVENDAREST, NRCOMANDA, NRPRODCOMVEN, CDPRODUTO, QTPROCOMEST, TXPRODCOMVENEST"},
    {"ITEMVENDAEST", "CDFILIAL, CDCAIXA, NRSEQVENDA, CDPRODUTO"},
    {"PRODUTO", "CDPRODUTO, NMPRODUTO"},
    {"PRODLOJA", "CDPRODUTO, CDLOJA, CDSETOR"},
    {"LOJA", "CDFILIAL, CDLOJA, QTMAXPEDKIV, CDPRODCOUVER, CDPRODCONSUM, CDPRODCONSUF"},
    {"CONSUMIDOR", "CDCLIENTE, CDCONSUMIDOR, NMCONSUMIDOR"},
    {"CAIXA", "CDFILIAL, CDCAIXA, CDSETOR"},
};

// The loop proves the column names, and one row written and read back proves the types of a
// quantity, a long text, a date with time and a whole number.
TEST_P(SchemaTest, EveryTableHasEveryColumnWithItsType)
{
    auto db = TestDatabase::create(GetParam());
    for (const auto &[table, columns] : kColumns) {
        Platform::Query q(db->connection());
        // The column list goes into the statement as it stands, so each entry of kColumns must be
        // valid SQL between SELECT and FROM.
        q.setSql(QStringLiteral("SELECT %1 FROM %2").arg(columns, table));
        const Platform::DataPacket p = q.packet(); // fails when a column is missing
        // The expected count comes from the commas: "CDPRODUTO, NMPRODUTO" splits into 2 parts, so
        // the packet must have 2 columns.
        EXPECT_EQ(p.columns.size(), columns.split(QLatin1Char(',')).size()) << table.toStdString();
    }
    // Long enough to show that a note is neither cut nor refused by the column.
    const QString longNote(2000, QLatin1Char('x'));
    // Whole seconds, so the comparison after reading back does not depend on how finely a database
    // stores fractions.
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
    // The columns not named here stay unset, so the insert also needs them to accept that.
    db->exec(QStringLiteral("INSERT INTO ITPEDIDOKIV (CDFILIAL, NRPEDIDOKIV, NRITPEDIDOKIV, QTPRODPEKIV, TXPRODPED, DTCANCITPED) "
                            "VALUES ('0001', '0000000001', '0000000001', :Q, :T, :D)"),
             {{"Q", 2.25}, {"T", longNote}, {"D", when}});
    db->exec(QStringLiteral("INSERT INTO LOJA (CDFILIAL, CDLOJA, QTMAXPEDKIV) VALUES ('0001', '001', :M)"), {{"M", 30}});
    Platform::Query q(db->connection());
    // The join has no condition and gives one row only because each table holds exactly one: 1 x 1
    // = 1. A second row in either table would break the row count below.
    q.setSql(QStringLiteral("SELECT I.QTPRODPEKIV, I.TXPRODPED, I.DTCANCITPED, L.QTMAXPEDKIV FROM ITPEDIDOKIV I, LOJA L"));
    const Platform::DataPacket p = q.packet();
    ASSERT_EQ(p.rows.size(), 1);
    // SQLite attaches types to values rather than strictly to columns, so the type the packet
    // reports is checked separately from the value.
    EXPECT_EQ(p.columns[0].type, Platform::FieldType::Float);
    EXPECT_EQ(p.columns[1].type, Platform::FieldType::String);
    EXPECT_EQ(p.columns[2].type, Platform::FieldType::DateTime);
    EXPECT_EQ(p.columns[3].type, Platform::FieldType::Integer);
    EXPECT_DOUBLE_EQ(p.rows[0][0].toDouble(), 2.25);
    EXPECT_EQ(p.rows[0][1].toString(), longNote);
    EXPECT_EQ(p.rows[0][2].toDateTime(), when);
    EXPECT_EQ(p.rows[0][3].toLongLong(), 30);
}

// Two rules are tested: within a branch (CDFILIAL) neither the order number nor the key
// DSCHAVEPEDKIV may repeat.
TEST_P(SchemaTest, OneStagedOrderPerBranchAndKey)
{
    auto db = TestDatabase::create(GetParam());
    const QString insert = QStringLiteral("INSERT INTO PEDIDOKIV (CDFILIAL, NRPEDIDOKIV, DSCHAVEPEDKIV) VALUES (:F, :N, :K)");
    db->exec(insert, {{"F", "0001"}, {"N", "0000000001"}, {"K", "0001123401"}});
    // Same number and same key as the first row, but in branch 0002: accepted, because both rules
    // count per branch.
    db->exec(insert, {{"F", "0002"}, {"N", "0000000001"}, {"K", "0001123401"}});
    // The number is new and only the key repeats, so this failure can come from the key rule
    // alone. The next line turns it round: new key, repeated number.
    EXPECT_THROW(db->exec(insert, {{"F", "0001"}, {"N", "0000000002"}, {"K", "0001123401"}}), Platform::DatabaseFailure);
    EXPECT_THROW(db->exec(insert, {{"F", "0001"}, {"N", "0000000001"}, {"K", "other"}}), Platform::DatabaseFailure);
}

TEST_P(SchemaTest, RefusesADatabaseThatHasTables)
{
    auto db = TestDatabase::create(GetParam());
    try {
        Suite::createSchema(db->connection());
        // FAIL() records the failure and returns from the test without throwing, so the handler
        // below cannot swallow it.
        FAIL() << "schema created twice";
    } catch (const Platform::Failure &f) {
        // Part of the message is matched, so rewording it in createSchema means changing this test
        // too.
        EXPECT_TRUE(f.message().contains(QStringLiteral("já contém tabelas"))) << f.what();
    }
    // A single table that is not part of the schema is already enough for a refusal.
    auto other = TestDatabase::createEmpty(GetParam());
    other->exec(QStringLiteral("CREATE TABLE ALHEIA (X INTEGER)"));
    EXPECT_THROW(Suite::createSchema(other->connection()), Platform::Failure);
    // The query works only if the table is still there, which shows that the refused call did not
    // drop it.
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM ALHEIA")).toInt(), 0);
}

TEST_P(SchemaTest, DemoDataDescribesTheDemoBranch)
{
    auto db = TestDatabase::create(GetParam());
    // Needs the tables in place, so it comes after create.
    Suite::writeDemoData(db->connection());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT QTMAXPEDKIV FROM LOJA WHERE CDFILIAL = '0001' AND CDLOJA = '001'")).toInt(), 30);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT CDSETOR FROM CAIXA WHERE CDFILIAL = '0001' AND CDCAIXA = '001'")).toString(), QStringLiteral("01"));
    // One CAIXA row with a sector and one without, so the demo data covers both cases.
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT CDSETOR FROM CAIXA WHERE CDFILIAL = '0001' AND CDCAIXA = '002'")).isNull());
    for (const char *sector : {"01", "02"})
        EXPECT_GT(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PRODLOJA WHERE CDLOJA = '001' AND CDSETOR = :S"), {{"S", sector}}).toInt(), 0) << sector;
    // In SQL, CDSETOR = :S never matches NULL, so products without a sector need a query of their
    // own.
    EXPECT_GT(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PRODLOJA WHERE CDLOJA = '001' AND CDSETOR IS NULL")).toInt(), 0);
    // the store's couvert and consumption products exist
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM LOJA L, PRODUTO A, PRODUTO B, PRODUTO C WHERE A.CDPRODUTO = L.CDPRODCOUVER "
                                        "AND B.CDPRODUTO = L.CDPRODCONSUM AND C.CDPRODUTO = L.CDPRODCONSUF")).toInt(), 1);
    EXPECT_GT(db->scalar(QStringLiteral("SELECT COUNT(*) FROM CONSUMIDOR")).toInt(), 0);
    // The LEFT JOIN keeps PRODLOJA rows that have no product and fills R with NULL; counting those
    // must give 0, meaning no row points to a missing product.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PRODLOJA P LEFT JOIN PRODUTO R ON R.CDPRODUTO = P.CDPRODUTO WHERE R.CDPRODUTO IS NULL")).toInt(), 0);
}

// The indexes the refresh's statements are written for, on both databases.
TEST_P(SchemaTest, TheRefreshsIndexesExist)
{
    auto db = TestDatabase::create(GetParam());
    // Each database has its own catalogue of indexes. PostgreSQL folds unquoted names to lower
    // case, so the name is raised to upper case before it is compared.
    const QString list = GetParam() == DbKind::SQLite
                             ? QStringLiteral("SELECT UPPER(name) FROM sqlite_master WHERE type = 'index' AND name = :N")
                             : QStringLiteral("SELECT UPPER(indexname) FROM pg_indexes WHERE UPPER(indexname) = :N");
    // The name is read back rather than counted, so a failure prints which index was looked for.
    for (const char *index : {"XITCOMANDAVEN_PEND", "XITCOMANDAVEN_PENDDATA", "XITEMVENDA_PEND", "XVENDAREST_DATA", "XVENDA_DATA", "XVENDA_ENTRADA",
                              "XPEDIDOKIV_BOARD", "XITPEDIDOKIV_PEDIDO", "XITEMVENDAEST_VENDA", "XITCOMANDAEST_LINHA"})
        EXPECT_EQ(db->scalar(list, {{"N", QString::fromLatin1(index)}}).toString(), QString::fromLatin1(index));
}

// A TEST_P added to SchemaTest runs on both databases through this line without further
// registration.
INSTANTIATE_TEST_SUITE_P(Db, SchemaTest, kBothDatabases, dbKindName);

// Plain TEST, because EXPLAIN QUERY PLAN is SQLite's own syntax.
TEST(SchemaIndexTest, PendingLinesAreFoundThroughTheirPartialIndexes)
{
    auto db = TestDatabase::create(DbKind::SQLite);
    struct Case { const char *sql; const char *index; };
    // SQLite uses a partial index only when the WHERE clause implies the index's condition, so
    // NRPEDIDOKIV IS NULL has to stay in the first two statements.
    const Case cases[] = {
        {"SELECT * FROM ITCOMANDAVEN WHERE CDFILIAL = '1' AND NRVENDAREST = '2' AND NRPEDIDOKIV IS NULL", "XITCOMANDAVEN_PEND"},
        {"SELECT * FROM ITEMVENDA WHERE CDFILIAL = '1' AND CDCAIXA = '2' AND NRPEDIDOKIV IS NULL", "XITEMVENDA_PEND"},
        {"SELECT * FROM VENDAREST WHERE CDFILIAL = '1' AND DTHRABERMESA >= '2024-01-01'", "XVENDAREST_DATA"},
        {"SELECT * FROM VENDA WHERE CDFILIAL = '1' AND DTENTRVENDA >= '2024-01-01'", "XVENDA_ENTRADA"},
        {"SELECT * FROM PEDIDOKIV WHERE CDFILIAL = '1' AND IDSTATUSPEDKIV <> '4' AND CDSETOR = '01'", "XPEDIDOKIV_BOARD"},
        // the component lookups of the staged lines read the components of one sale or tab line
        {"SELECT * FROM ITEMVENDAEST WHERE CDFILIAL = '1' AND CDCAIXA = '2' AND NRSEQVENDA = '3'", "XITEMVENDAEST_VENDA"},
        {"SELECT * FROM ITCOMANDAEST WHERE CDFILIAL = '1' AND NRVENDAREST = '2' AND NRCOMANDA = '3' AND NRPRODCOMVEN = '4'",
         "XITCOMANDAEST_LINHA"},
    };
    for (const Case &c : cases) {
        Platform::Query plan(db->connection());
        // The statement is planned but not run, so the tables can stay empty.
        plan.setSql(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromUtf8(c.sql));
        const Platform::DataPacket p = plan.packet();
        QString text;
        // The last column of a plan row is its description, which names the index used. A plan can
        // have several rows, so all are joined before the search.
        for (const auto &row : p.rows)
            text += row.last().toString() + QLatin1Char('\n');
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.index))) << c.sql << "\n" << text.toStdString();
    }
}

} // namespace
