/*
 * Converts between the XML bytes of a saved table and a DataPacket. Reading goes through decode,
 * removal of the XML declaration, splitWideTags and one forward pass of QXmlStreamReader, where
 * readFields fills the columns and readRows the rows; the fields have to come first, because rows
 * are sized and matched by the columns known at that moment. The reading helpers share that one
 * reader and leave it at the end of the element they consumed. Writing builds the whole text in
 * serialize before write replaces the file. Input that cannot be read as a table is raised as a
 * Failure naming the file.
 */
#include "TableFile.h"

#include "DateTimeText.h"
#include "platform/Failure.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <limits>

namespace Platform {

namespace {

// Returns the Failure for the caller to throw, so each throw stays visible where the check is
// made.
Failure invalid(const QString &name, const QString &why)
{
    // Both texts go in by one arg call: a "%2" inside the file name is then kept as text instead
    // of being filled with the reason.
    return Failure(QStringLiteral("Arquivo '%1' não é uma tabela válida: %2").arg(name, why));
}

// windows-1252 differs from Latin-1 only in 0x80..0x9F.
const char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Cannot fail: one byte gives one character, and the codes without a windows-1252 character (0x81,
// for one) keep their own value.
QString decodeCp1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // char may be signed, and a byte such as 0x80 would then be negative and miss the range
        // test; as uchar it gives table index 0, and 0x9F gives 31.
        const uchar c = uchar(bytes[i]);
        text[i] = (c >= 0x80 && c <= 0x9F) ? QChar(cp1252High[c - 0x80]) : QChar(c);
    }
    return text;
}

// Chooses the encoding in order of certainty: a UTF-16 byte order mark, then the encoding named in
// the XML declaration, then UTF-8, the default of XML. Undecodable bytes raise a Failure rather
// than enter the table as replacement characters.
QString decode(QByteArray bytes, const QString &name)
{
    // Tested before the search for zero bytes below, since ordinary UTF-16 text is full of them.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        QString text = decoder.decode(bytes.mid(2));
        if (decoder.hasError())
            throw invalid(name, QStringLiteral("texto UTF-16 inválido."));
        return text;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // In the encodings read from here on, XML text has no zero byte, so one is enough to tell a
    // binary file.
    if (bytes.contains('\0'))
        throw invalid(name, QStringLiteral("o conteúdo é binário, não XML."));

    static const QRegularExpression declared(
        QStringLiteral(R"(^\s*<\?xml[^>]*\bencoding\s*=\s*["']([^"']+)["'])"));
    // The encoding is not known yet, but the declaration itself is plain ASCII; Latin-1 turns any
    // byte into a character, so this look at the first 512 bytes cannot fail.
    const QString head = QString::fromLatin1(bytes.left(512));
    const QString encoding = declared.match(head).captured(1).trimmed().toLower();

    if (encoding.isEmpty() || encoding == u"utf-8" || encoding == u"utf8") {
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            throw invalid(name, QStringLiteral("texto UTF-8 inválido (declare a codificação do arquivo)."));
        return text;
    }
    if (encoding == u"windows-1252" || encoding == u"cp1252")
        return decodeCp1252(bytes);
    if (encoding == u"iso-8859-1" || encoding == u"latin1" || encoding == u"latin-1" || encoding == u"iso8859-1")
        return QString::fromLatin1(bytes);
    // Other names are left to Qt, whose range of encodings depends on how it was built; an unknown
    // name gives a decoder that is not valid.
    QStringDecoder decoder(encoding.toLatin1().constData());
    if (!decoder.isValid())
        throw invalid(name, QStringLiteral("codificação '%1' não suportada.").arg(encoding));
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw invalid(name, QStringLiteral("texto inválido na codificação '%1'.").arg(encoding));
    return text;
}

struct ColumnKind
{
    FieldType type;
    bool dateOnly = false;
};

