/*
 * Keeps a typed table in memory and shows it through a cursor. The rows stay in insertion order in
 * one vector; a second vector lists the positions that pass the filter, in index order, and the
 * cursor moves over that view. Edits go to a buffer and reach the rows only at post(). Loading,
 * posting, deleting, re-sorting and refiltering recompute the view through rebuild(), then raise
 * the change signals, or note them while the controls are disabled. Row ids, not positions, tell
 * whether the current row is still the same one. Cursor moves, index changes and a filter put in
 * force post a pending edit first.
 */
#include "ClientDataSet.h"

#include "DateTimeText.h"
#include "TableFile.h"

#include <QHash>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Platform {

namespace {

// Date-times as numbers are days since 30/12/1899, the suite's convention.
const QDateTime &dayZero()
{
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return zero;
}

// The whole part counts days and the fraction is the part of a day: 31/12/1899 12:00 is 129600000
// ms after day zero, so 1.5. Earlier dates give negative numbers.
double toDays(const QDateTime &value)
{
    return double(dayZero().msecsTo(value)) / 86400000.0;
}

// Rounds to the nearest millisecond, because most day fractions have no exact double; truncating
// could return a moment one millisecond before the one toDays() was given.
QDateTime fromDays(double days)
{
    return dayZero().addMSecs(qint64(std::llround(days * 86400000.0)));
}

QString floatText(double value)
{
    // Fifteen significant digits hide the binary rest of a decimal fraction, so 0.1 + 0.2 reads
    // "0,3". The 'g' format drops trailing zeros and goes over to exponents for large values: 1e15
    // reads "1e+15".
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

// Takes a comma or a point as the decimal sign, and no thousands separators: "1.234,5" becomes
// "1.234.5" and is refused. out is written even then, so read it only after true.
bool parseFloat(QString text, double &out)
{
    text = text.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    out = text.toDouble(&ok);
    return ok && std::isfinite(out);
}

QString typeWord(FieldType type)
{
    switch (type) {
    case FieldType::String: return QStringLiteral("texto");
    case FieldType::Integer: return QStringLiteral("inteiro");
    case FieldType::Float: return QStringLiteral("número");
    case FieldType::DateTime: return QStringLiteral("data e hora");
    }
    return QString();
}

// Callers pass Integer, Float or DateTime, the types a text can fail to become, so the default
// branch means a date-time. Both arguments go into one arg() call: a "%2" inside the user's text
// then stays as typed, where chained calls would replace it.
Failure badText(const QString &text, FieldType type, const QString &field)
{
    switch (type) {
    case FieldType::Integer:
        return Failure(QStringLiteral("'%1' não é um valor inteiro válido para o campo '%2'.").arg(text, field));
    case FieldType::Float:
        return Failure(QStringLiteral("'%1' não é um número válido para o campo '%2'.").arg(text, field));
    default:
        return Failure(QStringLiteral("'%1' não é uma data e hora válida para o campo '%2'.").arg(text, field));
    }
}

Failure badAccess(const QString &field, FieldType from, FieldType as)
{
    return Failure(QStringLiteral("O campo '%1' (%2) não pode ser usado como %3.")
                       .arg(field, typeWord(from), typeWord(as)));
}

// Gives a null as "". The equality filter builds its row keys with these texts for columns that
// are not String, so a change of format here also changes which rows setFilterEquals() finds.
QString textOf(const QVariant &value, FieldType type)
{
    if (value.isNull())
        return QString();
    switch (type) {
    case FieldType::String: return value.toString();
    case FieldType::Integer: return QString::number(value.toLongLong());
    case FieldType::Float: return floatText(value.toDouble());
    case FieldType::DateTime: return DateTimeText::format(value.toDateTime());
    }
    return QString();
}

// size counts UTF-16 units; zero or less means no limit.
QString cut(const QString &text, int size)
{
    return size > 0 && text.size() > size ? text.left(size) : text;
}

/// Converts a value of any kind to the stored form of a column (QString, qlonglong, double,
/// QDateTime or null); raises a Failure when it cannot be converted.
QVariant canonical(const QVariant &value, const PacketColumn &col, bool cutText)
{
    // Typed and untyped nulls all become the invalid QVariant, so a stored null has a single form.
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int id = value.typeId();
    const bool isText = id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
    const bool isFloat = id == QMetaType::Double || id == QMetaType::Float;
    const bool isDateTime = id == QMetaType::QDateTime || id == QMetaType::QDate;
    // Booleans and the other integer widths count as integers too: true is stored as 1.
    const bool isInteger = !isText && !isFloat && !isDateTime && value.canConvert<qlonglong>()
                           && id != QMetaType::QTime;
    // only a date or date-time value is read as one: toDateTime() on text would parse it
    const QDateTime dateTime = !isDateTime             ? QDateTime()
                               : id == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0))
                                                        : value.toDateTime();

