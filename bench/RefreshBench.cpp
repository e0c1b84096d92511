#include "RefreshBench.h"

#include "ScenarioSales.h"
#include "StatementTrace.h"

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
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <sys/resource.h>

using Platform::ClientDataSet;
using Platform::FieldType;

namespace {

const QString kFilial = QStringLiteral("0001");
const QString kLoja = QStringLiteral("001");
const QString kCaixa = QStringLiteral("001");
const QString kSetor = QStringLiteral("01");
const QString kUnidade = QStringLiteral("Cli_Ovt05200");

// rush: the kitchen finishes as many orders as come in, so the board stays at its size
constexpr int kRushOrders = 60, kRushLines = 4, kFinishedToday = 1000;
constexpr int kNewOrders = 10, kNewLines = 4;  // 40 new pending lines before each refresh
constexpr int kQuietOrders = 8, kQuietLines = 3;
constexpr int kBacklogOrders = 500, kBacklogLines = 4;  // 2,000 pending lines

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// Nearest rank: the smallest value that at least 95 % of the values do not exceed.
double p95(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype rank = qsizetype(std::ceil(0.95 * double(values.size())));
    return values[qBound<qsizetype>(0, rank - 1, values.size() - 1)];
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void progress(const QString &text)
{
    QTextStream(stderr) << "kiv-bench: " << text << Qt::endl;
}

/// The elapsed time of a "H:MM" text as the refresh stores it: hours in two, minutes, "00".
QString elapsedText(const QString &hoursMinutes)
{
    const int colon = int(hoursMinutes.indexOf(QLatin1Char(':')));
    return Support::Ajusta(hoursMinutes.left(colon), 2) + hoursMinutes.mid(colon + 1, 2) + QStringLiteral("00");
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
    if (word == QLatin1String("rush") || word == QLatin1String("history"))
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
    m_hostDir = QDir(m_options.workDir).filePath(QStringLiteral("host-") + m_options.name);
    QDir(m_hostDir).removeRecursively();
    QDir().mkpath(m_hostDir + QStringLiteral("/Dados/Cadastros"));

    ClientDataSet parametros;
    for (const char *name : {"INCOR1", "INCOR2", "INCOR3"})
        parametros.addFieldDef(QString::fromLatin1(name), FieldType::Integer);
    for (const char *name : {"IDESQUEMA", "CDFILIAL", "CDLOJA", "CDCAIXA", "NMFILIAL", "DSDIRCAD"})
        parametros.addFieldDef(QString::fromLatin1(name), FieldType::String, 60);
    parametros.createDataSet();
    parametros.append();
    parametros.fieldByName(QStringLiteral("INCOR1")).setAsInteger(1);
    parametros.fieldByName(QStringLiteral("INCOR2")).setAsInteger(2);
    parametros.fieldByName(QStringLiteral("INCOR3")).setAsInteger(3);
    parametros.fieldByName(QStringLiteral("IDESQUEMA")).setAsString(QStringLiteral("1"));
    parametros.fieldByName(QStringLiteral("CDFILIAL")).setAsString(kFilial);
    parametros.fieldByName(QStringLiteral("CDLOJA")).setAsString(kLoja);
    parametros.fieldByName(QStringLiteral("CDCAIXA")).setAsString(kCaixa);
    parametros.fieldByName(QStringLiteral("NMFILIAL")).setAsString(QStringLiteral("Filial Centro"));
    parametros.fieldByName(QStringLiteral("DSDIRCAD")).setAsString(m_hostDir);
    parametros.post();
    parametros.saveToFile(m_hostDir + QStringLiteral("/PARAMETROSKIV.CDS"));

    ClientDataSet operador;
    operador.addFieldDef(QStringLiteral("CDOPERADOR"), FieldType::String, 10);
    operador.addFieldDef(QStringLiteral("NMOPERADOR"), FieldType::String, 50);
    operador.createDataSet();
    operador.append();
    operador.fieldByName(QStringLiteral("CDOPERADOR")).setAsString(QStringLiteral("007"));
    operador.fieldByName(QStringLiteral("NMOPERADOR")).setAsString(QStringLiteral("Cozinha"));
    operador.post();
    operador.saveToFile(m_hostDir + QStringLiteral("/Dados/Cadastros/ControleAcess.cds"));

    qputenv("KIV_HOST_DIR", m_hostDir.toUtf8());
    qputenv("KIV_CONEXAO", m_db.connectionString().toUtf8());
    auto dialogs = std::make_unique<Support::ScriptedDialogService>();
    m_dialogs = dialogs.get();
    Support::DialogService::install(std::move(dialogs));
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

void RefreshBench::openBoard()
{
    m_window = new Cli_Ovt05200::TfrmContrPed();
    m_window->InicializaForm();  // reads the host files and runs the first refresh
    // the benchmark gives the ticks itself; the slot clocks keep running as on a real board
    m_window->tmrPedidos->stop();
    m_window->show();
    QCoreApplication::processEvents();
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

double RefreshBench::wholeRefresh()
{
    QElapsedTimer timer;
    timer.start();
    // the tick, through the window's own binding of its refresh timer
    if (!QMetaObject::invokeMethod(m_window->tmrPedidos, "timeout", Qt::DirectConnection))
        throw Platform::Failure(QStringLiteral("o tique do quadro não pôde ser disparado"));
    const double ms = msSince(timer);
    checkNoDialogs("atualização");
    QCoreApplication::processEvents();  // the board is painted between ticks, as it is live
    return ms;
}

// The refresh as BuscaPedido runs it, a step at a time with a clock around each step.
void RefreshBench::stepRefresh(Result &steps)
{
    using Support::MensagemMetodo;
    auto &w = *m_window;
    QElapsedTimer timer;
    QElapsedTimer whole;
    whole.start();

    timer.start();
    w.LimpaMenu();
    double assembly = msSince(timer);

    timer.start();
    QDate hoje = Support::Clock::now().date();
    w.cdsMenu->loadPacket(MensagemMetodo(Srv_Ovt05200::getPedido(w.stCdSetor, w.stFilialLogin, w.stCaixaAber, hoje),
                                         true, 0, QStringLiteral("getPedido"), kUnidade, w.stFilialLogin, QString()));
    double import = msSince(timer);

    timer.start();
    w.cdsMenu->first();
    while (!w.cdsMenu->eof()) {
        const QDateTime dataPed = w.cdsMenu->fieldByName(QStringLiteral("DTPEDIDOKIV")).asDateTime();
        const QString stTemPed = elapsedText(Support::SubtDataHora(dataPed, Support::Clock::now()));
        const QString stStatus = w.cdsMenu->fieldByName(QStringLiteral("IDSTATUSPEDKIV")).asString();
        const QString stNrPedidoKiv = w.cdsMenu->fieldByName(QStringLiteral("NRPEDIDOKIV")).asString();
        MensagemMetodo(Srv_Ovt05200::setUpdStatusVenda(w.stFilialLogin, stNrPedidoKiv, stStatus, stTemPed), true, 0,
                       QStringLiteral("setUpdStatusVenda"), kUnidade,
                       w.stFilialLogin + QStringLiteral(" - ") + stNrPedidoKiv + QStringLiteral(" - ") + stStatus
                           + QStringLiteral(" - ") + stTemPed,
                       QStringLiteral("002"));
        w.cdsMenu->next();
    }
    const double status = msSince(timer);

    timer.start();
    hoje = Support::Clock::now().date();
    w.cdsMenu->loadPacket(MensagemMetodo(Srv_Ovt05200::getPedido(w.stCdSetor, w.stFilialLogin, w.stCaixaAber, hoje),
                                         true, 0, QStringLiteral("getPedido"), kUnidade, w.stFilialLogin, QString()));
    import += msSince(timer);
    steps.boardRows = w.cdsMenu->recordCount();

    timer.start();
    w.GravaTimerPedido();
    const double labels = msSince(timer);

    timer.start();
    const Platform::DataPacket prom = MensagemMetodo(Srv_Ovt05200::getPromCombinada(), true, 0,
                                                     QStringLiteral("getPromCombinada"), kUnidade, w.stFilialLogin,
                                                     QString());
    w.cdsPromCombinada->loadPacket(prom);
    QString stFilial = w.stFilialLogin;
    const Platform::DataPacket prod = MensagemMetodo(Srv_Ovt05200::getProdCombinado(stFilial), true, 0,
                                                     QStringLiteral("getProdCombinado"), kUnidade, w.stFilialLogin,
                                                     QString());
    w.cdsProdCombinado->loadPacket(prod);
    const double lookups = msSince(timer);
    steps.promRows = int(prom.rows.size());
    steps.prodRows = int(prod.rows.size());

    timer.start();
    w.MontaMenu();
    assembly += msSince(timer);
    const double total = msSince(whole);

    steps.import = import;
    steps.status = status;
    steps.labels = labels;
    steps.lookups = lookups;
    steps.assembly = assembly;
    steps.stepSum = total;
    checkNoDialogs("atualização passo a passo");
    QCoreApplication::processEvents();
}

double RefreshBench::replay()
{
    const QString pre = m_options.name + QStringLiteral("_pre");
    const QString copy = m_options.name + QStringLiteral("_replay");
    auto *rdm = &Srv_Ovt05200::ensureDataModule();

    beforeRefresh();
    // a copy of the database exactly as this refresh finds it, with no connection open on it
    rdm->adcControlePedido.close();
    m_writer->close();
    m_db.copyTo(pre);

    StatementTrace trace;
    trace.start();
    rdm->adcControlePedido.open();  // the session set-up, which the client repeats on its own
    const int setUp = trace.size();
    wholeRefresh();
    trace.stop();
    m_writer->open();

    const QString dir = QDir(m_options.workDir).filePath(QStringLiteral("replay-") + m_options.name);
    QDir().mkpath(dir);
    const QString sessionScript = trace.script(m_options.kind, 0, setUp);
    const QString fullScript = sessionScript + trace.script(m_options.kind, setUp);
    const QString baselineScript = sessionScript + QStringLiteral("SELECT 1\n;\n");
    auto write = [&](const QString &file, const QString &text) {
        QFile out(QDir(dir).filePath(file));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0)
            throw Platform::Failure(QStringLiteral("não foi possível gravar %1").arg(out.fileName()));
        return out.fileName();
    };
    const QString fullFile = write(QStringLiteral("refresh.sql"), fullScript);
    const QString baselineFile = write(QStringLiteral("baseline.sql"), baselineScript);

    const Platform::Connection::Settings settings = Support::parseConnectionString(m_db.connectionString());
    auto runClient = [&](const QString &script) {
        const QStringList command = m_db.clientCommand(copy);
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!settings.password.isEmpty())
            env.insert(QStringLiteral("PGPASSWORD"), settings.password);
        client.setProcessEnvironment(env);
        client.setStandardInputFile(script);
        client.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        client.start(command.first(), command.mid(1));
        if (!client.waitForFinished(600000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
            throw Platform::Failure(QStringLiteral("a reprodução por %1 falhou: %2")
                                        .arg(command.first(), QString::fromUtf8(client.readAllStandardError())));
        return msSince(timer);
    };
    QList<double> full, baseline;
    for (int r = 0; r < m_options.replays; ++r) {
        BenchDatabase(m_options.kind, pre, m_options.workDir).copyTo(copy);
        baseline << runClient(baselineFile);
        full << runClient(fullFile);
    }
    m_db.drop(copy);
    m_db.drop(pre);
    progress(QStringLiteral("reprodução: %1 instruções, %2 ms com o cliente, %3 ms só a sessão")
                 .arg(trace.size() - setUp)
                 .arg(median(full), 0, 'f', 1)
                 .arg(median(baseline), 0, 'f', 1));
    return std::max(0.0, median(full) - median(baseline));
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

    switch (m_options.scenario) {
    case Scenario::Quiet:
        m_sales->addOrders(kQuietOrders, kQuietLines, 2, 25);
        gatherStatistics();
        openBoard();
        break;
    case Scenario::Rush: {
        progress(QStringLiteral("%1: %2 pedidos finalizados hoje").arg(scenario).arg(kFinishedToday));
        m_sales->addOrders(kFinishedToday, 3, 60, 360);
        QString setor;
        const auto staged = Srv_Ovt05200::getPedido(setor, kFilial, kCaixa, QDate::currentDate());
        if (staged.isFailure())
            throw Platform::Failure(staged.failureText());
        m_sales->finishAll();
        m_sales->addOrders(kRushOrders, kRushLines, 1, 29);
        gatherStatistics();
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
            m_window->tmrPedidos->stop();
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

    // warm-up: statements prepared, pages cached, as on a board that has been open a while
    for (int i = 0; i < 2; ++i) {
        beforeRefresh();
        wholeRefresh();
    }

    QList<double> whole, statements, import, status, labels, lookups, assembly, stepSums;
    for (int i = 0; i < m_options.refreshes; ++i) {
        beforeRefresh();
        const quint64 before = Platform::Query::statementCount();
        whole << wholeRefresh();
        statements << double(Platform::Query::statementCount() - before);
        if ((i + 1) % 5 == 0 || i + 1 == m_options.refreshes)
            progress(QStringLiteral("%1 (%2, %3 dias): %4/%5 atualizações, mediana %6 ms")
                         .arg(scenario, BenchDatabase::kindName(m_options.kind))
                         .arg(m_options.days)
                         .arg(i + 1)
                         .arg(m_options.refreshes)
                         .arg(median(whole), 0, 'f', 1));

        // a step-by-step refresh after every few whole ones, spread over the run
        const int every = qMax(1, m_options.refreshes / qMax(1, m_options.steps));
        if (i % every != every - 1 || stepSums.size() >= m_options.steps)
            continue;
        beforeRefresh();
        Result steps;
        stepRefresh(steps);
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
    result.refreshes = int(whole.size());
    result.median = median(whole);
    result.p95 = p95(whole);
    result.statements = median(statements);
    result.import = median(import);
    result.status = median(status);
    result.labels = median(labels);
    result.lookups = median(lookups);
    result.assembly = median(assembly);
    result.stepSum = median(stepSums);
    result.historyLines = m_sales->scalar(QStringLiteral("SELECT COUNT(*) AS N FROM ITPEDIDOKIV WHERE CDFILIAL = :F"));

    result.replay = replay();

    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    result.peakMb = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    return result;
}
