#include "RefreshBench.h"
#include "BenchHost.h"
#include "KeyProbe.h"
#include "Statistics.h"

#include "RefreshLimit.h"
#include "ScenarioSales.h"
#include "StatementTrace.h"
#include "board/AtualizacaoQuadro.h"
#include "board/VigiaPedidos.h"
#include "platform/Worker.h"

#include "board/TfrmContrPed.h"
#include "data_service/ServiceFunctions.h"
#include "data_service/TrdmControlePedido.h"
#include "platform/Failure.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/db/Query.h"
#include "support/Clock.h"
#include "support/ConnectionString.h"
#include "support/DialogService.h"
#include "support/Mensagem.h"
#include "support/TextHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <limits>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <thread>

using Platform::ClientDataSet;
using Platform::FieldType;

namespace {

using Bench::median;
using Bench::p95;

using Bench::kCaixa;
using Bench::kFilial;
using Bench::kLoja;
using Bench::kSetor;

// rush: the kitchen finishes as many orders as come in, so the board stays at its size
constexpr int kRushOrders = 60, kRushLines = 4, kFinishedToday = 1000;
constexpr int kNewOrders = 10, kNewLines = 4;  // 40 new pending lines before each refresh
constexpr int kQuietOrders = 8, kQuietLines = 3;
constexpr int kBacklogOrders = 500, kBacklogLines = 4;  // 2,000 pending lines

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void progress(const QString &text)
{
    QTextStream(stderr) << "kiv-bench: " << text << Qt::endl;
}

} // namespace

RefreshBench::RefreshBench(Options options)
    : m_options(std::move(options)), m_db(m_options.kind, m_options.name, m_options.workDir)
{
}

RefreshBench::~RefreshBench()
{
    closeBoard();
    Support::DialogService::install(nullptr);
}

RefreshBench::Scenario RefreshBench::scenarioOf(const QString &word)
{
    if (word == QLatin1String("quiet"))
        return Scenario::Quiet;
    if (word == QLatin1String("backlog"))
        return Scenario::Backlog;
    if (word == QLatin1String("rush") || word == QLatin1String("history") || word == QLatin1String("orders")
        || word == QLatin1String("boards"))
        return Scenario::Rush;
    throw Platform::Failure(QStringLiteral("cenário desconhecido: %1").arg(word));
}

QString RefreshBench::scenarioName(Scenario scenario)
{
    switch (scenario) {
    case Scenario::Quiet: return QStringLiteral("quiet");
    case Scenario::Rush: return QStringLiteral("rush");
    case Scenario::Backlog: return QStringLiteral("backlog");
    }
    return {};
}

void RefreshBench::setUpHost()
{
    m_hostDir = QDir(m_options.workDir)
                    .filePath(QStringLiteral("host-%1-%2").arg(m_options.name).arg(m_options.board));
    m_dialogs = &setUpBenchHost(m_hostDir, m_db.connectionString(), kFilial, kLoja, kCaixa);
}

void RefreshBench::checkNoDialogs(const char *where)
{
    if (m_dialogs->shown.isEmpty())
        return;
    QStringList texts;
    for (const auto &request : m_dialogs->shown)
        texts << request.text;
    m_dialogs->shown.clear();
    throw Platform::Failure(QStringLiteral("o quadro mostrou uma mensagem (%1): %2")
                                .arg(QString::fromLatin1(where), texts.join(QStringLiteral(" | "))));
}

void RefreshBench::holdOwnRefreshes()
{
    m_window->refreshTimer()->start(std::numeric_limits<int>::max());
    m_window->changeWatch()->timer()->stop();
}

