/*
 * Checks how a database connection string is found, turned into driver settings and kept out of
 * messages, and that opening a connection ends in a failure when the server stays silent. The
 * parser tests compare tables of strings with the Connection::Settings that come out or with the
 * failure raised. The file tests write KIVCONEXAO.TXT into a temporary folder named by
 * KIV_HOST_DIR and read it back through Support::_GetStringConexKiv. Those environment variables
 * belong to the whole process, so a test that sets one has to clear it again or later tests would
 * read its folder or string.
 */
#include "platform/Failure.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionSecrets.h"
#include "support/ConnectionString.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using Platform::Connection;

namespace {

// One accepted string and the settings it must give. An empty text means the setting stays empty.
struct ParseCase
{
    const char *text;
    const char *driver;
    // For SQLite this is the file's path, for ODBC the whole string after the Provider field, for
    // PostgreSQL the database's name.
    const char *database;
    const char *host;
    // -1 when the string names no port.
    int port;
    const char *user;
    const char *password;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, GivesTheDriverSettings)
{
    const ParseCase &c = GetParam();
    const Connection::Settings s = Support::parseConnectionString(QString::fromUtf8(c.text));
    EXPECT_EQ(s.driver, QString::fromUtf8(c.driver));
    EXPECT_EQ(s.databaseName, QString::fromUtf8(c.database));
    EXPECT_EQ(s.host, QString::fromUtf8(c.host));
    EXPECT_EQ(s.port, c.port);
    EXPECT_EQ(s.user, QString::fromUtf8(c.user));
    EXPECT_EQ(s.password, QString::fromUtf8(c.password));
}

// Field names ignore case and doubled spaces, and blanks around a value go while those inside
// stay: "DATA  SOURCE = /a b/c.db ;" gives "/a b/c.db". In a quoted value a semicolon is plain
// text and a doubled quote stands for one, so "a;b""c" in quotes becomes a;b"c. ODBC loses only
// its Provider field; UID and PWD travel inside the database name, which is why user and password
// stay empty there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTest,
    ::testing::Values(
        ParseCase{"Provider=SQLite;Data Source=/var/kiv/kiv.db", "QSQLITE", "/var/kiv/kiv.db", "", -1, "", ""},
        ParseCase{"provider=sqlite; DATA  SOURCE = /a b/c.db ;", "QSQLITE", "/a b/c.db", "", -1, "", ""},
        ParseCase{"Provider=PostgreSQL;Server=db1;Port=5433;Database=kiv;User ID=caixa;Password=s3",
                  "QPSQL", "kiv", "db1", 5433, "caixa", "s3"},
        ParseCase{"Provider=PostgreSQL", "QPSQL", "", "", -1, "", ""},
        ParseCase{"PROVIDER=postgresql;database=kiv", "QPSQL", "kiv", "", -1, "", ""},
        ParseCase{"Provider=PostgreSQL;Password=\"a;b\"\"c\";User ID=x", "QPSQL", "", "", -1, "x", "a;b\"c"},
        ParseCase{"Provider=PostgreSQL;Database=\"\"", "QPSQL", "", "", -1, "", ""},
        ParseCase{"Provider=ODBC;Driver={FreeTDS};Server=sql1;UID=sa;PWD={x;y}", "QODBC",
                  "Driver={FreeTDS};Server=sql1;UID=sa;PWD={x;y}", "", -1, "", ""}));

struct BadCase
{
    const char *text;
    const char *secret; // must not appear in the failure text
};

class BadStringTest : public ::testing::TestWithParam<BadCase> {};

// The failure text has to start with the fixed Portuguese words and hold neither the secret nor
// the whole string, since such a text can end up on a screen or in a log.
TEST_P(BadStringTest, FailsWithoutShowingTheString)
{
    const BadCase &c = GetParam();
    try {
        Support::parseConnectionString(QString::fromUtf8(c.text));
        FAIL() << "accepted: " << c.text;
    } catch (const Platform::Failure &f) {
        EXPECT_FALSE(f.message().contains(QString::fromUtf8(c.secret))) << f.what();
        EXPECT_FALSE(f.message().contains(QString::fromUtf8(c.text))) << f.what();
        EXPECT_TRUE(f.message().startsWith(QStringLiteral("String de conexão inválida"))) << f.what();
    }
}

