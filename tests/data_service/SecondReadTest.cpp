#include "ServiceFixture.h"

#include "data_service/StatementCatalog.h"

#include <QThread>

using namespace Srv_Ovt05200;
using Platform::DbKind;

namespace {

class SecondRead : public ServiceTest
{
protected:
    /// The refresh's second read, with the statements it ran.
    Support::ServiceResult segunda(QStringList &sqls)
    {
        sqls.clear();
        Platform::Query::setTrace([&](const QString &sql, const QVariantList &) { sqls << sql; });
        QString setor;
        auto result = getPedidoSegundo(setor, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate());
        Platform::Query::setTrace({});
        EXPECT_EQ(setor, QStringLiteral("01"));
        return result;
    }
    bool leuPendentes(const QStringList &sqls) const
    {
        const QString pendentes = Platform::Query::parsePlaceholders(
                                      StatementCatalog::instance().form(QStringLiteral("adqPedido"), db->kind()))
                                      .sql;
        return sqls.contains(pendentes);
    }
    QStringList linhas(const Support::ServiceResult &r) const
    {
        QStringList out;
        for (int i = 0; i < r.packet().rows.size(); ++i)
            out << cell(r.packet(), i, "NRPEDIDOKIV") + QLatin1Char(':') + cell(r.packet(), i, "CDPRODUTO");
        return out;
    }
};

// The second read of a refresh skips the import when nothing that it could stage can have
// arrived since the first (SQLite: no other connection committed; PostgreSQL: no notice of the
// suite's triggers from another session); a sale committed in between is staged by it.
TEST_P(SecondRead, ImportsOnlyWhenSomethingCanHaveArrived)
{
    vendas->tab(TabLine{});
    QString setor;
    const auto primeira = getPedidoPrimeiro(setor, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate());
    ASSERT_TRUE(primeira.isPacket());
    ASSERT_EQ(linhas(primeira), QStringList({"0000000001:1001"}));

    QStringList sqls;
    const auto nadaNovo = segunda(sqls);
    ASSERT_TRUE(nadaNovo.isPacket()) << (nadaNovo.isFailure() ? nadaNovo.failureText().toStdString() : "");
    EXPECT_EQ(linhas(nadaNovo), linhas(primeira));
    EXPECT_FALSE(leuPendentes(sqls));

    // a line committed by the till between the two reads
    ASSERT_TRUE(getPedidoPrimeiro(setor, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate()).isPacket());
    TabLine nova;
    nova.linha = QStringLiteral("2");
    nova.cupom = QStringLiteral("200");
    nova.produto = QStringLiteral("1002");
    vendas->tab(nova);
    if (db->kind() == DbKind::PostgreSQL)
        QThread::msleep(300); // its notification has arrived by now
    const auto comNova = segunda(sqls);
    ASSERT_TRUE(comNova.isPacket());
    EXPECT_TRUE(leuPendentes(sqls));
    EXPECT_EQ(linhas(comNova), QStringList({"0000000001:1001", "0000000002:1002"}));
    EXPECT_EQ(pendentes(), 0);

    // a second read without a first one imports
    vendas->tab([] { TabLine l; l.linha = QStringLiteral("3"); l.cupom = QStringLiteral("300"); return l; }());
    ASSERT_TRUE(segunda(sqls).isPacket());
    EXPECT_TRUE(leuPendentes(sqls));
    EXPECT_EQ(pendentes(), 0);
}

// A PostgreSQL database without the triggers cannot tell: every second read imports.
TEST_P(SecondRead, WithoutTheTriggersAlwaysImports)
{
    if (GetParam() != DbKind::PostgreSQL)
        GTEST_SKIP() << "the triggers are PostgreSQL's";
    db->exec(QStringLiteral("DROP FUNCTION KIV_AVISA_PEDIDOS() CASCADE"));
    ensureDataModule().adcControlePedido.close();
    QString setor;
    ASSERT_TRUE(getPedidoPrimeiro(setor, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate()).isPacket());
    QStringList sqls;
    ASSERT_TRUE(segunda(sqls).isPacket());
    EXPECT_TRUE(leuPendentes(sqls));
}

INSTANTIATE_TEST_SUITE_P(Db, SecondRead, kBothDatabases, dbKindName);

} // namespace
