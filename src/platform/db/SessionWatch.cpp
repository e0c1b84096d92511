/*
 * Bounds how long a PostgreSQL statement may wait for its server. The session's thread marks a
 * statement out and back through atomics in a shared state, and one detached thread polls these
 * states and escalates: notice, then a cancel request, then a shutdown of the socket. The bounds
 * are thread-local and copied into the state at each send, since the polling thread cannot read
 * another thread's. A process-wide registry holds the states, so a state outlives its session
 * while a poll still uses it.
 */
#include "SessionWatch.h"

#include "platform/Log.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <sys/socket.h>

namespace Platform {

namespace {

thread_local StatementBounds t_bounds;

// libpq's cancel functions, by the names libpq has kept since 8.0; the QPSQL plugin has loaded it.
struct LibPqCancel
{
    void *(*getCancel)(void *) = nullptr;
    void (*freeCancel)(void *) = nullptr;
    int (*cancel)(void *, char *, int) = nullptr;
    int (*socket)(const void *) = nullptr;
    bool usable() const { return getCancel && freeCancel && cancel && socket; }
};

const LibPqCancel &libPqCancel()
{
    // Looked up once and kept, even when nothing was found, so the first call must come after the
    // driver has loaded libpq. RTLD_NOLOAD only finds a copy already in the process; the handle is
    // not closed, which keeps the pointers valid.
    static const LibPqCancel functions = [] {
        LibPqCancel f;
        if (void *lib = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD)) {
            f.getCancel = reinterpret_cast<void *(*)(void *)>(dlsym(lib, "PQgetCancel"));
            f.freeCancel = reinterpret_cast<void (*)(void *)>(dlsym(lib, "PQfreeCancel"));
            f.cancel = reinterpret_cast<int (*)(void *, char *, int)>(dlsym(lib, "PQcancel"));
            f.socket = reinterpret_cast<int (*)(const void *)>(dlsym(lib, "PQsocket"));
        }
        return f;
    }();
    return functions;
}

// Waits are measured on the steady clock, so setting the system time neither triggers nor delays a
// bound.
qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

struct SessionWatch::State
{
    // written by the statement's thread, read by the watch thread
    std::atomic<qint64> sentAt{0};      ///< monotonic ms of the statement out, 0 when none
    std::atomic<qint64> sentAtWall{0};  ///< the same as ms since the epoch, for the stall's time
    std::atomic<quint64> serial{0};     ///< moves at every statement, so each is acted on once
    std::atomic<int> noticeMs{0}, cancelMs{0}, dropMs{0};
    std::atomic<int> outcome{int(Outcome::Answered)};
    std::atomic<int> waitedMs{0};
    std::shared_ptr<void> cancel;       ///< libpq's PGcancel; a cancel in flight keeps it alive
    std::mutex socketLock;
    int socket = -1;                    ///< -1 once the watch stops: then never touched
    // the watch thread's own
    quint64 noticed = 0, cancelled = 0, dropped = 0;
};

namespace {

// lock guards watches and running. The observer has its own lock, so that it may call
// stalledSince(), which takes lock, while it is being run.
struct Registry
{
    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::shared_ptr<SessionWatch::State>> watches;
    bool running = false;
    std::mutex observerLock;
    std::function<void(const QDateTime &)> observer;
};

Registry &registry()
{
    static Registry *const r = new Registry; // never destroyed: its thread runs to the process's end
    return *r;
}

// One pass over one session. Each step remembers the serial it acted on; serials start at 1, so
// the initial 0 matches no statement. With the default bounds, a statement sent at 0 s is noticed
// and cancelled in the same pass at about 35 s and dropped at about 40 s.
void look(SessionWatch::State &s)
{
    const qint64 sentAt = s.sentAt.load(std::memory_order_acquire);
    const quint64 serial = s.serial.load(std::memory_order_acquire);
    // Reading sentAt again discards a pair taken while one statement ended or another began; the
    // next pass looks afresh.
    if (sentAt == 0 || s.sentAt.load(std::memory_order_acquire) != sentAt)
        return;
    const qint64 waited = monotonicMs() - sentAt;
    if (waited >= s.noticeMs.load() && s.noticed != serial) {
        s.noticed = serial;
        qCWarning(lcKiv) << "comando sem resposta do banco há" << waited << "ms";
        // The observer runs here with observerLock held: one that blocks delays the bounds of
        // every session, and one that calls setStallObserver() deadlocks.
        Registry &r = registry();
        const std::lock_guard<std::mutex> guard(r.observerLock);
        if (r.observer)
            r.observer(QDateTime::fromMSecsSinceEpoch(s.sentAtWall.load()));
    }
    if (waited >= s.cancelMs.load() && s.cancelled != serial) {
        s.cancelled = serial;
        s.waitedMs = int(waited);
        s.outcome = int(SessionWatch::Outcome::Cancelled);
        qCWarning(lcKiv) << "comando sem resposta há" << waited << "ms: pedido de cancelamento ao servidor";
        // the request opens a connection of its own to the server, which may itself hang: never
        // on the watch's thread
        std::thread([cancel = s.cancel] {
            char error[256] = {};
            if (cancel && !libPqCancel().cancel(cancel.get(), error, int(sizeof error)))
                qCWarning(lcKiv).noquote() << "o pedido de cancelamento falhou:" << QString::fromUtf8(error).trimmed();
        }).detach();
    }
    if (waited >= s.dropMs.load() && s.dropped != serial) {
        s.dropped = serial;
        // The destructor clears the socket under this lock, so the descriptor cannot be closed and
        // its number reused between the test and the shutdown. It is shut down, not closed,
        // because libpq still owns it. Dropped replaces an earlier Cancelled.
        const std::lock_guard<std::mutex> guard(s.socketLock);
        // still the same statement, on a socket that is still the session's
        if (s.socket >= 0 && s.sentAt.load() == sentAt && s.serial.load() == serial) {
            s.waitedMs = int(waited);
            s.outcome = int(SessionWatch::Outcome::Dropped);
            qCWarning(lcKiv) << "comando sem resposta há" << waited << "ms: sessão encerrada deste lado";
            ::shutdown(s.socket, SHUT_RDWR);
        }
    }
}

void watchLoop()
{
    Registry &r = registry();
    std::unique_lock<std::mutex> guard(r.lock);
    for (;;) {
        r.wake.wait_for(guard, std::chrono::milliseconds(100));
        // Works on a copy, so that sessions can open and close during a pass and a state removed
        // meanwhile stays alive until the pass ends.
        const std::vector<std::shared_ptr<SessionWatch::State>> watches = r.watches;
        guard.unlock();
        for (const auto &s : watches)
            look(*s);
        guard.lock();
    }
}

} // namespace

void setThreadStatementBounds(const StatementBounds &bounds)
{
    t_bounds = bounds;
}

StatementBounds threadStatementBounds()
{
    return t_bounds;
}

void setStallObserver(std::function<void(const QDateTime &)> observer)
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> guard(r.observerLock);
    r.observer = std::move(observer);
}

