// A board on a store server as a restaurant runs it: its own database role, not the tables'
// owner, with only the grants kiv-admin permissoes writes, signing in with its password over
// TCP. The role runs the board, finishes its orders into the history and writes its heartbeat,
// and can do nothing else to the suite's tables.
#include "common/ProgramRun.h"
#include "common/db/TestDatabase.h"
#include "suite/Suite.h"
#include "platform/Failure.h"
#include "support/ConnectionString.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Platform::DbKind;

namespace {

const QString admin = QStringLiteral(KIV_BUILD_DIR "/tools/kiv-admin");

/// A login role of the password group of the tests' server, dropped at the end.
class PasswordRole
{
public:
    PasswordRole()
    {
        name = QStringLiteral("kiv_quadro_%1").arg(QCoreApplication::applicationPid());
        const QString letters = QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
        for (int i = 0; i < 20; ++i)
            password += letters.at(int(QRandomGenerator::global()->bounded(letters.size())));
        group = name + QStringLiteral("_grupo");
        auto server = TestDatabase::openConnection(qEnvironmentVariable("KIV_TEST_PG"));
        // the names and the password are ours, of letters, digits and "_" only; as the server
        // guide has it, the grants go to the boards' group and the board's role is a member
        server->execute(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(group));
        server->execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3, %4")
                            .arg(name, password, qEnvironmentVariable("KIV_TEST_PG_PASSWORD_GROUP"), group));
    }
    ~PasswordRole()
    {
        try {
            auto server = TestDatabase::openConnection(qEnvironmentVariable("KIV_TEST_PG"));
            server->execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(name));
            server->execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(group));
        } catch (const Platform::Failure &f) {
            ADD_FAILURE() << "could not drop the role " << name.toStdString() << ": " << f.what();
        }
    }
    /// The connection string of the database for this role, with the given password.
    QString connectionString(const TestDatabase &db, const QString &withPassword) const
    {
        const Platform::Connection::Settings s = Support::parseConnectionString(db.connectionString());
        QString text = QStringLiteral("Provider=PostgreSQL;Server=%1;Port=%2;Database=%3;User ID=%4")
                           .arg(s.host).arg(s.port).arg(s.databaseName, name);
        if (!withPassword.isEmpty())
            text += QStringLiteral(";Password=") + withPassword;
        return text;
    }

    QString name, group, password;
};

class BoardRole : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("KIV_TEST_PG_PASSWORD_GROUP"))
            << "the tests' server has no password group (run with ./kiv test)";
        ASSERT_FALSE(hostProgram().isEmpty()) << "kiv-host is not built in " KIV_BUILD_DIR;
        db = TestDatabase::create(DbKind::PostgreSQL);
        Suite::writeDemoData(db->connection());
        role = std::make_unique<PasswordRole>();
        conexao = role->connectionString(*db, role->password);
        // the kitchen's orders, written by the suite's owner
        ASSERT_EQ(run({"demo-data", "--pedidos", "--conexao", db->connectionString()}).code, 0);
        ASSERT_EQ(run({"parametros", "--pasta", host.path()}).code, 0);
        // the role's password in the connection file, which only its user reads
        QFile file(host.filePath(QStringLiteral("KIVCONEXAO.TXT")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(conexao.toUtf8() + '\n');
        file.close();
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    /// kiv-admin or kiv-host in the host folder, the store named by its connection file alone.
    ProgramRun run(const QStringList &args, const QString &program = admin)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("KIV_CONEXAO"));
        env.insert(QStringLiteral("KIV_HOST_DIR"), host.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), host.path());
        return runProgram(program, args, env, {}, 120000);
    }
    ProgramRun board() { return run({QStringLiteral("--snapshot"), host.filePath(QStringLiteral("quadro.png"))}, hostProgram()); }

    void grant()
    {
        // as the server guide has it: nobody connects but those granted to
        const QString database = db->connectionString().section("Database=", 1).section(';', 0, 0);
        db->exec(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC").arg(database));
        const ProgramRun grants = run({"permissoes", "--papel", role->group, "--banco", database});
        ASSERT_EQ(grants.code, 0) << grants.describe();
        for (const QString &line : grants.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!line.startsWith(QLatin1String("--")))
                db->exec(line);
    }

    QTemporaryDir host;
    // the role outlives its database: dropped with it, the grants go and the role can go
    std::unique_ptr<PasswordRole> role;
    std::unique_ptr<TestDatabase> db;
    QString conexao;
};

