#include "StatementTrace.h"

#include "platform/Failure.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QHash>
#include <QProcess>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

void StatementTrace::start()
{
    m_statements.clear();
    Platform::Query::setTrace([this](const QString &sql, const QVariantList &values) {
        m_statements.append({sql, values});
    });
}

void StatementTrace::stop()
{
    Platform::Query::setTrace({});
}

QString StatementTrace::literal(const QVariant &value, Platform::DbKind kind)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString();
    case QMetaType::Float:
    case QMetaType::Double:
        return QLocale::c().toString(value.toDouble(), 'g', 17);
    case QMetaType::QDateTime: {
        const QString text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        return kind == Platform::DbKind::PostgreSQL ? QStringLiteral("TIMESTAMP '%1'").arg(text)
                                                    : QStringLiteral("'%1'").arg(text.left(19));
    }
    case QMetaType::QDate:
        return QStringLiteral("'%1'").arg(value.toDate().toString(Qt::ISODate));
    default:
        break;
    }
    QString text = value.toString();
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

namespace {

/// Copies sql, handing each "?" outside quotes and comments to placeholder.
template<typename F>
QString replacePlaceholders(const QString &sql, F placeholder)
{
    QString out;
    out.reserve(sql.size() + 64);
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // quoted text or name, a doubled quote inside: copied as it stands
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += QStringView(sql).mid(i, qMin(j, n - 1) - i + 1);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const int j = int(sql.indexOf(QLatin1Char('\n'), i));
            out += QStringView(sql).mid(i, (j < 0 ? n : j) - i);
            i = (j < 0 ? n : j) - 1;
        } else if (c == QLatin1Char('?')) {
            out += placeholder();
        } else {
            out += c;
        }
    }
    return out;
}

QString terminated(QString sql)
{
    sql = sql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    // the ";" on a line of its own: a comment on the statement's last line cannot swallow it
    return sql + QStringLiteral("\n;\n");
}

/// What the PostgreSQL driver runs as a prepared statement: PREPARE takes only these.
bool preparable(const QString &sql)
{
    static const QStringList heads = {QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                      QStringLiteral("DELETE"), QStringLiteral("WITH"), QStringLiteral("VALUES")};
    const QString head = sql.trimmed().section(QRegularExpression(QStringLiteral("\\s|\\(")), 0, 0).toUpper();
    return heads.contains(head);
}

} // namespace

QString StatementTrace::inlined(const QString &sql, const QVariantList &values, Platform::DbKind kind)
{
    int next = 0;
    const QString out = replacePlaceholders(sql, [&] {
        if (next >= values.size())
            throw Platform::Failure(QStringLiteral("faltam valores para a instrução: %1").arg(sql));
        return literal(values[next++], kind);
    });
    if (next != values.size())
        throw Platform::Failure(QStringLiteral("sobram valores para a instrução: %1").arg(sql));
    return out;
}

QString StatementTrace::numbered(const QString &sql, int &count)
{
    count = 0;
    return replacePlaceholders(sql, [&] { return QStringLiteral("$%1").arg(++count); });
}

