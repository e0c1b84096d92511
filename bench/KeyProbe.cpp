/*
 * Posts alternating keypad presses from a second thread and times each until the window's thread
 * has finished delivering it, while a 1 ms timer measures how long that thread stays silent. A
 * press passes through the event queue to BenchApplication::notify, which gives it to
 * KeyProbe::handled when the outermost delivery returns; the number in its time stamp finds its
 * latency slot. Refresh intervals are picked out of the log by a message handler. The static
 * callbacks find the live probe through a file-level pointer held from constructor to destructor.
 * Read result() after the last pause().
 */
#include "KeyProbe.h"

#include "platform/Log.h"

#include <QInputDevice>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QWidget>
#include <chrono>

namespace {

// the probe's keys carry their number in the event's time stamp, above any the system gives
constexpr quint64 kMark = quint64(1) << 40;

// Atomic because Qt enters the message handler on whichever thread logs, not just the window's.
std::atomic<KeyProbe *> probe{nullptr};
QLoggingCategory::CategoryFilter previousFilter = nullptr;

void boardInfoOn(QLoggingCategory *category)
{
    // The earlier filter decides first, so its verdict on other categories stands; only "kiv" info
    // is then forced on.
    if (previousFilter)
        previousFilter(category);
    if (qstrcmp(category->categoryName(), "kiv") == 0)
        category->setEnabled(QtInfoMsg, true);
}

} // namespace

BenchApplication::BenchApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool BenchApplication::notify(QObject *receiver, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !KeyProbe::active())
        return QApplication::notify(receiver, event);
    // a key the window passes on to a child is delivered inside its own delivery: the outer one
    // returning is the key handled
    static int depth = 0;
    ++depth;
    const bool result = QApplication::notify(receiver, event);
    if (--depth == 0)
        KeyProbe::handled(event);
    return result;
}

KeyProbe::KeyProbe(QWidget *window, int everyMs) : m_everyMs(qMax(1, everyMs))
{
    m_clock.start();
    m_beat.setTimerType(Qt::PreciseTimer);
    m_beat.setInterval(1);
    connect(&m_beat, &QTimer::timeout, this, [this] { beat(); });
    // the refreshes are told by the board's own info lines, which the probe enables and keeps
    // off the output unless they were on already
    m_infoWasEnabled = lcKiv().isInfoEnabled();
    // Set before the handler goes in: messages() passes nothing on while this is null.
    probe = this;
    previousFilter = QLoggingCategory::installFilter(&boardInfoOn);
    m_previousHandler = qInstallMessageHandler(&KeyProbe::messages);
    QWidget *target = window;
    // the keyboard device the key events name is made once, on this thread
    QInputDevice::primaryKeyboard();
    m_poster = std::thread([this, target] {
        std::unique_lock<std::mutex> lock(m_wakeLock);
        auto next = std::chrono::steady_clock::now();
        const auto every = std::chrono::milliseconds(m_everyMs);
        while (!m_stop) {
            if (!m_posting) {
                m_wake.wait(lock, [this] { return m_posting || m_stop; });
                next = std::chrono::steady_clock::now();
                continue;
            }
            // Stepped from the last due time, not from now, so a late wake does not slow the pace:
            // with 50 ms, waking at 57 still leaves the next key due at 100.
            next += every;
            // True means paused or stopped; false means the due time came, and a key is posted.
            if (m_wake.wait_until(lock, next, [this] { return !m_posting || m_stop; }))
                continue;
            // posted under the lock: once pause() holds it, no key is on its way
            qint64 number = 0;
            {
                // The key's number is its index in both lists, so they must grow together under
                // this lock. The time is taken before posting, so the wait in the queue counts.
                QMutexLocker data(&m_lock);
                number = m_postedAt.size();
                m_postedAt << m_clock.nsecsElapsed();
                m_latency << -1;
            }
            const bool right = number % 2 == 0;
            const Qt::Key key = right ? Qt::Key_6 : Qt::Key_4;
            const QString text = right ? QStringLiteral("6") : QStringLiteral("4");
            auto *press = new QKeyEvent(QEvent::KeyPress, key, Qt::KeypadModifier, text);
            press->setTimestamp(kMark + quint64(number));
            QCoreApplication::postEvent(target, press);
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::KeypadModifier, text));
        }
    });
}