// An unquoted semicolon ends a value, so Password=hun;ter2 leaves the stray piece "ter2", and the
// message must not quote even that. Port 70000 is over the limit of 65535, and Password with PWD
// is one setting given twice. Three hosts with two ports match neither rule for ports. A Provider
// field is refused behind Driver, though the same ODBC form is accepted with Provider first.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadStringTest,
    ::testing::Values(
        BadCase{"Server=db;Password=hunter2", "hunter2"},
        BadCase{"Provider=Oracle;Password=hunter2", "hunter2"},
        BadCase{"Provider=PostgreSQL;Password=hun;ter2", "ter2"},
        BadCase{"Provider=PostgreSQL;Password=\"hunter2", "hunter2"},
        BadCase{"Provider=PostgreSQL;Port=abc;Password=hunter2", "hunter2"},
        BadCase{"Provider=PostgreSQL;Port=70000;Password=hunter2", "hunter2"},
        BadCase{"Provider=PostgreSQL;Passwrd=hunter2", "hunter2"},
        BadCase{"Provider=PostgreSQL;Password=a;PWD=hunter2", "hunter2"},
        BadCase{"Provider=SQLite", "SQLite;"},
        // one port for all the hosts or one for each; the session attributes libpq knows, and
        // nothing that could carry another option into the driver's
        BadCase{"Provider=PostgreSQL;Server=a,b,c;Port=5432,5433;Password=hunter2", "hunter2"},
        BadCase{"Provider=PostgreSQL;Server=a,b;Port=5432,x;Password=hunter2", "hunter2"},
        BadCase{"Provider=PostgreSQL;Server=a,b;target_session_attrs=read-write sslmode=disable;Password=hunter2", "hunter2"},
        BadCase{"Provider=PostgreSQL;target_session_attrs=primario;Password=hunter2", "hunter2"},
        BadCase{"Driver={FreeTDS};Provider=ODBC;PWD=hunter2", "hunter2"}));

