/*
 * Runs SQL statements with named parameters over Qt SQL and hands back their results row by row or
 * gathered into a packet. Named placeholders become positional ones, and the prepared statement is
 * reused until its text or the connection's generation changes. Opening a result also reads its
 * columns, whose types decide how a cell's value is converted. A driver error drops the prepared
 * statement and is raised through the connection. The connection's closing signal drops it as
 * well, so the statement is gone before the Qt connection is removed.
 */
#include "Query.h"

#include "platform/Failure.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {

namespace {

// Fixed width with the largest unit first, so for four-digit years the stored texts sort in the
// order of time. parseSqliteDateTime reads this form back.
const QString kSqliteDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A digit cannot start a name, so the colon in "[1:2]" is not taken for a placeholder.
bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// SQLite keeps date-times as text; the suite names date-time columns DT..., or DATA.
bool sqliteDateTimeName(const QString &name)
{
    // The prefix matches in any case, but the whole name only as "DATA" or "Data". Text in a
    // matching column that does not parse reads as an invalid date-time.
    return name.startsWith(QLatin1String("DT"), Qt::CaseInsensitive)
        || name == QLatin1String("DATA") || name == QLatin1String("Data");
}

/// The ASCII digits at [at, at + count) as a number, or -1 when one is no digit.
int digitsAt(QStringView text, qsizetype at, int count)
{
    // There is no bounds check here: callers test the length of the text first. Since the digits
    // read cannot make a negative number, -1 is free to mean failure.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

// The forms QDateTime::fromString takes with "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz",
// "yyyy-MM-dd HH:mm" and "yyyy-MM-dd", with a blank or a "T" before the time, read at fixed positions: every field has all its digits,
// the year may carry a minus sign, a local time that does not exist (a DST gap) is no value and a
// date alone stands at the start of its day.
QDateTime Query::parseSqliteDateTime(QStringView text)
{
    // The sign is cut off so that the fixed positions hold for both cases: "-0044-03-15" is read
    // as "0044-03-15" and the year negated afterwards.
    const bool negative = !text.isEmpty() && text[0] == u'-';
    const QStringView s = negative ? text.mid(1) : text;
    const qsizetype n = s.size();
    // The four lengths are date alone (10), to the minute (16), to the second (19) and to the
    // millisecond (23). This test comes before any indexing, which makes s[4] and s[7] valid.
    if ((n != 10 && n != 16 && n != 19 && n != 23) || s[4] != u'-' || s[7] != u'-')
        return {};
    const int y = digitsAt(s, 0, 4), mo = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    if (y < 0 || mo < 0 || d < 0)
        return {};
    const QDate date(negative ? -y : y, mo, d);
    if (!date.isValid())
        return {};
    // startOfDay rather than 00:00, because in some time zones a clock change skips midnight and
    // the day starts later.
    if (n == 10)
        return date.startOfDay();
    // the ISO form ("2027-01-04T18:33:19") that some tills write is the same date-time
    if ((s[10] != u' ' && s[10] != u'T') || s[13] != u':' || (n >= 19 && s[16] != u':') || (n == 23 && s[19] != u'.'))
        return {};
    const int h = digitsAt(s, 11, 2), mi = digitsAt(s, 14, 2);
    // Parts the text is too short to hold count as zero: "2027-01-04 18:33" gives 18:33:00.000.
    const int se = n >= 19 ? digitsAt(s, 17, 2) : 0, ms = n == 23 ? digitsAt(s, 20, 3) : 0;
    if (h < 0 || mi < 0 || se < 0 || ms < 0)
        return {};
    const QTime time(h, mi, se, ms);
    if (!time.isValid())
        return {};
    const QDateTime value(date, time);
    // QDateTime may shift a local time that falls in a clock change's gap, for example 02:30 to
    // 03:30, and still call it valid. Comparing both parts with what was read catches that.
    if (!value.isValid() || value.date() != date || value.time() != time)
        return {};
    return value;
}

namespace {

// Types not listed, such as a time alone or bytes, are treated as text.
FieldType fieldTypeOf(const QSqlField &field)
{
    switch (field.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldType::Integer;
    case QMetaType::Float:
    case QMetaType::Double:
        return FieldType::Float;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    default:
        return FieldType::String;
    }
}

// Brings a driver's value to the one C++ type of its column type: qlonglong, double, QDateTime or
// QString. A null becomes an invalid QVariant whatever the column type.
QVariant convertValue(const QVariant &value, FieldType type)
{
    if (value.isNull())
        return {};
    switch (type) {
    case FieldType::Integer: return value.toLongLong();
    case FieldType::Float: return value.toDouble();
    case FieldType::DateTime:
        if (value.metaType().id() == QMetaType::QDateTime)
            return value;
        if (value.metaType().id() == QMetaType::QDate)
            return value.toDate().startOfDay();
        // Reached when the column was typed as a date-time but the driver gave something else, as
        // SQLite does with text.
        return Query::parseSqliteDateTime(value.toString());
    case FieldType::String:
        if (value.metaType().id() == QMetaType::QString)
            return value;
        break;
    }
    return value.toString();
}

// PostgreSQL folds unquoted names to lower case; give them back as the statement spells them.
QHash<QString, QString> spellings(const QString &sql)
{
    QHash<QString, QString> out;
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    for (auto it = word.globalMatch(sql); it.hasNext();) {
        const QString spelled = it.next().captured();
        const QString lower = spelled.toLower();
        // The first spelling in the statement wins: with "select Nome ... order by NOME" the
        // server's "nome" is given back as "Nome".
        if (!out.contains(lower))
            out.insert(lower, spelled);
    }
    return out;
}

} // namespace

// Turns "a = :p_x or b = :P_X" into "a = ? or b = ?" with the names P_X, P_X. A repeated name is
// listed once per occurrence, so names[i] belongs to the i-th "?" and run() can bind by position.
// Quoted text and comments are copied untouched, colons included.
Query::Placeholders Query::parsePlaceholders(const QString &sql)
{
    Placeholders out;
    out.sql.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    // Copies from i up to end and moves i there, so each branch only has to find where its piece
    // stops.
    auto copyUntil = [&](int end) {
        out.sql += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // quoted text or name; a doubled quote stays inside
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
            // j stands on the closing quote, or at n when the quote is never closed; the limit
            // keeps the copy inside the text.
            copyUntil(qMin(j + 1, n));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            copyUntil(j < 0 ? n : j);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            copyUntil(j < 0 ? n : j + 2);
        } else if (c == QLatin1Char(':')) {
            // PostgreSQL's cast "::" and the assignment ":=" are copied as a pair; otherwise the
            // second colon of "x::date" would start a placeholder named DATE.
            if (i + 1 < n && (sql[i + 1] == QLatin1Char(':') || sql[i + 1] == QLatin1Char('='))) {
                copyUntil(i + 2);
            } else if (i + 1 < n && isNameStart(sql[i + 1])) {
                int j = i + 1;
                while (j < n && isNameChar(sql[j]))
                    ++j;
                out.names << sql.mid(i + 1, j - i - 1).toUpper();
                out.sql += QLatin1Char('?');
                // i moves without copyUntil because the name must not reach the output.
                i = j;
            } else {
                copyUntil(i + 1);
            }
        } else {
            copyUntil(i + 1);
        }
    }
    return out;
}

struct Query::Private
{
    Connection &connection;
    QString name;
    QString sql;
    QHash<QString, QVariant> params;
    std::unique_ptr<QSqlQuery> query;
    QString preparedSql;   // the SQL the prepared statement was made of
    // The connection's generation when the statement was prepared; a different one now means it
    // belongs to an earlier session.
    quint64 preparedGeneration = 0;
    // Upper-case parameter names, one for each "?" of the prepared text, in order.
    QStringList names;
    QMetaObject::Connection closing;
    bool active = false;
    bool eof = true;
    // Index of the current row, -1 before the first fetch.
    int row = -1;
    // per column of the open result
    QList<PacketColumn> columns;

