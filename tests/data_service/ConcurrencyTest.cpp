#include "ServiceFixture.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <unistd.h>

using namespace Srv_Ovt05200;
using Platform::DbKind;

namespace {

// Re-run as an importer: KIV_TESTE_IMPORTADOR=N makes this program run N imports of branch
// "0001" on the database of KIV_CONEXAO and exit before any test; the exit code counts the
// failed imports.
class ImportadorFilho : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const int vezes = qEnvironmentVariableIntValue("KIV_TESTE_IMPORTADOR");
        if (vezes <= 0)
            return;
        int falhas = 0;
        for (int i = 0; i < vezes; ++i) {
            QString setor;
            const auto result = getPedido(setor, QStringLiteral("0001"), QStringLiteral("002"), QDate::currentDate());
            if (result.isFailure()) {
                std::fprintf(stderr, "%s\n", qPrintable(result.failureText()));
                ++falhas;
            }
        }
        if (TrdmControlePedido *rdm = rdmControlePedido())
            rdm->adcControlePedido.close();
        std::fflush(stderr);
        ::_exit(falhas);
    }
};

[[maybe_unused]] ::testing::Environment *const kImportadorFilho = ::testing::AddGlobalTestEnvironment(new ImportadorFilho);

class Concurrency : public ServiceTest
{
};

TEST_P(Concurrency, BoardsImportingAtOnceStageEveryLineOnce)
{
    constexpr int kCupons = 12;
    auto escreveLinhas = [this](int rodada) {
        for (int c = 0; c < kCupons; ++c) {
            TabLine l;
            l.venda = QString::number(c + 1);
            l.cupom = QString::number(500 + c);
            l.linha = QString::number(rodada * 10 + 1);
            l.produto = rodada % 2 ? QStringLiteral("2001") : QStringLiteral("1001");
            vendas->tab(l);
            CounterLine v;
            v.venda = QString::number(c + 1);
            v.linha = QString::number(rodada + 1);
            vendas->counter(v);
        }
    };
    escreveLinhas(0);

    QList<QProcess *> importadores;
    for (int i = 0; i < 4; ++i) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KIV_TESTE_IMPORTADOR"), QStringLiteral("6"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {});
        importadores << p;
    }
    // new lines of the same coupons and sales arrive while the boards import
    for (int rodada = 1; rodada <= 3; ++rodada)
        escreveLinhas(rodada);
    for (QProcess *p : importadores) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << "imports failed";
        delete p;
    }
    ASSERT_TRUE(importa(QStringLiteral("002")).isPacket());

    const int origem = db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITCOMANDAVEN")).toInt()
                     + db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITEMVENDA")).toInt();
    EXPECT_EQ(origem, kCupons * 2 * 4);
    EXPECT_EQ(pendentes(), 0);
    // every source line staged exactly once, in the order its mark names
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITPEDIDOKIV")).toInt(), origem);
    EXPECT_EQ(db->scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM ITCOMANDAVEN T WHERE (SELECT COUNT(*) FROM ITPEDIDOKIV I WHERE I.CDFILIAL = T.CDFILIAL "
                  "AND I.NRVENDAREST = T.NRVENDAREST AND I.NRCOMANDA = T.NRCOMANDA AND I.NRPRODCOMVEN = T.NRPRODCOMVEN "
                  "AND I.NRPEDIDOKIV = T.NRPEDIDOKIV) <> 1")).toInt(), 0);
    EXPECT_EQ(db->scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM ITEMVENDA V WHERE (SELECT COUNT(*) FROM ITPEDIDOKIV I WHERE I.CDFILIAL = V.CDFILIAL "
                  "AND I.CDCAIXA = V.CDCAIXA AND I.NRSEQVENDA = V.NRSEQVENDA AND I.NRSEQUITVEND = V.NRSEQUITVEND "
                  "AND I.NRPEDIDOKIV = V.NRPEDIDOKIV) <> 1")).toInt(), 0);
    // one staged order per key: coupons in two sectors, counter sales in one
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV")).toInt(), kCupons * 3);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(DISTINCT DSCHAVEPEDKIV) FROM PEDIDOKIV")).toInt(), kCupons * 3);
    // line numbers of each order without gaps or repeats
    EXPECT_EQ(db->scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM PEDIDOKIV P WHERE (SELECT COUNT(DISTINCT NRITPEDIDOKIV) FROM ITPEDIDOKIV I "
                  "WHERE I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDOKIV = P.NRPEDIDOKIV) <> "
                  "(SELECT CAST(MAX(NRITPEDIDOKIV) AS INTEGER) FROM ITPEDIDOKIV I "
                  "WHERE I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDOKIV = P.NRPEDIDOKIV)")).toInt(), 0);
}

