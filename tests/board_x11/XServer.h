#pragma once

// An X server of a test's own (Xvfb, no window manager) and xdotool, which types on it through
// the server's own input as raw keycodes.

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace KivTest {

/// Runs xdotool with args on display (this process's own when display is empty); whether it
/// ended well. Its output goes to *output when asked.
inline bool xdotool(const QStringList &args, const QString &display = {}, QString *output = nullptr)
{
    QProcess tool;
    if (!display.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        tool.setProcessEnvironment(env);
    }
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    return true;
}

/// An X server of its own, with no window manager, and the X tool that types on it.
class XServer
{
public:
    XServer()
    {
        m_server.setProgram(QStringLiteral("Xvfb"));
        // -displayfd: the server picks a free display and writes its number on our pipe
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-noreset")});
        m_server.start();
        if (!m_server.waitForStarted(10000))
            return;
        QElapsedTimer waited;
        waited.start();
        while (!m_server.canReadLine() && m_server.state() == QProcess::Running && waited.elapsed() < 10000)
            m_server.waitForReadyRead(100);
        const QByteArray line = m_server.readLine().trimmed();
        if (!line.isEmpty())
            m_display = QStringLiteral(":") + QString::fromLatin1(line);
    }
    ~XServer()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    /// The display, empty when the server did not start.
    QString display() const { return m_display; }
    /// Ends the server, as when the kiosk's X server dies or is restarted.
    void stop()
    {
        m_server.terminate();
        m_server.waitForFinished(10000);
    }

    /// Runs xdotool with args on the display; its output, empty on failure.
    QString xdo(const QStringList &args) const
    {
        QString output;
        return xdotool(args, m_display, &output) ? output : QString();
    }
    void key(int keycode) const { xdo({QStringLiteral("key"), QString::number(keycode)}); }
    /// The visible window of that exact name, empty when there is none.
    QString window(const QString &name) const
    {
        return xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^%1$").arg(name)})
            .section(QLatin1Char('\n'), 0, 0);
    }
    QString focus() const { return xdo({QStringLiteral("getwindowfocus")}); }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace KivTest
