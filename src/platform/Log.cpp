#include "Log.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <systemd/sd-journal.h>

Q_LOGGING_CATEGORY(lcKiv, "kiv", QtWarningMsg)

namespace Platform {

namespace {

std::FILE *logOut = stderr;
bool toJournal = false;
QByteArray identifier;

/// True when standard error is the stream systemd connected to the journal (systemd.exec(5):
/// JOURNAL_STREAM holds its device and inode), and not a file or pipe it was redirected to.
bool stderrIsJournal()
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = stream.indexOf(':');
    if (colon <= 0)
        return false;
    bool devOk = false, inoOk = false;
    const qulonglong dev = stream.left(colon).toULongLong(&devOk);
    const qulonglong ino = stream.mid(colon + 1).toULongLong(&inoOk);
    struct stat st{};
    return devOk && inoOk && fstat(STDERR_FILENO, &st) == 0 && qulonglong(st.st_dev) == dev && qulonglong(st.st_ino) == ino;
}

/// Notices of Qt's SQL drivers and of its paths that tell nothing a technician can act on: the
/// driver's complaint about each statement it cannot free on a broken connection (the log says
/// once that the connection is gone), and the runtime folder a command run from cron has not.
bool isQtNoise(const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrncmp(context.category, "qt.sql", 6) == 0)
        return true;
    static const char *const starts[] = {"Unable to free statement", "QPSQLDriver::", "QPSQLResult",
                                         "QODBCDriver::", "QODBCResult::", "QSqlQuery::",
                                         "QStandardPaths: XDG_RUNTIME_DIR not set"};
    for (const char *start : starts)
        if (message.startsWith(QLatin1String(start)))
            return true;
    return false;
}

int journalPriority(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return LOG_DEBUG;
    case QtInfoMsg: return LOG_INFO;
    case QtWarningMsg: return LOG_WARNING;
    case QtCriticalMsg: return LOG_ERR;
    case QtFatalMsg: return LOG_CRIT;
    }
    return LOG_NOTICE;
}

void programLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isQtNoise(context, message) && !lcKiv().isDebugEnabled())
        return;
    if (toJournal) {
        const bool named = context.category && qstrcmp(context.category, "default") != 0;
        const QByteArray text = (named ? QByteArray(context.category) + ": " : QByteArray()) + message.toUtf8();
        if (sd_journal_send("MESSAGE=%s", text.constData(), "PRIORITY=%i", journalPriority(type),
                            "SYSLOG_IDENTIFIER=%s", identifier.constData(), "QT_CATEGORY=%s",
                            context.category ? context.category : "default", nullptr) >= 0)
            return;
        // The journal's socket refused it: the line goes to the stream, with its priority.
        std::fprintf(logOut, "<%d>%s\n", journalPriority(type), text.constData());
        std::fflush(logOut);
        return;
    }
    // A message of several lines (the drivers' are) keeps them under its date, indented.
    QString text = qFormatLogMessage(type, context, message);
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    text.replace(QLatin1Char('\n'), QLatin1String("\n    "));
    const QByteArray line = text.toLocal8Bit();
    std::fprintf(logOut, "%s\n", line.constData());
    std::fflush(logOut);
}

} // namespace

void applyLogRules(const QString &file)
{
    QFile rules(file);
    if (!rules.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QString text = QString::fromUtf8(rules.readAll());
    // "kiv=true" in the file is the support log without its debug lines (short lock waits, one
    // per transaction); "kiv.debug=true" asks for them.
    if (!text.contains(QLatin1String("kiv.debug")))
        text += QLatin1String("\nkiv.debug=false\n");
    QLoggingCategory::setFilterRules(text);
}

void useProgramLog(std::FILE *out)
{
    logOut = out;
    toJournal = out == stderr && stderrIsJournal();
    // the program's name, known before its application object is
    identifier = program_invocation_short_name;
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"))
        qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-category}%{category}: %{endif}%{message}"));
    qInstallMessageHandler(programLog);
}

void FailureSpell::failed(const QString &warning)
{
    if (m_failures++ == 0) {
        m_since.start();
        qCWarning(lcKiv).noquote() << warning;
    }
}

void FailureSpell::succeeded()
{
    if (m_failures == 0)
        return;
    qCWarning(lcKiv).noquote() << m_ended.arg(m_since.elapsed() / 1000).arg(m_failures);
    m_failures = 0;
}

} // namespace Platform