// Type names are compared without regard to case. A bin.hex field is taken only with a text
// subtype; other binary fields reach the throw at the end, so that an unknown type stops the
// reading instead of passing as text.
ColumnKind kindOf(const QString &fieldType, const QString &subType, const QString &name)
{
    const QString t = fieldType.toLower();
    if (t == u"string" || t == u"string.uni")
        return {FieldType::String};
    if (t == u"bin.hex" && (subType.compare(u"Text", Qt::CaseInsensitive) == 0
                            || subType.compare(u"WideText", Qt::CaseInsensitive) == 0))
        return {FieldType::String};
    if (t == u"i1" || t == u"i2" || t == u"i4" || t == u"i8" || t == u"ui1" || t == u"ui2" || t == u"ui4")
        return {FieldType::Integer};
    if (t == u"r8" || t == u"fixed" || t == u"fixedfmt")
        return {FieldType::Float};
    if (t == u"datetime" || t == u"sqldatetime")
        return {FieldType::DateTime};
    if (t == u"date")
        return {FieldType::DateTime, true};
    throw invalid(name, QStringLiteral("tipo de campo '%1' desconhecido.").arg(fieldType));
}

// Turns an attribute's text into the column's type. Null is told by the attribute being absent, so
// an empty number or date is a failure here and not a null.
QVariant readValue(const QString &text, const PacketColumn &column, const QString &name)
{
    auto bad = [&] {
        return invalid(name, QStringLiteral("valor '%1' inválido no campo '%2'.").arg(text, column.name));
    };
    switch (column.type) {
    case FieldType::String:
        return text;
    case FieldType::Integer: {
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw bad();
        return n;
    }
    case FieldType::Float: {
        bool ok = false;
        // The C locale keeps the point as decimal mark: "1.5" reads as one and a half also on a
        // computer set to Brazilian forms.
        const double d = QLocale::c().toDouble(text.trimmed(), &ok);
        if (!ok)
            throw bad();
        return d;
    }
    case FieldType::DateTime: {
        const QDateTime value = DateTimeText::parse(text);
        if (!value.isValid())
            throw bad();
        return value;
    }
    }
    return QVariant();
}

// Counterpart of readValue: each form written here has to be one that readValue accepts for the
// same type.
QString writeValue(const QVariant &value, FieldType type)
{
    switch (type) {
    case FieldType::String: return value.toString();
    case FieldType::Integer: return QString::number(value.toLongLong());
    // The shortest digits that still read back as the same double: 0.1 is written "0.1", without a
    // tail of rounding digits.
    case FieldType::Float: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    // Milliseconds follow the seconds with no separator, the table-file form DateTimeText::parse
    // knows: 18/12/2026 10:20:00 and 5 ms gives "20261218T10:20:00005".
    case FieldType::DateTime: return value.toDateTime().toString(QStringLiteral("yyyyMMdd'T'HH:mm:sszzz"));
    }
    return QString();
}

void skipElement(QXmlStreamReader &xml) { xml.skipCurrentElement(); }

// QXmlStreamReader compares every attribute of a tag with every other one, so a tag of tens of
// thousands of attributes (a row of that many fields) takes minutes. Tags with more than this
// many attributes are rewritten before parsing: the first ones stay in the tag, the others
// move, in their order, into empty elements of this name placed first in the element's
// content, which the readers take as the element's own attributes.
constexpr qsizetype kAttributesPerTag = 64;
// splitWideTags writes this name and allAttributes looks for it; a file's own element of this name
// inside a FIELD or ROW would be taken as more attributes too.
constexpr auto kMoreAttributes = u"kiv.atributos";

// Just the four blanks of XML; QChar::isSpace would also accept others, such as the no-break
// space.
bool isXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Wider than XML's own rule, for instance in letting a digit come first: this only finds where a
// name ends, and the parser judges the name later.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u':' || c == u'.' || c == u'-' || c.unicode() >= 0x80;
}

