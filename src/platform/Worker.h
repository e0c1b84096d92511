#pragma once

#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace Platform {

/// A thread of its own for slow work (the database), so that the window's thread goes on
/// painting and running its clocks meanwhile. post() hands a job over and returns at once; its
/// answer comes back on the receiver's thread from its event loop. Jobs run one after another,
/// in the order handed over.
class Worker
{
public:
    /// threadState is made on the worker's thread before its first job and released there when
    /// the worker stops (a connection of that thread's own, for instance).
    explicit Worker(std::function<std::shared_ptr<void>()> threadState = {});
    /// Waits for the running job, releases the thread's state and stops the thread.
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    /// Runs job on the worker's thread, after the jobs handed over before it, and returns what it
    /// returns; what it raises is raised here. The calling thread is blocked meanwhile and
    /// handles nothing (no event loop runs inside): for a start before any window shows, tools
    /// and tests, never for a window on screen. Called on the worker's own thread, it runs the
    /// job at once.
    template <class Job>
    auto run(Job job) -> std::invoke_result_t<Job>
    {
        using Result = std::invoke_result_t<Job>;
        if constexpr (std::is_void_v<Result>) {
            runJob(job);
        } else {
            std::optional<Result> result;
            runJob([&] { result.emplace(job()); });
            return std::move(*result);
        }
    }

    /// Hands job over to the worker's thread without waiting: it runs after the jobs handed
    /// over before it, never beside one. Then done(result) runs on receiver's thread, from its
    /// event loop, unless receiver is gone by then. job must not raise. receiver must not be
    /// destroyed on another thread while the worker runs.
    template <class Job, class Done>
    void post(QObject *receiver, Job job, Done done)
    {
        using Result = std::invoke_result_t<Job>;
        postJob([receiver, job = std::move(job), done = std::move(done)]() mutable {
            auto result = std::make_shared<Result>(job());
            QMetaObject::invokeMethod(
                receiver, [done = std::move(done), result] { done(std::move(*result)); }, Qt::QueuedConnection);
        });
    }

private:
    void runJob(const std::function<void()> &job);
    void postJob(std::function<void()> job);

    QThread m_thread;
    QObject *m_context = nullptr;
    std::shared_ptr<void> m_state;
};

} // namespace Platform
