// kiv-admin run as a process, as support staff run it: the simulator's sales, the service
// subcommands and their output, and failures.
#include "tools/kiv-admin/PacketCsv.h"

#include "common/ProgramRun.h"
#include "common/db/TestDatabase.h"
#include "suite/Suite.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Platform::DbKind;

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to live in QString's own
// namespace, the global one, and not in the anonymous namespace below. With it a failed comparison
// of two QStrings shows quoted, readable text instead of GoogleTest's generic rendering of the
// object.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using AdminRun = ProgramRun;

// Finds the program by trying two places under the build folder and gives an empty string when
// neither holds it. The fixtures and the tests without a fixture that depend on it assert on that
// empty string, so an unbuilt tool shows up as such and not as an odd exit code.
QString adminBinary()
{
    // In one layout tools/kiv-admin is a folder with the program inside, in the other it is the
    // program itself. isFile() is needed besides isExecutable() because a folder usually carries
    // the execute bit too, and the second candidate would otherwise match the folder of the first
    // layout.
    for (const char *candidate : {KIV_BUILD_DIR "/tools/kiv-admin/kiv-admin", KIV_BUILD_DIR "/tools/kiv-admin"}) {
        const QFileInfo info(QString::fromUtf8(candidate));
        if (info.isFile() && info.isExecutable())
            return info.filePath();
    }
    return {};
}

/// Runs kiv-admin to its end. The child sees neither our KIV_CONEXAO nor a host folder with a
/// connection file, so only --conexao reaches the database.
AdminRun admin(const QStringList &args, const QByteArray &input = {})
{
    // One folder serves all the calls of this test process: it is made on the first call and
    // removed at exit. What one run leaves in it is there for the next run, so a test that needs a
    // host folder of its own must pass one, as AdminCliFiles does with --pasta.
    static QTemporaryDir hostDir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KIV_CONEXAO"));
    env.insert(QStringLiteral("KIV_HOST_DIR"), hostDir.path());
    return runProgram(adminBinary(), args, env, input);
}

std::string describe(const AdminRun &run)
{
    return run.describe();
}

// The header getPedido must print, in this order. The import test compares the whole list, so a
// renamed, added or moved column fails, and it also uses the list's size as the width required of
// each record.
const QStringList boardColumns = {
    "CDFILIAL", "NRPEDIDOKIV", "DSPEDIDOKIV", "DSCHAVEPEDKIV", "DTPEDIDOKIV", "IDSTATUSPEDKIV", "NRITPEDIDOKIV",
    "CDPRODUTO", "QTPRODPEKIV", "CDCAIXA", "NRSEQVENDA", "NRSEQUITVEND", "NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN",
    "NMPRODUTO", "DSTIPOPEDKIV", "NRMESA", "DSCOMANDA", "NRCOMANDA_2", "TXPRODPED", "QTTEMPOPEDKIV", "QTMAXPEDKIV",
    "IDSITITPEDKIV", "DTCANCITPED", "CDSENHAPED", "NMCONSUMIDOR"};

// Gives each test a fresh SQLite store with the demonstration base. kiv-admin opens that store
// from its own process through the connection string, while the test reads the results back
// through db, so a check sees only what the child really committed.
class AdminCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp before db is made, and GoogleTest then skips the test
        // body. A fixture derived from this one has to look at HasFatalFailure() itself before it
        // goes on.
        ASSERT_FALSE(adminBinary().isEmpty()) << "kiv-admin not built under " KIV_BUILD_DIR "/tools";
        db = TestDatabase::create(DbKind::SQLite);
        Suite::writeDemoData(db->connection());
    }

    // Takes its own copy of the arguments and puts the connection after them, so the words of a
    // subcommand keep their positions.
    QStringList with(QStringList args) const { return args << QStringLiteral("--conexao") << db->connectionString(); }
    qlonglong count(const QString &sql, const QVariantMap &params = {}) { return db->scalar(sql, params).toLongLong(); }

    /// Lines of the sale tables that carry a staging mark.
    qlonglong markedLines()
    {
        // Tab lines and counter lines are in separate tables and both can be staged, so the two
        // counts are needed for a total.
        return count("SELECT COUNT(*) FROM ITCOMANDAVEN WHERE NRPEDIDOKIV IS NOT NULL")
             + count("SELECT COUNT(*) FROM ITEMVENDA WHERE NRPEDIDOKIV IS NOT NULL");
    }

    std::unique_ptr<TestDatabase> db;
};

// --- what kiv-admin creates in the host folder is for the kitchen user alone

TEST(AdminCliFiles, TheHostFolderItsParameterFilesAndANewStoreAreTheOwnersAlone)
{
    QTemporaryDir base;
    // Neither "novo" nor "kiv" exists yet, so the program has to create two levels of folder, and
    // the permissions of both are checked below.
    const QString casa = base.filePath(QStringLiteral("novo/kiv"));
    const AdminRun parametros = admin({"parametros", "--pasta", casa});
    ASSERT_EQ(parametros.code, 0) << describe(parametros);
    // The store goes into the folder the first run made, next to the parameter files, so one pass
    // of checks covers everything created there.
    const AdminRun store = admin({"demo-data", "--conexao", "Provider=SQLite;Data Source=" + casa + "/kiv.db"});
    ASSERT_EQ(store.code, 0) << describe(store);

    // On Unix, Qt reports the owner's rights twice when the owner is also the user running the
    // process: as Owner flags and as User flags. Both sets are listed because the comparison below
    // is for equality, which is also what makes a single group or other bit fail.
    const QFileDevice::Permissions folder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    const QFileDevice::Permissions file = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                        | QFileDevice::WriteUser;
    const std::pair<QString, QFileDevice::Permissions> expected[] = {
        {base.filePath(QStringLiteral("novo")), folder},
        {casa, folder},
        {casa + "/Dados", folder},
        {casa + "/Dados/Cadastros", folder},
        {casa + "/PARAMETROSKIV.CDS", file},
        {casa + "/Dados/Cadastros/ControleAcess.cds", file},
        {casa + "/kiv.db", file},
    };
    for (const auto &[path, permissions] : expected) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFileInfo::exists(path));
        // The octal number in the message is Qt's flag value and not a Unix mode. The folder flags
        // are 0x7700 and print as 73400, the file flags are 0x6600 and print as 63000. Look at the
        // last two hex digits for group and other rights.
        EXPECT_EQ(QFileInfo(path).permissions(), permissions) << std::oct << int(QFileInfo(path).permissions());
    }
}

// --- the simulator's sales

