/*
 * Turns the SQL that Platform::Query reports into text a command-line database client can play,
 * and times stretches of it. Traced statements gather in m_statements until a flush, a mark or the
 * end of the script takes them out, renders them for m_kind and writes them to a session's file
 * and, if one runs, to its client. Two sessions share this path: the floor plays what was traced,
 * the limit plays a substitute for each timed stretch. beginScript comes first because it sets the
 * kind for all later rendering, and a session's script must be open before its client starts.
 */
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
    // The hook holds this object's address, so the object must stay in place until stop() puts an
    // empty function there.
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
        // 17 significant digits bring a double back unchanged, and the C locale guarantees a
        // decimal point whatever the computer's settings.
        return QLocale::c().toString(value.toDouble(), 'g', 17);
    case QMetaType::QDateTime: {
        const QString text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        // Only PostgreSQL keeps the milliseconds. Elsewhere the first 19 characters remain, so a
        // time of 12:30:45.678 is written as 12:30:45.
        return kind == Platform::DbKind::PostgreSQL ? QStringLiteral("TIMESTAMP '%1'").arg(text)
                                                    : QStringLiteral("'%1'").arg(text.left(19));
    }
    case QMetaType::QDate:
        return QStringLiteral("'%1'").arg(value.toDate().toString(Qt::ISODate));
    default:
        break;
    }
    QString text = value.toString();
    // Doubling the quotes keeps the literal closed where it should be: d'água becomes 'd''água'.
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
            // In 'a''b' the doubled quote is stepped over as a pair, so j stops at the last quote
            // and a "?" in between stays text.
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
            // Without a closing quote j reaches n; the qMin then copies just up to the last
            // character.
            out += QStringView(sql).mid(i, qMin(j, n - 1) - i + 1);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const int j = int(sql.indexOf(QLatin1Char('\n'), i));
            out += QStringView(sql).mid(i, (j < 0 ? n : j) - i);
            // Stops one short of the line break, so the loop's ++i lands on it and copies it as an
            // ordinary character. With no line break left, the loop ends.
            i = (j < 0 ? n : j) - 1;
        } else if (c == QLatin1Char('?')) {
            // Called strictly from left to right, which lets callers count or hand out values by
            // position.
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
    // The head ends at the first blank or parenthesis, so "values(1)" gives VALUES. A statement
    // that opens with a comment or a parenthesis gives a head outside the list and is played with
    // its values in place.
    const QString head = sql.trimmed().section(QRegularExpression(QStringLiteral("\\s|\\(")), 0, 0).toUpper();
    return heads.contains(head);
}

} // namespace

