// kiv-admin verificar on a host folder as a technician leaves it: each slip of the setup is named
// on a line of its own, in Portuguese, and the check exits 1; a complete setup exits 0.
#include "common/ProgramRun.h"
#include "common/db/TestDatabase.h"
#include "suite/Suite.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <unistd.h>

using Platform::DbKind;

namespace {

// Builds a host folder and a SQLite store that kiv-admin verificar accepts, spoils one thing, then
// runs the program as a child process and judges its exit code and printed lines. The fixture owns
// both folder and store: SetUp fills them, a slip changes one of them, and run points the child at
// the folder through KIV_HOST_DIR. One test walks a table of slips, calling SetUp again before
// each; the other changes the owner of the connection file.
const QString admin = QStringLiteral(KIV_BUILD_DIR "/tools/kiv-admin");

class CheckCli : public ::testing::Test
{
public:
    // Also called from inside the table test, so it has to repair whatever the previous slip left:
    // a new store replaces the old one, parametros writes its files again, and the connection file
    // is rewritten to name the new store.
    void SetUp() override
    {
        db = TestDatabase::create(DbKind::SQLite);
        Suite::writeDemoData(db->connection());
        ASSERT_EQ(run({"parametros", "--pasta", host.path()}).code, 0);
        writeConnectionFile(db->connectionString());
    }

    void writeConnectionFile(const QString &text)
    {
        QFile file(host.filePath(QStringLiteral("KIVCONEXAO.TXT")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8() + '\n');
        file.close();
        // Truncating an existing file keeps its old mode, so setting it here also undoes the slip
        // that opens the file to others. It keeps the umask out of the result too.
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    ProgramRun run(const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A KIV_CONEXAO in the tester's own environment would otherwise be inherited by the child.
        env.remove(QStringLiteral("KIV_CONEXAO"));
        env.insert(QStringLiteral("KIV_HOST_DIR"), host.path());
        return runProgram(admin, args, env, {}, 60000);
    }

    QTemporaryDir host;
    std::unique_ptr<TestDatabase> db;
};

TEST_F(CheckCli, EachSlipIsNamedAndExitsOne)
{
    struct Case
    {
        const char *name;
        // Gets the fixture as an argument since the lambdas capture nothing. This is why host and
        // db are public: a derived test class cannot reach protected members through a CheckCli
        // reference.
        std::function<void(CheckCli &)> slip;
        const char *finding; ///< the line that names it; nullptr: all is well
    };
    const QList<Case> cases = {
        {"complete setup", [](CheckCli &) {}, nullptr},
        {"no parameter file", [](CheckCli &t) { QFile::remove(t.host.filePath("PARAMETROSKIV.CDS")); },
         "PARAMETROSKIV.CDS não existe; grave-o com kiv-admin parametros"},
        {"no operator file", [](CheckCli &t) { QFile::remove(t.host.filePath("Dados/Cadastros/ControleAcess.cds")); },
         "ControleAcess.cds não existe"},
        {"no connection file and no store",
         [](CheckCli &t) { QFile::remove(t.host.filePath("KIVCONEXAO.TXT")); },
         "não há banco de dados configurado: a pasta do sistema"},
        {"connection file others may change",
         [](CheckCli &t) {
             QFile(t.host.filePath("KIVCONEXAO.TXT")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                      | QFileDevice::WriteOther | QFileDevice::ReadOther);
         },
         "O arquivo KIVCONEXAO.TXT da pasta do sistema pode ser alterado por outros usuários"},
        {"store that is not there",
         [](CheckCli &t) { t.writeConnectionFile("Provider=SQLite;Data Source=" + t.host.filePath("outro.db")); },
         "outro.db não existe; crie-o com kiv-admin schema"},
        {"register without a sector",
         [](CheckCli &t) { t.db->exec("UPDATE CAIXA SET CDSETOR = NULL WHERE CDCAIXA = '001'"); },
         "o caixa 001 da filial 0001 não tem setor de produção"},
        {"register not in the store", [](CheckCli &t) { t.db->exec("DELETE FROM CAIXA WHERE CDCAIXA = '001'"); },
         "o caixa 001 da filial 0001 não está cadastrado no banco"},
        {"a store made before the heartbeat", [](CheckCli &t) { t.db->exec("DROP TABLE KIVQUADRO"); },
         "a tabela KIVQUADRO não pode ser lida (KIVQUADRO ("},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.slip(*this);
        const ProgramRun check = run({"verificar"});
        if (!c.finding) {
            EXPECT_EQ(check.code, 0) << check.describe();
            EXPECT_TRUE(check.out.endsWith(QStringLiteral("Tudo certo: o quadro pode abrir.\n"))) << check.describe();
            EXPECT_FALSE(check.out.contains(QStringLiteral("FALHA"))) << check.describe();
            continue;
        }
        EXPECT_EQ(check.code, 1) << check.describe();
        const QStringList failures = check.out.split('\n').filter(QRegularExpression(QStringLiteral("^FALHA ")));
        // Exactly one, so that a slip may not set off findings of other checks: a missing
        // connection file must not bring lines about the registers as well.
        EXPECT_EQ(failures.size(), 1) << check.describe();
        EXPECT_TRUE(failures.value(0).contains(QString::fromUtf8(c.finding))) << check.describe();
        EXPECT_TRUE(check.out.endsWith(QStringLiteral("1 problema encontrado.\n"))) << check.describe();
        // a check makes nothing
        EXPECT_FALSE(QFileInfo::exists(host.filePath(QStringLiteral("kiv.db"))));
        // SQLite by default creates a missing file on opening it, so a check that simply opened
        // the store named in the connection file would leave outro.db behind.
        EXPECT_FALSE(QFileInfo::exists(host.filePath(QStringLiteral("outro.db"))));
    }
}

// Only root can hand a file to another user.
TEST_F(CheckCli, AConnectionFileOfAnotherUserIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file to another user";
    const QByteArray path = QFile::encodeName(host.filePath(QStringLiteral("KIVCONEXAO.TXT")));
    ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
    const ProgramRun check = run({"verificar"});
    EXPECT_EQ(check.code, 1) << check.describe();
    // The mode is still the 600 that writeConnectionFile set, so the owner alone causes this
    // finding.
    EXPECT_TRUE(check.out.contains(QStringLiteral("KIVCONEXAO.TXT (modo 600, dono nobody): O arquivo KIVCONEXAO.TXT da "
                                                  "pasta do sistema pertence a outro usuário (nobody)")))
        << check.describe();
}

} // namespace