// Tests the wait on the steady clock but answers in wall time. With a notice bound of 35 s and
// statements out for 50 s and 36 s, it gives the time the first was sent.
QDateTime stalledSince()
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    const qint64 now = monotonicMs();
    qint64 earliest = 0;
    for (const auto &s : r.watches) {
        const qint64 sentAt = s->sentAt.load();
        if (sentAt != 0 && now - sentAt >= s->noticeMs.load()) {
            const qint64 wall = s->sentAtWall.load();
            earliest = earliest == 0 ? wall : qMin(earliest, wall);
        }
    }
    return earliest == 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(earliest);
}

// Without libpq's functions, a handle or a cancel object, the session is left out of the registry:
// sent() and done() still work, but no bound is enforced.
SessionWatch::SessionWatch(void *pgconn) : m_state(std::make_shared<State>())
{
    const LibPqCancel &pq = libPqCancel();
    if (!pq.usable() || !pgconn)
        return;
    void *cancel = pq.getCancel(pgconn);
    if (!cancel)
        return;
    m_state->cancel = std::shared_ptr<void>(cancel, pq.freeCancel);
    m_state->socket = pq.socket(pgconn);
    Registry &r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    r.watches.push_back(m_state);
    // The first watched session starts the thread. The flag changes under the lock, so two
    // sessions opening at once start only one.
    if (!r.running) {
        r.running = true;
        std::thread(watchLoop).detach();
    }
}

SessionWatch::~SessionWatch()
{
    {
        // Waits for a shutdown in progress, then puts the socket out of reach before the caller
        // closes the connection.
        const std::lock_guard<std::mutex> guard(m_state->socketLock);
        m_state->socket = -1;
    }
    m_state->sentAt = 0;
    Registry &r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    std::erase(r.watches, m_state);
}

void SessionWatch::sent()
{
    const StatementBounds &b = t_bounds;
    m_state->noticeMs = b.noticeMs;
    m_state->cancelMs = b.cancelMs;
    m_state->dropMs = b.dropMs;
    m_state->outcome = int(Outcome::Answered);
    m_state->waitedMs = 0;
    // sentAt is stored last, with release order: a pass that sees the new time also sees this
    // statement's bounds, serial and cleared outcome.
    m_state->serial.fetch_add(1, std::memory_order_acq_rel);
    m_state->sentAtWall = QDateTime::currentMSecsSinceEpoch();
    m_state->sentAt.store(monotonicMs(), std::memory_order_release);
}

// Leaves outcome and waitedMs in place, so the caller can still learn why a statement failed,
// until clearOutcome() or the next sent().
void SessionWatch::done()
{
    m_state->sentAt.store(0, std::memory_order_release);
}

SessionWatch::Outcome SessionWatch::outcome() const
{
    return Outcome(m_state->outcome.load());
}

void SessionWatch::clearOutcome()
{
    m_state->outcome = int(Outcome::Answered);
}

int SessionWatch::waitedMs() const
{
    return m_state->waitedMs.load();
}

} // namespace Platform