void RefreshBench::openBoard()
{
    m_window = new Cli_Ovt05200::TfrmContrPed();
    m_window->InicializaForm();  // reads the host files and runs the first refresh
    // the benchmark gives the ticks itself, and nothing else starts a refresh: the timer's own
    // tick never comes within the run (a stopped timer's tick is dropped, as while a failure's
    // report is on screen) and the change watch is stopped; the slot clocks keep running as on a
    // real board
    holdOwnRefreshes();
    m_window->show();
    QCoreApplication::processEvents();
    if (m_options.paced)
        m_openingFailed = refreshFailed() ? 1 : 0;  // several boards opening at once: counted, not fatal
    else
        checkNoDialogs("abertura");
}

void RefreshBench::closeBoard()
{
    delete m_window;
    m_window = nullptr;
}

void RefreshBench::beforeRefresh()
{
    if (m_options.scenario != Scenario::Rush)
        return;
    m_sales->finishOldest(kNewOrders);
    m_sales->addOrders(kNewOrders, kNewLines, 0, 1);
}

// The tick is given from the window's event loop, as its timer gives it, with a 1 ms heartbeat
// beside it on the same thread: the longest gap between two beats that spans part of the
// refresh is the longest the window could not answer during it. A refresh that hands work to
// another thread ends when the window's refresh flag falls.
double RefreshBench::wholeRefresh(double *blocked)
{
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = -1, maxGap = 0, tickStart = -1, tickEnd = -1;
    bool done = false;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (tickEnd < 0 && tickStart >= 0 && !m_window->refreshing() && done)
            tickEnd = now;
        if (lastBeat >= 0 && tickStart >= 0 && now > tickStart && (tickEnd < 0 || lastBeat < tickEnd))
            maxGap = std::max(maxGap, now - lastBeat);
        lastBeat = now;
        if (tickEnd >= 0 && now > tickEnd)
            loop.quit();
    });
    QTimer::singleShot(3, Qt::PreciseTimer, &loop, [&] {
        tickStart = clock.nsecsElapsed();
        // the tick, through the window's own binding of its refresh timer
        if (!QMetaObject::invokeMethod(m_window->refreshTimer(), "timeout", Qt::DirectConnection))
            throw Platform::Failure(QStringLiteral("o tique do quadro não pôde ser disparado"));
        done = true;
        if (!m_window->refreshing())
            tickEnd = clock.nsecsElapsed();
    });
    beat.start();
    loop.exec();
    beat.stop();
    if (blocked)
        *blocked = double(maxGap) / 1e6;
    const double ms = double(tickEnd - tickStart) / 1e6;
    if (!m_options.paced)
        checkNoDialogs("atualização");
    QCoreApplication::processEvents();  // the board is painted between ticks, as it is live
    return ms;
}

bool RefreshBench::refreshFailed()
{
    const bool failed = !m_dialogs->shown.isEmpty() || !m_window->refreshFailure().isEmpty();
    if (failed && m_dialogs->shown.size() + int(!m_window->refreshFailure().isEmpty()) > 0)
        progress(QStringLiteral("quadro %1: falha na atualização: %2")
                     .arg(m_options.board)
                     .arg(m_window->refreshFailure().isEmpty() ? m_dialogs->shown.first().text
                                                                 : m_window->refreshFailure()));
    m_dialogs->shown.clear();
    return failed;
}

QString RefreshBench::flagFile(const QString &what) const
{
    return QDir(m_options.workDir).filePath(QStringLiteral("flag-%1-%2").arg(m_options.name, what));
}

void RefreshBench::writeFlag(const QString &what, const QString &text)
{
    const QString file = flagFile(what);
    QFile out(file + QStringLiteral(".part"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0)
        throw Platform::Failure(QStringLiteral("não foi possível gravar %1").arg(out.fileName()));
    out.close();
    QFile::remove(file);
    QFile::rename(out.fileName(), file);  // whole or not at all for the other boards
}

/// Waits for the flag what of boards 0..boards-1 ("what-N"), or for the flag what itself when boards is 0.
void RefreshBench::waitForFlag(const QString &what, int boards)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        bool all = true;
        for (int b = 0; b < qMax(1, boards) && all; ++b)
            all = QFile::exists(flagFile(boards > 0 ? QStringLiteral("%1-%2").arg(what).arg(b) : what));
        if (all)
            return;
        if (waited.elapsed() > 600000)
            throw Platform::Failure(QStringLiteral("os outros quadros não chegaram a %1").arg(what));
        QThread::msleep(20);
        QCoreApplication::processEvents();
    }
}

