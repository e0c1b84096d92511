// The alert sounds through a real sound server: a PulseAudio server of this test's own with a
// null sink (an output that plays into nothing), started before the board first asks for a
// sound. The sound reaches the sink; a server that stops answering or dies does not disturb the
// board.

#include "common/board/BoardFixture.h"
#include "board/SlotWidget.h"

#include "board/AlertPlayer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/prctl.h>
#include <thread>
#include <gtest/gtest.h>

using Cli_Ovt05200::AlertPlayer;
using KivTest::BoardFixture;
using Sound = AlertPlayer::Sound;
using Outcome = AlertPlayer::Outcome;

namespace {

constexpr const char *kSink = "kiv_teste";

/// A PulseAudio server in a folder of its own, with the null sink as its only output and its
/// socket open to this process.
class NullSinkServer
{
public:
    /// Starts it; empty on success, else what went wrong.
    QString start()
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
            env.insert(QString::fromLatin1(name), m_dir.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        m_process.setProcessEnvironment(env);
        // It ends with the test program, however that ends.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                         QStringLiteral("--log-target=stderr"),
                         QStringLiteral("-Lmodule-null-sink sink_name=%1").arg(QLatin1String(kSink)),
                         QStringLiteral("-Lmodule-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket())});
        if (!m_process.waitForStarted(10000))
            return QStringLiteral("pulseaudio não iniciou: ") + m_process.errorString();
        m_pid = pid_t(m_process.processId());
        BoardFixture::waitUntil([this] { return QFileInfo::exists(socket()) || m_process.state() != QProcess::Running; },
                                15000);
        if (!QFileInfo::exists(socket()))
            return QStringLiteral("pulseaudio não abriu %1:\n%2").arg(socket(), QString::fromUtf8(m_process.readAll()));
        return {};
    }
    ~NullSinkServer() { stop(); }

    QString server() const { return QStringLiteral("unix:") + socket(); }
    void pause()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGSTOP);
    }
    /// Also from another thread.
    void resume()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
    }
    void stop()
    {
        resume();
        m_pid = 0;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QString socket() const { return QDir(m_dir.path()).filePath(QStringLiteral("native")); }

    QTemporaryDir m_dir;
    QProcess m_process;
    std::atomic<pid_t> m_pid{0};
};

/// Records what the null sink plays, through its monitor, from when it is connected.
class SinkRecorder
{
public:
    explicit SinkRecorder(const QString &server)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), server);
        m_process.setProcessEnvironment(env);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(QStringLiteral("parec"), {QStringLiteral("--device=%1.monitor").arg(QLatin1String(kSink)),
                                                  QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                                  QStringLiteral("--channels=1"), QStringLiteral("--rate=8000"),
                                                  QStringLiteral("--latency-msec=20")});
        m_process.waitForStarted(10000);
        // The stream is connected once the monitor's silence starts coming in.
        BoardFixture::waitUntil([this] { return record(), m_samples.size() > 800; }, 15000);
        m_samples.clear();
    }
    ~SinkRecorder()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    /// The loudest sample recorded since the recorder was connected, as a fraction of full scale.
    double loudest()
    {
        record();
        double peak = 0;
        for (qsizetype i = 0; i + 1 < m_samples.size(); i += 2) {
            qint16 v;
            memcpy(&v, m_samples.constData() + i, 2);
            peak = qMax(peak, std::abs(v / 32768.0));
        }
        return peak;
    }

private:
    void record() { m_samples += m_process.readAllStandardOutput(); }

    QProcess m_process;
    QByteArray m_samples;
};

class SoundServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = new NullSinkServer;
        startFailure = server->start();
        // Before the first sound: the module's sound system connects once, to this server.
        qputenv("PULSE_SERVER", server->server().toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(startFailure.isEmpty()) << startFailure.toStdString(); }

    static BoardFixture::TabLine order(BoardFixture &f, int minutes, int tab)
    {
        BoardFixture::TabLine line;
        line.time = f.minutesAgo(minutes);
        line.dsComanda = QStringLiteral("RES %1").arg(tab);
        line.nrMesa = QString::number(tab);
        return line;
    }
    static bool allEnded(AlertPlayer &player)
    {
        for (const auto &attempt : player.attempts())
            if (attempt.outcome == Outcome::Pending)
                return false;
        return true;
    }

    static inline NullSinkServer *server = nullptr;
    static inline QString startFailure;
};

