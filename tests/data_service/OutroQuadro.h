#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <csignal>

/// Another board: this test program run again with one environment variable that makes it do
/// one board's work on the database of KIV_CONEXAO and exit before any test (see the child
/// environments of the concurrency and deadlock tests).
class OutroQuadro
{
public:
    OutroQuadro(const char *variable, const QString &value)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(variable), value);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {});
        m_process.waitForStarted(30000);
    }
    ~OutroQuadro()
    {
        // a process left by a test that failed midway goes too
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(30000);
        }
    }
    OutroQuadro(const OutroQuadro &) = delete;
    OutroQuadro &operator=(const OutroQuadro &) = delete;

    qint64 pid() const { return m_process.processId(); }
    /// Whether it still runs; QProcess learns of the end only when asked to wait.
    bool running() { return m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(0); }
    /// Waits for the end; the exit code counts the failed calls, -1 when it did not end or crashed.
    int fim()
    {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(180000))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
};
