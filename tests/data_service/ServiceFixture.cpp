/*
 * Gives each test its own database, points the shared data module at it, and offers helpers that
 * run an import and read back what it staged. The module outlives the database, so its connection
 * is closed both before a test starts and before its database goes away. The reading helpers use
 * the test's own connection, not the module's.
 */
#include "ServiceFixture.h"

#include "suite/Suite.h"
#include "support/Clock.h"

using namespace Srv_Ovt05200;
using Platform::DbKind;

void ServiceTest::SetUp()
{
    Support::Clock::setNow({});
    db = TestDatabase::create(GetParam());
    Suite::writeDemoData(db->connection());
    db->useForModule();
    // the module connects again, to this test's database
    ensureDataModule().adcControlePedido.close();
    vendas = std::make_unique<SaleWriter>(*db);
}

void ServiceTest::recria()
{
    // Rows, injected triggers and the writer's memory of written sales all go with the old
    // database, so references taken from db or vendas before this call no longer hold.
    TearDown();
    SetUp();
}

void ServiceTest::TearDown()
{
    // The module may not exist, hence the null check. Its connection is closed while the database
    // is still there.
    if (TrdmControlePedido *rdm = rdmControlePedido())
        rdm->adcControlePedido.close();
    Support::Clock::setNow({});
    // The writer holds a reference to *db, so it is destroyed first.
    vendas.reset();
    db.reset();
}

Support::ServiceResult ServiceTest::importa(const QString &caixa, QString *setor)
{
    QString stCdSetor;
    Support::ServiceResult result = getPedido(stCdSetor, QStringLiteral("0001"), caixa, QDate::currentDate());
    if (setor)
        *setor = stCdSetor;
    return result;
}

Platform::DataPacket ServiceTest::select(const QString &sql, const QVariantMap &params)
{
    Platform::Query q(db->connection());
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    return q.packet();
}

QString cell(const Platform::DataPacket &packet, int row, const QString &column)
{
    const int index = packet.columnIndex(column);
    // A misspelt column throws instead of passing for an empty value; a NULL in a column that
    // exists does read as empty text.
    if (index < 0)
        throw Platform::FieldNotFound(column);
    return packet.rows.at(row).at(index).toString();
}

QStringList ServiceTest::pedidos()
{
    QStringList out;
    const auto orders = select(QStringLiteral(
        "SELECT CDFILIAL, NRPEDIDOKIV, DSCHAVEPEDKIV, DSTIPOPEDKIV, DSPEDIDOKIV, CDSETOR, IDSTATUSPEDKIV "
        "FROM PEDIDOKIV ORDER BY CDFILIAL, DSCHAVEPEDKIV"));
    for (int i = 0; i < orders.rows.size(); ++i) {
        const auto lines = select(QStringLiteral("SELECT NRITPEDIDOKIV, CDPRODUTO FROM ITPEDIDOKIV "
                                                 "WHERE CDFILIAL = :F AND NRPEDIDOKIV = :N ORDER BY NRITPEDIDOKIV"),
                                  {{"F", cell(orders, i, "CDFILIAL")}, {"N", cell(orders, i, "NRPEDIDOKIV")}});
        QStringList products;
        for (int j = 0; j < lines.rows.size(); ++j) {
            // Line j must carry j + 1 padded to ten digits: the first is 0000000001, the tenth
            // 0000000010. A gap fails the test, but the loop goes on and the list is still
            // returned.
            EXPECT_EQ(cell(lines, j, "NRITPEDIDOKIV"), QStringLiteral("%1").arg(j + 1, 10, 10, QLatin1Char('0')))
                << "order " << cell(orders, i, "NRPEDIDOKIV").toStdString();
            products << cell(lines, j, "CDPRODUTO");
        }
        // Sorted so that the text does not depend on the order in which the lines were staged.
        products.sort();
        out << QStringLiteral("%1 %2 %3 %4 %5 %6: %7")
                   .arg(cell(orders, i, "NRPEDIDOKIV"), cell(orders, i, "DSCHAVEPEDKIV"), cell(orders, i, "DSTIPOPEDKIV"),
                        cell(orders, i, "DSPEDIDOKIV"), cell(orders, i, "CDSETOR"), cell(orders, i, "IDSTATUSPEDKIV"),
                        products.join(QLatin1Char(',')));
    }
    return out;
}

int ServiceTest::pendentes()
{
    return db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITCOMANDAVEN WHERE NRPEDIDOKIV IS NULL")).toInt()
         + db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITEMVENDA WHERE NRPEDIDOKIV IS NULL")).toInt();
}

// The three arguments are pasted into the SQL as they stand, so the condition may use what a row
// trigger offers, such as NEW. The trigger name is fixed, which leaves room for one injection in
// each database.
void ServiceTest::falhaQuando(const QString &event, const QString &table, const QString &condition)
{
    if (db->kind() == DbKind::SQLite) {
        db->exec(QStringLiteral("CREATE TRIGGER FALHA_INJETADA BEFORE %1 ON %2 FOR EACH ROW WHEN %3 "
                                "BEGIN SELECT RAISE(ABORT, 'falha injetada'); END").arg(event, table, condition));
    } else {
        // PostgreSQL triggers cannot hold their body, so the raise needs a function of its own,
        // created before the trigger that names it.
        db->exec(QStringLiteral("CREATE FUNCTION FALHA_INJETADA() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$ BEGIN RAISE EXCEPTION 'falha injetada'; END $$"));
        db->exec(QStringLiteral("CREATE TRIGGER FALHA_INJETADA BEFORE %1 ON %2 FOR EACH ROW WHEN (%3) "
                                "EXECUTE FUNCTION FALHA_INJETADA()").arg(event, table, condition));
    }
}