// Several servers for a failover: the ports travel to the driver one per host, and the board
// asks for the one that takes writes unless the string says otherwise.
TEST(FailoverString, PortsPerHostAndTheSessionWanted)
{
    struct Case
    {
        const char *text;
        int port;            // the one port of every host, -1 when given per host
        const char *options; // what must stand among the driver's options, empty for nothing
        const char *absent;  // what must not
        // False only for the cases whose session wish does not insist on a server that takes
        // writes: prefer-standby and read-only.
        bool writable;
    };
    // A list such as 5432,5433 cannot fit the integer port, so it goes into the options and port
    // stays -1; a single 5432 for two hosts stays in port, and no port= may appear among the
    // options. Two hosts without a session wish get read-write, one host gets no such option at
    // all. Blanks after the commas vanish, and Prefer-Standby comes out in lower case.
    const Case cases[] = {
        {"Provider=PostgreSQL;Server=db1,db2;Port=5432,5433;Database=kiv", -1,
         "port=5432,5433;target_session_attrs=read-write", "", true},
        {"Provider=PostgreSQL;Server=db1,db2;Port=5432", 5432, "target_session_attrs=read-write", "port=", true},
        {"Provider=PostgreSQL;Server=db1, db2;Port=5432, 5433", -1, "port=5432,5433;", "", true},
        {"Provider=PostgreSQL;Server=db1,db2;target_session_attrs=primary", -1, "target_session_attrs=primary",
         "read-write", true},
        {"Provider=PostgreSQL;Server=db1,db2;Target_Session_Attrs=Prefer-Standby", -1,
         "target_session_attrs=prefer-standby", "read-write", false},
        {"Provider=PostgreSQL;Server=db1;Port=5432", 5432, "", "target_session_attrs", true},
        {"Provider=PostgreSQL;Server=db1;target_session_attrs=read-only", -1, "target_session_attrs=read-only", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Connection::Settings s = Support::parseConnectionString(QString::fromUtf8(c.text));
        EXPECT_EQ(s.port, c.port);
        if (*c.options) {
            EXPECT_TRUE(s.options.contains(QString::fromUtf8(c.options))) << s.options.toStdString();
        }
        // Every text contains the empty one, so without this condition a case with nothing to
        // exclude would fail.
        if (*c.absent) {
            EXPECT_FALSE(s.options.contains(QString::fromUtf8(c.absent))) << s.options.toStdString();
        }
        EXPECT_EQ(s.writable, c.writable);
    }
}

// Gives each test a fresh host folder and no KIV_CONEXAO, so that neither the developer's own
// settings nor an earlier test decides the result.
class ConexaoFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("KIV_HOST_DIR", dir.path().toUtf8());
        // The variable wins over the file, so one left set would hide whatever a test writes.
        qunsetenv("KIV_CONEXAO");
    }
    void TearDown() override { qunsetenv("KIV_HOST_DIR"); }

    // Replaces the file's content and then sets its mode outright, so the umask of the process has
    // no say. The permissions should include the owner's write bit, or a later call in the same
    // test could not open the file again unless run as root.
    void write(const QByteArray &content, QFileDevice::Permissions permissions)
    {
        QFile file(dir.filePath(QStringLiteral("KIVCONEXAO.TXT")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        ASSERT_TRUE(file.setPermissions(permissions));
    }

    QTemporaryDir dir;
    // Mode 600, the one the refusal message asks for with chmod.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
};

// With neither the variable nor the file, the answer is a SQLite database kiv.db beside the place
// where the file would be.
TEST_F(ConexaoFileTest, DefaultIsSqliteInTheHostFolder)
{
    EXPECT_EQ(Support::_GetStringConexKiv(), QStringLiteral("Provider=SQLite;Data Source=") + QDir(dir.path()).filePath(QStringLiteral("kiv.db")));
}

// Only the text before the first line break counts. The file is still there when the variable is
// set, which proves that the variable goes first.
TEST_F(ConexaoFileTest, FirstLineOfTheFileAndEnvironmentFirst)
{
    write("Provider=PostgreSQL;Server=h;Password=pw\nsecond line\n", ownerOnly);
    EXPECT_EQ(Support::_GetStringConexKiv(), QStringLiteral("Provider=PostgreSQL;Server=h;Password=pw"));
    qputenv("KIV_CONEXAO", "Provider=SQLite;Data Source=/x.db");
    EXPECT_EQ(Support::_GetStringConexKiv(), QStringLiteral("Provider=SQLite;Data Source=/x.db"));
    qunsetenv("KIV_CONEXAO");
}

// The second write must show at once: an answer remembered from the first call would still name
// /one.db.
TEST_F(ConexaoFileTest, FetchedAnewAtEveryCall)
{
    write("Provider=SQLite;Data Source=/one.db\n", ownerOnly);
    EXPECT_EQ(Support::_GetStringConexKiv(), QStringLiteral("Provider=SQLite;Data Source=/one.db"));
    write("Provider=SQLite;Data Source=/two.db\n", ownerOnly);
    EXPECT_EQ(Support::_GetStringConexKiv(), QStringLiteral("Provider=SQLite;Data Source=/two.db"));
}

// Read bits for others matter only if the string holds a password, under whichever name, case or
// spacing; mode 644 is fine for a string with just a user. Write bits are refused in both cases.
TEST_F(ConexaoFileTest, PasswordInAFileOthersCanReadIsRefused)
{
    struct Case { QByteArray content; QFileDevice::Permissions permissions; bool refused; };
    const QFileDevice::Permissions group = ownerOnly | QFileDevice::ReadGroup;
    const QFileDevice::Permissions other = ownerOnly | QFileDevice::ReadOther;
    // whoever can write the file chooses the database, so write bits refuse it with or without
    // a password
    const QFileDevice::Permissions groupWrites = ownerOnly | QFileDevice::WriteGroup;
    const QFileDevice::Permissions othersWrite = ownerOnly | QFileDevice::WriteOther;
    const Case cases[] = {
        {"Provider=PostgreSQL;Server=h;Password=hunter2", group, true},
        {"Provider=PostgreSQL;Server=h;password = hunter2", other, true},
        {"Provider=ODBC;Driver={FreeTDS};PWD=hunter2", group, true},
        {"Provider=PostgreSQL;Server=h;Password=hunter2", ownerOnly, false},
        {"Provider=PostgreSQL;Server=h;User ID=u", group | other, false},
        {"Provider=PostgreSQL;Server=h;Password=hunter2", groupWrites | othersWrite, true}, // 622
        {"Provider=PostgreSQL;Server=h;Password=hunter2", othersWrite, true},
        {"Provider=PostgreSQL;Server=h;User ID=u", groupWrites | group | QFileDevice::ReadOther, true}, // 664
        {"Provider=SQLite;Data Source=/var/kiv/kiv.db", othersWrite, true},
    };
    for (const Case &c : cases) {
        write(c.content, c.permissions);
        // Prints Qt's flags in hexadecimal, where each class of user has its own digit: mode 644
        // shows as 6044.
        SCOPED_TRACE(QString::number(int(c.permissions), 16).toStdString() + " " + c.content.toStdString());
        try {
            const QString got = Support::_GetStringConexKiv();
            // Reached only when the string was handed out, so a case marked as refused fails here;
            // the handler below checks the opposite.
            EXPECT_FALSE(c.refused) << c.content.constData();
            EXPECT_EQ(got, QString::fromUtf8(c.content));
        } catch (const Platform::Failure &f) {
            EXPECT_TRUE(c.refused) << c.content.constData();
            EXPECT_TRUE(f.message().startsWith(QStringLiteral("O arquivo KIVCONEXAO.TXT "))) << f.what();
            // Only a file that others can write must be described as alterable; one that is merely
            // readable is refused in other words.
            if (c.permissions & (QFileDevice::WriteGroup | QFileDevice::WriteOther)) {
                EXPECT_TRUE(f.message().contains(QStringLiteral("pode ser alterado por outros usuários"))) << f.what();
            }
            EXPECT_TRUE(f.message().contains(QStringLiteral("chmod 600"))) << f.what();
            EXPECT_FALSE(f.message().contains(QStringLiteral("hunter2"))) << f.what();
            // The message names the file but not the folder it lies in.
            EXPECT_FALSE(f.message().contains(dir.path())) << f.what();
        }
    }
}

// Whoever owns the file or may replace it in its folder chooses the database too.
TEST_F(ConexaoFileTest, AFileOfAnotherUserOrInAFolderOthersWriteIsRefused)
{
    // Mode 700; the cases add to it, giving 705 for a folder others may read, 730 for one the
    // group may write and 703 for one everyone may write.
    const QFileDevice::Permissions privateFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    struct Case
    {
        const char *name;
        uid_t owner;  // of the file
        QFileDevice::Permissions folder;
        const char *refusal;  // empty when read
    };
    const uid_t me = geteuid();
    // Any user id but our own will do. Root takes 65534, and others take the next number, which
    // they normally have no right to give a file to.
    const uid_t someoneElse = me == 0 ? 65534 : me + 1;
    const Case cases[] = {
        {"mine, in my folder", me, privateFolder, ""},
        {"mine, folder others may read", me, privateFolder | QFileDevice::ReadOther | QFileDevice::ExeOther, ""},
        {"another user's", someoneElse, privateFolder, "pertence a outro usuário"},
        {"folder the group may write", me, privateFolder | QFileDevice::WriteGroup | QFileDevice::ExeGroup, "pode ser alterada por outros"},
        {"folder everyone may write", me, privateFolder | QFileDevice::WriteOther | QFileDevice::ExeOther, "pode ser alterada por outros"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write("Provider=PostgreSQL;Server=h;Password=hunter2\n", ownerOnly);
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("KIVCONEXAO.TXT")));
        // The owner is changed only for the case that needs it. Where that is not permitted the
        // test is marked as failed, but the remaining cases still run.
        if (c.owner != me && chown(path.constData(), c.owner, getegid()) != 0) {
            ADD_FAILURE() << "only root can give the file to another user here";
            continue;
        }
        ASSERT_TRUE(QFile::setPermissions(dir.path(), c.folder));
        try {
            EXPECT_EQ(Support::_GetStringConexKiv(), QStringLiteral("Provider=PostgreSQL;Server=h;Password=hunter2"));
            // Getting a string back is right only for a case without a refusal text.
            EXPECT_STREQ(c.refusal, "");
        } catch (const Platform::Failure &f) {
            // Needed beside the next check, because a search for an empty text succeeds in any
            // message.
            EXPECT_STRNE(c.refusal, "") << f.what();
            EXPECT_TRUE(f.message().contains(QString::fromUtf8(c.refusal))) << f.what();
            EXPECT_TRUE(f.message().contains(QStringLiteral("KIVCONEXAO.TXT"))) << f.what();
            EXPECT_FALSE(f.message().contains(QStringLiteral("hunter2"))) << f.what();
        }
        ASSERT_TRUE(QFile::setPermissions(dir.path(), privateFolder));
        // Opening an existing file keeps its owner, so without this the file given to another user
        // would carry over, and the folder cases would be refused for the wrong reason.
        ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("KIVCONEXAO.TXT"))));
    }
}