/// The text with its wide tags split as above; linear in the text's size. Markup it cannot
/// follow is left as it stands from there on, for the parser to report.
QString splitWideTags(const QString &text, const QString &name)
{
    const qsizetype n = text.size();
    QString out;
    qsizetype copied = 0; // text before this is in out already
    qsizetype i = 0;
    // Position just past the next end mark, or the end of the text when there is none, which also
    // ends the outer loop.
    const auto after = [&](QStringView end, qsizetype from) {
        const qsizetype at = text.indexOf(end, from);
        return at < 0 ? n : at + end.size();
    };
    struct Attribute
    {
        qsizetype begin, end; // name to closing quote
    };
    QList<Attribute> attributes;
    // Holds views into text, which must therefore stay unchanged while the tags are walked.
    QSet<QStringView> seen;
    while ((i = text.indexOf(QLatin1Char('<'), i)) >= 0) {
        const QStringView rest = QStringView(text).mid(i);
        // Comments, CDATA and processing instructions are jumped over whole, since a '<' inside
        // them starts no tag.
        if (rest.startsWith(u"<!--")) {
            i = after(u"-->", i + 4);
            continue;
        }
        if (rest.startsWith(u"<![CDATA[")) {
            i = after(u"]]>", i + 9);
            continue;
        }
        if (rest.startsWith(u"<!DOCTYPE"))
            // a table file has none, and a file from outside may not declare entities of its own
            throw invalid(name, QStringLiteral("declarações DOCTYPE não são aceitas."));
        if (rest.startsWith(u"<?")) {
            i = after(u"?>", i + 2);
            continue;
        }
        if (rest.startsWith(u"</")) {
            i += 2;
            continue;
        }
        qsizetype p = i + 1;
        while (p < n && isNameChar(text[p]))
            ++p;
        if (p == i + 1)
            break;
        const QStringView tag = QStringView(text).mid(i + 1, p - i - 1);
        attributes.clear();
        bool closed = false, empty = false;
        // Steps through the attributes one by one instead of searching for '>', because a quoted
        // value may contain that character. Any break before the tag's end leaves closed false,
        // which stops the splitting.
        while (p < n) {
            const qsizetype blank = p;
            while (p < n && isXmlSpace(text[p]))
                ++p;
            if (p < n && text[p] == u'>') {
                closed = true;
                ++p;
                break;
            }
            if (p + 1 < n && text[p] == u'/' && text[p + 1] == u'>') {
                closed = empty = true;
                p += 2;
                break;
            }
            const qsizetype begin = p;
            while (p < n && isNameChar(text[p]))
                ++p;
            if (p == blank || p == begin)
                break;
            while (p < n && isXmlSpace(text[p]))
                ++p;
            if (p >= n || text[p] != u'=')
                break;
            ++p;
            while (p < n && isXmlSpace(text[p]))
                ++p;
            if (p >= n || (text[p] != u'"' && text[p] != u'\''))
                break;
            const QChar quote = text[p++];
            // A raw '<' is not allowed in an attribute value, so it ends the scan; a missing quote
            // then does not swallow the tags that follow.
            while (p < n && text[p] != quote && text[p] != u'<')
                ++p;
            if (p >= n || text[p] != quote)
                break;
            ++p;
            attributes.append({begin, p});
        }
        if (!closed)
            break;
        // With 130 attributes and no namespace declarations, 64 stay in the tag and 66 move, into
        // one added element of 64 and one of 2. The text of each attribute is copied as it stands,
        // quotes and entities included.
        if (attributes.size() > kAttributesPerTag) {
            // namespace declarations stay in the tag, where they apply to all the others
            QString head = QLatin1Char('<') + tag.toString();
            QStringList moved;
            seen.clear();
            for (const Attribute &a : attributes) {
                const QStringView attr = QStringView(text).mid(a.begin, a.end - a.begin);
                const QStringView attrName = attr.left(attr.indexOf(u'=')).trimmed();
                // The parser notices a repeated name only within one tag; once the two are in
                // different elements it would pass, so it is refused here.
                if (seen.contains(attrName))
                    throw invalid(name, QStringLiteral("atributo '%1' repetido.").arg(attrName.toString()));
                seen.insert(attrName);
                if (seen.size() <= kAttributesPerTag || attrName.startsWith(u"xmlns"))
                    head += QLatin1Char(' ') + attr.toString();
                else
                    moved.append(attr.toString());
            }
            out += QStringView(text).mid(copied, i - copied);
            out += head + QLatin1Char('>');
            for (qsizetype m = 0; m < moved.size(); m += kAttributesPerTag) {
                out += QLatin1Char('<') + QStringView(kMoreAttributes).toString();
                for (const QString &attr : moved.mid(m, kAttributesPerTag))
                    out += QLatin1Char(' ') + attr;
                out += QStringLiteral("/>");
            }
            // A tag closed by "/>" now has content and needs an end tag of its own; for the others
            // the end tag is still ahead in the text.
            if (empty)
                out += QStringLiteral("</") + tag.toString() + QLatin1Char('>');
            // What lies between two rewritten tags is copied in one piece when the next one is
            // reached, or after the loop.
            copied = p;
        }
        i = p;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

/// The attributes of the current element, with those the splitting moved into its content; the
/// reader is left at the element's end.
QXmlStreamAttributes allAttributes(QXmlStreamReader &xml)
{
    // Taken before moving on, as the reader drops them at the next element. Children other than
    // the added ones are skipped with all their content.
    QXmlStreamAttributes attributes = xml.attributes();
    while (xml.readNextStartElement()) {
        if (xml.name() == kMoreAttributes)
            attributes += xml.attributes();
        skipElement(xml);
    }
    return attributes;
}

// Called with the reader on FIELDS. The columns are appended in file order, and that position is
// the index the rows use.
void readFields(QXmlStreamReader &xml, DataPacket &packet, const QString &name)
{
    while (xml.readNextStartElement()) {
        if (xml.name() != u"FIELD") {
            skipElement(xml);
            continue;
        }
        const QXmlStreamAttributes a = allAttributes(xml);
        PacketColumn column;
        column.name = a.value(QLatin1String("attrname")).toString();
        if (column.name.isEmpty())
            throw invalid(name, QStringLiteral("campo sem nome (attrname)."));
        const QString fieldType = a.value(QLatin1String("fieldtype")).toString();
        column.type = kindOf(fieldType, a.value(QLatin1String("SUBTYPE")).toString(), name).type;
        if (column.type == FieldType::String && a.hasAttribute(QLatin1String("WIDTH"))) {
            bool ok = false;
            column.size = a.value(QLatin1String("WIDTH")).toInt(&ok);
            if (!ok || column.size < 0)
                throw invalid(name, QStringLiteral("largura inválida no campo '%1'.").arg(column.name));
            // WIDTH="40" on a string.uni field gives a size of 20. serialize writes such a column
            // as "string" with WIDTH 20, which is not halved on the next reading.
            if (fieldType.compare(u"string.uni", Qt::CaseInsensitive) == 0)
                column.size /= 2; // counted in bytes of UTF-16
        }
        packet.columns.append(column);
    }
}

/// The column of a ROW attribute: the first field of that exact name, else the first whose name
/// differs only in letter case. Looked up in hashes made once, so that a file of many fields
/// is read in time that grows with its size, not with its square.
class ColumnLookup
{
public:
    explicit ColumnLookup(const QList<PacketColumn> &columns)
    {
        m_exact.reserve(columns.size());
        m_folded.reserve(columns.size());
        // backwards, so that the first of a repeated name is the one kept
        for (int i = int(columns.size()) - 1; i >= 0; --i) {
            // insert replaces the earlier entry. For columns "Id", "ID", "Id" the exact hash ends
            // with "Id" at 0 and "ID" at 1, and the folded one with "id" at 0, so an attribute
            // "id" goes to column 0.
            m_exact.insert(columns[i].name, i);
            m_folded.insert(columns[i].name.toCaseFolded(), i);
        }
    }

    int find(QStringView attr) const
    {
        const auto exact = m_exact.constFind(attr.toString());
        if (exact != m_exact.cend())
            return exact.value();
        // The default must be -1, as 0 is the index of the first column.
        return m_folded.value(attr.toString().toCaseFolded(), -1);
    }

private:
    QHash<QString, int> m_exact;
    QHash<QString, int> m_folded;
};

// Needs packet.columns complete, since the lookup is built once at the start.
void readRows(QXmlStreamReader &xml, DataPacket &packet, const QString &name)
{
    const ColumnLookup lookup(packet.columns);
    while (xml.readNextStartElement()) {
        if (xml.name() != u"ROW") {
            skipElement(xml);
            continue;
        }
        // Starts with a null for each column, so a field with no attribute in the ROW stays null.
        // Attributes that match no column are ignored; if two match the same one, the later value
        // stands.
        QVariantList row(packet.columns.size());
        for (const QXmlStreamAttribute &attribute : allAttributes(xml)) {
            const int column = lookup.find(attribute.name());
            if (column >= 0)
                row[column] = readValue(attribute.value().toString(), packet.columns.at(column), name);
        }
        packet.rows.append(row);
    }
}

} // namespace

DataPacket TableFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Não foi possível abrir o arquivo '%1'.").arg(path));
    // At most one byte beyond the limit is read, also from a file that does not tell its size.
    const QByteArray bytes = file.read(MaxBytes + 1);
    // The one extra byte tells a file of exactly MaxBytes, which is accepted, from a longer one.
    if (bytes.size() > MaxBytes)
        throw Failure(QStringLiteral("Arquivo '%1' não foi lido: tem mais de %2 MB, grande demais para uma tabela.")
                          .arg(path).arg(MaxBytes / (1024 * 1024)));
    // read gives back only bytes, so a failure midway would look like a short file; the error
    // state is what tells them apart.
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("Não foi possível ler o arquivo '%1'.").arg(path));
    return parse(bytes, path);
}