TEST_F(AdminCli, SimulateWritesEveryKindOfSaleAsThePointOfSaleDoes)
{
    // The fixed seed makes the mix of sales repeatable, and 150 sales give the rarer kinds room to
    // turn up. A change in how the simulator draws its sales can make a kind vanish from this run
    // without being an error in itself, and then the quantity or the seed needs another look.
    const AdminRun run = admin(with({"simulate", "--quantidade", "150", "--seed", "5"}));
    ASSERT_EQ(run.code, 0) << describe(run);

    // Each sql must give a single count. With present set the count must be above zero, otherwise
    // it must be exactly zero; what only names the case in the failure message.
    struct Check { const char *what; const char *sql; bool present; };
    // Mind NULL when editing these queries. "IDSTCOMANDA <> 'P'" leaves out tabs without a state,
    // which is why their absence has a row of its own. "NOT IN (L.CDPRODCOUVER, ...)" matches
    // nothing if one of the store's three products is NULL, so "lines in no sector" relies on the
    // demonstration store having all three set.
    const Check checks[] = {
        {"table service tabs", "SELECT COUNT(*) FROM COMANDAVEN WHERE DSCOMANDA LIKE 'RES%'", true},
        {"pickup tabs", "SELECT COUNT(*) FROM COMANDAVEN WHERE DSCOMANDA LIKE 'PKR%'", true},
        {"delivery tabs", "SELECT COUNT(*) FROM COMANDAVEN WHERE DSCOMANDA LIKE 'DLV%' AND IDSTCOMANDA <> 'P'", true},
        {"delivery tabs pending", "SELECT COUNT(*) FROM COMANDAVEN WHERE DSCOMANDA LIKE 'DLV%' AND IDSTCOMANDA = 'P'", true},
        {"plain tabs", "SELECT COUNT(*) FROM COMANDAVEN WHERE SUBSTR(DSCOMANDA, 1, 3) NOT IN ('RES', 'PKR', 'DLV')", true},
        {"counter sales with receipt", "SELECT COUNT(*) FROM VENDA WHERE NRCUPOMFIS IS NOT NULL", true},
        {"counter sales without receipt", "SELECT COUNT(*) FROM VENDA WHERE NRCUPOMFIS IS NULL", true},
        {"counter sales settling a tab", "SELECT COUNT(*) FROM VENDA V JOIN COMANDAVEN C ON C.CDFILIAL = V.CDFILIAL "
                                         "AND C.NRCOMANDA = V.NRCOMANDAVND AND C.DSCOMANDA = V.DSCOMANDAVND", true},
        {"cancelled counter sales", "SELECT COUNT(*) FROM VENDA WHERE IDSITUVENDA = 'C'", true},
        {"restaurant consumers", "SELECT COUNT(*) FROM VENDAREST V JOIN CONSUMIDOR C ON C.CDCLIENTE = V.CDCLIENTE "
                                 "AND C.CDCONSUMIDOR = V.CDCONSUMIDOR", true},
        {"counter consumers", "SELECT COUNT(*) FROM VENDA V JOIN CONSUMIDOR C ON C.CDCLIENTE = V.CDCLIENTE "
                              "AND C.CDCONSUMIDOR = V.CDCONSUMIDOR", true},
        {"tab line notes", "SELECT COUNT(*) FROM ITCOMANDAVEN WHERE TXPRODCOMVEN IS NOT NULL", true},
        {"counter line notes", "SELECT COUNT(*) FROM ITEMVENDA WHERE DSOBSITEMVENDA IS NOT NULL", true},
        {"tab line components", "SELECT COUNT(*) FROM ITCOMANDAEST E JOIN ITCOMANDAVEN I ON I.CDFILIAL = E.CDFILIAL "
                                "AND I.NRVENDAREST = E.NRVENDAREST AND I.NRCOMANDA = E.NRCOMANDA "
                                "AND I.NRPRODCOMVEN = E.NRPRODCOMVEN", true},
        {"counter sale components", "SELECT COUNT(*) FROM ITEMVENDAEST E JOIN VENDA V ON V.CDFILIAL = E.CDFILIAL "
                                    "AND V.CDCAIXA = E.CDCAIXA AND V.NRSEQVENDA = E.NRSEQVENDA", true},
        {"kitchen lines", "SELECT COUNT(*) FROM ITCOMANDAVEN I JOIN PRODLOJA P ON P.CDPRODUTO = I.CDPRODUTO "
                          "WHERE P.CDSETOR = '01'", true},
        {"bar lines", "SELECT COUNT(*) FROM ITCOMANDAVEN I JOIN PRODLOJA P ON P.CDPRODUTO = I.CDPRODUTO "
                      "WHERE P.CDSETOR = '02'", true},
        {"lines in no sector", "SELECT COUNT(*) FROM ITCOMANDAVEN I JOIN PRODLOJA P ON P.CDPRODUTO = I.CDPRODUTO "
                               "JOIN LOJA L ON L.CDLOJA = P.CDLOJA WHERE P.CDSETOR IS NULL "
                               "AND I.CDPRODUTO NOT IN (L.CDPRODCOUVER, L.CDPRODCONSUM, L.CDPRODCONSUF)", true},
        {"couvert charged", "SELECT COUNT(*) FROM ITCOMANDAVEN I JOIN LOJA L ON L.CDPRODCOUVER = I.CDPRODUTO "
                            "OR L.CDPRODCONSUM = I.CDPRODUTO OR L.CDPRODCONSUF = I.CDPRODUTO", true},
        {"cancelled tab lines", "SELECT COUNT(*) FROM ITCOMANDAVEN WHERE IDSTPRCOMVEN = '6'", true},
        {"several kitchen coupons on one tab",
         "SELECT COUNT(*) FROM (SELECT NRVENDAREST FROM ITCOMANDAVEN GROUP BY NRVENDAREST "
         "HAVING COUNT(DISTINCT NRSEQPRODCUP) > 1) S", true},
        {"tab line without state", "SELECT COUNT(*) FROM ITCOMANDAVEN WHERE IDSTPRCOMVEN IS NULL", false},
        {"tab without state", "SELECT COUNT(*) FROM COMANDAVEN WHERE IDSTCOMANDA IS NULL", false},
        {"counter sale without state", "SELECT COUNT(*) FROM VENDA WHERE IDSITUVENDA IS NULL", false},
        {"line entered before its table opened",
         "SELECT COUNT(*) FROM ITCOMANDAVEN I JOIN VENDAREST V ON V.CDFILIAL = I.CDFILIAL "
         "AND V.NRVENDAREST = I.NRVENDAREST WHERE I.DTHRINCOMVEN < V.DTHRABERMESA", false},
        {"line marked before any import", "SELECT COUNT(*) FROM ITCOMANDAVEN WHERE NRPEDIDOKIV IS NOT NULL", false},
        {"tab line of an unknown sale", "SELECT COUNT(*) FROM ITCOMANDAVEN I LEFT JOIN COMANDAVEN C "
                                        "ON C.CDFILIAL = I.CDFILIAL AND C.NRVENDAREST = I.NRVENDAREST "
                                        "AND C.NRCOMANDA = I.NRCOMANDA WHERE C.NRCOMANDA IS NULL", false},
    };
    // The checks use EXPECT and not ASSERT, so one run lists every kind that is missing or out of
    // place.
    for (const Check &check : checks) {
        const qlonglong n = count(QString::fromUtf8(check.sql));
        if (check.present)
            EXPECT_GT(n, 0) << check.what;
        else
            EXPECT_EQ(n, 0) << check.what;
    }
}