// The refresh as the board runs it: its job on the worker, which clocks its own steps, then the
// assembly on the window's thread.
void RefreshBench::stepRefresh(Result &steps)
{
    auto &w = *m_window;
    QElapsedTimer timer;
    QElapsedTimer whole;
    whole.start();

    const Cli_Ovt05200::PedidoDeAtualizacao pedido = w.pedidoDeAtualizacao();
    const Cli_Ovt05200::BoardRead leitura =
        w.worker()->run([pedido] { return Cli_Ovt05200::atualizaQuadro(pedido); });
    steps.boardRows = int(leitura.pedidos.rows.size());
    steps.promRows = int(leitura.promCombinada.rows.size());
    steps.prodRows = int(leitura.prodCombinado.rows.size());

    timer.start();
    w.RecebeLeitura(leitura);
    const double assembly = msSince(timer) + leitura.msPagina;
    const double total = msSince(whole);

    steps.import = leitura.msLeituras;
    steps.status = leitura.msStatus;
    steps.labels = leitura.msTempos;
    steps.lookups = leitura.msConsultas;
    steps.assembly = assembly;
    steps.stepSum = total;
    checkNoDialogs("atualização passo a passo");
    QCoreApplication::processEvents();
}

// The floor starts here: the database as it stands is copied (synced to disk), and from now on
// every statement of every connection is traced, the session set-ups of the reopened
// connections first.
void RefreshBench::startFloor()
{
    auto *rdm = &Srv_Ovt05200::ensureDataModule();
    rdm->adcControlePedido.close();
    // the refresh's own connection, on the window's worker thread
    const auto conexaoDaAtualizacao = [this](bool abre) {
        m_window->worker()->run([abre] {
            Platform::Connection &c = Srv_Ovt05200::ensureDataModule().adcControlePedido;
            abre ? c.open() : c.close();
        });
    };
    conexaoDaAtualizacao(false);
    m_writer->close();
    m_db.copyTo(m_options.name + QStringLiteral("_floor"));
    m_db.copyTo(m_options.name + QStringLiteral("_limit"));
    m_trace = std::make_unique<StatementTrace>();
    QDir().mkpath(floorDir());
    m_trace->beginScript(m_options.kind, QDir(floorDir()).filePath(QStringLiteral("refresh.sql")));
    const Platform::DbKind kind = m_options.kind;
    m_trace->beginLimit(QDir(floorDir()).filePath(QStringLiteral("limit.sql")),
                        [kind](const QList<StatementTrace::Statement> &refresh) { return RefreshLimit::of(refresh, kind); });
    if (m_options.keepFloor)  // the copy is changed by the replay: its start is kept beside it
        BenchDatabase(m_options.kind, m_options.name + QStringLiteral("_floor"), m_options.workDir)
            .copyTo(m_options.name + QStringLiteral("_floor_start"));
    const Platform::Connection::Settings settings = Support::parseConnectionString(m_db.connectionString());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!settings.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), settings.password);
    // its marks line by line, as they are written
    m_trace->startClient(QStringList{QStringLiteral("stdbuf"), QStringLiteral("-oL")}
                             + m_db.clientCommand(m_options.name + QStringLiteral("_floor")),
                         env);
    // the limit's session, on a copy of its own, takes its turn right after the floor's
    m_trace->startLimitClient(QStringList{QStringLiteral("stdbuf"), QStringLiteral("-oL")}
                                  + m_db.clientCommand(m_options.name + QStringLiteral("_limit")),
                              env);
    m_trace->start();
    rdm->adcControlePedido.open();
    conexaoDaAtualizacao(true);
    m_writer->open();
}