// Nothing partial gets out: the packet is returned only after the text has been read to its end
// without an XML error.
DataPacket TableFile::parse(const QByteArray &bytes, const QString &name)
{
    // A file of nothing but blanks counts as empty too.
    if (bytes.trimmed().isEmpty())
        throw invalid(name, QStringLiteral("o arquivo está vazio."));
    QString text = decode(bytes, name);
    // The text is decoded already: drop the declaration so its encoding is not applied twice.
    static const QRegularExpression declaration(QStringLiteral(R"(^\s*<\?xml[^>]*\?>)"));
    text.remove(declaration);

    DataPacket packet;
    text = splitWideTags(text, name);

    QXmlStreamReader xml(text.toUtf8());
    if (!xml.readNextStartElement()) {
        if (xml.hasError())
            throw invalid(name, QStringLiteral("XML malformado (linha %1, coluna %2).")
                                    .arg(xml.lineNumber()).arg(xml.columnNumber()));
        throw invalid(name, QStringLiteral("não há elemento DATAPACKET."));
    }
    if (xml.name() != u"DATAPACKET")
        throw invalid(name, QStringLiteral("o elemento raiz é '%1', não DATAPACKET.").arg(xml.name().toString()));

    // Set by the FIELDS element itself, so a table with an empty field list is accepted and one
    // without the list is not.
    bool sawFields = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"METADATA") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"FIELDS") {
                    readFields(xml, packet, name);
                    sawFields = true;
                } else {
                    skipElement(xml);
                }
            }
        } else if (xml.name() == u"ROWDATA") {
            readRows(xml, packet, name);
        } else {
            skipElement(xml);
        }
    }
    // Read to the end so that a broken tail is noticed too.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    // readNextStartElement returns false both at an element's end and on an error. Without this
    // check a file cut off in the middle would pass as a table with fewer rows.
    if (xml.hasError())
        throw invalid(name, QStringLiteral("XML malformado (linha %1, coluna %2).")
                                .arg(xml.lineNumber()).arg(xml.columnNumber()));
    if (!sawFields)
        throw invalid(name, QStringLiteral("faltam os campos (METADATA/FIELDS)."));
    return packet;
}