TEST_F(AdminCli, EveryRunUsesNewSaleNumbers)
{
    // The same seed twice makes the same sales: only fresh numbers keep them apart.
    const QStringList args = with({"simulate", "--quantidade", "20", "--seed", "9"});
    const AdminRun first = admin(args);
    ASSERT_EQ(first.code, 0) << describe(first);
    const qlonglong restaurant = count("SELECT COUNT(*) FROM VENDAREST");
    const qlonglong counter = count("SELECT COUNT(*) FROM VENDA");
    const qlonglong coupons = count("SELECT COUNT(DISTINCT NRSEQPRODCUP) FROM ITCOMANDAVEN");
    // Zero doubled is still zero, so without these two checks the comparisons below would pass on
    // a simulator that writes no sales.
    ASSERT_GT(restaurant, 0);
    ASSERT_GT(counter, 0);

    const AdminRun second = admin(args);
    ASSERT_EQ(second.code, 0) << describe(second);
    // Exactly twice is the point. A sale number used again would either make the second run fail
    // on its key or replace a row of the first run, which leaves the total short of double.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENDAREST"), 2 * restaurant);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENDA"), 2 * counter);
    // Coupon numbers need a check of their own: lines of different sales could share a coupon
    // number without any row being lost, and only the count of distinct numbers would show it.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT NRSEQPRODCUP) FROM ITCOMANDAVEN"), 2 * coupons);
}

TEST_F(AdminCli, IntervalRepeatsRoundsUntilStopped)
{
    // The process is driven by hand here because admin() waits for the program to end, and with
    // --intervalo it goes on until it is stopped.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KIV_CONEXAO"));
    process.setProcessEnvironment(env);
    // canReadLine, readLine and waitForReadyRead all work on the current read channel. The round
    // reports come on standard error, so without this line the loop would wait on standard output.
    process.setReadChannel(QProcess::StandardError);
    process.start(adminBinary(), with({"simulate", "--intervalo", "1", "--quantidade", "3", "--seed", "8"}));
    ASSERT_TRUE(process.waitForStarted(-1));
    // Each round reports one line; wait for the second, then stop the simulator.
    int rounds = 0;
    QString log;
    // The state is part of the condition so that a simulator that dies early ends the loop and
    // fails on the number of rounds, with its log, instead of hanging the test.
    while (rounds < 2 && process.state() == QProcess::Running) {
        // The wait has no time limit and gives false when the process ends or fails. It is skipped
        // while a whole line is already buffered; when only part of a line has arrived, the inner
        // loop does nothing and control comes back here for the rest.
        if (!process.canReadLine() && !process.waitForReadyRead(-1))
            break;
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine());
            log += line;
            // Only the report of a round counts. Other lines are kept in the log for the failure
            // message and do not move the counter.
            if (line.startsWith(QStringLiteral("simulate: filial 0001: ")))
                ++rounds;
        }
    }
    // The kill can land after a third round has begun, which is why the sales are checked with "at
    // least 6" below. Waiting for the end first makes sure the child no longer writes while they
    // are counted.
    process.kill();
    process.waitForFinished(-1);
    ASSERT_EQ(rounds, 2) << log.toStdString();
    // Two rounds of three sales (plus any counter sale settling a tab), none overwritten.
    EXPECT_GE(count("SELECT COUNT(*) FROM VENDAREST") + count("SELECT COUNT(*) FROM VENDA"), 6);
}

// Exit code 2 means the command line was not understood, while 1 is kept for work that failed. The
// cases are a quantity that is no number, a negative interval, a missing register, a date written
// with slashes and a status command with too few words.
TEST_F(AdminCli, BadOptionsAreAUsageError)
{
    for (const QStringList &args : {QStringList{"simulate", "--quantidade", "muitas"},
                                    QStringList{"simulate", "--intervalo", "-3"},
                                    QStringList{"getPedido", "--filial", "0001"},
                                    QStringList{"getPedido", "--filial", "0001", "--caixa", "001", "--data", "31/12/2026"},
                                    QStringList{"setUpdStatusVenda", "0001", "0000000001"}}) {
        // The connection given is a good one, so the arguments are the only thing that can be
        // wrong.
        const AdminRun run = admin(with(args));
        EXPECT_EQ(run.code, 2) << args.join(' ').toStdString() << "\n" << describe(run);
        EXPECT_TRUE(run.err.contains(QStringLiteral("uso: kiv-admin"))) << describe(run);
        // The two simulate cases must be turned down before any sale is written, not after a
        // default quantity has been used.
        EXPECT_EQ(count("SELECT COUNT(*) FROM VENDAREST") + count("SELECT COUNT(*) FROM VENDA"), 0);
    }
}

// --- the service subcommands on a board's day

class AdminCliService : public AdminCli
{
protected:
    // Prepares a board's day: sales from the simulator, then an import through register 002. That
    // register has no sector, so the orders of every sector are staged, which the tests on several
    // sectors need.
    void SetUp() override
    {
        AdminCli::SetUp();
        // The ASSERT in the base SetUp returns only from that function. Without this check a
        // missing program would lead on to with(), which uses db while it is still null.
        if (HasFatalFailure())
            return;
        const AdminRun simulate = admin(with({"simulate", "--quantidade", "150", "--seed", "21"}));
        ASSERT_EQ(simulate.code, 0) << describe(simulate);
        const AdminRun import = admin(with({"getPedido", "--filial", "0001", "--caixa", "002"}));
        ASSERT_EQ(import.code, 0) << describe(import);
        // At least two orders are needed so that first and last are different orders; several
        // tests change one and check the other.
        ASSERT_GE(count("SELECT COUNT(*) FROM PEDIDOKIV"), 2);
        // Order numbers are text padded with zeros, like "0000009999", so the smallest and largest
        // text are also the lowest and highest number. No branch is given because the
        // demonstration base has just one.
        first = db->scalar("SELECT MIN(NRPEDIDOKIV) FROM PEDIDOKIV").toString();
        last = db->scalar("SELECT MAX(NRPEDIDOKIV) FROM PEDIDOKIV").toString();
    }