// The traced run replayed in one session of the database's client on the copy: the warm-up
// refreshes and the writes between refreshes run untimed, each timed refresh between marks.
QString RefreshBench::floorDir() const
{
    return QDir(m_options.workDir).filePath(QStringLiteral("floor-") + m_options.name);
}

void RefreshBench::floor(Result &result, const QList<double> &times, const QList<double> &limits)
{
    m_trace->stop();
    m_trace->endScript();
    const QString copy = m_options.name + QStringLiteral("_floor");
    const QStringList command = m_db.clientCommand(copy);
    QFile how(QDir(floorDir()).filePath(QStringLiteral("README")));
    if (how.open(QIODevice::WriteOnly | QIODevice::Truncate))
        how.write(QStringLiteral("The run's statements from the copy %1 onwards, played as the run went, each timed "
                                 "refresh right after the board's own. kiv-bench run --keep-floor keeps the copy's "
                                 "start as %1_start: copy that to %1 before each replay (the replay changes it), "
                                 "then:\n  %2 < refresh.sql\nEach timed refresh writes its mark to the standard "
                                 "output.\n")
                      .arg(copy, command.join(QLatin1Char(' ')))
                      .toUtf8());
    if (!m_options.keepFloor)
        m_db.drop(copy);
    if (!m_options.keepFloor)  // kept beside the floor's copy: both must store the same
        m_db.drop(m_options.name + QStringLiteral("_limit"));
    result.floor = median(times);
    result.floorP95 = p95(times);
    result.limit = median(limits);
    result.limitP95 = p95(limits);
    progress(QStringLiteral("limite: %1 atualizações com o mínimo de instruções, mediana %2 ms (%3)")
                 .arg(limits.size())
                 .arg(result.limit, 0, 'f', 2)
                 .arg(QDir(floorDir()).filePath(QStringLiteral("limit.sql"))));
    progress(QStringLiteral("piso: %1 atualizações reproduzidas numa sessão de %2, mediana %3 ms (%4)")
                 .arg(times.size())
                 .arg(command.first())
                 .arg(result.floor, 0, 'f', 2)
                 .arg(QDir(floorDir()).filePath(QStringLiteral("refresh.sql"))));
}

// A server's autovacuum keeps the planner's statistics current; a database filled a moment ago
// has none yet, so they are gathered as the server would have.
void RefreshBench::gatherStatistics()
{
    if (m_db.kind() == Platform::DbKind::PostgreSQL)
        m_writer->execute(QStringLiteral("ANALYZE"));
}