// Builds the whole file in memory. Column types pick the field types, and names, made unique
// first, serve both the FIELD elements and the ROW attributes.
QByteArray TableFile::serialize(const DataPacket &packet)
{
    // Attribute names must be unique in a row: a repeated column name gets "_1", "_2"...
    QStringList names;
    QSet<QString> taken;           // case-folded, as the reader matches them
    QHash<QString, int> lastSuffix; // per folded name, so that many repeats cost no search each
    for (const PacketColumn &column : packet.columns) {
        QString attr = column.name;
        // A reference, so the count carries on at the next repeat: "A", "a", "A" become "A",
        // "a_1", "A_2". A suffixed name that is already taken is passed over by the loop.
        int &n = lastSuffix[column.name.toCaseFolded()];
        while (taken.contains(attr.toCaseFolded()))
            attr = QStringLiteral("%1_%2").arg(column.name).arg(++n);
        names.append(attr);
        taken.insert(attr.toCaseFolded());
    }

    // Names no encoding, which in XML means UTF-8, the one QXmlStreamWriter writes to a device.
    QByteArray bytes = "<?xml version=\"1.0\" standalone=\"yes\"?>";
    QBuffer buffer(&bytes);
    // Append puts the elements after the declaration already in bytes; without it they would not
    // follow it.
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    QXmlStreamWriter xml(&buffer);
    xml.writeStartElement(QStringLiteral("DATAPACKET"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("METADATA"));
    xml.writeStartElement(QStringLiteral("FIELDS"));
    for (int i = 0; i < packet.columns.size(); ++i) {
        const PacketColumn &column = packet.columns[i];
        xml.writeEmptyElement(QStringLiteral("FIELD"));
        xml.writeAttribute(QStringLiteral("attrname"), names[i]);
        switch (column.type) {
        case FieldType::String:
            xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("string"));
            if (column.size > 0)
                xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(column.size));
            break;
        case FieldType::Integer: {
            // i4 unless a value needs more than 32 bits.
            bool wide = false;
            for (const QVariantList &row : packet.rows) {
                const qlonglong n = i < row.size() ? row[i].toLongLong() : 0;
                // 2147483647 still fits i4, while a single 2147483648 makes the whole column i8.
                // Nulls and values missing from a short row count as 0.
                wide = wide || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max();
            }
            xml.writeAttribute(QStringLiteral("fieldtype"), wide ? QStringLiteral("i8") : QStringLiteral("i4"));
            break;
        }
        case FieldType::Float:
            xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("r8"));
            break;
        case FieldType::DateTime:
            xml.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("dateTime"));
            break;
        }
    }
    xml.writeEndElement(); // FIELDS
    xml.writeEmptyElement(QStringLiteral("PARAMS"));
    xml.writeEndElement(); // METADATA
    xml.writeStartElement(QStringLiteral("ROWDATA"));
    for (const QVariantList &row : packet.rows) {
        xml.writeEmptyElement(QStringLiteral("ROW"));
        // Values beyond the last column are not written, and the columns a short row lacks come
        // back as null when read.
        for (int i = 0; i < packet.columns.size() && i < row.size(); ++i)
            if (!row[i].isNull())
                xml.writeAttribute(names[i], writeValue(row[i], packet.columns[i].type));
    }
    xml.writeEndElement(); // ROWDATA
    xml.writeEndElement(); // DATAPACKET
    return bytes;
}

// QSaveFile writes to a temporary file and puts it in place on commit. The conditions run in
// order, so after a failed open or write commit is not reached and a file already at path keeps
// its content.
void TableFile::write(const QString &path, const DataPacket &packet)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(serialize(packet)) < 0 || !file.commit())
        throw Failure(QStringLiteral("Não foi possível gravar o arquivo '%1'.").arg(path));
}

} // namespace Platform