    // The column name is put into the SQL text because a name cannot be a bound parameter, so pass
    // only literals from the tests. The order number is bound as usual.
    QString column(const QString &name, const QString &number)
    {
        return db->scalar(QStringLiteral("SELECT %1 FROM PEDIDOKIV WHERE CDFILIAL = '0001' AND NRPEDIDOKIV = :N").arg(name),
                          {{"N", number}}).toString();
    }

    QString first, last;
};

TEST_F(AdminCliService, GravaTimerReadsItsRowsFromStandardInput)
{
    struct Case { const char *name; const char *csv; };
    // %1 and %2 are the two orders, %3 and %4 their times.
    const Case cases[] = {
        {"header", "CDFILIAL,NRPEDIDOKIV,QTTEMPOPEDKIV\n0001,%1,%3\n0001,%2,%4\n"},
        {"noHeader", "0001,%1,%3\n0001,%2,%4\n"},
        {"headerInOtherOrder", "qttempopedkiv,NRPEDIDOKIV,CDFILIAL\n%3,%1,0001\n%4,%2,0001\n"},
        {"quotedWithCrlfAndBlankLine", "\"0001\",\"%1\",\"%3\"\r\n\r\n\"0001\",\"%2\",\"%4\"\r\n"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString t1 = QStringLiteral("00%100").arg(10 + n, 2, 10, QLatin1Char('0'));
        const QString t2 = QStringLiteral("01%100").arg(20 + n, 2, 10, QLatin1Char('0'));
        // Each case writes times that differ from those of the case before. With equal times a
        // case that saved nothing would still pass on the values left in the same two orders.
        ++n;
        // The arg() overload with several texts fills all the markers in one pass, so digits of an
        // inserted number are not taken for a marker. Chained single calls would not give that.
        const QByteArray input = QString::fromUtf8(c.csv).arg(first, last, t1, t2).toUtf8();
        const QString status = column("IDSTATUSPEDKIV", first);
        const AdminRun run = admin(with({"GravaTimer"}), input);
        ASSERT_EQ(run.code, 0) << describe(run);
        EXPECT_EQ(run.out, QStringLiteral("true\n"));
        EXPECT_EQ(column("QTTEMPOPEDKIV", first), t1);
        EXPECT_EQ(column("QTTEMPOPEDKIV", last), t2);
        // Saving the times must leave the order's status alone, so it is compared with the value
        // read just before the run.
        EXPECT_EQ(column("IDSTATUSPEDKIV", first), status);
    }
}

TEST_F(AdminCliService, GravaTimerRefusesARowWithoutItsTime)
{
    const QString before = column("QTTEMPOPEDKIV", first);
    // The first row is complete and only the second lacks its time. That the first order keeps its
    // old time below shows that a bad row turns down the whole input, not just itself.
    const AdminRun run = admin(with({"GravaTimer"}), QStringLiteral("0001,%1,009900\n0001,%2\n").arg(first, last).toUtf8());
    EXPECT_EQ(run.code, 1) << describe(run);
    EXPECT_TRUE(run.err.contains(QStringLiteral("campos"))) << describe(run);
    EXPECT_EQ(column("QTTEMPOPEDKIV", first), before);
}

TEST_F(AdminCliService, StatusAndRecoveryCommands)
{
    // The words are branch, order, status and time. Status 4 is the finished one, and the rest of
    // the test builds on it: first stays finished until setStatusPedidoRec brings it back, so
    // these steps cannot be reordered.
    AdminRun run = admin(with({"setUpdStatusVenda", "0001", first, "4", "004500"}));
    ASSERT_EQ(run.code, 0) << describe(run);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(column("IDSTATUSPEDKIV", first), QStringLiteral("4"));
    EXPECT_EQ(column("QTTEMPOPEDKIV", first), QStringLiteral("004500"));

    // as the cook's finish: only when no line came after the one given
    const QString lastLine = db->scalar("SELECT MAX(NRITPEDIDOKIV) FROM ITPEDIDOKIV WHERE CDFILIAL = '0001' AND NRPEDIDOKIV = :N",
                                        {{"N", last}}).toString();
    ASSERT_FALSE(lastLine.isEmpty());
    const QString before = column("IDSTATUSPEDKIV", last);
    // The sixth word is the last line the caller knew of. Every real line number is above
    // "0000000000", so the order counts as having new lines and nothing is written. The exit code
    // is still 0, because this is an answer to the caller and not a failure.
    run = admin(with({"setUpdStatusVenda", "0001", last, "4", "002000", "0000000000"}));
    ASSERT_EQ(run.code, 0) << describe(run);
    EXPECT_EQ(run.out, QStringLiteral("novos itens depois do item 0000000000: nada gravado\n"));
    EXPECT_EQ(column("IDSTATUSPEDKIV", last), before);
    // With the order's true last line there is nothing newer, so the same form of the command now
    // writes. Status 2 rather than 4 keeps this order off the finished list read further down.
    run = admin(with({"setUpdStatusVenda", "0001", last, "2", "002000", lastLine}));
    ASSERT_EQ(run.code, 0) << describe(run);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(column("IDSTATUSPEDKIV", last), QStringLiteral("2"));

    // an order that is not there, or finished already, is named and nothing is written
    for (const QStringList &line : {QStringList{"setUpdStatusVenda", "0001", "0000009999", "2", "001000"},
                                    QStringList{"setUpdStatusVenda", "0001", "0000009999", "2", "001000", "0000000001"},
                                    QStringList{"setUpdStatusVenda", "0002", last, "2", "001000"},
                                    QStringList{"setUpdStatusVenda", "0001", first, "1", "001000"}}) {
        SCOPED_TRACE(line.join(' ').toStdString());
        // None of these commands may write their time to any order, not just to the one named.
        // Counting the orders with that time over the whole table, before and after, also catches
        // a write that reached the wrong order or branch.
        const qlonglong changedBefore = count("SELECT COUNT(*) FROM PEDIDOKIV WHERE QTTEMPOPEDKIV = '001000'");
        run = admin(with(line));
        EXPECT_EQ(run.code, 1) << describe(run);
        EXPECT_TRUE(run.err.contains(QStringLiteral("o pedido %1 da filial %2 não existe ou já está finalizado")
                                         .arg(line[2], line[1]))) << describe(run);
        EXPECT_EQ(count("SELECT COUNT(*) FROM PEDIDOKIV WHERE QTTEMPOPEDKIV = '001000'"), changedBefore);
    }
    // The last case tried to put a finished order back to 1 with setUpdStatusVenda. That is
    // refused: a finished order returns only through setStatusPedidoRec.
    EXPECT_EQ(column("IDSTATUSPEDKIV", first), QStringLiteral("4"));

    run = admin(with({"getPedidoFinalizado", "0001"}));
    ASSERT_EQ(run.code, 0) << describe(run);
    const QList<QStringList> finished = PacketCsv::read(run.out);
    ASSERT_GE(finished.size(), 2) << describe(run);
    EXPECT_EQ(finished.first(),
              QStringList({"NRPEDIDOKIV", "CHAVE", "DTPEDIDOKIV", "DTULTATU", "IDSTATUSPEDKIV", "NMPRODUTO", "QTPRODPEKIV"}));
    // Row 0 is the header. The list has product columns, so one order can fill several records,
    // and all of them must belong to first because the attempt to finish last was turned down.
    for (int r = 1; r < finished.size(); ++r) {
        EXPECT_EQ(finished[r].value(0), first);
        EXPECT_EQ(finished[r].value(4), QStringLiteral("4"));
    }

    run = admin(with({"setStatusPedidoRec", "0001", first}));
    ASSERT_EQ(run.code, 0) << describe(run);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(column("IDSTATUSPEDKIV", first), QStringLiteral("1"));

    // back already, or never there: named, nothing written
    for (const QString &pedido : {first, QStringLiteral("0000009999")}) {
        // The order just brought back now has status 1, so asking again gets the same failure as
        // an order that does not exist.
        run = admin(with({"setStatusPedidoRec", "0001", pedido}));
        EXPECT_EQ(run.code, 1) << describe(run);
        EXPECT_TRUE(run.err.contains(QStringLiteral("o pedido %1 da filial 0001 não existe ou não está finalizado").arg(pedido)))
            << describe(run);
    }
}

TEST_F(AdminCliService, FlagAndTextAnswersAreOneLine)
{
    const QString key = column("DSCHAVEPEDKIV", first);
    const QString paidTab = db->scalar("SELECT MIN(NRCOMANDAVND) FROM VENDA WHERE NRCOMANDAVND IS NOT NULL").toString();
    ASSERT_FALSE(paidTab.isEmpty()) << "the simulator settles some tabs at the register";
    // The text is read from a sale with that same tab number, so the two form a pair that was
    // really paid. The last case below keeps the number and changes the text, which must give "N":
    // the number alone is not enough.
    const QString paidText = db->scalar("SELECT MIN(DSCOMANDAVND) FROM VENDA WHERE NRCOMANDAVND = :T",
                                        {{"T", paidTab}}).toString();
    struct Case { QStringList args; const char *answer; };
    // verifPedido answers "false" for a key the board already holds and "true" for one it does
    // not, so the answer tells whether the order is still new.
    const Case cases[] = {
        {{"verifPedido", "0001", key}, "false"},
        {{"verifPedido", "0001", "0001NINGUEM0000"}, "true"},
        {{"getIdPago", "0001", paidTab, paidText}, "S"},
        {{"getIdPago", "0001", paidTab, "NINGUÉM PAGOU"}, "N"},
    };
    for (const Case &c : cases) {
        const AdminRun run = admin(with(c.args));
        EXPECT_EQ(run.code, 0) << c.args.join(' ').toStdString() << "\n" << describe(run);
        EXPECT_EQ(run.out, QString::fromUtf8(c.answer) + QLatin1Char('\n')) << c.args.join(' ').toStdString();
    }
}

TEST_F(AdminCliService, ComponentListsArePrintedAsCsv)
{
    struct Case { QStringList args; QStringList header; };
    // One command lists components of tab lines and the other those of counter sales, as their key
    // columns show. The sales made in SetUp have to include both kinds, or the check for at least
    // one record after the header fails.
    const Case cases[] = {
        {{"getPromCombinada", "--filial", "0001"}, {"CDPRODUTO", "NMPRODUTO", "NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN", "QTPROCOMEST", "TXPRODCOMVENEST"}},
        {{"getProdCombinado", "--filial", "0001"},
         {"CDPRODUTO", "NMPRODUTO", "NRSEQVENDA", "NRSEQUITVEND", "CDFILIAL", "CDCAIXA"}},
    };
    for (const Case &c : cases) {
        const AdminRun run = admin(with(c.args));
        ASSERT_EQ(run.code, 0) << describe(run);
        const QList<QStringList> records = PacketCsv::read(run.out);
        ASSERT_GE(records.size(), 2) << describe(run);
        EXPECT_EQ(records.first(), c.header);
        for (const QStringList &record : records)
            EXPECT_EQ(record.size(), c.header.size());
    }
}

TEST_F(AdminCliService, SetFinalizaPedidosEmptiesTheBoardOfTheBranchAndSector)
{
    const qlonglong kitchen = count("SELECT COUNT(*) FROM PEDIDOKIV WHERE CDSETOR = '01'");
    const qlonglong others = count("SELECT COUNT(*) FROM PEDIDOKIV WHERE CDSETOR <> '01'");
    // Both counts must be above zero. Without orders in other sectors, a command that ignored the
    // sector and emptied the whole branch would pass the first case.
    ASSERT_GT(kitchen, 0);
    ASSERT_GT(others, 0);
    // the sector of a board, then the board of every sector
    struct Case { QStringList args; qlonglong left; };
    // The order of the cases matters. Clearing sector 01 first must leave the other sectors'
    // orders, and the second case then removes those. The other way round, the sector case would
    // find an empty board and prove nothing.
    const Case cases[] = {{{"setFinalizaPedidos", "0001", "01"}, others}, {{"setFinalizaPedidos", "0001"}, 0}};
    for (const Case &c : cases) {
        const AdminRun run = admin(with(c.args));
        ASSERT_EQ(run.code, 0) << describe(run);
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(count("SELECT COUNT(*) FROM PEDIDOKIV"), c.left) << c.args.join(' ').toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM PEDIDOKIV WHERE CDSETOR = '01'"), 0);
        // Lines must go together with their order, so after each step no line may be left whose
        // order is gone.
        EXPECT_EQ(count("SELECT COUNT(*) FROM ITPEDIDOKIV I WHERE NOT EXISTS (SELECT 1 FROM PEDIDOKIV P "
                        "WHERE P.CDFILIAL = I.CDFILIAL AND P.NRPEDIDOKIV = I.NRPEDIDOKIV)"), 0);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM ITPEDIDOKIV"), 0);
    // Emptying the board does not touch the sale side: sale lines that were staged keep the number
    // of an order that no longer exists.
    EXPECT_GT(markedLines(), 0);
}

TEST_F(AdminCliService, BranchCommandsWithoutTheirWordsAreAUsageError)
{
    const qlonglong orders = count("SELECT COUNT(*) FROM PEDIDOKIV");
    // The cases have a word too few or, in the last one, a word too many. The extra word must not
    // be dropped silently, because the command would then empty a sector's board on a misread
    // line.
    for (const QStringList &args : {QStringList{"getPedidoFinalizado"}, QStringList{"setStatusPedidoRec", first},
                                    QStringList{"setFinalizaPedidos"}, QStringList{"setFinalizaPedidos", "0001", "01", "02"}}) {
        const AdminRun run = admin(with(args));
        EXPECT_EQ(run.code, 2) << args.join(' ').toStdString() << "\n" << describe(run);
        EXPECT_TRUE(run.err.contains(QStringLiteral("uso: kiv-admin ") + args.first())) << describe(run);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM PEDIDOKIV"), orders);
}

// --- failures

TEST(AdminCliFailure, UnreachableDatabaseExitsOneWithTheTextAndNoPassword)
{
    ASSERT_FALSE(adminBinary().isEmpty());
    const QString password = QStringLiteral("Segr3do-Kiv-981");
    // Nothing listens on port 1 of the loopback.
    const QString conexao = QStringLiteral("Provider=PostgreSQL;Server=127.0.0.1;Port=1;Database=kiv;User ID=kiv;Password=")
                          + password;
    // The arguments of every command are valid, so the run gets past the usage check and fails on
    // the connection, with exit code 1 and not 2. GravaTimer is not in the list because it reads
    // rows from standard input and has its own test below.
    const QList<QStringList> commands = {
        {"getPedido", "--filial", "0001", "--caixa", "001"},
        {"verifPedido", "0001", "00010000000001" "01"},
        {"setUpdStatusVenda", "0001", "0000000001", "4", "001500"},
        {"getIdPago", "0001", "12", "COMANDA 12"},
        {"getPedidoFinalizado", "0001"},
        {"setStatusPedidoRec", "0001", "0000000001"},
        {"getPromCombinada", "--filial", "0001"},
        {"getProdCombinado", "--filial", "0001"},
        {"setFinalizaPedidos", "0001"},
        {"simulate", "--quantidade", "1"},
    };
    // The arguments are taken by value because the connection is added to them; the list itself is
    // const.
    for (QStringList args : commands) {
        const std::string name = args.first().toStdString();
        args << "--conexao" << conexao;
        const AdminRun run = admin(args);
        EXPECT_EQ(run.code, 1) << name << "\n" << describe(run);
        EXPECT_FALSE(run.err.trimmed().isEmpty()) << name;
        // Both output channels are checked, since database errors often repeat the connection's
        // settings.
        EXPECT_FALSE(run.err.contains(password)) << name << "\n" << describe(run);
        EXPECT_FALSE(run.out.contains(password)) << name;
    }
}

TEST(AdminCliFailure, GravaTimerFailureAnswersFalse)
{
    ASSERT_FALSE(adminBinary().isEmpty());
    // The row is well formed, so the failure can only come from the database. GravaTimer answers
    // on standard output, and a caller that reads just that answer must find "false" there as well
    // as the exit code.
    const AdminRun run = admin({"GravaTimer", "--conexao", "Provider=PostgreSQL;Server=127.0.0.1;Port=1;Database=kiv"},
                          "0001,0000000001,001500\n");
    EXPECT_EQ(run.code, 1) << describe(run);
    EXPECT_EQ(run.out.trimmed(), QStringLiteral("false"));
}

// --- simulate and the import, on both databases

class AdminCliImport : public ::testing::TestWithParam<DbKind>
{
protected:
    // The same preparation as in AdminCli, but on the database kind of the current parameter.
    // Queries in the tests built on this class therefore have to be valid in both SQLite and
    // PostgreSQL.
    void SetUp() override
    {
        ASSERT_FALSE(adminBinary().isEmpty());
        db = TestDatabase::create(GetParam());
        Suite::writeDemoData(db->connection());
    }
    QStringList with(QStringList args) const { return args << QStringLiteral("--conexao") << db->connectionString(); }
    qlonglong count(const QString &sql, const QVariantMap &params = {}) { return db->scalar(sql, params).toLongLong(); }
    std::unique_ptr<TestDatabase> db;
};

TEST_P(AdminCliImport, SimulatedSalesAreStagedByGetPedido)
{
    const AdminRun simulate = admin(with({"simulate", "--quantidade", "40", "--seed", "11"}));
    ASSERT_EQ(simulate.code, 0) << describe(simulate);

    // Register 001 sees its own sector; 002, without a sector, sees every sector.
    for (const QString &caixa : {QStringLiteral("001"), QStringLiteral("002")}) {
        SCOPED_TRACE(caixa.toStdString());
        // A register without a sector gives an empty text here, and that is what selects the
        // expected count without a sector filter further down.
        const QString sector = db->scalar("SELECT CDSETOR FROM CAIXA WHERE CDFILIAL = '0001' AND CDCAIXA = :C",
                                          {{"C", caixa}}).toString();
        const AdminRun run = admin(with({"getPedido", "--filial", "0001", "--caixa", caixa}));
        ASSERT_EQ(run.code, 0) << describe(run);
        EXPECT_TRUE(run.err.trimmed().isEmpty()) << "standard error holds only failures:\n" << describe(run);

        const QList<QStringList> records = PacketCsv::read(run.out);
        ASSERT_FALSE(records.isEmpty()) << describe(run);
        EXPECT_EQ(records.first(), boardColumns);
        const QString lines = QStringLiteral(
            "SELECT COUNT(*) FROM ITPEDIDOKIV I JOIN PEDIDOKIV P ON P.CDFILIAL = I.CDFILIAL "
            "AND P.NRPEDIDOKIV = I.NRPEDIDOKIV JOIN PRODUTO PR ON PR.CDPRODUTO = I.CDPRODUTO "
            "WHERE P.CDFILIAL = '0001' AND P.IDSTATUSPEDKIV <> '4'");
        // The expected number of records is counted straight from the staging tables: the lines of
        // orders that are not finished, limited to the register's sector if it has one. The
        // printed list, less its header, must match it exactly.
        const qlonglong shown = sector.isEmpty() ? count(lines)
                                                 : count(lines + QStringLiteral(" AND P.CDSETOR = :S"), {{"S", sector}});
        EXPECT_GT(shown, 0);
        EXPECT_EQ(records.size() - 1, shown);
        for (int r = 1; r < records.size(); ++r)
            ASSERT_EQ(records[r].size(), boardColumns.size()) << "row " << r;
    }
    // Every staged line came from one marked sale line, and the sales the kitchen never sees
    // (cancelled, tied to a tab, store charges) were left unmarked.
    const qlonglong marked = count("SELECT COUNT(*) FROM ITCOMANDAVEN WHERE NRPEDIDOKIV IS NOT NULL")
                           + count("SELECT COUNT(*) FROM ITEMVENDA WHERE NRPEDIDOKIV IS NOT NULL");
    // Each staged line must have exactly one marked sale line. A line staged twice or a mark
    // without a staged line breaks the equality.
    EXPECT_EQ(marked, count("SELECT COUNT(*) FROM ITPEDIDOKIV"));
    const qlonglong unmarked = count("SELECT COUNT(*) FROM ITCOMANDAVEN WHERE NRPEDIDOKIV IS NULL")
                             + count("SELECT COUNT(*) FROM ITEMVENDA WHERE NRPEDIDOKIV IS NULL");
    EXPECT_GT(unmarked, 0);
}

TEST_P(AdminCliImport, HistoryIsStagedAndFinishedAndNewOrdersFollowIt)
{
    // A quantity of 0 leaves out today's sales, so all that is written belongs to the two past
    // days. Two days of 300 lines make the 600 expected below as the least.
    const AdminRun history = admin(with({"simulate", "--dias-historico", "2", "--linhas-dia", "300", "--quantidade", "0",
                                    "--seed", "3"}));
    ASSERT_EQ(history.code, 0) << describe(history);
    EXPECT_TRUE(history.err.contains(QStringLiteral("2/2"))) << describe(history);

    const qlonglong lines = count("SELECT COUNT(*) FROM ITCOMANDAVEN") + count("SELECT COUNT(*) FROM ITEMVENDA");
    EXPECT_GE(lines, 600);
    const qlonglong staged = count("SELECT COUNT(*) FROM ITPEDIDOKIV");
    ASSERT_GT(staged, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ITCOMANDAVEN WHERE NRPEDIDOKIV IS NOT NULL")
                  + count("SELECT COUNT(*) FROM ITEMVENDA WHERE NRPEDIDOKIV IS NOT NULL"),
              staged);
    // History must look like work already done, so no order may be open or lack its last-change
    // time, and the next check allows no order without lines.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PEDIDOKIV WHERE IDSTATUSPEDKIV <> '4' OR DTULTATU IS NULL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PEDIDOKIV P WHERE NOT EXISTS (SELECT 1 FROM ITPEDIDOKIV I "
                    "WHERE I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDOKIV = P.NRPEDIDOKIV)"), 0);

    // Yesterday and the day before lie in the import's window: nothing of them is pending.
    const AdminRun quiet = admin(with({"getPedido", "--filial", "0001", "--caixa", "002"}));
    ASSERT_EQ(quiet.code, 0) << describe(quiet);
    // One record is just the header, so the register has nothing to show. The unchanged number of
    // staged lines then rules out that the import staged the history a second time.
    EXPECT_EQ(PacketCsv::read(quiet.out).size(), 1) << describe(quiet);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ITPEDIDOKIV"), staged);

    // Sales of today are added only after the quiet import, so whatever the next import shows or
    // stages can come from them alone.
    const AdminRun today = admin(with({"simulate", "--quantidade", "10", "--seed", "4"}));
    ASSERT_EQ(today.code, 0) << describe(today);
    const AdminRun busy = admin(with({"getPedido", "--filial", "0001", "--caixa", "002"}));
    ASSERT_EQ(busy.code, 0) << describe(busy);
    EXPECT_GT(PacketCsv::read(busy.out).size(), 1) << describe(busy);
    EXPECT_GT(count("SELECT COUNT(*) FROM ITPEDIDOKIV"), staged);
    // The numbering went past the history, so new orders come after it.
    EXPECT_GT(db->scalar("SELECT MIN(NRPEDIDOKIV) FROM PEDIDOKIV WHERE IDSTATUSPEDKIV <> '4'").toString(),
              db->scalar("SELECT MAX(NRPEDIDOKIV) FROM PEDIDOKIV WHERE IDSTATUSPEDKIV = '4'").toString());
}

TEST_P(AdminCliImport, RoundsCancelStagedLinesAndRemoveStagedTabLines)
{
    bool cancelled = false, removed = false;
    // Whether a round cancels or removes a line depends on its seed, so rounds run with seeds 100
    // to 115 until both have been seen. If a change to the simulator makes this fail, check first
    // whether the two events still occur within 16 rounds.
    for (int round = 0; round < 16 && !(cancelled && removed); ++round) {
        const AdminRun run = admin(with({"simulate", "--quantidade", "4", "--seed", QString::number(100 + round)}));
        ASSERT_EQ(run.code, 0) << describe(run);
        // The leading space keeps a count such as "11 item" from matching.
        if (run.err.contains(QStringLiteral(" 1 item cancelado"))) {
            cancelled = true;
            // This is read before the round's own getPedido, so the staged line must already carry
            // the cancellation and its time when the simulator ends.
            EXPECT_GT(count("SELECT COUNT(*) FROM ITPEDIDOKIV WHERE IDSITITPEDKIV = 'C' AND DTCANCITPED IS NOT NULL"), 0);
        }
        if (run.err.contains(QStringLiteral(" 1 item retirado"))) {
            removed = true;
            // A staged tab line whose sale line is gone, until the import cleans it up.
            EXPECT_GT(count("SELECT COUNT(*) FROM ITPEDIDOKIV I WHERE I.NRVENDAREST <> '' AND NOT EXISTS ("
                            "SELECT 1 FROM ITCOMANDAVEN T WHERE T.CDFILIAL = I.CDFILIAL AND T.NRVENDAREST = I.NRVENDAREST "
                            "AND T.NRCOMANDA = I.NRCOMANDA AND T.NRPRODCOMVEN = I.NRPRODCOMVEN)"), 0);
        }
        // The import closes each round so that the next one finds staged lines to cancel or
        // remove. Round 0 starts with nothing staged. It also has to come after the checks above,
        // since it cleans up the lines they look for.
        const AdminRun import = admin(with({"getPedido", "--filial", "0001", "--caixa", "002"}));
        ASSERT_EQ(import.code, 0) << describe(import);
    }
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(removed);
}

// The TEST_P cases above run only through this instantiation, once for each value of
// kBothDatabases, with dbKindName supplying the ending of each test's name.
INSTANTIATE_TEST_SUITE_P(Db, AdminCliImport, kBothDatabases, dbKindName);

} // namespace