// The failure text is the database's words, whole: a password is hidden as the field of a
// connection string it is, never by looking for its characters in other words; host paths only
// where they stand as paths.
TEST(ADOExceptionMessageTest, DatabaseWordsWithoutSecretsOrPaths)
{
    QTemporaryDir dir;
    qputenv("KIV_HOST_DIR", dir.path().toUtf8());
    const QString folder = dir.path();
    struct Case
    {
        QString connection, message, expected;
    };
    // Ends in an open Password field, so each case appends its own password.
    const QString pg = QStringLiteral("Provider=PostgreSQL;Server=h;User ID=u;Password=");
    // The password "e" must not damage "deadlock detected". A value in braces ends at the first
    // single closing brace, so {a;b}};c} is hidden whole and ;x=1 survives. The host folder
    // becomes *** only as a complete path: followed by "x" it is another folder and stays. The
    // SQLite file itself shrinks to kiv.db, while kiv.db2 is a different file and only has its
    // folder hidden.
    const Case cases[] = {
        {pg + "x", "ERROR: relation \"venda\" does not exist", "ERROR: relation \"venda\" does not exist"},
        {pg + "e", "deadlock detected", "deadlock detected"},
        {pg + "hunter2", "FATAL: password authentication failed for user \"u\"",
         "FATAL: password authentication failed for user \"u\""},
        {pg + "hunter2", "could not connect: Server=h;User ID=u;Password=hunter2;Port=5",
         "could not connect: Server=h;User ID=u;Password=***;Port=5"},
        {pg + "x", "[unixODBC] DSN=kiv;UID=sa;PWD={a;b}};c};x=1", "[unixODBC] DSN=kiv;UID=sa;PWD=***;x=1"},
        {pg + "x", "pwd = \"a;b\"\"c\" fim", "pwd = *** fim"},
        {pg + "x", QStringLiteral("cannot open %1/KIVCONEXAO.TXT").arg(folder), "cannot open ***/KIVCONEXAO.TXT"},
        {pg + "x", QStringLiteral("no file %1x/a").arg(folder), QStringLiteral("no file %1x/a").arg(folder)},
        {QStringLiteral("Provider=SQLite;Data Source=%1/kiv.db").arg(folder),
         QStringLiteral("unable to open database file %1/kiv.db.").arg(folder), "unable to open database file kiv.db."},
        {QStringLiteral("Provider=SQLite;Data Source=%1/kiv.db").arg(folder),
         QStringLiteral("no file %1/kiv.db2").arg(folder), "no file ***/kiv.db2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Connection connection;
        // The connection is never opened; it just supplies the settings the message is built with.
        connection.setSettings(Support::parseConnectionString(c.connection));
        const Platform::DatabaseFailure failure(c.message, true);
        EXPECT_EQ(Support::ADOExceptionMessage(failure, connection, QString()).toStdString(),
                  (QStringLiteral("Erro no banco de dados: ") + c.expected).toStdString());
    }
    qunsetenv("KIV_HOST_DIR");
}

// A connection string that is shown keeps every field but its password.
TEST(ADOExceptionMessageTest, ConnectionStringShownWithoutItsPassword)
{
    // The field's spelling and the blanks around its equals sign stay, while the value goes up to
    // its semicolon, inner and trailing blanks included. The word password inside a Data Source
    // path is not a field and is left alone.
    const std::pair<const char *, const char *> cases[] = {
        {"Provider=PostgreSQL;Server=db1;User ID=caixa;Password=s3", "Provider=PostgreSQL;Server=db1;User ID=caixa;Password=***"},
        {"Provider=PostgreSQL;Password=\"a;b\"\"c\";User ID=x", "Provider=PostgreSQL;Password=***;User ID=x"},
        {"Provider=ODBC;Driver={FreeTDS};Server=sql1;UID=sa;PWD={x;y}", "Provider=ODBC;Driver={FreeTDS};Server=sql1;UID=sa;PWD=***"},
        {"Provider=PostgreSQL;password = a b ;Server=h", "Provider=PostgreSQL;password = ***;Server=h"},
        {"Provider=SQLite;Data Source=/var/kiv/password.db", "Provider=SQLite;Data Source=/var/kiv/password.db"},
    };
    for (const auto &[shown, expected] : cases)
        EXPECT_EQ(Platform::withoutPasswords(QString::fromUtf8(shown)).toStdString(), expected);
}

} // namespace