KeyProbe::~KeyProbe()
{
    {
        // Changed under the lock so the poster cannot miss it between testing its condition and
        // falling asleep.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_poster.join();
    qInstallMessageHandler(m_previousHandler);
    QLoggingCategory::installFilter(previousFilter);
    previousFilter = nullptr;
    probe = nullptr;
}

bool KeyProbe::active()
{
    return probe.load() != nullptr;
}

void KeyProbe::handled(QEvent *event)
{
    KeyProbe *self = probe.load();
    const quint64 stamp = static_cast<QKeyEvent *>(event)->timestamp();
    if (!self || stamp < kMark)
        return;
    const qint64 now = self->m_clock.nsecsElapsed();
    QMutexLocker data(&self->m_lock);
    const qint64 number = qint64(stamp - kMark);
    // A number already timed keeps its first value, so m_handled rises once per key, as the
    // comparison in pause() needs.
    if (number >= self->m_latency.size() || self->m_latency[number] >= 0)
        return;
    self->m_latency[number] = now - self->m_postedAt[number];
    ++self->m_handled;
}

void KeyProbe::messages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    KeyProbe *self = probe.load();
    const bool board = type == QtInfoMsg && context.category && qstrcmp(context.category, "kiv") == 0;
    if (self && board) {
        self->logLine(message);
        if (!self->m_infoWasEnabled)
            return;
    }
    if (self && self->m_previousHandler)
        self->m_previousHandler(type, context, message);
}

void KeyProbe::logLine(const QString &message)
{
    // Read before the lock, so waiting for it does not shift the refresh's bounds.
    const qint64 now = m_clock.nsecsElapsed();
    const bool starts = message.contains(QStringLiteral("atualização do quadro:"));
    const bool ends = message.contains(QStringLiteral("atualização em")) || message.contains(QStringLiteral("atualização falhou"));
    if (!starts && !ends)
        return;
    QMutexLocker data(&m_lock);
    if (starts)
        m_refreshes << std::pair<qint64, qint64>{now, -1};
    else if (!m_refreshes.isEmpty() && m_refreshes.last().second < 0)
        m_refreshes.last().second = now;
}

void KeyProbe::beat()
{
    const qint64 now = m_clock.nsecsElapsed();
    if (m_lastBeat >= 0)
        m_roundStall = qMax(m_roundStall, now - m_lastBeat);
    m_lastBeat = now;
}

void KeyProbe::resume()
{
    // Forgets the last beat, so the pause between rounds is not taken for a stall.
    m_lastBeat = -1;
    m_roundStall = 0;
    m_beat.start();
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_posting = true;
    }
    m_wake.notify_all();
}

void KeyProbe::pause()
{
    {
        // Waits out a posting under way; after it m_postedAt grows no more and the loop below has
        // a fixed target.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_posting = false;
    }
    m_wake.notify_all();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        {
            QMutexLocker data(&m_lock);
            if (m_handled == m_postedAt.size())
                break;
        }
        if (waited.elapsed() > 30000)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    m_beat.stop();
    beat();  // the gap up to now counts too
    m_roundStalls << double(m_roundStall) / 1e6;
}

KeyProbe::Result KeyProbe::result() const
{
    Result r;
    QMutexLocker data(&m_lock);
    r.roundStalls = m_roundStalls;
    for (const auto &refresh : m_refreshes)
        if (refresh.second >= 0)
            ++r.refreshes;
    for (qsizetype i = 0; i < m_latency.size(); ++i) {
        if (m_latency[i] < 0) {
            ++r.lost;
            continue;
        }
        const double ms = double(m_latency[i]) / 1e6;
        r.latencies << ms;
        const qint64 at = m_postedAt[i];
        // The interval is half open: for a refresh from 100 to 200, a key posted at 100 counts and
        // one at 200 does not. Refreshes still open are left out.
        for (const auto &refresh : m_refreshes)
            if (refresh.second >= 0 && at >= refresh.first && at < refresh.second) {
                r.duringRefresh << ms;
                break;
            }
    }
    return r;
}