    switch (col.type) {
    case FieldType::String: {
        QString text;
        if (isFloat)
            text = floatText(value.toDouble());
        else if (isDateTime)
            text = DateTimeText::format(dateTime);
        else
            text = value.toString();
        // Only Field::setValue() asks for the cut. Loaded rows and locate() keys keep their full
        // length, so a loaded text longer than the column's size can still be found.
        return cutText ? cut(text, col.size) : text;
    }
    case FieldType::Integer:
        // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        if (isFloat)
            return qlonglong(std::llround(value.toDouble()));
        if (isText) {
            const QString text = value.toString();
            // Only a text without characters is null here. A text of blanks trims to nothing,
            // fails to parse and raises, while the DateTime case below trims first and takes it as
            // null.
            if (text.isEmpty())
                return QVariant();
            bool ok = false;
            const qlonglong n = text.trimmed().toLongLong(&ok);
            if (!ok)
                throw badText(text, FieldType::Integer, col.name);
            return n;
        }
        if (isInteger)
            return value.toLongLong();
        throw badAccess(col.name, FieldType::Integer, FieldType::DateTime);
    case FieldType::Float:
        if (isText) {
            const QString text = value.toString();
            if (text.isEmpty())
                return QVariant();
            double d = 0;
            if (!parseFloat(text, d))
                throw badText(text, FieldType::Float, col.name);
            return d;
        }
        if (isDateTime)
            return toDays(dateTime);
        if (isFloat || isInteger)
            return value.toDouble();
        break;
    case FieldType::DateTime:
        // A variant that is not null may still hold an invalid date-time. It is stored as null, so
        // that a stored date-time is a valid one, as isStoredForm() demands.
        if (isDateTime)
            return dateTime.isValid() ? QVariant(dateTime) : QVariant();
        if (isText) {
            const QString text = value.toString();
            if (text.trimmed().isEmpty())
                return QVariant();
            const QDateTime parsed = DateTimeText::parse(text);
            if (!parsed.isValid())
                throw badText(text, FieldType::DateTime, col.name);
            return parsed;
        }
        // A double is a day count but an integer is not accepted as one: 2.0 becomes 01/01/1900,
        // while an integer 2 raises.
        if (isFloat)
            return fromDays(value.toDouble());
        throw badAccess(col.name, FieldType::DateTime, FieldType::Integer);
    }
    // A Float column gets here with a kind it has no conversion for, such as a list or a QTime.
    throw Failure(QStringLiteral("Valor não suportado para o campo '%1'.").arg(col.name));
}

/// True when the value is already what canonical(value, col, false) would make of it.
bool isStoredForm(const QVariant &value, FieldType type)
{
    if (value.isNull()) // a typed null becomes the plain null
        return false;
    switch (type) {
    case FieldType::String: return value.typeId() == QMetaType::QString;
    case FieldType::Integer: return value.typeId() == QMetaType::LongLong;
    case FieldType::Float: return value.typeId() == QMetaType::Double;
    case FieldType::DateTime:
        // The type test must come first: the cast reads the variant's own storage, which holds a
        // QDateTime only if the type id says so. It spares a copy for each cell of a load.
        return value.typeId() == QMetaType::QDateTime && static_cast<const QDateTime *>(value.constData())->isValid();
    }
    return false;
}

/// FNV-1a over UTF-16 code units: the hash of a text given in pieces is the hash of the whole.
struct KeyHash
{
    quint64 value = 14695981039346656037ULL;
    void add(QChar c)
    {
        // The unsigned product wraps modulo 2^64, which the hash relies on. Results compare only
        // with those of this struct, since whole UTF-16 units are mixed in and not bytes.
        value ^= c.unicode();
        value *= 1099511628211ULL;
    }
    void add(QStringView text)
    {
        for (QChar c : text)
            add(c);
    }
};

/// The text of a String column's stored value without a copy; a null is "".
const QString &storedText(const QVariant &value)
{
    // The reference returned points into value, or to this lasting empty text, so it must not
    // outlive the variant passed in.
    static const QString empty;
    return value.typeId() == QMetaType::QString ? *static_cast<const QString *>(value.constData()) : empty;
}