TEST_F(BoardRole, PasswordIsAskedOverTcp)
{
    struct Case { const char *name; QString password; bool connects; };
    const Case cases[] = {{"its password", role->password, true},
                          {"another password", role->password + QStringLiteral("x"), false},
                          {"no password", QString(), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool connected = false;
        QString failure;
        try {
            TestDatabase::openConnection(role->connectionString(*db, c.password));
            connected = true;
        } catch (const Platform::Failure &f) {
            failure = f.message();
        }
        EXPECT_EQ(connected, c.connects) << failure.toStdString();
        if (!c.connects) {
            EXPECT_TRUE(failure.contains(QStringLiteral("password"))) << failure.toStdString();
        }
    }
}

TEST_F(BoardRole, WithoutItsGrantsTheBoardSaysWhatTheDatabaseRefused)
{
    const ProgramRun refused = board();
    EXPECT_EQ(refused.code, 1) << refused.describe();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("permission denied"))) << refused.describe();
    EXPECT_FALSE(refused.err.contains(QStringLiteral("setor de produção"))) << refused.describe();

    const ProgramRun check = run({"verificar"});
    EXPECT_EQ(check.code, 1) << check.describe();
    EXPECT_TRUE(check.out.contains(QStringLiteral("FALHA  as tabelas PRODUTO, LOJA, PRODLOJA, CONSUMIDOR, CAIXA, VENDA, "
                                                  "ITEMVENDAEST, VENDAREST, COMANDAVEN, ITCOMANDAEST, ITEMVENDA, "
                                                  "ITCOMANDAVEN, PEDIDOKIV, ITPEDIDOKIV, KIVNUMERACAO, KIVQUADRO, "
                                                  "PEDIDOKIVHIST, ITPEDIDOKIVHIST não podem ser lidas (PRODUTO (")))
        << check.describe();
    EXPECT_TRUE(check.out.contains(QStringLiteral("permission denied for table produto (42501))"))) << check.describe();
}

TEST_F(BoardRole, TheGrantsRunTheBoardAndNothingElse)
{
    grant();
    const ProgramRun shown = board();
    ASSERT_EQ(shown.code, 0) << shown.describe();
    EXPECT_FALSE(shown.err.contains(QStringLiteral("[dialogo]"))) << shown.describe();
    // staged by the role: lines marked, orders numbered, the heartbeat written
    EXPECT_GT(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV")).toInt(), 0);
    EXPECT_GT(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITCOMANDAVEN WHERE NRPEDIDOKIV IS NOT NULL")).toInt()
                  + db->scalar(QStringLiteral("SELECT COUNT(*) FROM ITEMVENDA WHERE NRPEDIDOKIV IS NOT NULL")).toInt(),
              0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT CDSETOR FROM KIVQUADRO WHERE CDCAIXA = '001'")).toString(),
              QStringLiteral("01"));

    const ProgramRun check = run({"verificar"});
    EXPECT_EQ(check.code, 0) << check.describe();

    // "Finalizar Pedidos" keeps them in the history; the back office lists the board
    const ProgramRun finished = run({"setFinalizaPedidos", "0001", "01", "--caixa", "001"});
    EXPECT_EQ(finished.code, 0) << finished.describe();
    EXPECT_GT(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIVHIST")).toInt(), 0);
    const ProgramRun boards = run({"quadros"});
    EXPECT_EQ(boards.code, 0) << boards.describe();
    EXPECT_TRUE(boards.out.contains(QStringLiteral("0001    001    01     no ar"))) << boards.describe();

    // the role changes no sale, no product and no table
    auto asRole = TestDatabase::openConnection(conexao);
    for (const char *sql : {"UPDATE VENDA SET IDSITUVENDA = IDSITUVENDA", "UPDATE ITCOMANDAVEN SET QTPRODCOMVEN = 0",
                            "DELETE FROM ITEMVENDA", "INSERT INTO PRODUTO (CDPRODUTO) VALUES ('X')",
                            "DELETE FROM PEDIDOKIVHIST", "DROP TABLE PEDIDOKIV", "CREATE TABLE KIVOUTRA (A INTEGER)",
                            "ALTER TABLE KIVQUADRO ADD COLUMN X INTEGER"}) {
        SCOPED_TRACE(sql);
        try {
            asRole->execute(QString::fromLatin1(sql));
            ADD_FAILURE() << "the role may run it";
        } catch (const Platform::Failure &f) {
            EXPECT_TRUE(f.message().contains(QStringLiteral("permission denied"))
                        || f.message().contains(QStringLiteral("must be owner")))
                << f.what();
        }
    }

    // a grant taken back is named
    db->exec(QStringLiteral("REVOKE INSERT ON KIVQUADRO FROM %1").arg(role->group));
    db->exec(QStringLiteral("REVOKE UPDATE (CDFILIALPED) ON ITEMVENDA FROM %1").arg(role->group));
    const ProgramRun revoked = run({"verificar"});
    EXPECT_EQ(revoked.code, 1) << revoked.describe();
    EXPECT_TRUE(revoked.out.contains(QStringLiteral("FALHA  o usuário do banco não tem UPDATE (CDFILIALPED) em ITEMVENDA, "
                                                    "INSERT em KIVQUADRO;")))
        << revoked.describe();
}

} // namespace
