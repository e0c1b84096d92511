/*
 * Queues jobs to an object living on a dedicated thread, whose event loop takes them one at a
 * time. The thread's state is queued first at construction and reset last at destruction, both on
 * that thread. A waiting caller gets the job's exception rethrown; a posted job's std::exception
 * is only logged.
 */
#include "Worker.h"

#include "Log.h"

#include <QSemaphore>
#include <exception>

namespace Platform {

Worker::Worker(std::function<std::shared_ptr<void>()> threadState)
{
    m_thread.setObjectName(QStringLiteral("kiv-worker"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    if (threadState)
        QMetaObject::invokeMethod(
            m_context, [this, threadState] { m_state = threadState(); }, Qt::QueuedConnection);
}

Worker::~Worker()
{
    // jobs run in order: this one runs after any still queued, and before the thread's loop ends
    QMetaObject::invokeMethod(m_context, [this] { m_state.reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_context;
}

void Worker::runJob(const std::function<void()> &job)
{
    // Queueing from here and then waiting would block the very loop that has to run the job.
    if (QThread::currentThread() == &m_thread) {
        job();
        return;
    }
    std::exception_ptr failure;
    QSemaphore done;
    QMetaObject::invokeMethod(
        m_context,
        [&] {
            try {
                job();
            } catch (...) {
                failure = std::current_exception();
            }
            // Released after failure is written, also when the job raised; otherwise the caller
            // would wait forever.
            done.release();
        },
        Qt::QueuedConnection);
    done.acquire();
    if (failure)
        std::rethrow_exception(failure);
}

void Worker::postJob(std::function<void()> job)
{
    QMetaObject::invokeMethod(
        m_context,
        [job = std::move(job)] {
            try {
                job();
            } catch (const std::exception &failure) {
                qCWarning(lcKiv).noquote() << "tarefa do trabalhador falhou:" << failure.what();
            }
        },
        Qt::QueuedConnection);
}

} // namespace Platform