namespace {

// The daily copy of a SQLite store while a board holds it open with writes still in its WAL,
// the copies kept, and a restore that brings the copied orders back; a file that is no copy of
// the store is refused and leaves the store as it was.
TEST(AdminCliBackup, CopyWhileOpenKeepsTheNewestAndRestores)
{
    ASSERT_FALSE(adminBinary().isEmpty());
    QTemporaryDir host;
    // The store is a plain file in a folder of this test and not a TestDatabase, because the test
    // opens it under its own connections, deletes it and has it restored.
    const QString store = host.filePath("kiv.db");
    const QString conexao = "Provider=SQLite;Data Source=" + store;
    for (const QStringList &step : {QStringList{"demo-data", "--conexao", conexao},
                                    QStringList{"simulate", "--quantidade", "12", "--seed", "7", "--conexao", conexao},
                                    QStringList{"getPedido", "--filial", "0001", "--caixa", "001", "--conexao", conexao}}) {
        const AdminRun run = admin(step);
        ASSERT_EQ(run.code, 0) << describe(run);
    }
    const auto orders = [](const QString &file) {
        // The result stays -1 when the file cannot be opened or has no PEDIDOKIV table, so a
        // damaged store is not mistaken for an empty board, which gives 0.
        qlonglong n = -1;
        {
            // The inner block destroys the query and the database handle before removeDatabase, as
            // Qt requires; otherwise it warns that the connection is still in use. It also frees
            // the name for the next call.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup-test"));
            db.setDatabaseName(file);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV")) && q.next())
                    n = q.value(0).toLongLong();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("backup-test"));
        return n;
    };

    // A board's session, open across the copy, with a write that only its WAL holds.
    QSqlDatabase board = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("board"));
    board.setDatabaseName(store);
    ASSERT_TRUE(board.open());
    QSqlQuery(board).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // Without automatic checkpoints the update below stays in the WAL while this session is open.
    // A copy of the main file alone would then miss it, and that is the mistake this test is there
    // to catch.
    QSqlQuery(board).exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    // Every order gets the same time, so the copy can be checked later by looking for any order
    // with another value.
    ASSERT_TRUE(QSqlQuery(board).exec(QStringLiteral("UPDATE PEDIDOKIV SET QTTEMPOPEDKIV = '001100'")));
    const qlonglong staged = orders(store);
    ASSERT_GT(staged, 0);