    explicit Private(Connection &c) : connection(c) {}

    // Forgets the result and the prepared statement but keeps the SQL text and the parameters, so
    // the next run() can prepare again. Calling it twice does no harm.
    void drop()
    {
        active = false;
        eof = true;
        row = -1;
        columns.clear();
        query.reset();
        preparedSql.clear();
    }

    [[noreturn]] void fail(const QSqlError &error)
    {
        // Copied first, since drop() destroys the statement the error came from.
        const QSqlError copy = error;
        // read before the statement goes: an ODBC driver keeps the SQLSTATE with the statement
        const QString state = connection.sqlState(copy, query ? query->result() : nullptr);
        // Comes before raise(), which may forget a lost connection: no statement should still be
        // using it then.
        drop();
        connection.raise(copy, state);
    }

    // The value as the driver of this database should receive it. SQLite gets dates as text in the
    // stored form, so a date is bound as "2027-01-04 00:00:00", and fractions of a second are left
    // out.
    QVariant bindable(const QVariant &value) const
    {
        const DbKind kind = connection.kind();
        if (value.isNull() || !value.isValid()) {
            // ODBC needs a typed null to describe the parameter
            if (kind == DbKind::SQLServer || kind == DbKind::Oracle || kind == DbKind::Unknown)
                return value.isValid() ? value : QVariant(QMetaType::fromType<QString>());
            return value.isValid() ? value : QVariant();
        }
        if (kind == DbKind::SQLite) {
            if (value.metaType().id() == QMetaType::QDateTime)
                return value.toDateTime().toString(kSqliteDateTimeFormat);
            if (value.metaType().id() == QMetaType::QDate)
                return value.toDate().startOfDay().toString(kSqliteDateTimeFormat);
        }
        return value;
    }

