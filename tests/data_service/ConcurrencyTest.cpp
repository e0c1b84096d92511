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

INSTANTIATE_TEST_SUITE_P(Db, Concurrency, kBothDatabases, dbKindName);

} // namespace