TEST_F(SoundServer, NewAndLateOrdersAreHeardOnTheOutputOneAfterTheOther)
{
    BoardFixture::Options options;
    options.qtMaxPedKiv = 30;
    BoardFixture f(options);
    f.addTabLine(order(f, 25, 1));
    f.start();
    auto &w = f.window();
    SinkRecorder recorder(server->server());
    ASSERT_LT(recorder.loudest(), 0.01) << "the sink is silent before any alert";

    f.addTabLine(order(f, 0, 2));
    f.refresh();
    ASSERT_TRUE(BoardFixture::waitUntil([&] { return allEnded(*w.alertPlayer()); }));
    ASSERT_EQ(w.alertPlayer()->attempts().size(), 1);
    EXPECT_EQ(w.alertPlayer()->attempts()[0].sound, Sound::NewOrder);
    EXPECT_EQ(w.alertPlayer()->attempts()[0].outcome, Outcome::Played);
    EXPECT_GT(w.alertPlayer()->attempts()[0].playedUSecs, 0);
    EXPECT_GT(recorder.loudest(), 0.3) << "the tones reached the sink";

    // One refresh, two sounds: the late one and then the new order's.
    f.setNow(f.now().addSecs(6 * 60));
    f.addTabLine(order(f, 0, 3));
    f.refresh();
    ASSERT_EQ(w.slot(1).lblCol()->caption(), QStringLiteral("Atrasado"));
    ASSERT_TRUE(BoardFixture::waitUntil([&] { return allEnded(*w.alertPlayer()); }));
    ASSERT_EQ(w.alertPlayer()->attempts().size(), 3);
    EXPECT_EQ(w.alertPlayer()->attempts()[1].sound, Sound::Late);
    EXPECT_EQ(w.alertPlayer()->attempts()[2].sound, Sound::NewOrder);
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(w.alertPlayer()->attempts()[i].outcome, Outcome::Played) << i;
    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
}

// A sound server that stops answering holds the sound thread, never the board: the refresh
// returns with the sound still waiting, the board goes on refreshing, and once the server
// answers again the sound ends.
TEST_F(SoundServer, ThatStopsAnsweringDoesNotHoldTheBoard)
{
    BoardFixture f;
    f.addTabLine(order(f, 5, 1));
    f.start();
    auto &w = f.window();

    // Should the board wait on the sound after all, it could wait for ever: a watchdog lets the
    // server answer again after a long while, and ends the program if even that does not help,
    // so that the test fails instead of hanging.
    std::mutex lock;
    std::condition_variable resumed;
    bool done = false;
    std::atomic<bool> watchdogResumed{false};
    server->pause();
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(lock);
        if (resumed.wait_for(hold, std::chrono::seconds(60), [&] { return done; }))
            return;
        watchdogResumed = true;
        server->resume();
        // Stuck in the sound system even so: the test program cannot go on.
        if (!resumed.wait_for(hold, std::chrono::seconds(60), [&] { return done; })) {
            std::fprintf(stderr, "the board's thread is stuck in the sound system\n");
            std::_Exit(1);
        }
    });
    f.addTabLine(order(f, 0, 2));
    f.refresh();
    f.addTabLine(order(f, 0, 3));
    f.refresh();
    BoardFixture::deliverQueuedCalls();
    const QList<AlertPlayer::Attempt> whileStopped = w.alertPlayer()->attempts();
    {
        std::lock_guard<std::mutex> hold(lock);
        done = true;
    }
    resumed.notify_one();
    watchdog.join();
    server->resume();

    EXPECT_FALSE(watchdogResumed) << "the board's thread waited on the stopped server";
    ASSERT_TRUE(w.slot(3).scbCol()->isVisible()) << "the board went on";
    ASSERT_EQ(whileStopped.size(), 2);
    for (const auto &attempt : whileStopped)
        EXPECT_EQ(attempt.outcome, Outcome::Pending) << "the refresh did not wait on the sound";
    ASSERT_TRUE(BoardFixture::waitUntil([&] { return allEnded(*w.alertPlayer()); }, 60000));
    for (const auto &attempt : w.alertPlayer()->attempts())
        EXPECT_TRUE(attempt.outcome == Outcome::Played || attempt.outcome == Outcome::Failed) << int(attempt.outcome);
    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
}

// Last: the server is gone for good.
TEST_F(SoundServer, ThatDiesLeavesTheBoardAsItWas)
{
    BoardFixture f;
    f.addTabLine(order(f, 5, 1));
    f.start();
    auto &w = f.window();

    server->stop();
    f.addTabLine(order(f, 0, 2));
    f.refresh();

    ASSERT_TRUE(BoardFixture::waitUntil([&] { return allEnded(*w.alertPlayer()); }));
    ASSERT_EQ(w.alertPlayer()->attempts().size(), 1);
    const Outcome outcome = w.alertPlayer()->attempts()[0].outcome;
    EXPECT_TRUE(outcome == Outcome::Failed || outcome == Outcome::NoDevice) << int(outcome);
    EXPECT_TRUE(w.slot(2).scbCol()->isVisible());
    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();

    f.addTabLine(order(f, 0, 3));
    f.refresh();
    EXPECT_TRUE(w.slot(3).scbCol()->isVisible());
}

} // namespace