#include "platform/Failure.h"

#include <chrono>
#include <future>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A server that takes the connection and never answers, as one behind a dropped network or a
// hung host: the board must get a failure, not wait on its window's thread for good. The native
// driver and ODBC alike; the attempt runs on a thread of its own, so that a missing time-out
// fails the test instead of hanging it.
TEST(PostgresSettingsTest, AServerThatNeverAnswersEndsInAFailure)
{
    // %1 takes the port, which is known only once the listener is bound.
    const char *const connectionStrings[] = {
        "Provider=PostgreSQL;Server=127.0.0.1;Port=%1;Database=kiv;User ID=kiv",
        "Provider=ODBC;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=kiv;Uid=kiv",
    };
    for (const char *connectionString : connectionStrings) {
        SCOPED_TRACE(connectionString);
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        // The zeroed port asks the system for any free one, so parallel runs do not collide;
        // getsockname then tells which it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        // The system completes connections in the backlog by itself. As nothing here calls accept
        // or writes, the client gets connected and then waits for a reply that never comes.
        ASSERT_EQ(::listen(listener, 4), 0);
        socklen_t length = sizeof address;
        ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
        const QString text = QString::fromLatin1(connectionString).arg(ntohs(address.sin_port));

        std::promise<std::pair<bool, bool>> outcome; // (raised a DatabaseFailure, still connected)
        std::future<std::pair<bool, bool>> done = outcome.get_future();
        // The lambda uses text and outcome by reference, so the thread must be joined before this
        // round of the loop ends.
        std::thread attempt([&] {
            Platform::Connection connection;
            // The settings are supplied by the hook as the connection opens, not set beforehand.
            connection.beforeConnect = [&](Platform::Connection &c) { c.setSettings(Support::parseConnectionString(text)); };
            bool raised = false;
            try {
                connection.open();
            } catch (const Platform::DatabaseFailure &) {
                raised = true;
            }
            // Sent after the attempt is over, and from here because the connection lives only
            // inside this thread.
            outcome.set_value({raised, connection.connected()});
        });
        // An upper bound for the test, not the time-out itself: the driver has to give up sooner
        // than this.
        const bool gaveUp = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(gaveUp) << "still waiting for the server after 60 s";
        // closing the listener resets the waiting connection and ends the attempt in any case
        ::close(listener);
        // Must follow the close: with no time-out in the driver, joining first would wait for
        // good.
        attempt.join();
        const auto [raised, connected] = done.get();
        EXPECT_TRUE(raised);
        EXPECT_FALSE(connected);
    }
}

} // namespace