    void readColumns()
    {
        columns.clear();
        const QSqlRecord record = query->record();
        const bool folded = connection.kind() == DbKind::PostgreSQL;
        const QHash<QString, QString> spelled = folded ? spellings(preparedSql) : QHash<QString, QString>();
        for (int i = 0; i < record.count(); ++i) {
            const QSqlField field = record.field(i);
            PacketColumn column;
            column.name = field.name();
            // Only an all lower-case name can have been folded. One with capitals was quoted in
            // the statement and already has its right spelling.
            if (folded && column.name == column.name.toLower())
                column.name = spelled.value(column.name, column.name);
            column.type = fieldTypeOf(field);
            if (column.type == FieldType::String && connection.kind() == DbKind::SQLite && sqliteDateTimeName(column.name))
                column.type = FieldType::DateTime;
            // Drivers give -1 for an unknown length; it becomes 0, which packet() takes as a sign
            // to measure the values.
            column.size = column.type == FieldType::String ? qMax(0, field.length()) : 0;
            columns << column;
        }
    }

    QVariant cell(int index) const
    {
        return convertValue(query->value(index), columns[index].type);
    }
};

namespace {
Query::Trace g_trace;
// Counts attempts, since run() adds to it before executing.
std::atomic<quint64> g_statements = 0; // counted on every thread that runs statements
} // namespace

void Query::setTrace(Trace trace) { g_trace = std::move(trace); }

quint64 Query::statementCount() { return g_statements; }

// Does the counting and tracing of run() without running anything.
void Query::noteStatement(const QString &sql, const QVariantList &values)
{
    ++g_statements;
    if (g_trace)
        g_trace(sql, values);
}

Query::Query(Connection &connection, QString name)
    : d(new Private(connection))
{
    d->name = std::move(name);
    Private *p = d;
    // The handler keeps a bare pointer to the private data, which is why the destructor
    // disconnects it before deleting.
    d->closing = QObject::connect(&connection, &Connection::aboutToClose, &connection, [p] { p->drop(); });
}

Query::~Query()
{
    QObject::disconnect(d->closing);
    delete d;
}

const QString &Query::name() const { return d->name; }

Connection &Query::connection() const { return d->connection; }

void Query::setSql(const QString &sql)
{
    // Setting the same text again keeps the prepared statement and even an open result; a new text
    // drops both.
    if (sql == d->sql)
        return;
    d->drop();
    d->sql = sql;
}

const QString &Query::sql() const { return d->sql; }

void Query::prepare()
{
    // Opened first, because a reconnection raises the generation compared in the next line.
    d->connection.open();
    if (d->query && d->preparedSql == d->sql && d->preparedGeneration == d->connection.generation())
        return;
    d->drop();
    const Placeholders parsed = parsePlaceholders(d->sql);
    auto query = std::make_unique<QSqlQuery>(d->connection.database());
    // Set before preparing, as Qt asks. Rows are then not cached, so going back means running the
    // statement again.
    query->setForwardOnly(true);
    query->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    // The new statement stays local until it is prepared, so a failure leaves no half-made one
    // behind.
    bool prepared = false;
    {
        Connection::Waiting waiting(d->connection);
        prepared = query->prepare(parsed.sql);
    }
    if (!prepared)
        d->fail(query->lastError());
    d->query = std::move(query);
    d->names = parsed.names;
    d->preparedSql = d->sql;
    d->preparedGeneration = d->connection.generation();
}

void Query::setParam(const QString &name, const QVariant &value)
{
    // Upper case here and in parsePlaceholders makes parameter names case-insensitive.
    d->params.insert(name.toUpper(), value);
}

QVariant Query::param(const QString &name) const
{
    return d->params.value(name.toUpper());
}

void Query::clearParams()
{
    d->params.clear();
}

// Unlike close(), also gives up the prepared statement and the parameters; the SQL text stays.
void Query::release()
{
    close();
    d->drop();
    d->params.clear();
}

void Query::run()
{
    close();
    d->connection.open();
    // Called before prepare() and the binding, so a text or parameters it changes still count for
    // this run.
    if (beforeOpen)
        beforeOpen(*this);
    prepare();
    // A name that was never set looks up as an invalid QVariant and is bound as null.
    for (int i = 0; i < d->names.size(); ++i)
        d->query->bindValue(i, d->bindable(d->params.value(d->names[i])));
    ++g_statements;
    if (g_trace)
        g_trace(d->query->lastQuery(), d->query->boundValues());
    bool ran = false;
    {
        Connection::Waiting waiting(d->connection);
        ran = d->query->exec();
    }
    if (!ran)
        d->fail(d->query->lastError());
}

void Query::open()
{
    run();
    d->readColumns();
    // Must be set before next(), which does nothing on an inactive query. With row at -1, next()
    // fetches although eof is still true.
    d->active = true;
    d->row = -1;
    next();
}

void Query::close()
{
    if (d->query && d->query->isActive()) {
        // the rows not read yet are read and dropped
        Connection::Waiting waiting(d->connection);
        // Ends the result but keeps the statement prepared, so the next run() only binds and
        // executes.
        d->query->finish();
    }
    d->active = false;
    d->eof = true;
    d->row = -1;
}

bool Query::active() const { return d->active; }

void Query::first()
{
    if (!d->active)
        throw Failure(QStringLiteral("Consulta fechada."));
    if (d->row == 0)
        return;
    // the result reads forward only: run it again
    open();
}

void Query::next()
{
    // eof alone is not enough to stop: it is also true just after open(), when row is still -1 and
    // nothing was fetched.
    if (!d->active || (d->eof && d->row >= 0))
        return;
    bool more = false;
    {
        // rows come one by one as the server sends them
        Connection::Waiting waiting(d->connection);
        more = d->query->next();
    }
    if (more) {
        ++d->row;
        d->eof = false;
        return;
    }
    // The driver's next() returns false both at the end and on a failure; only the error tells
    // them apart.
    if (d->query->lastError().isValid())
        d->fail(d->query->lastError());
    d->eof = true;
    // An empty result goes from -1 to 0, so another next() returns at once instead of asking the
    // driver again.
    d->row = qMax(d->row, 0);
}

bool Query::eof() const { return !d->active || d->eof; }

QVariant Query::value(const QString &column) const
{
    if (!d->active || d->eof)
        throw Failure(QStringLiteral("Não há registro corrente na consulta."));
    // Names compare without case, and when two columns share a name the first one wins.
    for (int i = 0; i < d->columns.size(); ++i)
        if (d->columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return d->cell(i);
    throw FieldNotFound(column);
}

// Reads from the current row to the end: on a query already open, rows passed earlier are not in
// the packet. It leaves the query active and at its end.
DataPacket Query::packet()
{
    if (!d->active)
        open();
    DataPacket packet;
    packet.columns = d->columns;
    const int count = int(d->columns.size());
    // A text already read in its column shares that one's storage: the lines of a large read
    // repeat most of their columns (branch, register, status, product, the order's own fields),
    // and would otherwise hold every copy. A column of texts that hardly repeat stops looking.
    constexpr int kTextosPorColuna = 2048;
    std::vector<QHash<QString, QVariant>> textos(count);
    std::vector<bool> repete(count, true);
    while (!eof()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i) {
            QVariant valor = d->cell(i);
            if (repete[i] && valor.metaType().id() == QMetaType::QString) {
                QHash<QString, QVariant> &vistos = textos[i];
                const QString &texto = *static_cast<const QString *>(valor.constData());
                const auto igual = vistos.constFind(texto);
                if (igual != vistos.constEnd()) {
                    // Copying the stored QVariant shares its string data, and the copy just read
                    // from the driver is freed.
                    valor = *igual;
                } else if (vistos.size() < kTextosPorColuna) {
                    vistos.insert(texto, valor);
                } else {
                    // The 2049th different text ends the search for this column and frees the
                    // table; rows already read keep what they share.
                    repete[i] = false;
                    vistos = {};
                }
            }
            row.append(std::move(valor));
        }
        packet.rows.append(std::move(row));
        next();
    }
    // a column whose type the database left open (SQLite) is as wide as its widest value
    for (int c = 0; c < packet.columns.size(); ++c) {
        PacketColumn &column = packet.columns[c];
        if (column.type != FieldType::String || column.size > 0)
            continue;
        int widest = 0;
        for (const QVariantList &row : packet.rows) // String cells are QString or null
            if (row[c].metaType().id() == QMetaType::QString)
                widest = qMax(widest, int(static_cast<const QString *>(row[c].constData())->size()));
        // 255 is the least width given: a widest value of 40 characters gives 255, one of 600
        // gives 600.
        column.size = qMax(widest, 255);
    }
    return packet;
}

int Query::execute()
{
    run();
    // Read before finish(), after which Qt reports -1 for an inactive query.
    const int affected = d->query->numRowsAffected();
    d->query->finish();
    return affected;
}

} // namespace Platform