// Another session holds a lock the board's call needs: the point of sale editing a tab line,
// another board updating an order, another import of the branch. The call gives up after the
// session's few seconds with the ordinary failure text, and works once the lock is gone.
TEST_P(Concurrency, ALockHeldElsewhereEndsTheWaitWithTheFailureText)
{
    struct Case
    {
        const char *name;
        const char *postgres; // what the other session holds, by database; SQLite locks the file
        std::function<Support::ServiceResult()> call;
    };
    const auto importa0001 = [] {
        QString setor;
        return getPedido(setor, QStringLiteral("0001"), QStringLiteral("001"), QDate::currentDate());
    };
    const Case cases[] = {
        {"outra importação da filial", "SELECT pg_advisory_xact_lock(hashtext('kiv-import-0001'))", importa0001},
        {"linha de comanda em edição no caixa", "UPDATE ITCOMANDAVEN SET QTPRODCOMVEN = 2 WHERE NRPRODCOMVEN = '2'", importa0001},
        {"pedido em edição em outro quadro", "UPDATE PEDIDOKIV SET QTTEMPOPEDKIV = '000100'",
         [] { return setUpdStatusVenda(QStringLiteral("0001"), QStringLiteral("0000000001"), QStringLiteral("2"), QStringLiteral("000200")); }},
    };
    for (const Case &c : cases) {
        // SQLite has the one lock of its file for every statement: one case tells it
        if (db->kind() == DbKind::SQLite && &c != cases)
            break;
        SCOPED_TRACE(c.name);
        recria();
        TabLine l1;
        vendas->tab(l1);
        ASSERT_TRUE(importa().isPacket());
        TabLine l2;
        l2.linha = QStringLiteral("2");
        vendas->tab(l2);

        auto outra = db->newConnection();
        if (db->kind() == DbKind::PostgreSQL) {
            // should the wait have no bound, the holder's session still ends after 20 s
            outra->execute(QStringLiteral("SET idle_in_transaction_session_timeout = '20s'"));
            outra->beginTransaction();
            outra->execute(QLatin1String(c.postgres));
        } else {
            outra->beginTransaction();
            outra->execute(QStringLiteral("UPDATE PRODUTO SET NMPRODUTO = NMPRODUTO WHERE CDPRODUTO = '1001'"));
        }
        const auto blocked = c.call();
        ASSERT_TRUE(blocked.isFailure());
        EXPECT_TRUE(blocked.failureText().startsWith(QStringLiteral("Erro no banco de dados")));
        EXPECT_TRUE(blocked.failureText().contains(QStringLiteral("lock"), Qt::CaseInsensitive))
            << blocked.failureText().toStdString();
        EXPECT_EQ(blocked.failureKind(), Platform::FailureKind::LockTimeout);
        EXPECT_EQ(pendentes(), 1);
        outra->rollback();
        outra.reset();

        const auto result = c.call();
        EXPECT_FALSE(result.isFailure()) << result.failureText().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, Concurrency, kBothDatabases, dbKindName);

} // namespace
