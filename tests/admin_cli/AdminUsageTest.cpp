// kiv-admin's command line: help, version and usage errors leave every database alone; only the
// commands that make databases make a SQLite file that does not exist.

#include "common/ProgramRun.h"
#include "common/db/TestDatabase.h"
#include "suite/Suite.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Platform::DbKind;

namespace {

// Runs kiv-admin with command lines that must stop before any work is done: requests for help,
// wrong arguments and SQLite files that do not exist. The list of commands drives the help and
// missing-file tests, so a new command belongs in it. AdminUsage first fills a store with sales,
// staged orders and history; the tests then compare state() before and after, so a command that
// ran by mistake shows up as a difference. They also look for stray files in the host folder,
// which environment() hands to each child.
const QString admin = QStringLiteral(KIV_BUILD_DIR "/tools/kiv-admin");

// Nothing listens on port 1 of the loopback: a command that connects fails with exit 1.
const QString unreachable = QStringLiteral("Provider=PostgreSQL;Server=127.0.0.1;Port=1;Database=kiv;User ID=kiv");

/// Every command with a line that would run it, so that only what is added to the line decides.
const QList<QStringList> commands = {
    {"getPedido", "--filial", "0001", "--caixa", "001"},
    {"verifPedido", "0001", "CHAVE"},
    {"setUpdStatusVenda", "0001", "0000000001", "4", "001500"},
    {"getIdPago", "0001", "12", "COMANDA 12"},
    {"GravaTimer"},
    {"getPedidoFinalizado", "0001"},
    {"setStatusPedidoRec", "0001", "0000000001"},
    {"getPromCombinada", "--filial", "0001"},
    {"getProdCombinado", "--filial", "0001"},
    {"setFinalizaPedidos", "0001"},
    {"schema"},
    {"demo-data", "--pedidos"},
    {"simulate", "--intervalo", "1"},
    {"relatorio", "--filial", "0001"},
    {"historico", "--ate", "2026-03-10"},
};

// With KIV_CONEXAO removed, a run without --conexao can only fall back on the given folder, never
// on a database of the machine running the tests.
QProcessEnvironment environment(const QString &hostFolder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KIV_CONEXAO"));
    env.insert(QStringLiteral("KIV_HOST_DIR"), hostFolder);
    // The commands that draw make a GUI application, which wants a runtime folder of its own.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), hostFolder);
    return env;
}

/// A store with staged orders, and what a command that writes would change in it.
class AdminUsage : public ::testing::Test
{
protected:
    // The three steps build on each other: sales, then their import through register 002, then
    // closing sector 02, which moves its orders into the history.
    void SetUp() override
    {
        db = TestDatabase::create(DbKind::SQLite);
        Suite::writeDemoData(db->connection());
        // the bar's orders closed into the history, the kitchen's staged
        for (const QStringList &step : {QStringList{"simulate", "--quantidade", "20", "--seed", "2"},
                                        QStringList{"getPedido", "--filial", "0001", "--caixa", "002"},
                                        QStringList{"setFinalizaPedidos", "0001", "02", "--caixa", "003"}}) {
            // The step's own words come first, since the program expects the command before
            // --conexao.
            const ProgramRun run = runProgram(admin, step + QStringList{"--conexao", db->connectionString()},
                                              environment(host.path()));
            ASSERT_EQ(run.code, 0) << run.describe();
        }
        // Both must be above 0, or a command that deletes orders or history would leave state()
        // unchanged and go unnoticed.
        ASSERT_GT(state().staged, 0);
        ASSERT_GT(state().history, 0);
    }

    // The defaulted comparison covers all members, so a count added here is compared without
    // further code.
    struct State
    {
        qlonglong staged, sales, history;
        bool operator==(const State &) const = default;
    };
    /// Staged orders, sales and orders in the history.
    State state()
    {
        // The values are matched to the members by position: staged, sales, history. All three
        // have the same type, so a swap would compile without a word.
        return {db->scalar("SELECT COUNT(*) FROM PEDIDOKIV").toLongLong(),
                db->scalar("SELECT COUNT(*) FROM VENDAREST").toLongLong() + db->scalar("SELECT COUNT(*) FROM VENDA").toLongLong(),
                db->scalar("SELECT COUNT(*) FROM PEDIDOKIVHIST").toLongLong()};
    }