    QTemporaryDir copies;
    for (const char *old : {"kiv-2026-01-01.db", "kiv-2026-01-02.db", "kiv-2026-01-03.db"}) {
        QFile f(copies.filePath(QString::fromLatin1(old)));
        // The files stay empty: they have the names of older copies but hold no database. That is
        // enough for the clean-up, and one of them serves later as the file a restore must refuse.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Three old files and today's copy make four. Keeping 2 leaves today's copy and the newest of
    // the old ones, so the new copy counts towards the number kept.
    const AdminRun copy = admin({"copia", "--pasta", copies.path(), "--manter", "2", "--conexao", conexao});
    ASSERT_EQ(copy.code, 0) << describe(copy);
    const QString today = "kiv-" + QDate::currentDate().toString(Qt::ISODate) + ".db";
    EXPECT_EQ(QDir(copies.path()).entryList(QDir::Files, QDir::Name), QStringList({"kiv-2026-01-03.db", today}));
    EXPECT_EQ(orders(copies.filePath(today)), staged);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        db.setDatabaseName(copies.filePath(today));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV WHERE QTTEMPOPEDKIV <> '001100'")) && q.next());
        EXPECT_EQ(q.value(0).toLongLong(), 0) << "the write still in the WAL is missing from the copy";
    }
    QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    // The session is closed and its handle replaced by an empty one before the name is removed,
    // for the same reason as in orders(). From here on the test holds no connection to the store,
    // so the restores run without a board on it.
    board.close();
    board = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("board"));

    // The orders lost after the copy come back with it.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("loss"));
        db.setDatabaseName(store);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("DELETE FROM PEDIDOKIV")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("loss"));
    // The result must be 0 and not -1: the store is still readable and has simply lost its orders.
    ASSERT_EQ(orders(store), 0);

    const QString garbage = copies.filePath("kiv-2026-01-03.db");
    // The file has the right name for a copy but no content, so the refusal has to rest on what is
    // in the file.
    const AdminRun refused = admin({"restaura", garbage, "--conexao", conexao});
    EXPECT_EQ(refused.code, 1) << describe(refused);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("não é uma cópia do banco do quadro"))) << describe(refused);
    EXPECT_EQ(orders(store), 0) << "a refused restore changed the store";

    const AdminRun restored = admin({"restaura", copies.filePath(today), "--conexao", conexao});
    ASSERT_EQ(restored.code, 0) << describe(restored);
    EXPECT_EQ(orders(store), staged);
    // Matching counts show that the data is back; this run shows that the program can also work on
    // the restored store, not only read it.
    const AdminRun board2 = admin({"getPedido", "--filial", "0001", "--caixa", "001", "--conexao", conexao});
    EXPECT_EQ(board2.code, 0) << describe(board2);

    // a store lost whole comes back too
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(store + QString::fromLatin1(suffix));
    // The store file and its WAL companions have just been deleted, so this restore has nothing to
    // replace and must create the store from the copy alone.
    const AdminRun lost = admin({"restaura", copies.filePath(today), "--conexao", conexao});
    ASSERT_EQ(lost.code, 0) << describe(lost);
    EXPECT_EQ(orders(store), staged);

    // a PostgreSQL store is copied on its server
    const AdminRun other = admin({"copia", "--pasta", copies.path(), "--conexao",
                                  "Provider=PostgreSQL;Server=127.0.0.1;Port=1;Database=kiv;User ID=kiv"});
    // Nothing answers at this address, so a message that names pg_dump has to come from the
    // provider in the connection string and not from a failed attempt to connect.
    EXPECT_EQ(other.code, 1) << describe(other);
    EXPECT_TRUE(other.err.contains(QStringLiteral("pg_dump"))) << describe(other);
}

} // namespace