QString StatementTrace::inlined(const QString &sql, const QVariantList &values, Platform::DbKind kind)
{
    int next = 0;
    const QString out = replacePlaceholders(sql, [&] {
        // Values and placeholders must match exactly: too few stops here, too many is caught after
        // the copy. A shifted value would otherwise yield a script that runs but does something
        // else.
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
    // The increment comes first, as PostgreSQL counts from $1: "a = ? AND b = ?" becomes "a = $1
    // AND b = $2" and count ends at 2.
    return replacePlaceholders(sql, [&] { return QStringLiteral("$%1").arg(++count); });
}

QString StatementTrace::header() const
{
    QString out;
    if (m_kind == Platform::DbKind::PostgreSQL) {
        // Stopping at the first error ends the client, which waitFor and finish then report. \o
        // diverts query results but not \echo, so the sync and time marks still reach standard
        // output.
        out += QStringLiteral("\\set ON_ERROR_STOP 1\n\\o /dev/null\n");
        // the driver sets the session's zone to this computer's (its own statement, not traced)
        out += terminated(QStringLiteral("SELECT set_config('TimeZone', %1, false)")
                              .arg(literal(QString::fromUtf8(QTimeZone::systemTimeZoneId()), m_kind)));
    } else {
        // Here .output diverts .print as well, so each mark switches the output back on for its
        // own line and off again.
        out += QStringLiteral(".bail on\n.headers off\n.mode list\n.output /dev/null\n");
    }
    return out;
}

void StatementTrace::beginScript(Platform::DbKind kind, const QString &file)
{
    // Set before header() is called, which picks the client's commands by it.
    m_kind = kind;
    // Prepared statements live in one client session, so names from an earlier script must not be
    // reused.
    m_floor.prepared.clear();
    m_floor.script = std::make_unique<QFile>(file);
    if (!m_floor.script->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Platform::Failure(QStringLiteral("não foi possível gravar %1").arg(file));
    m_floor.script->write(header().toUtf8());
}

void StatementTrace::beginLimit(const QString &file, Limit limit)
{
    m_limitOf = std::move(limit);
    m_limit.prepared.clear();
    m_limit.script = std::make_unique<QFile>(file);
    if (!m_limit.script->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Platform::Failure(QStringLiteral("não foi possível gravar %1").arg(file));
    // The header depends on the kind set by beginScript, so that call has to come before this one.
    m_limit.script->write(header().toUtf8());
}

void StatementTrace::start(Session &session, const QStringList &command, const QProcessEnvironment &env)
{
    session.client = std::make_unique<QProcess>();
    session.client->setProcessEnvironment(env);
    session.client->setProcessChannelMode(QProcess::SeparateChannels);
    session.client->start(command.first(), command.mid(1));
    if (!session.client->waitForStarted(30000))
        throw Platform::Failure(QStringLiteral("%1 não iniciou").arg(command.first()));
    // The file is read back through a second handle, which sees only what has left the first one's
    // buffer.
    session.script->flush();
    QFile head(session.script->fileName());
    head.open(QIODevice::ReadOnly);
    session.client->write(head.readAll());  // the session's set-up, written before the client started
}

void StatementTrace::startClient(const QStringList &command, const QProcessEnvironment &env)
{
    start(m_floor, command, env);
}

void StatementTrace::startLimitClient(const QStringList &command, const QProcessEnvironment &env)
{
    start(m_limit, command, env);
}

void StatementTrace::write(Session &session, const QString &text)
{
    // A session that was never begun is passed over, so flush() can write to the limit without
    // asking whether there is one.
    if (!session.script)
        return;
    const QByteArray bytes = text.toUtf8();
    session.script->write(bytes);
    // This only queues the bytes; waitFor pushes them out while it waits.
    if (session.client)
        session.client->write(bytes);
}

/// The client's next line that starts with word (its rest), waiting as long as it takes.
QString StatementTrace::waitFor(Session &session, const QString &word)
{
    QProcess &client = *session.client;
    for (;;) {
        // No event loop runs here, so a long script would stay in the process's buffer and the
        // awaited answer would not come.
        if (client.bytesToWrite() > 0)
            client.waitForBytesWritten(100);
        while (client.canReadLine()) {
            const QString line = QString::fromUtf8(client.readLine()).trimmed();
            // Lines that start otherwise are dropped for good, so marks must be awaited in the
            // order the client prints them. For "floor 12.345" and the word "floor" the result is
            // "12.345".
            if (line.startsWith(word + QLatin1Char(' ')))
                return line.mid(word.size() + 1);
        }
        // Checked after the buffered lines are read, so an answer printed just before the client
        // ended still counts.
        if (client.state() != QProcess::Running)
            throw Platform::Failure(QStringLiteral("a reprodução parou (%1): %2")
                                        .arg(session.script->fileName(), QString::fromUtf8(client.readAllStandardError())));
        // The one-second limit is no deadline; it only brings the loop round to look at pending
        // writes and the client's state again.
        client.waitForReadyRead(1000);
    }
}

QString StatementTrace::converted(const QList<Statement> &statements, Session &session) const
{
    const bool pg = m_kind == Platform::DbKind::PostgreSQL;
    QString out;
    for (const Statement &st : statements) {
        if (!pg || st.inlined || !preparable(st.sql)) {
            out += terminated(inlined(st.sql, st.values, m_kind));
            continue;
        }
        int count = 0;
        const QString sql = numbered(st.sql, count);
        // EXECUTE needs one value for each parameter, so a mismatch stops before anything of this
        // statement is written.
        if (count != st.values.size())
            throw Platform::Failure(QStringLiteral("valores e parâmetros não batem: %1").arg(st.sql));
        // Keyed by the numbered text without values, so the same SQL with other values finds its
        // existing name. A new key is inserted here with an empty name.
        QString &name = session.prepared[sql];
        if (name.isEmpty()) {
            // The new entry is already in the hash, so the size counts it: the first statement
            // becomes kiv_s1, the second kiv_s2.
            name = QStringLiteral("kiv_s%1").arg(session.prepared.size());
            // The PREPARE goes out with the first use, so a statement first met in a timed stretch
            // has its preparation timed too.
            out += QStringLiteral("PREPARE %1 AS\n").arg(name) + terminated(sql);
        }
        QStringList values;
        for (const QVariant &v : st.values)
            values << literal(v, m_kind);
        // PostgreSQL rejects empty parentheses after EXECUTE, hence the form without them.
        out += terminated(values.isEmpty() ? QStringLiteral("EXECUTE %1").arg(name)
                                           : QStringLiteral("EXECUTE %1 (%2)").arg(name, values.join(QStringLiteral(", "))));
    }
    return out;
}

void StatementTrace::flush()
{
    if (!m_floor.script)
        return;
    // a long stretch in pieces: the text of a whole one would outweigh the board it measures
    QList<Statement> pending;
    // The swap empties the trace, so no statement is written twice.
    pending.swap(m_statements);
    // 1200 statements go out as 500, 500 and 200; mid() shortens the last piece by itself.
    for (qsizetype i = 0; i < pending.size(); i += 500) {
        const QList<Statement> piece = pending.mid(i, 500);
        write(m_floor, converted(piece, m_floor));
        // Rendered anew instead of reusing the floor's text, because each session keeps its own
        // prepared names.
        write(m_limit, converted(piece, m_limit));
    }
}

void StatementTrace::sync(Session &session)
{
    if (!session.client)
        return;
    const bool pg = m_kind == Platform::DbKind::PostgreSQL;
    const QString tag = QString::number(++session.syncs);
    // Sent to the client alone and not to the script, which holds only statements and clock marks.
    session.client->write((pg ? QStringLiteral("\\echo sync %1\n")
                              : QStringLiteral(".output\n.print sync %1\n.output /dev/null\n")).arg(tag).toUtf8());
    // The client works through its input in order, so once its own tag comes back everything sent
    // earlier has been run.
    while (waitFor(session, QStringLiteral("sync")) != tag) {
    }
}

double StatementTrace::timed(Session &session, const QList<Statement> &statements)
{
    const bool pg = m_kind == Platform::DbKind::PostgreSQL;
    // SQLite's clock has milliseconds; the marks go to the standard output, the rest nowhere
    const QString begin = pg ? QStringLiteral("SELECT extract(epoch FROM clock_timestamp()) * 1000 AS kiv_t0 \\gset\n")
                             : QStringLiteral(".output\nSELECT 'start ' || CAST((julianday('now') - 2440587.5) * 86400000.0 "
                                              "AS INTEGER);\n.output /dev/null\n");
    const QString end = pg ? QStringLiteral("SELECT round(extract(epoch FROM clock_timestamp()) * 1000 - :kiv_t0, 3) AS "
                                            "kiv_d \\gset\n\\echo floor :kiv_d\n")
                           : QStringLiteral(".output\nSELECT 'end ' || CAST((julianday('now') - 2440587.5) * 86400000.0 "
                                            "AS INTEGER);\n.output /dev/null\n");
    // The whole text is built before any of it is sent, which keeps the cost of rendering out of
    // the measured time.
    write(session, begin + converted(statements, session) + end);
    if (!session.client)
        return -1;
    // psql keeps the first clock reading in a variable and prints the finished difference, so one
    // line is enough.
    if (pg)
        return waitFor(session, QStringLiteral("floor")).toDouble();
    // The start must be awaited first, since waiting for the end would discard it. Marks of 1000
    // and 1042 give 42 milliseconds.
    const double from = waitFor(session, QStringLiteral("start")).toDouble();
    return waitFor(session, QStringLiteral("end")).toDouble() - from;
}

double StatementTrace::mark(bool start)
{
    if (!m_floor.script)
        return -1;
    if (start) {
        // Whatever is still pending must leave now, or it would be counted in the stretch that
        // begins here.
        flush();
        // the untimed statements played to their end before the run goes on
        sync(m_floor);
        sync(m_limit);
        return -1;
    }
    QList<Statement> stretch;
    // Takes exactly the statements traced since the start mark, leaving the list empty for the
    // untimed ones that follow.
    stretch.swap(m_statements);
    const double floor = timed(m_floor, stretch);
    // the limit's turn, right after the floor's: the same refresh at its fewest statements
    m_lastLimit = m_limit.script && m_limitOf ? timed(m_limit, m_limitOf(stretch)) : -1;
    return floor;
}

void StatementTrace::finish(Session &session)
{
    // Buffered writes can fail late, for instance on a full disk, so the flush is checked before
    // the file is closed.
    if (session.script && !session.script->flush())
        throw Platform::Failure(QStringLiteral("não foi possível gravar %1").arg(session.script->fileName()));
    session.script.reset();
    if (session.client) {
        // End of input is what makes the client quit; it then has ten minutes to play what is
        // left.
        session.client->closeWriteChannel();
        if (!session.client->waitForFinished(600000) || session.client->exitStatus() != QProcess::NormalExit
            || session.client->exitCode() != 0)
            throw Platform::Failure(
                QStringLiteral("a reprodução falhou: %1").arg(QString::fromUtf8(session.client->readAllStandardError())));
        session.client.reset();
    }
}

void StatementTrace::endScript()
{
    flush();
    finish(m_floor);
    finish(m_limit);
}

QString StatementTrace::script(Platform::DbKind kind, int from, int to) const
{
    // The indexes count only statements still in memory: flush() and mark() empty the list.
    // Nothing is removed here, so the same range can be rendered again for another kind.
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
