// kiv-soak: boards of one branch working together on one PostgreSQL database with the sales
// simulator beside them, for minutes; at the end the server's deadlocks, the boards' failures and
// the open orders without lines (at any moment of the run) are told, and all three must be zero.
//   kiv-soak run --servidor CONNECTION --admin KIV-ADMIN [--quadros 18] [--segundos 600]
//                [--periodo 3000] [--vendas 4]
//     (CONNECTION: our connection string of the server, its database ignored; the soak makes
//      and drops a database of its own there)
//   kiv-soak board --indice I --segundos S --periodo MS   one board, on the database of KIV_CONEXAO
#include "SoakBoard.h"

#include "platform/Failure.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "suite/Suite.h"
#include "support/ConnectionString.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <memory>

namespace {

// Progress and errors go to stderr, because a board's stdout carries the one SOAK line that run()
// parses.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

QString option(const QStringList &args, const char *name, const QString &fallback = {})
{
    const int i = int(args.indexOf(QStringLiteral("--") + QLatin1String(name)));
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

// The fallback takes the same path through text as a given value. Zero, a negative value or text
// that is no number throws, and main() turns that into exit code 1.
int number(const QStringList &args, const char *name, int fallback)
{
    bool ok = false;
    const int value = option(args, name, QString::number(fallback)).toInt(&ok);
    if (!ok || value < 1)
        throw Platform::Failure(QStringLiteral("--%1 pede um número positivo").arg(QLatin1String(name)));
    return value;
}

/// The connection string with another database.
QString withDatabase(const QString &server, const QString &database)
{
    QStringList parts;
    // Existing Database parts are dropped, in any letter case and with spaces around, so the
    // appended one is the only one left: Host=a;database=x;Port=1 becomes
    // Host=a;Port=1;Database=kivsoak.
    for (const QString &part : server.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!part.trimmed().startsWith(QLatin1String("Database="), Qt::CaseInsensitive))
            parts << part;
    parts << QStringLiteral("Database=") + database;
    return parts.join(QLatin1Char(';'));
}

std::unique_ptr<Platform::Connection> connect(const QString &connectionString)
{
    auto connection = std::make_unique<Platform::Connection>();
    connection->setSettings(Support::parseConnectionString(connectionString));
    connection->afterConnect = [](Platform::Connection &c) { Support::SetADODBSession(c); };
    connection->open();
    return connection;
}

// The query must name its column N; a result without rows counts as 0.
qlonglong scalar(Platform::Connection &connection, const QString &sql)
{
    Platform::Query q(connection);
    q.setSql(sql);
    q.open();
    return q.eof() ? 0 : q.value(QStringLiteral("N")).toLongLong();
}

// The child side of run(): failure texts go to stderr and one line of seven words to stdout, such
// as SOAK 200 0 35 4 1 2. The order of the six numbers must match the sums in run(). Failures
// travel in that line and leave the exit code at 0.
int board(const QStringList &args)
{
    SoakBoard soak(number(args, "indice", 1), number(args, "periodo", 3000));
    // Widened to 64 bits before the multiplication, so a long run does not overflow int; 600 gives
    // 600000 ms.
    const SoakBoard::Figures f = soak.run(QDeadlineTimer(qint64(number(args, "segundos", 600)) * 1000));
    for (const QString &text : f.failureTexts)
        err() << "quadro " << option(args, "indice") << ": " << text << Qt::endl;
    QTextStream(stdout) << "SOAK " << f.refreshes << ' ' << f.failures << ' ' << f.finishes << ' ' << f.recoveries
                        << ' ' << f.bulkFinishes << ' ' << f.retries << Qt::endl;
    return 0;
}

// Orders not in status '4' that have no line under the same branch and order number. A null status
// satisfies neither comparison, so such an order is not counted.
const char *const kOrphans =
    "SELECT COUNT(*) AS N FROM PEDIDOKIV P WHERE (P.IDSTATUSPEDKIV < '4' OR P.IDSTATUSPEDKIV > '4') "
    "AND NOT EXISTS (SELECT 1 FROM ITPEDIDOKIV I WHERE I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDOKIV = P.NRPEDIDOKIV)";
const char *const kLinesWithoutOrder =
    "SELECT COUNT(*) AS N FROM ITPEDIDOKIV I WHERE NOT EXISTS (SELECT 1 FROM PEDIDOKIV P "
    "WHERE P.CDFILIAL = I.CDFILIAL AND P.NRPEDIDOKIV = I.NRPEDIDOKIV)";

// The steps build on each other: schema, demo data and history exist before the sales simulator or
// a board starts, sampling lasts while boards run, and the totals are read once they have stopped.
int run(const QStringList &args)
{
    const QString server = option(args, "servidor", qEnvironmentVariable("KIV_TEST_PG"));
    const QString admin = option(args, "admin");
    if (server.isEmpty() || admin.isEmpty())
        throw Platform::Failure(QStringLiteral("uso: kiv-soak run --servidor CONEXAO --admin KIV-ADMIN [--quadros N] "
                                               "[--segundos S] [--periodo MS] [--vendas N]"));
    const int boards = number(args, "quadros", 18);
    const int seconds = number(args, "segundos", 600);
    const int period = number(args, "periodo", 3000);
    const int sales = number(args, "vendas", 4);
    const QString database = QStringLiteral("kivsoak");
    const QString soakDb = withDatabase(server, database);

    {
        // PostgreSQL does not drop a database from a session connected to it, so this one uses the
        // server string as given, which must name another database than kivsoak. The DROP clears
        // what an interrupted run left behind.
        auto admin = connect(server);
        admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database));
        admin->execute(QStringLiteral("CREATE DATABASE %1").arg(database));
    }
    auto db = connect(soakDb);
    Suite::createSchema(*db);
    Suite::writeDemoData(*db);
    // a day of finished sales and the planner told, as on a restaurant's database, whose
    // statistics follow its growth
    {
        QProcess history;
        history.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        history.setStandardOutputFile(QProcess::nullDevice());
        history.start(admin, {QStringLiteral("simulate"), QStringLiteral("--conexao"), soakDb, QStringLiteral("--dias-historico"),
                              QStringLiteral("1"), QStringLiteral("--linhas-dia"), QStringLiteral("3000"),
                              QStringLiteral("--quantidade"), QStringLiteral("0"), QStringLiteral("--seed"), QStringLiteral("7")});
        // Waits up to five minutes. The history has to be complete before ANALYZE, or the
        // planner's statistics would miss rows; a process that could not start ends up here too.
        if (!history.waitForFinished(300000) || history.exitCode() != 0)
            throw Platform::Failure(QStringLiteral("o histórico de vendas não foi gerado"));
        db->execute(QStringLiteral("ANALYZE"));
    }
    err() << "soak: " << boards << " quadros da filial 0001 por " << seconds << " s, atualização a cada " << period
          << " ms, " << sales << " vendas por segundo" << Qt::endl;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIV_CONEXAO"), soakDb);
    QProcess simulator;
    simulator.setProcessEnvironment(env);
    simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simulator.setStandardOutputFile(QProcess::nullDevice());
    simulator.start(admin, {QStringLiteral("simulate"), QStringLiteral("--conexao"), soakDb, QStringLiteral("--intervalo"),
                            QStringLiteral("1"), QStringLiteral("--quantidade"), QString::number(sales)});
    if (!simulator.waitForStarted(30000))
        throw Platform::Failure(QStringLiteral("o simulador de vendas não iniciou: ") + simulator.errorString());
    // the simulator's own lines say little here
    simulator.closeReadChannel(QProcess::StandardError);