RefreshBench::Result RefreshBench::run()
{
    Result result;
    setUpHost();
    m_writer = m_db.connect();
    m_sales = std::make_unique<ScenarioSales>(*m_writer, kFilial, kLoja, kCaixa, kSetor);
    const QString scenario = scenarioName(m_options.scenario);
    // the boards axis, one board alone too: refreshes paced together, no floor, no split
    const bool together = m_options.paced;
    const bool feeder = m_options.board == 0;  // of several boards, one writes the sales

    switch (m_options.scenario) {
    case Scenario::Quiet:
        m_sales->addOrders(kQuietOrders, kQuietLines, 2, 25);
        gatherStatistics();
        openBoard();
        break;
    case Scenario::Rush: {
        if (feeder) {
            progress(QStringLiteral("%1: %2 pedidos finalizados hoje, %3 em aberto")
                         .arg(scenario)
                         .arg(kFinishedToday)
                         .arg(m_options.orders));
            m_sales->addOrders(kFinishedToday, 3, 60, 360);
            QString setor;
            const auto staged = Srv_Ovt05200::getPedido(setor, kFilial, kCaixa, QDate::currentDate());
            if (staged.isFailure())
                throw Platform::Failure(staged.failureText());
            // the sessions counted are the board's own: this one was the set-up's
            Srv_Ovt05200::ensureDataModule().adcControlePedido.close();
            m_sales->finishAll();
            m_sales->addOrders(m_options.orders, kRushLines, 1, 29);
            gatherStatistics();
            if (together)
                writeFlag(QStringLiteral("sales"));
        } else {
            waitForFlag(QStringLiteral("sales"), 0);
        }
        openBoard();
        break;
    }
    case Scenario::Backlog: {
        const QString countLines = QStringLiteral("SELECT COUNT(*) AS N FROM ITPEDIDOKIV WHERE CDFILIAL = :F");
        QList<double> openings;
        for (int i = 0; i < m_options.openings; ++i) {
            closeBoard();
            const int written = m_sales->addOrders(kBacklogOrders, kBacklogLines, 1, 45);
            const int before = m_sales->scalar(countLines);
            gatherStatistics();
            QElapsedTimer timer;
            timer.start();
            m_window = new Cli_Ovt05200::TfrmContrPed();
            m_window->InicializaForm();
            openings << msSince(timer);
            holdOwnRefreshes();
            m_window->show();
            QCoreApplication::processEvents();
            checkNoDialogs("abertura com pedidos pendentes");
            result.openLines = m_sales->scalar(countLines) - before;
            if (result.openLines != written)
                throw Platform::Failure(QStringLiteral("a primeira atualização incluiu %1 de %2 linhas pendentes")
                                            .arg(result.openLines)
                                            .arg(written));
            progress(QStringLiteral("backlog: abertura %1/%2 incluiu %3 linhas em %4 ms")
                         .arg(i + 1)
                         .arg(m_options.openings)
                         .arg(written)
                         .arg(openings.last(), 0, 'f', 1));
            if (i + 1 < m_options.openings)
                m_sales->finishAll();
        }
        result.openMedian = median(openings);
        result.openMax = *std::max_element(openings.begin(), openings.end());
        break;
    }
    }

    const bool withFloor = m_options.floor && !together;
    if (withFloor)
        startFloor();

    // warm-up: statements prepared and past the server's first plans, pages cached, as on a board
    // that has been open a while (the floor's session runs the same warm-up)
    for (int i = 0; i < m_options.warmup; ++i) {
        if (feeder)
            beforeRefresh();
        wholeRefresh();
        if (together)
            refreshFailed();
        if (m_trace)
            m_trace->mark(true);  // played now, untimed: the trace holds no more than a refresh
    }

    // boards started together: each says it is ready; board 0 sets the moment they all begin
    QDateTime begin;
    if (together) {
        writeFlag(QStringLiteral("ready-%1").arg(m_options.board));
        if (feeder) {
            waitForFlag(QStringLiteral("ready"), m_options.boards);
            writeFlag(QStringLiteral("go"),
                      QString::number(QDateTime::currentMSecsSinceEpoch() + 300));
        }
        waitForFlag(QStringLiteral("go"), 0);
        QFile go(flagFile(QStringLiteral("go")));
        go.open(QIODevice::ReadOnly);
        begin = QDateTime::fromMSecsSinceEpoch(go.readAll().trimmed().toLongLong());
    }

    QList<double> whole, blocked, statements, import, status, labels, lookups, assembly, stepSums;
    QList<double> floorTimes, limitTimes;
    for (int i = 0; i < m_options.refreshes; ++i) {
        if (together) {
            const qint64 wait = QDateTime::currentDateTime().msecsTo(begin.addMSecs(qint64(i) * m_options.periodMs));
            if (wait > 0)
                QThread::msleep(quint64(wait));
        }
        if (feeder)
            beforeRefresh();
        const quint64 before = Platform::Query::statementCount();
        if (m_trace)
            m_trace->mark(true);  // the writes before it go to the script now, untimed
        double stall = 0;
        whole << wholeRefresh(&stall);
        if (m_trace) {
            floorTimes << m_trace->mark(false);  // the same refresh in the client's session, now
            limitTimes << m_trace->lastLimit();  // and at its fewest statements, right after
        }
        blocked << stall;
        statements << double(Platform::Query::statementCount() - before);
        if (together && refreshFailed())
            ++result.failures;
        if ((i + 1) % 5 == 0 || i + 1 == m_options.refreshes)
            progress(QStringLiteral("%1 (%2, %3 dias, %4 pedidos, quadro %5 de %6): %7/%8 atualizações, mediana %9 ms")
                         .arg(scenario, BenchDatabase::kindName(m_options.kind))
                         .arg(m_options.days)
                         .arg(m_options.orders)
                         .arg(m_options.board + 1)
                         .arg(m_options.boards)
                         .arg(i + 1)
                         .arg(m_options.refreshes)
                         .arg(median(whole), 0, 'f', 1));

        // a step-by-step refresh after every few whole ones, spread over the run (one board alone)
        const int every = qMax(1, m_options.refreshes / qMax(1, m_options.steps));
        if (together || i % every != every - 1 || stepSums.size() >= m_options.steps)
            continue;
        beforeRefresh();
        Result steps;
        stepRefresh(steps);
        if (m_trace)
            m_trace->mark(true);
        import << steps.import;
        status << steps.status;
        labels << steps.labels;
        lookups << steps.lookups;
        assembly << steps.assembly;
        stepSums << steps.stepSum;
        result.boardRows = steps.boardRows;
        result.promRows = steps.promRows;
        result.prodRows = steps.prodRows;
    }
    if (m_trace)
        m_trace->stop();
    if (m_options.keyRounds > 0 && !together)
        keyRounds(result);
    if (!together)
        result.sessions = qMax(result.sessions, serverSessions());
    result.failures += m_openingFailed;
    result.refreshes = int(whole.size());
    result.samples = whole;
    result.median = median(whole);
    result.p95 = p95(whole);
    result.blockedMedian = median(blocked);
    result.blockedP95 = p95(blocked);
    result.statements = median(statements);
    result.import = median(import);
    result.status = median(status);
    result.labels = median(labels);
    result.lookups = median(lookups);
    result.assembly = median(assembly);
    result.stepSum = median(stepSums);
    result.historyLines = m_sales->scalar(QStringLiteral("SELECT COUNT(*) AS N FROM ITPEDIDOKIV WHERE CDFILIAL = :F"));

    // the peak of the board's own work, before the replay's files are written
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    result.peakMb = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux

    if (withFloor)
        floor(result, floorTimes, limitTimes);
    return result;
}

