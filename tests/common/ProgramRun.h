#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

/// How a program run as a process ended: its exit code (-1 when it crashed or could not start)
/// and what it wrote.
struct ProgramRun
{
    int code = -1;
    QString out;
    QString err;

    std::string describe() const
    {
        return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(code).arg(out, err).toStdString();
    }
};

/// Runs program with args in env to its end, input on its standard input. Bounded by timeout so
/// that a program that hangs fails the test instead of holding the suite.
inline ProgramRun runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                             const QByteArray &input = {}, int timeoutMs = 300000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    ProgramRun run;
    if (!process.waitForStarted(-1)) {
        run.err = process.errorString();
        return run;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(-1);
        run.err = QStringLiteral("%1 did not end within %2 ms\n").arg(program).arg(timeoutMs);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.code = process.exitCode();
    }
    run.out += QString::fromUtf8(process.readAllStandardOutput());
    run.err += QString::fromUtf8(process.readAllStandardError());
    return run;
}

#ifdef KIV_BUILD_DIR
/// The host program of this build, empty when it is not built.
inline QString hostProgram()
{
    // another build's host, to run the same tests on it (a fault reproduced on an older build)
    if (const QString other = qEnvironmentVariable("KIV_HOST_PROGRAM"); !other.isEmpty())
        return other;
    for (const char *place : {"/tools/kiv-host", "/tools/kiv-host/kiv-host"}) {
        const QFileInfo info(QStringLiteral(KIV_BUILD_DIR) + QString::fromLatin1(place));
        if (info.isFile() && info.isExecutable())
            return info.filePath();
    }
    return {};
}
#endif