    // A new folder for each test, so files found in it come from that test's own runs.
    QTemporaryDir host;
    std::unique_ptr<TestDatabase> db;
};

TEST_F(AdminUsage, HelpAndVersionRunNoCommand)
{
    // Only a path; no file is made here, and none may be there at the end.
    const QString missing = host.filePath(QStringLiteral("nao-existe.db"));
    const auto before = state();
    // Goes through 15 commands, 3 requests and 3 databases, which makes 135 runs.
    for (const QStringList &command : commands) {
        for (const char *ask : {"--help", "-h", "--version"}) {
            // On the store, on a SQLite file that does not exist and on a server out of reach.
            for (const QString &conexao : {db->connectionString(), "Provider=SQLite;Data Source=" + missing, unreachable}) {
                // The request comes after a line that is complete and would run, so help has to
                // win over the command itself. A command that ran would change the store, create
                // the file or fail on the server.
                const QStringList args = QStringList(command) << QString::fromLatin1(ask) << "--conexao" << conexao;
                SCOPED_TRACE(args.join(' ').toStdString());
                const ProgramRun run = runProgram(admin, args, environment(host.path()), {}, 60000);
                EXPECT_EQ(run.code, 0) << run.describe();
                EXPECT_TRUE(run.err.isEmpty()) << run.describe();
                // Wrapped because == on two char pointers would compare addresses and not text.
                if (QLatin1String(ask) == QLatin1String("--version"))
                    EXPECT_EQ(run.out, QStringLiteral("kiv-admin " KIV_VERSION "\n"));
                else
                    EXPECT_TRUE(run.out.startsWith("uso: kiv-admin " + command.first() + ' ')) << run.describe();
            }
        }
    }
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(QFileInfo::exists(missing));
    // The table itself must still be there, not just the same number of rows.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'PEDIDOKIV'").toInt(), 1);

    // The same requests without a command, where help shows the general synopsis instead of that
    // of one command.
    for (const char *ask : {"--help", "-h", "--version"}) {
        const ProgramRun run = runProgram(admin, {QString::fromLatin1(ask)}, environment(host.path()));
        EXPECT_EQ(run.code, 0) << run.describe();
        EXPECT_TRUE(run.err.isEmpty()) << run.describe();
        EXPECT_TRUE(run.out.startsWith(QLatin1String(ask) == QLatin1String("--version") ? "kiv-admin " KIV_VERSION "\n"
                                                                                       : "uso: kiv-admin COMANDO"))
            << run.describe();
    }
    // The one command without a database, and the list that names every command.
    const ProgramRun parametros = runProgram(admin, {"parametros", "--help"}, environment(host.path()));
    EXPECT_EQ(parametros.code, 0) << parametros.describe();
    EXPECT_TRUE(parametros.out.startsWith(QStringLiteral("uso: kiv-admin parametros [--pasta DIR]"))) << parametros.describe();
    // Neither the help runs nor parametros may leave a file in the host folder.
    EXPECT_EQ(QDir(host.path()).entryList(QDir::Files), QStringList());
    const ProgramRun list = runProgram(admin, {"--help"}, environment(host.path()));
    QStringList names = {QStringLiteral("parametros")};
    for (const QStringList &command : commands)
        names << command.first();
    // The line start, the indent and the space after the name make this match a whole entry.
    // Without that space, getPedido would be found in getPedidoFinalizado.
    for (const QString &name : names)
        EXPECT_TRUE(list.out.contains("\n  " + name + ' ')) << name.toStdString();
}

TEST_F(AdminUsage, UsageErrorsExitTwoWithOneLineAndRunNothing)
{
    struct Case { QStringList args; const char *reason; bool database = true; };
    const Case cases[] = {
        {{"setFinalizaPedidos", "0001", "--todos"}, "opção desconhecida: --todos"},
        {{"setFinalizaPedidos"}, "falta FILIAL"},
        {{"schema", "--pedidos"}, "opção desconhecida: --pedidos"},
        {{"simulate", "--quantidade", "muitas"}, "--quantidade deve ser um número inteiro de 0 em diante"},
        {{"simulate", "--intervalo", "-3"}, "--intervalo deve ser um número inteiro de 0 em diante"},
        {{"simulate", "--intervalo"}, "falta o valor de --intervalo", false},
        {{"demo-data", "--pedidos=sim"}, "--pedidos não leva valor"},
        {{"setStatusPedidoRec", "0001"}, "falta PEDIDO"},
        {{"setStatusPedidoRec", "0001", "primeiro"}, "PEDIDO deve ser o número do pedido, só algarismos, não \"primeiro\""},
        {{"setStatusPedidoRec", "0001", "0000000001", "0000000002"}, "argumento a mais: 0000000002"},
        // a connection string given without its option is shown without the password
        {{"setStatusPedidoRec", "0001", "0000000001", "Provider=PostgreSQL;Server=h;Password=hunter2"},
         "argumento a mais: Provider=PostgreSQL;Server=h;Password=***;"},
        {{"setUpdStatusVenda", "0001", "0000000001"}, "falta SITUACAO TEMPO"},
        // a status or time outside the codes would take the order off every list
        {{"setUpdStatusVenda", "0001", "0000000003", "9", "abc"}, "SITUACAO deve ser 1, 2, 3, 4 ou 5, não \"9\""},
        {{"setUpdStatusVenda", "0001", "0000000003", "", "001500"}, "SITUACAO deve ser 1, 2, 3, 4 ou 5"},
        {{"setUpdStatusVenda", "0001", "0000000003", "4", "abc"}, "TEMPO deve ser o tempo decorrido HHMMSS"},
        {{"setUpdStatusVenda", "0001", "0000000003", "4", "0015"}, "TEMPO deve ser o tempo decorrido HHMMSS"},
        {{"setUpdStatusVenda", "0001", "0000000003", "4", "007500"}, "TEMPO deve ser o tempo decorrido HHMMSS"},
        {{"setUpdStatusVenda", "0001", "3x", "4", "001500"}, "PEDIDO deve ser o número do pedido"},
        {{"setUpdStatusVenda", "0001", "0000000003", "4", "001500", "um"}, "ITEM deve ser o número do item"},
        {{"getPedido", "--caixa", "001"}, "falta --filial"},
        {{"getPedido", "--filial", "0001", "--caixa", "001", "--data", "31/12/2026"}, "--data deve ser uma data AAAA-MM-DD"},
        {{"relatorio", "--filial", "0001", "--de", "2026-03-12", "--ate", "2026-03-11"}, "a data de --de é posterior à de --ate"},
        {{"simulate", "--dias-historico", "2", "--fechamento", "3"},
         "--fechamento deve listar dias de 1 a --dias-historico, não \"3\""},
        {{"historico"}, "falta --ate"},
        {{"historico", "--ate", "10/03/2026"}, "--ate deve ser uma data AAAA-MM-DD"},
        {{"historico", "--ate", "2026-03-10", "tudo"}, "argumento a mais: tudo"},
        {{"parametros", "--cor1", "azul"}, "--cor1 deve ser um número inteiro", false},
        // a role's name goes into SQL: only a plain name is taken
        {{"permissoes"}, "falta --papel", false},
        {{"permissoes", "--papel", "x\"; DROP TABLE PEDIDOKIV; --"}, "--papel deve ser um nome de letras, algarismos e _", false},
        {{"permissoes", "--papel", "cozinha 1"}, "--papel deve ser um nome de letras, algarismos e _", false},
        {{"permissoes", "--papel", "1cozinha"}, "--papel deve ser um nome de letras, algarismos e _", false},
        {{"permissoes", "--papel", QString(31, QLatin1Char('a'))}, "--papel deve ser um nome", false},
        {{"permissoes", "--papel", "cozinha", "--banco", "kiv;x"}, "--banco deve ser um nome", false},
        {{"permissoes", "--papel", "cozinha", "--forma", "mysql"}, "--forma deve ser postgresql, sqlserver ou oracle", false},
        {{"apagaTudo"}, "comando desconhecido: apagaTudo"},
        {{}, "falta o comando", false},
        {{"--conexao", "x", "schema"}, "opção desconhecida: --conexao", false},
        // an empty string is no string: it must not fall back to another database
        {{"demo-data", "--conexao", ""}, "--conexao precisa da string de conexão", false},
        {{"getPedidoFinalizado", "0001", "--conexao", " "}, "--conexao precisa da string de conexão", false},
    };
    const QString missing = host.filePath(QStringLiteral("nao-existe.db"));
    const auto before = state();
    for (const Case &c : cases) {
        for (const QString &conexao : {db->connectionString(), "Provider=SQLite;Data Source=" + missing}) {
            const QStringList args = c.database ? QStringList(c.args) << "--conexao" << conexao : c.args;
            SCOPED_TRACE(args.join(' ').toStdString());
            const ProgramRun run = runProgram(admin, args, environment(host.path()), {}, 60000);
            EXPECT_EQ(run.code, 2) << run.describe();
            EXPECT_TRUE(run.out.isEmpty()) << run.describe();
            // One line: the reason, then the command's synopsis.
            EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.describe();
            EXPECT_TRUE(run.err.startsWith("kiv-admin: " + QString::fromUtf8(c.reason))) << run.describe();
            EXPECT_TRUE(run.err.contains(QStringLiteral("; uso: kiv-admin "))) << run.describe();
        }
    }
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(QDir(host.path()).entryList(QDir::Files), QStringList());
}

// The grants in each database's form: the same rights, the role quoted as that database quotes
// a name written plainly.
TEST_F(AdminUsage, PermissionsInEachForm)
{
    struct Case { QStringList args; const char *role; const char *table; int others; };
    // others: the grants not on a table, the schema's (PostgreSQL) or the import's lock (Oracle)
    const Case cases[] = {
        {{"permissoes", "--papel", "Cozinha_1"}, "\"cozinha_1\"", " ON PEDIDOKIV TO ", 1},
        {{"permissoes", "--papel", "Cozinha_1", "--forma", "sqlserver"}, "[Cozinha_1]", " ON dbo.PEDIDOKIV TO ", 0},
        {{"permissoes", "--papel", "Cozinha_1", "--forma", "oracle"}, "\"COZINHA_1\"", " ON PEDIDOKIV TO ", 1},
    };
    QList<int> grants;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun run = runProgram(admin, c.args, environment(host.path()), {}, 60000);
        ASSERT_EQ(run.code, 0) << run.describe();
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^GRANT "));
        const QStringList onTables = lines.filter(QRegularExpression("^GRANT [A-Z, ]+( \\([A-Z, ]+\\))? ON (dbo\\.)?[A-Z]+ TO "));
        grants << int(onTables.size());
        EXPECT_EQ(onTables.size() + c.others, lines.size()) << run.describe();
        for (const QString &line : lines)
            EXPECT_TRUE(line.endsWith(QStringLiteral(" TO %1;").arg(QString::fromUtf8(c.role)))) << line.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE") + QString::fromUtf8(c.table)))
            << run.describe();
        EXPECT_TRUE(run.out.contains(QStringLiteral("GRANT UPDATE (NRPEDIDOKIV, CDFILIALPED) ON "))) << run.describe();
        // the suite's sales are read, never written but for their marks
        EXPECT_FALSE(run.out.contains(QRegularExpression("GRANT [A-Z, ]*(INSERT|DELETE)[A-Z, ]* ON (dbo\\.)?(VENDA|ITEMVENDA|ITCOMANDAVEN|PRODUTO) ")))
            << run.describe();
    }
    // the same grants on the tables in every form
    EXPECT_EQ(grants.count(grants.first()), grants.size()) << grants.first();
}