    // QProcess can be neither copied nor moved, so the vector holds pointers. Only stderr is
    // forwarded; each board's stdout stays in its QProcess until the totals are read.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < boards; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The same executable in its board mode. Indices start at 1 because number() refuses 0.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("board"), QStringLiteral("--indice"), QString::number(i + 1), QStringLiteral("--segundos"),
                  QString::number(seconds), QStringLiteral("--periodo"), QString::number(period)});
        processes.push_back(std::move(p));
    }

    // every half second: what another board could see at that instant
    qlonglong orphansMax = 0, linesMax = 0, samples = 0;
    QElapsedTimer clock;
    clock.start();
    // Two minutes beyond the boards' own time, 720000 ms for 600 s, so a stuck board cannot keep
    // the loop going.
    const qint64 bound = qint64(seconds + 120) * 1000;
    // No event loop runs in this process, so state() would not change by itself;
    // waitForFinished(0) takes in a child's end without blocking. The first board still running
    // settles the answer.
    auto running = [&] {
        for (auto &p : processes)
            if (p->state() != QProcess::NotRunning && !p->waitForFinished(0))
                return true;
        return false;
    };
    qint64 lastNote = 0;
    while (running() && clock.elapsed() < bound) {
        // Each count is one statement and so sees one committed state. The maximum keeps a gap
        // that has closed again by the next sample.
        orphansMax = qMax(orphansMax, scalar(*db, QLatin1String(kOrphans)));
        linesMax = qMax(linesMax, scalar(*db, QLatin1String(kLinesWithoutOrder)));
        ++samples;
        if (clock.elapsed() - lastNote >= 60000) {
            lastNote = clock.elapsed();
            err() << "soak: " << lastNote / 1000 << " s, pedidos abertos "
                  << scalar(*db, QStringLiteral("SELECT COUNT(*) AS N FROM PEDIDOKIV WHERE IDSTATUSPEDKIV <> '4'"))
                  << ", abertos sem linhas (máximo até aqui) " << orphansMax << Qt::endl;
        }
        QThread::msleep(500);
    }
    ::kill(pid_t(simulator.processId()), SIGTERM);
    simulator.waitForFinished(30000);

    SoakBoard::Figures total;
    int ended = 0;
    for (auto &p : processes) {
        // A board still alive past the bound gets one more second and is then killed. Its figures
        // are left out, which keeps ended below boards and fails the run.
        if (p->state() != QProcess::NotRunning && !p->waitForFinished(1000)) {
            p->kill();
            p->waitForFinished(10000);
            continue;
        }
        const QStringList words = QString::fromUtf8(p->readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        // SOAK and six numbers. A board that stopped on an exception printed no such line and is
        // not counted as ended.
        if (words.size() != 7 || words[0] != QLatin1String("SOAK"))
            continue;
        ++ended;
        total.refreshes += words[1].toInt();
        total.failures += words[2].toInt();
        total.finishes += words[3].toInt();
        total.recoveries += words[4].toInt();
        total.bulkFinishes += words[5].toInt();
        total.retries += words[6].toULongLong();
    }
    // Taken after the boards are gone, so it tells a lasting gap from the passing ones in
    // orphansMax.
    const qlonglong orphansEnd = scalar(*db, QLatin1String(kOrphans));
    // a session hands its counts to the server's statistics when it ends
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 10000
           && scalar(*db, QStringLiteral("SELECT COUNT(*) AS N FROM pg_stat_activity WHERE datname = current_database() "
                                         "AND pid <> pg_backend_pid()")) > 0)
        QThread::msleep(50);
    // The database was created by this run, so its counter holds this run's deadlocks alone.
    const qlonglong deadlocks =
        scalar(*db, QStringLiteral("SELECT deadlocks AS N FROM pg_stat_database WHERE datname = current_database()"));

    QTextStream out(stdout);
    out << "quadros terminados: " << ended << " de " << boards << "\n"
        << "atualizações: " << total.refreshes << "\n"
        << "finalizações: " << total.finishes << "\n"
        << "recuperações: " << total.recoveries << "\n"
        << "finalizações em massa: " << total.bulkFinishes << "\n"
        << "transações repetidas após conflito: " << total.retries << "\n"
        << "deadlocks (servidor): " << deadlocks << "\n"
        << "falhas: " << total.failures << "\n"
        << "pedidos abertos sem linhas: " << orphansMax << " (máximo em " << samples << " leituras), " << orphansEnd
        << " no fim\n"
        << "linhas sem pedido: " << linesMax << " (máximo)\n";
    // Flushed before the cleanup, so the report is out even if the drop fails.
    out.flush();
    // This session would block the DROP as well, so it closes first.
    db.reset();
    {
        auto admin = connect(server);
        admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database));
    }
    // ended is compared too, because a board that died reports no failures: 17 of 18 boards with
    // all else at zero still gives exit code 1. Retries are told but not judged.
    const bool clean = ended == boards && deadlocks == 0 && total.failures == 0 && orphansMax == 0 && orphansEnd == 0
                       && linesMax == 0;
    return clean ? 0 : 1;
}

} // namespace

// Exit codes: 0 for a board that ran or a soak that passed, 1 for a soak that did not pass or an
// exception, 2 for a missing or unknown command.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.value(0) == QLatin1String("board"))
            return board(args);
        if (args.value(0) == QLatin1String("run"))
            return run(args);
        err() << "uso: kiv-soak run ... | board ... (veja bench/soak.sh)" << Qt::endl;
        return 2;
    } catch (const Platform::Failure &failure) {
        err() << "kiv-soak: " << failure.message() << Qt::endl;
    } catch (const std::exception &failure) {
        err() << "kiv-soak: " << failure.what() << Qt::endl;
    }
    return 1;
}