int compareValues(const QVariant &a, const QVariant &b, FieldType type, bool caseInsensitive)
{
    // Nulls come before values: a null against a value gives 0 - 1 = -1, and two nulls give 0.
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    switch (type) {
    case FieldType::String:
        return a.toString().compare(b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    case FieldType::Integer: {
        const qlonglong x = a.toLongLong(), y = b.toLongLong();
        // Compared and not subtracted, since the difference of two distant 64-bit numbers can
        // overflow.
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::DateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
    return 0;
}

} // namespace

// Holds the table's state. visible stores positions in rows, so after rows are erased or replaced
// it is stale until rebuild() runs or it is cleared. Each change to rows also needs rowsChanged(),
// or the equality filter would answer from old positions.
struct ClientDataSet::Private
{
    struct Row
    {
        // Taken from nextId, which only grows, also across loads. It therefore names the same row
        // when sorting or deleting shifts positions, and a reloaded row never passes for an old
        // one.
        qint64 id;
        QVariantList values;
    };
    struct IndexDef
    {
        QString name;
        QString field;
        bool caseInsensitive = false;
    };
    enum class State { Browse, Edit, Insert };

    // Structure for the next createDataSet(). columns below describes the rows now held, and
    // loadPacket() replaces only that one.
    QList<PacketColumn> defs;
    QList<PacketColumn> columns;
    // disableControls depth, and what its controls have not been told yet
    int controlsDisabled = 0;
    bool dataPending = false;
    bool currentPending = false;
    // Field names as callers spell them -> the first column of that name (letter case ignored)
    // or -1; kept while the column names stay as they are.
    static constexpr qsizetype kFieldMemoLimit = 512;
    mutable QHash<QString, int> fieldMemo;

    void setColumns(const QList<PacketColumn> &newColumns)
    {
        // The memo holds column numbers, which stay right only while the names are the same in the
        // same order; types and sizes may change freely. Assigning columns anywhere else would
        // leave it answering for the old structure.
        bool sameNames = newColumns.size() == columns.size();
        for (qsizetype i = 0; sameNames && i < columns.size(); ++i)
            sameNames = columns[i].name == newColumns[i].name;
        if (!sameNames)
            fieldMemo.clear();
        columns = newColumns;
    }
    std::vector<Row> rows;    // insertion order
    std::vector<int> visible; // positions in rows, index-ordered and filtered
    qint64 nextId = 1;
    bool active = false;

    // Position in visible, or -1 without a row. bof and eof are flags of their own, not derived
    // from it: the last row may be current with eof either false or true.
    int cur = -1;
    bool bof = true;
    bool eof = true;

    State state = State::Browse;
    // One value per column for the row being edited or inserted; it has meaning only while state
    // is not Browse.
    QVariantList buffer;
    int probe = -1; // row under test by the filter

    QList<IndexDef> indexes;
    QString indexName;
    // Takes precedence over indexName. The two setters each switch the other kind off, so one
    // order at most is in force.
    bool fieldIndex = false; // setIndexFieldNames in force
    IndexDef fieldIndexDef;

    // Excludes the equality filter below: setting one kind clears the other. Both are kept while
    // filtered is false and take effect when it turns true.
    Predicate filter;
    bool filtered = false;

    // Equality filter: fields and the texts they must hold, served by a hash of the rows on
    // those fields that is built once and dropped whenever the rows change.
    QStringList equalFields;
    QStringList equalTexts;
    // Every row's key is the texts of those fields joined by U+001F; the rows are kept sorted by
    // a hash of their key (then by position), in one buffer reused from load to load, and a
    // lookup compares the keys of the rows that share the hash.
    struct HashedRow
    {
        quint64 hash;
        int row;
        // The row breaks ties, so rows that share a hash stay in insertion order.
        bool operator<(const HashedRow &o) const { return hash != o.hash ? hash < o.hash : row < o.row; }
    };
    QStringList hashedFields;
    QList<int> hashedColumns;
    std::vector<HashedRow> hashed;
    bool hashValid = false;

    /// The key of a row, as one text.
    QString keyOf(int row) const
    {
        // Must spell the key just as equalRows() hashes it, with the same texts and separator;
        // otherwise rows whose hash matches would fail the comparison and vanish from the view. It
        // reads hashedColumns, so those have to be set first.
        QString key;
        for (qsizetype k = 0; k < hashedColumns.size(); ++k) {
            if (k > 0)
                key += QChar(0x1f);
            const int c = hashedColumns[k];
            key += columns[c].type == FieldType::String ? storedText(rows[row].values[c])
                                                        : textOf(rows[row].values[c], columns[c].type);
        }
        return key;
    }

    // Only marks the hash as stale; it is built again when an equality filter next needs it, so
    // many posts without one cost nothing.
    void rowsChanged() { hashValid = false; }

    qint64 currentId() const
    {
        return cur >= 0 && cur < int(visible.size()) ? rows[visible[cur]].id : -1;
    }

    // The order of these tests decides what a Field reads: the row under test while a filter runs,
    // else the edit buffer, else the current row. The result is nullptr when the view has no row,
    // and the pointer lasts only until rows or buffer change.
    const QVariantList *currentValues() const
    {
        if (probe >= 0)
            return &rows[probe].values;
        if (state != State::Browse)
            return &buffer;
        if (cur >= 0 && cur < int(visible.size()))
            return &rows[visible[cur]].values;
        return nullptr;
    }

    // nullptr means insertion order. The first definition with the name wins, letter case ignored,
    // and the pointer lasts only until indexes or fieldIndexDef change.
    const IndexDef *currentIndex() const
    {
        if (fieldIndex)
            return &fieldIndexDef;
        if (indexName.isEmpty())
            return nullptr;
        for (const IndexDef &def : indexes)
            if (def.name.compare(indexName, Qt::CaseInsensitive) == 0)
                return &def;
        return nullptr;
    }

    // Finds the row by id in visible, which must already be the new view. If the row has gone, the
    // cursor takes the nearest valid position: with fallback 4 and three rows left it lands on 2.
    // An id of -1 asks for the fallback at once.
    void placeOn(qint64 id, int fallback)
    {
        cur = -1;
        for (int i = 0; id >= 0 && i < int(visible.size()); ++i) // ids count from 1
            if (rows[visible[i]].id == id) {
                cur = i;
                break;
            }
        if (cur < 0)
            cur = visible.empty() ? -1 : std::clamp(fallback, 0, int(visible.size()) - 1);
        bof = eof = visible.empty();
    }
};

namespace {
// Clears the probe also when the predicate raises. Left set, it would make later Field reads
// return the tested row and make setValue() refuse to write.
struct ProbeGuard
{
    int &probe;
    ~ProbeGuard() { probe = -1; }
};
} // namespace

// ---------------------------------------------------------------- Field

const QString &Field::fieldName() const { return m_owner->d->columns[m_column].name; }
FieldType Field::dataType() const { return m_owner->d->columns[m_column].type; }
int Field::size() const { return m_owner->d->columns[m_column].size; }

// The column is looked up by number at each call, in whichever row currentValues() picks at that
// moment, so one Field follows the cursor. Without a row the value is null, which the typed
// getters turn into "", 0, 0.0 or an invalid date-time.
QVariant Field::value() const
{
    const QVariantList *values = m_owner->d->currentValues();
    return values ? values->at(m_column) : QVariant();
}

bool Field::isNull() const { return value().isNull(); }

QString Field::asString() const { return textOf(value(), dataType()); }

qlonglong Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    switch (dataType()) {
    case FieldType::Integer: return v.toLongLong();
    case FieldType::Float: return qlonglong(std::llround(v.toDouble()));
    case FieldType::String: {
        // A text that is blank but not null raises here, where asDateTime() returns an invalid
        // date-time for it.
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw badText(v.toString(), FieldType::Integer, fieldName());
        return n;
    }
    case FieldType::DateTime: break;
    }
    throw badAccess(fieldName(), dataType(), FieldType::Integer);
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    switch (dataType()) {
    case FieldType::Integer:
    case FieldType::Float: return v.toDouble();
    case FieldType::DateTime: return toDays(v.toDateTime());
    case FieldType::String: {
        double d = 0;
        if (!parseFloat(v.toString(), d))
            throw badText(v.toString(), FieldType::Float, fieldName());
        return d;
    }
    }
    return 0.0;
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return QDateTime();
    switch (dataType()) {
    case FieldType::DateTime: return v.toDateTime();
    case FieldType::Float: return fromDays(v.toDouble());
    case FieldType::String: {
        if (v.toString().trimmed().isEmpty())
            return QDateTime();
        const QDateTime parsed = DateTimeText::parse(v.toString());
        if (!parsed.isValid())
            throw badText(v.toString(), FieldType::DateTime, fieldName());
        return parsed;
    }
    case FieldType::Integer: break;
    }
    throw badAccess(fieldName(), dataType(), FieldType::DateTime);
}

// Writes to the buffer alone; the row changes at post(). The probe test keeps a filter predicate
// from writing while rows are being tested. canonical() raises before the assignment, so a refused
// value leaves the former one in the buffer.
void Field::setValue(const QVariant &value)
{
    ClientDataSet::Private *d = m_owner->d;
    if (d->state == ClientDataSet::Private::State::Browse || d->probe >= 0)
        throw Failure(QStringLiteral("A tabela não está em modo de edição ou inclusão."));
    d->buffer[m_column] = canonical(value, d->columns[m_column], true);
}

void Field::setAsString(const QString &value) { setValue(value); }
void Field::setAsInteger(qlonglong value) { setValue(value); }
void Field::setAsFloat(double value) { setValue(value); }
void Field::setAsDateTime(const QDateTime &value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }
void Field::clear() { setValue(QVariant()); }

// ---------------------------------------------------------------- ClientDataSet

ClientDataSet::ClientDataSet(QObject *parent) : QObject(parent), d(new Private) {}

ClientDataSet::~ClientDataSet() { delete d; }

void ClientDataSet::addFieldDef(const QString &name, FieldType type, int size)
{
    // Takes effect at the next createDataSet(), not on the table already open. Only texts keep a
    // size.
    d->defs.append(PacketColumn{name, type, type == FieldType::String ? size : 0});
}

// Loads a packet without rows, so rows already held are dropped and the table is open afterwards.
// The definitions stay, and a second call gives the same structure again.
void ClientDataSet::createDataSet()
{
    DataPacket packet;
    packet.columns = d->defs;
    loadPacket(packet);
}

void ClientDataSet::loadPacket(const DataPacket &packet)
{
    // Read while the old rows still exist. The new rows get fresh ids, so the current row counts
    // as changed unless the table had no visible row before and has none after.
    const qint64 before = d->currentId();
    // A pending edit is dropped, not posted: it belongs to rows about to be replaced.
    d->state = Private::State::Browse;
    d->setColumns(packet.columns);
    const int count = int(d->columns.size());
    std::vector<Private::Row> rows;
    rows.reserve(packet.rows.size());
    for (const QVariantList &source : packet.rows) {
        // a row already in stored form is shared with the packet, not copied (rows are read
        // through const access only, so that a shared row is never copied on reading)
        bool stored = source.size() == count;
        // A cell also passes as an untyped null. A typed null does not, and sends its row through
        // the conversion below.
        for (int c = 0; stored && c < count; ++c)
            stored = isStoredForm(source[c], d->columns[c].type) || source[c].typeId() == QMetaType::UnknownType;
        if (stored) {
            rows.push_back(Private::Row{d->nextId++, source});
            continue;
        }
        QVariantList values;
        values.reserve(count);
        for (int c = 0; c < count; ++c) {
            const PacketColumn &col = d->columns[c];
            // A short row is filled up with nulls and surplus cells are never read: with three
            // columns, a source of two gets a null third cell and a source of four loses its last.
            if (c >= source.size())
                values.append(QVariant());
            else if (isStoredForm(source[c], col.type))
                values.append(source[c]);
            else
                values.append(canonical(source[c], col, false));
        }
        rows.push_back(Private::Row{d->nextId++, std::move(values)});
    }
    d->rows = std::move(rows);
    d->rowsChanged();
    d->active = true;
    if (!d->currentIndex())
        d->indexName.clear();
    showFromFirst(before);
}

DataPacket ClientDataSet::packet() const
{
    DataPacket packet;
    packet.columns = d->columns;
    // Takes all rows in insertion order, whatever the filter and index show. An edit not yet
    // posted is not in it.
    for (const Private::Row &row : d->rows)
        packet.rows.append(row.values);
    return packet;
}

void ClientDataSet::loadFromFile(const QString &path) { loadPacket(TableFile::read(path)); }

void ClientDataSet::saveToFile(const QString &path) const { TableFile::write(path, packet()); }

bool ClientDataSet::active() const { return d->active; }

// Drops the rows, the columns and any pending edit. Field definitions, indexes and filter settings
// stay and apply to the next load.
void ClientDataSet::close()
{
    // Asked before the rows go, as currentId() reads them.
    const bool hadRow = d->currentId() >= 0;
    d->state = Private::State::Browse;
    d->rows.clear();
    d->rowsChanged();
    d->visible.clear();
    d->setColumns({});
    d->active = false;
    d->cur = -1;
    d->bof = d->eof = true;
    notifyData();
    if (hadRow)
        notifyCurrent();
}

int ClientDataSet::fieldCount() const { return d->columns.size(); }

const PacketColumn &ClientDataSet::column(int index) const { return d->columns.at(index); }

// Each spelling asked for has its own memo entry, so "NOME" and "nome" are searched once each.
// Misses are remembered as -1 and go away with the rest when setColumns() sees other names.
int ClientDataSet::findField(const QString &name) const
{
    const auto known = d->fieldMemo.constFind(name);
    if (known != d->fieldMemo.cend())
        return known.value();
    int found = -1;
    for (int i = 0; i < d->columns.size(); ++i)
        if (d->columns[i].name.size() == name.size() && d->columns[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    if (d->fieldMemo.size() >= Private::kFieldMemoLimit) // names asked are few; a caller asking at random is not served
        d->fieldMemo.clear();
    d->fieldMemo.insert(name, found);
    return found;
}

Field ClientDataSet::fieldByName(const QString &name)
{
    const int index = findField(name);
    if (index < 0)
        throw FieldNotFound(name);
    return Field(*this, index);
}

// ---------------------------------------------------------------- rows

void ClientDataSet::append()
{
    if (!d->active)
        throw Failure(QStringLiteral("A tabela não está aberta."));
    // A row still being edited is posted, not lost, before the new one begins.
    if (d->state != Private::State::Browse)
        post();
    // Starts with every column null. The row joins rows only at post(), and until then the cursor
    // and recNo() stay on the former row.
    d->buffer = QVariantList(d->columns.size());
    d->state = Private::State::Insert;
}

void ClientDataSet::edit()
{
    if (!d->active)
        throw Failure(QStringLiteral("A tabela não está aberta."));
    if (d->state != Private::State::Browse)
        return;
    // With no visible row there is nothing to edit, so a new row is begun instead; this also
    // happens when the filter hides them all.
    if (d->currentId() < 0) {
        append();
        return;
    }
    // Works on a copy, so that cancel() has nothing to restore in rows.
    d->buffer = d->rows[d->visible[d->cur]].values;
    d->state = Private::State::Edit;
}

void ClientDataSet::post()
{
    if (d->state == Private::State::Browse)
        return;
    // Position and id are both kept: a posted row may keep its id and yet move, when its sort
    // field changed.
    const int beforeRecNo = recNo();
    const qint64 beforeId = d->currentId();
    qint64 id = beforeId;
    if (d->state == Private::State::Insert) {
        id = d->nextId++;
        d->rows.push_back(Private::Row{id, d->buffer});
    } else {
        d->rows[d->visible[d->cur]].values = d->buffer;
    }
    d->rowsChanged();
    // Must leave the edit state before the signals go out: a handler that moves the cursor calls
    // post() again, which then returns at once instead of storing the row twice.
    d->state = Private::State::Browse;
    d->buffer.clear();
    // The cursor follows the posted row to its sorted place. Without filter or index, a row
    // appended to three others becomes number 4. If the filter hides it, the cursor stays near its
    // former position.
    rebuild(id);
    notifyData();
    if (d->currentId() != beforeId || recNo() != beforeRecNo)
        notifyCurrent();
}

void ClientDataSet::cancel()
{
    d->state = Private::State::Browse;
    d->buffer.clear();
}

bool ClientDataSet::editing() const { return d->state != Private::State::Browse; }

// During an insert only the unposted row is discarded, without a signal. During an edit the
// changes are dropped and the stored row is deleted.
void ClientDataSet::deleteRecord()
{
    if (d->state == Private::State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (d->currentId() < 0)
        throw Failure(QStringLiteral("Não há registro para excluir."));
    const int position = d->cur;
    // Has to be known before the erase, which changes what the last position is.
    const bool wasLast = position == int(d->visible.size()) - 1;
    d->rows.erase(d->rows.begin() + d->visible[position]);
    d->rowsChanged();
    rebuild(-1);
    // The row after the deleted one moves up into its place. Of five rows, deleting position 1
    // leaves the cursor on 1; deleting position 4 steps back to 3 and sets eof, so a loop that
    // deletes until eof ends.
    d->cur = d->visible.empty() ? -1 : std::min(position, int(d->visible.size()) - 1);
    d->bof = d->visible.empty();
    d->eof = d->visible.empty() || wasLast;
    notifyData();
    notifyCurrent();
}

// Removes hidden rows too. Unlike close(), it leaves the table open with its columns.
void ClientDataSet::emptyDataSet()
{
    cancel();
    const bool hadRow = d->currentId() >= 0;
    d->rows.clear();
    d->rowsChanged();
    d->visible.clear();
    d->cur = -1;
    d->bof = d->eof = true;
    notifyData();
    if (hadRow)
        notifyCurrent();
}

// ---------------------------------------------------------------- cursor

void ClientDataSet::moveTo(int position, bool bof, bool eof)
{
    // Posts before reading the id, so that a change made by the post itself is announced there and
    // only the move is announced here.
    post();
    const qint64 before = d->currentId();
    // An empty view overrides the arguments: no row, with bof and eof both true.
    d->cur = d->visible.empty() ? -1 : position;
    d->bof = bof || d->visible.empty();
    d->eof = eof || d->visible.empty();
    // Running into either end changes only the flags, and no signal is sent.
    if (d->currentId() != before)
        notifyCurrent();
}

void ClientDataSet::first() { moveTo(0, true, false); }

void ClientDataSet::last() { moveTo(int(d->visible.size()) - 1, false, true); }

// At the last row the cursor stays and eof turns true, so a loop until eof handles that row before
// it ends. With three rows, three calls after first() give positions 1, 2 and 2, the last with
// eof.
void ClientDataSet::next()
{
    if (d->cur + 1 < int(d->visible.size()))
        moveTo(d->cur + 1, false, false);
    else
        moveTo(d->cur, false, true);
}

void ClientDataSet::prior()
{
    if (d->cur > 0)
        moveTo(d->cur - 1, false, false);
    else
        moveTo(d->cur, true, false);
}

bool ClientDataSet::eof() const { return d->eof; }
bool ClientDataSet::bof() const { return d->bof; }
int ClientDataSet::recordCount() const { return int(d->visible.size()); }
bool ClientDataSet::isEmpty() const { return d->visible.empty(); }
// Counts from 1, with 0 for no row, as cur is then -1.
int ClientDataSet::recNo() const { return d->cur + 1; }

void ClientDataSet::disableControls()
{
    ++d->controlsDisabled;
}

void ClientDataSet::enableControls()
{
    // Calls nest and only the outermost one goes on; a call without a matching disableControls()
    // is ignored.
    if (d->controlsDisabled == 0 || --d->controlsDisabled > 0)
        return;
    // The marks are cleared before any signal is sent, so changes made by a handler under a new
    // disableControls() are noted afresh and not wiped afterwards.
    const bool data = std::exchange(d->dataPending, false);
    const bool current = std::exchange(d->currentPending, false);
    if (data)
        emit dataChanged();
    // However many changes were held back, each signal goes out at most once. Changed data also
    // announces the current row, whose contents may differ.
    if (current || data)
        emit currentChanged(recNo());
}

void ClientDataSet::notifyData()
{
    if (d->controlsDisabled > 0)
        d->dataPending = true;
    else
        emit dataChanged();
}

void ClientDataSet::notifyCurrent()
{
    if (d->controlsDisabled > 0)
        d->currentPending = true;
    else
        emit currentChanged(recNo());
}

void ClientDataSet::setRecNo(int recNo)
{
    if (d->visible.empty() || recNo == this->recNo())
        return;
    // Numbers out of range go to the nearest end: with five rows, 0 gives the first and 99 the
    // fifth. Asking for the current number returned above, leaving flags and a pending edit alone.
    moveTo(std::clamp(recNo, 1, int(d->visible.size())) - 1, false, false);
}

// Searches the visible rows in view order and stops at the first match, with letter case
// respected. The value is converted to the column's type first, so "12" finds 12 in an Integer
// column. Without a match the cursor stays, though a pending edit has been posted.
bool ClientDataSet::locate(const QString &field, const QVariant &value)
{
    post();
    const int column = findField(field);
    if (column < 0)
        throw FieldNotFound(field);
    const PacketColumn &col = d->columns[column];
    QVariant key;
    try {
        key = canonical(value, col, false);
    } catch (const Failure &) {
        return false; // a key that the field cannot hold matches no row
    }
    for (int i = 0; i < int(d->visible.size()); ++i) {
        const QVariant &cell = d->rows[d->visible[i]].values.at(column);
        // A null key matches only null cells, never an empty text or a zero.
        if (cell.isNull() != key.isNull())
            continue;
        if (key.isNull() || compareValues(cell, key, col.type, false) == 0) {
            moveTo(i, false, false);
            return true;
        }
    }
    return false;
}

// row counts from 0 within the view, one less than recNo(). It reads stored rows, so values still
// in the edit buffer do not show.
QVariant ClientDataSet::valueAt(int row, int column) const
{
    if (row < 0 || row >= int(d->visible.size()) || column < 0 || column >= d->columns.size())
        return QVariant();
    // at() and not []: the list may be shared with the packet it came from, and [] on a list that
    // is not const would copy it.
    return d->rows[d->visible[row]].values.at(column);
}

QString ClientDataSet::textAt(int row, int column) const
{
    if (column < 0 || column >= d->columns.size())
        return QString();
    return textOf(valueAt(row, column), d->columns[column].type);
}

// ---------------------------------------------------------------- indexes and filter

void ClientDataSet::clearIndexDefs()
{
    d->indexes.clear();
    // An order set by setIndexFieldNames() has its own definition and is left in force.
    if (!d->fieldIndex && !d->indexName.isEmpty()) {
        d->indexName.clear();
        reorder();
    }
}

void ClientDataSet::addIndex(const QString &name, const QString &field, bool caseInsensitive)
{
    // The field is not checked here; one that the table lacks raises FieldNotFound when the index
    // is put to use. Of two definitions with one name, the first is used.
    d->indexes.append(Private::IndexDef{name, field, caseInsensitive});
}

void ClientDataSet::setIndexName(const QString &name)
{
    // An empty name is allowed and brings back insertion order.
    if (!name.isEmpty()) {
        const bool known = std::any_of(d->indexes.cbegin(), d->indexes.cend(), [&](const Private::IndexDef &def) {
            return def.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            throw Failure(QStringLiteral("Índice '%1' não encontrado.").arg(name));
    }
    const QString previousName = d->indexName;
    const bool previousField = d->fieldIndex;
    d->fieldIndex = false;
    d->indexName = name;
    try {
        reorder();
    } catch (const FieldNotFound &) {
        // An index over a field the table lacks is refused; the former order stays.
        d->indexName = previousName;
        d->fieldIndex = previousField;
        // The failed rebuild() left the view unsorted, so the former index has to be applied again
        // before the error goes on to the caller.
        reorder();
        throw;
    }
}

void ClientDataSet::setIndexFieldNames(const QString &field)
{
    // Checked before anything changes, so an unknown field leaves the order as it was. The text is
    // looked up whole, as one column name.
    if (!field.isEmpty() && findField(field) < 0)
        throw FieldNotFound(field);
    d->indexName.clear();
    d->fieldIndex = !field.isEmpty();
    d->fieldIndexDef = Private::IndexDef{QString(), field, false};
    reorder();
}

QString ClientDataSet::indexName() const { return d->indexName; }

// Stored but without effect until setFiltered(true). If filtering is already on, the view is made
// again and the cursor goes to its first row.
void ClientDataSet::setFilter(Predicate predicate)
{
    d->filter = std::move(predicate);
    d->equalFields.clear();
    d->equalTexts.clear();
    if (d->filtered)
        refilter();
}

// All pairs must match, as exact texts in textOf() form: a Float of 2.5 is found by "2,5" and not
// by "2.5", and a null by "". An empty list filters nothing.
void ClientDataSet::setFilterEquals(const QList<QPair<QString, QString>> &fieldTexts)
{
    QStringList fields, texts;
    for (const auto &[field, text] : fieldTexts) {
        // Names are checked while still in locals, so an unknown field leaves the former filter
        // whole.
        if (findField(field) < 0)
            throw FieldNotFound(field);
        fields << field;
        texts << text;
    }
    d->filter = nullptr;
    d->equalFields = fields;
    d->equalTexts = texts;
    if (d->filtered)
        refilter();
}

void ClientDataSet::setFiltered(bool on)
{
    if (d->filtered == on)
        return;
    d->filtered = on;
    refilter();
}

bool ClientDataSet::filtered() const { return d->filtered; }

// Keeps the cursor on the same row while its number may change, where refilter() goes back to the
// first row. The id is read after post(), which may itself have moved the cursor.
void ClientDataSet::reorder()
{
    post();
    const qint64 before = d->currentId();
    const int beforeRecNo = recNo();
    rebuild(before);
    notifyData();
    if (recNo() != beforeRecNo)
        notifyCurrent();
}

void ClientDataSet::refilter()
{
    post();
    const qint64 before = d->currentId();
    showFromFirst(before);
}

std::vector<int> ClientDataSet::equalRows()
{
    QList<int> columns;
    for (const QString &field : d->equalFields) {
        const int column = findField(field);
        if (column < 0) // the table took another structure since the filter was set
            throw FieldNotFound(field);
        columns << column;
    }
    // The hash serves again when only the texts wanted have changed, which makes a new lookup a
    // binary search instead of a pass over the rows. The column numbers are compared as well, as
    // the same names may have moved.
    if (!d->hashValid || d->hashedFields != d->equalFields || d->hashedColumns != columns) {
        d->hashedColumns = columns;
        d->hashed.clear(); // keeps the buffer
        d->hashed.reserve(d->rows.size());
        for (int i = 0; i < int(d->rows.size()); ++i) {
            KeyHash hash;
            for (qsizetype k = 0; k < columns.size(); ++k) {
                // The separator keeps pairs such as "ab", "c" and "a", "bc" from forming the same
                // key.
                if (k > 0)
                    hash.add(QChar(0x1f));
                const QVariant &cell = d->rows[i].values.at(columns[k]);
                const FieldType type = d->columns[columns[k]].type;
                if (type == FieldType::String)
                    hash.add(storedText(cell));
                else
                    hash.add(textOf(cell, type));
            }
            d->hashed.push_back({hash.value, i});
        }
        std::sort(d->hashed.begin(), d->hashed.end());
        d->hashedFields = d->equalFields;
        d->hashValid = true;
    }
    const QString key = d->equalTexts.join(QChar(0x1f));
    KeyHash hash;
    hash.add(key);
    std::vector<int> found;
    // Row -1 sorts before any real position, so the search stops at the first entry with this
    // hash.
    auto it = std::lower_bound(d->hashed.cbegin(), d->hashed.cend(), Private::HashedRow{hash.value, -1});
    for (; it != d->hashed.cend() && it->hash == hash.value; ++it)
        if (d->keyOf(it->row) == key)
            found.push_back(it->row);
    // Positions come out ascending, since rows with one key share one hash and are ordered by row.
    // The sort in rebuild() thus starts from insertion order, as it does without an equality
    // filter.
    return found;
}

// before is the id that was current before the caller's change, and decides whether currentChanged
// is due. The cursor that rebuild() chose is replaced by the first row.
void ClientDataSet::showFromFirst(qint64 before)
{
    rebuild(-1);
    d->cur = d->visible.empty() ? -1 : 0;
    d->bof = true;
    d->eof = d->visible.empty();
    notifyData();
    if (d->currentId() != before)
        notifyCurrent();
}

// Computes the view in a local list: filter first, then sort, and last the cursor on keepId or
// near its former position. It sends no signals; callers do that once their own cursor and flags
// are settled.
void ClientDataSet::rebuild(qint64 keepId)
{
    const int previous = d->cur;
    std::vector<int> visible;
    if (d->filtered && !d->equalFields.isEmpty()) {
        visible = equalRows();
    } else {
        visible.reserve(d->rows.size());
        // Filtering that is on without a predicate lets every row through.
        const bool filtering = d->filtered && d->filter;
        try {
            ProbeGuard guard{d->probe};
            for (int i = 0; i < int(d->rows.size()); ++i) {
                if (filtering) {
                    // Makes the Field getters read row i, so the predicate can test it through the
                    // table it is given without the cursor moving.
                    d->probe = i;
                    if (!d->filter(*this))
                        continue;
                }
                visible.push_back(i);
            }
        } catch (...) {
            // Never leave the visible list pointing at rows that may no longer exist.
            d->visible.clear();
            d->placeOn(-1, 0);
            throw;
        }
    }
    if (const Private::IndexDef *index = d->currentIndex()) {
        // "A;B": by A, rows of equal A by B
        struct Key
        {
            int column;
            FieldType type;
        };
        QList<Key> keys;
        // Empty parts are skipped and blanks trimmed, so "A; B;" sorts by A and then B.
        for (const QString &field : index->field.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const int column = findField(field.trimmed());
            if (column < 0) {
                // The filtered rows go in unsorted before raising, because the old view may hold
                // positions that no longer exist.
                d->visible = std::move(visible);
                d->placeOn(keepId, previous);
                throw FieldNotFound(field.trimmed());
            }
            keys.append({column, d->columns[column].type});
        }
        const bool ci = index->caseInsensitive;
        const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // The first key that differs decides: for "A;B", rows (1, "x") and (1, "b") tie on A, and
        // B puts the second one first.
        const auto compare = [&](int a, int b) {
            for (const Key &key : std::as_const(keys)) {
                const QVariant &x = d->rows[a].values.at(key.column), &y = d->rows[b].values.at(key.column);
                int c;
                if (key.type == FieldType::String) {
                    // nulls first, then the texts; stored String values are QString or null
                    if (x.isNull() || y.isNull())
                        c = x.isNull() == y.isNull() ? 0 : (x.isNull() ? -1 : 1);
                    else
                        c = storedText(x).compare(storedText(y), cs);
                } else {
                    c = compareValues(x, y, key.type, ci);
                }
                if (c != 0)
                    return c < 0;
            }
            // Rows equal on every key must count as not less than each other, as the sort
            // requires; being stable, it then leaves them in insertion order.
            return false;
        };
        std::stable_sort(visible.begin(), visible.end(), compare);
    }
    d->visible = std::move(visible);
    // Has to follow the assignment above, as it looks for the row in the new view.
    d->placeOn(keepId, previous);
    if (!d->visible.empty())
        d->bof = d->eof = false;
}

} // namespace Platform
