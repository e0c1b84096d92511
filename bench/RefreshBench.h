#pragma once

#include "BenchDatabase.h"

#include <QList>
#include <QString>
#include <memory>

namespace Cli_Ovt05200 { class TfrmContrPed; }
namespace Support { class ScriptedDialogService; }
class ScenarioSales;
class StatementTrace;

/// One scenario on one database: the real board window (offscreen) refreshed again and again,
/// each whole refresh timed (with the longest stall of the window's event loop during it) beside
/// a few refreshes taken step by step (the same service functions and board operations in the
/// same order, each step timed). Every statement of the run is traced from a synced copy of the
/// database onwards and replayed afterwards in one session of the database's own client on that
/// copy, the stretches of the timed refreshes between clock marks: the floor.
class RefreshBench
{
public:
    enum class Scenario { Quiet, Rush, Backlog };

    struct Options
    {
        Platform::DbKind kind = Platform::DbKind::SQLite;
        QString name;         ///< the database, already holding the schema, demo base and history
        QString workDir;
        Scenario scenario = Scenario::Rush;
        int days = 0;         ///< days of history it holds (for the report only)
        int refreshes = 25;   ///< timed whole refreshes
        int steps = 5;        ///< refreshes timed step by step, spread among the whole ones
        int warmup = 6;       ///< untimed refreshes first: PostgreSQL plans a prepared statement
                              ///< afresh at each of its first five runs, then may keep a generic plan
        int openings = 5;     ///< backlog: board openings, each with the full backlog waiting
        int orders = 60;      ///< rush: unfinished orders on the board
        bool floor = true;    ///< replay the run's statements for the floor
        bool keepFloor = false;  ///< leave the floor's copy of the database (to replay it again)
        // several boards of one branch at once, each a process of its own (see run.sh)
        bool paced = false;   ///< the boards axis: refreshes every periodMs, from a moment all share
        int boards = 1;       ///< boards started together
        int board = 0;        ///< this one's number; board 0 writes the sales
        int periodMs = 1000;  ///< the boards refresh together every periodMs
        // keys pressed while the board refreshes (KeyProbe), after the timed refreshes
        int keyRounds = 0;    ///< rounds of one refresh and keyIdleMs of the board idle
        int keyEveryMs = 25;  ///< a key every so often, all through the round
        int keyIdleMs = 200;
        int stallMs = 0;      ///< PostgreSQL: one of the board's server processes, each in turn,
                              ///< stopped (SIGSTOP) this long as each key round's refresh starts
    };

    /// Milliseconds.
    struct Result
    {
        int refreshes = 0;
        double median = 0, p95 = 0;
        double import = 0, status = 0, labels = 0, lookups = 0, assembly = 0;  // medians of the steps
        double stepSum = 0;  // median of the step-by-step refreshes, whole
        double statements = 0;
        double floor = 0, floorP95 = 0;      // the replay of the timed refreshes' statements
        double limit = 0, limitP95 = 0;      // the same refreshes at their fewest statements
        double blockedMedian = 0, blockedP95 = 0;  // longest event-loop stall per refresh
        int failures = 0;                    // refreshes that ended in a failure notice
        QList<double> samples;               // every whole refresh
        double openMedian = 0, openMax = 0;  // the board's opening (its first refresh)
        int openLines = 0;                   // lines the first refresh staged
        double peakMb = 0;
        int boardRows = 0, promRows = 0, prodRows = 0;  // rows the last refresh read
        int historyLines = 0;                           // staged lines of the branch
        // keys during the key rounds: from posted to handled, all of them and those posted
        // while a refresh ran; the window's thread blocked, the longest per round
        int keys = 0, keysDuring = 0, keysLost = 0;
        double keyP50 = 0, keyP95 = 0, keyMax = 0, keyDuringP50 = 0, keyDuringP95 = 0;
        double roundBlockedMedian = 0, roundBlockedP95 = 0, roundBlockedMax = 0;
        int sessions = -1;  // server sessions the board holds (PostgreSQL), the most seen
    };

    explicit RefreshBench(Options options);
    ~RefreshBench();
    Result run();

    static Scenario scenarioOf(const QString &word);
    static QString scenarioName(Scenario scenario);

private:
    void setUpHost();
    void openBoard();
    /// Only the bench's own ticks refresh the board.
    void holdOwnRefreshes();
    void closeBoard();
    void beforeRefresh();
    double wholeRefresh(double *blocked = nullptr);
    bool refreshFailed();
    QString flagFile(const QString &what) const;
    void waitForFlag(const QString &what, int boards = 1);
    void writeFlag(const QString &what, const QString &text = {});
    void stepRefresh(Result &steps);
    void checkNoDialogs(const char *where);
    void startFloor();
    void floor(Result &result, const QList<double> &times, const QList<double> &limits);
    QString floorDir() const;
    void keyRounds(Result &result);
    int serverSessions();
    QList<qint64> serverProcesses();
    qint64 ownModuleBackend();
    std::unique_ptr<StatementTrace> m_trace;
    int m_openingFailed = 0;  // boards at once: an opening that failed counts as a failed refresh

    Options m_options;
    BenchDatabase m_db;
    QString m_hostDir;
    std::unique_ptr<Platform::Connection> m_writer;
    void gatherStatistics();
    std::unique_ptr<ScenarioSales> m_sales;
    Cli_Ovt05200::TfrmContrPed *m_window = nullptr;
    Support::ScriptedDialogService *m_dialogs = nullptr;
};