// The cook's keys while the board refreshes: each round writes the sales of one refresh with the
// keys held back (the benchmark's writes, not the board's), then refreshes and stays idle a
// moment with keys coming in at a steady pace; the board's sessions are counted between rounds.
void RefreshBench::keyRounds(Result &result)
{
    progress(QStringLiteral("teclas: %1 rodadas, uma tecla a cada %2 ms%3")
                 .arg(m_options.keyRounds)
                 .arg(m_options.keyEveryMs)
                 .arg(m_options.stallMs > 0 ? QStringLiteral(", servidor parado %1 ms a cada atualização").arg(m_options.stallMs)
                                            : QString()));
    KeyProbe probe(m_window, m_options.keyEveryMs);
    for (int i = 0; i < m_options.keyRounds; ++i) {
        if (m_options.board == 0)
            beforeRefresh();
        result.sessions = qMax(result.sessions, serverSessions());
        // a stalled server: one of the board's own server processes, each in turn, stopped as the
        // refresh starts and woken later (a board of two sessions may wait on either)
        QList<qint64> stopped;
        if (m_options.stallMs > 0) {
            const QList<qint64> processes = serverProcesses();
            if (!processes.isEmpty())
                stopped << processes[i % processes.size()];
        }
        probe.resume();
        for (const qint64 pid : stopped)
            ::kill(pid_t(pid), SIGSTOP);
        std::thread wake;
        if (!stopped.isEmpty())
            wake = std::thread([stopped, ms = m_options.stallMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                for (const qint64 pid : stopped)
                    ::kill(pid_t(pid), SIGCONT);
            });
        wholeRefresh();
        if (wake.joinable())
            wake.join();
        QEventLoop idle;
        QTimer::singleShot(m_options.keyIdleMs, &idle, &QEventLoop::quit);
        idle.exec();
        probe.pause();
    }
    const KeyProbe::Result keys = probe.result();
    result.keys = int(keys.latencies.size());
    result.keysDuring = int(keys.duringRefresh.size());
    result.keysLost = keys.lost;
    result.keyP50 = median(keys.latencies);
    result.keyP95 = p95(keys.latencies);
    result.keyMax = keys.latencies.isEmpty() ? 0 : *std::max_element(keys.latencies.begin(), keys.latencies.end());
    result.keyDuringP50 = median(keys.duringRefresh);
    result.keyDuringP95 = p95(keys.duringRefresh);
    result.roundBlockedMedian = median(keys.roundStalls);
    result.roundBlockedP95 = p95(keys.roundStalls);
    result.roundBlockedMax =
        keys.roundStalls.isEmpty() ? 0 : *std::max_element(keys.roundStalls.begin(), keys.roundStalls.end());
    progress(QStringLiteral("teclas: %1 (%2 durante %3 atualizações, %4 perdidas), p50 %5 ms, p95 %6 ms; "
                            "durante a atualização p50 %7 ms, p95 %8 ms; laço bloqueado por rodada p95 %9 ms")
                 .arg(result.keys)
                 .arg(result.keysDuring)
                 .arg(keys.refreshes)
                 .arg(result.keysLost)
                 .arg(result.keyP50, 0, 'f', 1)
                 .arg(result.keyP95, 0, 'f', 1)
                 .arg(result.keyDuringP50, 0, 'f', 1)
                 .arg(result.keyDuringP95, 0, 'f', 1)
                 .arg(result.roundBlockedP95, 0, 'f', 1));
}

