#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

/// kiv-bench's application: QApplication, which tells the KeyProbe at work when the window has
/// handled a key it posted (when the delivery of the key press returns).
class BenchApplication : public QApplication
{
public:
    BenchApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

/// Keys pressed on the board while it refreshes, as a cook on the keypad presses them: keypad 6
/// and 4 in turn, each a press and a release, posted to the window from a thread of their own at
/// a steady pace, whatever the window's thread is doing. Each key is timed from its posting until
/// the window has handled it. Beside them a 1 ms heartbeat on the window's thread: the longest gap
/// between two beats of a round is the longest the window could not answer in it.
///
/// The benchmark runs rounds: resume(), a refresh and what follows it, pause(). Between rounds no
/// key is posted and no beat counted (the benchmark's own writes run there). A key counts as
/// pressed during a refresh when it was posted between the board's log lines that open and close
/// one ("atualização do quadro:" and "atualização em" / "atualização falhou"), from whichever
/// thread they come.
class KeyProbe : public QObject
{
public:
    struct Result
    {
        QList<double> latencies;      ///< every key, ms
        QList<double> duringRefresh;  ///< the keys posted while a refresh ran, ms
        QList<double> roundStalls;    ///< the longest heartbeat gap of each round, ms
        int refreshes = 0;            ///< refreshes seen in the log
        int lost = 0;                 ///< keys posted and never handled
    };

    KeyProbe(QWidget *window, int everyMs);
    ~KeyProbe() override;
    KeyProbe(const KeyProbe &) = delete;
    KeyProbe &operator=(const KeyProbe &) = delete;

    /// A round begins: keys are posted and the heartbeat counts.
    void resume();
    /// The round ends, once every key posted in it has been handled (or after 30 s).
    void pause();
    Result result() const;

    /// From BenchApplication: the delivery of a key press has returned.
    static void handled(QEvent *event);
    static bool active();

private:
    void beat();
    void logLine(const QString &message);
    static void messages(QtMsgType type, const QMessageLogContext &context, const QString &message);

    const int m_everyMs;
    QElapsedTimer m_clock;
    QTimer m_beat;
    qint64 m_lastBeat = -1, m_roundStall = 0;

    mutable QMutex m_lock;     // what both threads write: below
    QList<qint64> m_postedAt;  // ns on m_clock, by key number
    QList<qint64> m_latency;   // ns, -1 while not handled
    QList<std::pair<qint64, qint64>> m_refreshes;  // [start, end) on m_clock; end -1 while open
    QList<double> m_roundStalls;
    int m_handled = 0;

    std::thread m_poster;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_posting = false, m_stop = false;  // under m_wakeLock

    QtMessageHandler m_previousHandler = nullptr;
    bool m_infoWasEnabled = false;
};