// Commands without a database are not asked about --conexao: Qt would warn of an option it was
// never given.
TEST_F(AdminUsage, CommandsWithoutADatabaseWarnOfNoOption)
{
    const QList<QStringList> lines = {{"parametros", "--pasta", host.filePath("p")}, {"simulate", "--help"},
                                      {"demo-data", "--help"}, {"parametros", "--help"}};
    for (const QStringList &args : lines) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ProgramRun run = runProgram(admin, args, environment(host.path()), {}, 60000);
        EXPECT_EQ(run.code, 0) << run.describe();
        EXPECT_FALSE(run.err.contains(QStringLiteral("QCommandLineParser"))) << run.describe();
        EXPECT_FALSE(run.err.contains(QStringLiteral("conexao"))) << run.describe();
    }
}

TEST_F(AdminUsage, MissingSqliteFileIsMadeOnlyByTheCommandsThatMakeDatabases)
{
    for (QStringList args : commands) {
        const bool makes = args.first() == QLatin1String("schema") || args.first() == QLatin1String("demo-data");
        if (args.first() == QLatin1String("simulate"))
            args = QStringList{"simulate"}; // one round: a simulator that ran would end by itself
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("loja.db"));
        SCOPED_TRACE(args.join(' ').toStdString());
        const ProgramRun run = runProgram(admin, args + QStringList{"--conexao", "Provider=SQLite;Data Source=" + file},
                                          environment(folder.path()), {}, 60000);
        if (makes) {
            EXPECT_EQ(run.code, 0) << run.describe();
            EXPECT_TRUE(QFileInfo::exists(file));
        } else {
            EXPECT_EQ(run.code, 1) << run.describe();
            EXPECT_EQ(run.err, "kiv-admin: o banco de dados SQLite " + file
                                   + " não existe; crie-o com kiv-admin schema ou kiv-admin demo-data\n");
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
        }
    }
    // Without --conexao, the host folder's kiv.db, named as well.
    QTemporaryDir folder;
    const ProgramRun run = runProgram(admin, {"getPedidoFinalizado", "0001"}, environment(folder.path()));
    EXPECT_EQ(run.code, 1) << run.describe();
    EXPECT_TRUE(run.err.contains("a pasta do sistema " + folder.path() + " não tem KIVCONEXAO.TXT nem kiv.db"))
        << run.describe();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

} // namespace