// The scenario's writes between refreshes (another board's finishes) go through this thread's
// data module; the window no longer uses it, so its session is the benchmark's, not the board's.
// 0 when it holds none.
qint64 RefreshBench::ownModuleBackend()
{
    Platform::Connection &own = Srv_Ovt05200::ensureDataModule().adcControlePedido;
    if (!own.connected())
        return 0;
    Platform::Query query(own);
    query.setSql(QStringLiteral("SELECT pg_backend_pid() AS P"));
    query.open();
    return query.eof() ? 0 : query.value(QStringLiteral("P")).toLongLong();
}

// The sessions the board holds on the server: every client session on the scenario's database
// but the benchmark's own (each scenario has a database of its own, the floor's copies are
// others; the server's autovacuum workers are no sessions of the board).
int RefreshBench::serverSessions()
{
    if (m_options.kind != Platform::DbKind::PostgreSQL || m_options.boards > 1)
        return -1;
    Platform::Query query(*m_writer);
    query.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM pg_stat_activity WHERE datname = current_database() "
                                "AND pid <> pg_backend_pid() AND pid <> :P_PROPRIA AND backend_type = 'client backend'"));
    query.setParam(QStringLiteral("P_PROPRIA"), ownModuleBackend());
    query.open();
    return query.eof() ? -1 : query.value(QStringLiteral("N")).toInt();
}

// The board's server processes (as serverSessions counts them), to stop and wake.
QList<qint64> RefreshBench::serverProcesses()
{
    QList<qint64> pids;
    if (m_options.kind != Platform::DbKind::PostgreSQL || m_options.boards > 1)
        return pids;
    Platform::Query query(*m_writer);
    query.setSql(QStringLiteral("SELECT pid AS P FROM pg_stat_activity WHERE datname = current_database() "
                                "AND pid <> pg_backend_pid() AND pid <> :P_PROPRIA AND backend_type = 'client backend'"));
    query.setParam(QStringLiteral("P_PROPRIA"), ownModuleBackend());
    query.open();
    for (; !query.eof(); query.next())
        pids << query.value(QStringLiteral("P")).toLongLong();
    return pids;
}