void StatementTrace::beginScript(Platform::DbKind kind, const QString &file)
{
    m_kind = kind;
    m_prepared.clear();
    m_script = std::make_unique<QFile>(file);
    if (!m_script->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Platform::Failure(QStringLiteral("não foi possível gravar %1").arg(file));
    QString out;
    if (kind == Platform::DbKind::PostgreSQL) {
        out += QStringLiteral("\\set ON_ERROR_STOP 1\n\\o /dev/null\n");
        // the driver sets the session's zone to this computer's (its own statement, not traced)
        out += terminated(QStringLiteral("SELECT set_config('TimeZone', %1, false)")
                              .arg(literal(QString::fromUtf8(QTimeZone::systemTimeZoneId()), kind)));
    } else {
        out += QStringLiteral(".bail on\n.headers off\n.mode list\n.output /dev/null\n");
    }
    m_script->write(out.toUtf8());
}

void StatementTrace::startClient(const QStringList &command, const QProcessEnvironment &env)
{
    m_client = std::make_unique<QProcess>();
    m_client->setProcessEnvironment(env);
    m_client->setProcessChannelMode(QProcess::SeparateChannels);
    m_client->start(command.first(), command.mid(1));
    if (!m_client->waitForStarted(30000))
        throw Platform::Failure(QStringLiteral("%1 não iniciou").arg(command.first()));
    m_script->flush();
    QFile head(m_script->fileName());
    head.open(QIODevice::ReadOnly);
    m_client->write(head.readAll());  // the session's set-up, written before the client started
}

void StatementTrace::write(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    m_script->write(bytes);
    if (m_client)
        m_client->write(bytes);
}

/// The client's next line that starts with word (its rest), waiting as long as it takes.
QString StatementTrace::waitFor(const QString &word)
{
    for (;;) {
        if (m_client->bytesToWrite() > 0)
            m_client->waitForBytesWritten(100);
        while (m_client->canReadLine()) {
            const QString line = QString::fromUtf8(m_client->readLine()).trimmed();
            if (line.startsWith(word + QLatin1Char(' ')))
                return line.mid(word.size() + 1);
        }
        if (m_client->state() != QProcess::Running)
            throw Platform::Failure(QStringLiteral("a reprodução parou (%1): %2")
                                        .arg(m_script->fileName(), QString::fromUtf8(m_client->readAllStandardError())));
        m_client->waitForReadyRead(1000);
    }
}

QString StatementTrace::converted()
{
    const bool pg = m_kind == Platform::DbKind::PostgreSQL;
    QString out;
    for (const Statement &st : std::as_const(m_statements)) {
        if (!pg || !preparable(st.sql)) {
            out += terminated(inlined(st.sql, st.values, m_kind));
            continue;
        }
        int count = 0;
        const QString sql = numbered(st.sql, count);
        if (count != st.values.size())
            throw Platform::Failure(QStringLiteral("valores e parâmetros não batem: %1").arg(st.sql));
        QString &name = m_prepared[sql];
        if (name.isEmpty()) {
            name = QStringLiteral("kiv_s%1").arg(m_prepared.size());
            out += QStringLiteral("PREPARE %1 AS\n").arg(name) + terminated(sql);
        }
        QStringList values;
        for (const QVariant &v : st.values)
            values << literal(v, m_kind);
        out += terminated(values.isEmpty() ? QStringLiteral("EXECUTE %1").arg(name)
                                           : QStringLiteral("EXECUTE %1 (%2)").arg(name, values.join(QStringLiteral(", "))));
    }
    m_statements.clear();
    return out;
}

void StatementTrace::flush()
{
    if (!m_script)
        return;
    // a long stretch in pieces: the text of a whole one would outweigh the board it measures
    QList<Statement> pending;
    pending.swap(m_statements);
    for (qsizetype i = 0; i < pending.size(); i += 500) {
        m_statements = pending.mid(i, 500);
        write(converted());
    }
}

double StatementTrace::mark(bool start)
{
    if (!m_script)
        return -1;
    const bool pg = m_kind == Platform::DbKind::PostgreSQL;
    if (start) {
        flush();
        if (!m_client)
            return -1;
        // the untimed statements played to their end before the run goes on
        const QString tag = QString::number(++m_syncs);
        m_client->write((pg ? QStringLiteral("\\echo sync %1\n")
                            : QStringLiteral(".output\n.print sync %1\n.output /dev/null\n")).arg(tag).toUtf8());
        while (waitFor(QStringLiteral("sync")) != tag) {
        }
        return -1;
    }
    // SQLite's clock has milliseconds; the marks go to the standard output, the rest nowhere
    const QString begin = pg ? QStringLiteral("SELECT extract(epoch FROM clock_timestamp()) * 1000 AS kiv_t0 \\gset\n")
                             : QStringLiteral(".output\nSELECT 'start ' || CAST((julianday('now') - 2440587.5) * 86400000.0 "
                                              "AS INTEGER);\n.output /dev/null\n");
    const QString end = pg ? QStringLiteral("SELECT round(extract(epoch FROM clock_timestamp()) * 1000 - :kiv_t0, 3) AS "
                                            "kiv_d \\gset\n\\echo floor :kiv_d\n")
                           : QStringLiteral(".output\nSELECT 'end ' || CAST((julianday('now') - 2440587.5) * 86400000.0 "
                                            "AS INTEGER);\n.output /dev/null\n");
    write(begin + converted() + end);
    if (!m_client)
        return -1;
    if (pg)
        return waitFor(QStringLiteral("floor")).toDouble();
    const double from = waitFor(QStringLiteral("start")).toDouble();
    return waitFor(QStringLiteral("end")).toDouble() - from;
}

void StatementTrace::endScript()
{
    flush();
    if (m_script && !m_script->flush())
        throw Platform::Failure(QStringLiteral("não foi possível gravar %1").arg(m_script->fileName()));
    m_script.reset();
    if (m_client) {
        m_client->closeWriteChannel();
        if (!m_client->waitForFinished(600000) || m_client->exitStatus() != QProcess::NormalExit
            || m_client->exitCode() != 0)
            throw Platform::Failure(QStringLiteral("a reprodução falhou: %1").arg(QString::fromUtf8(m_client->readAllStandardError())));
        m_client.reset();
    }
}

QString StatementTrace::script(Platform::DbKind kind, int from, int to) const
{
    if (to < 0)
        to = size();
    QString out;
    for (int i = from; i < to; ++i) {
        QString sql = inlined(m_statements[i].sql, m_statements[i].values, kind).trimmed();
        while (sql.endsWith(QLatin1Char(';')))
            sql.chop(1);
        // the ";" on a line of its own: a comment on the statement's last line cannot swallow it
        out += sql + QStringLiteral("\n;\n");
    }
    return out;
}
