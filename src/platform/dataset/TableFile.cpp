#include "TableFile.h"

#include "DateTimeText.h"
#include "platform/Failure.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <limits>

namespace Platform {

namespace {

Failure invalid(const QString &name, const QString &why)
{
    return Failure(QStringLiteral("Arquivo '%1' não é uma tabela válida: %2").arg(name, why));
}

// windows-1252 differs from Latin-1 only in 0x80..0x9F.
const char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeCp1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        text[i] = (c >= 0x80 && c <= 0x9F) ? QChar(cp1252High[c - 0x80]) : QChar(c);
    }
    return text;
}

QString decode(QByteArray bytes, const QString &name)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        QString text = decoder.decode(bytes.mid(2));
        if (decoder.hasError())
            throw invalid(name, QStringLiteral("texto UTF-16 inválido."));
        return text;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.contains('\0'))
        throw invalid(name, QStringLiteral("o conteúdo é binário, não XML."));

    static const QRegularExpression declared(
        QStringLiteral(R"(^\s*<\?xml[^>]*\bencoding\s*=\s*["']([^"']+)["'])"));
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

QString writeValue(const QVariant &value, FieldType type)
{
    switch (type) {
    case FieldType::String: return value.toString();
    case FieldType::Integer: return QString::number(value.toLongLong());
    case FieldType::Float: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case FieldType::DateTime: return value.toDateTime().toString(QStringLiteral("yyyyMMdd'T'HH:mm:sszzz"));
    }
    return QString();
}

void skipElement(QXmlStreamReader &xml) { xml.skipCurrentElement(); }

void readFields(QXmlStreamReader &xml, DataPacket &packet, const QString &name)
{
    while (xml.readNextStartElement()) {
        if (xml.name() != u"FIELD") {
            skipElement(xml);
            continue;
        }
        const QXmlStreamAttributes a = xml.attributes();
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
            if (fieldType.compare(u"string.uni", Qt::CaseInsensitive) == 0)
                column.size /= 2; // counted in bytes of UTF-16
        }
        packet.columns.append(column);
        skipElement(xml);
    }
}

void readRows(QXmlStreamReader &xml, DataPacket &packet, const QString &name)
{
    while (xml.readNextStartElement()) {
        if (xml.name() != u"ROW") {
            skipElement(xml);
            continue;
        }
        QVariantList row(packet.columns.size());
        for (const QXmlStreamAttribute &attribute : xml.attributes()) {
            const QString attr = attribute.name().toString();
            int column = -1;
            for (int i = 0; i < packet.columns.size() && column < 0; ++i)
                if (packet.columns[i].name == attr)
                    column = i;
            for (int i = 0; i < packet.columns.size() && column < 0; ++i)
                if (packet.columns[i].name.compare(attr, Qt::CaseInsensitive) == 0)
                    column = i;
            if (column >= 0)
                row[column] = readValue(attribute.value().toString(), packet.columns[column], name);
        }
        packet.rows.append(row);
        skipElement(xml);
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
    if (bytes.size() > MaxBytes)
        throw Failure(QStringLiteral("Arquivo '%1' não foi lido: tem mais de %2 MB, grande demais para uma tabela.")
                          .arg(path).arg(MaxBytes / (1024 * 1024)));
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("Não foi possível ler o arquivo '%1'.").arg(path));
    return parse(bytes, path);
}

DataPacket TableFile::parse(const QByteArray &bytes, const QString &name)
{
    if (bytes.trimmed().isEmpty())
        throw invalid(name, QStringLiteral("o arquivo está vazio."));
    QString text = decode(bytes, name);
    // The text is decoded already: drop the declaration so its encoding is not applied twice.
    static const QRegularExpression declaration(QStringLiteral(R"(^\s*<\?xml[^>]*\?>)"));
    text.remove(declaration);

    DataPacket packet;
    QXmlStreamReader xml(text.toUtf8());
    if (!xml.readNextStartElement()) {
        if (xml.hasError())
            throw invalid(name, QStringLiteral("XML malformado (linha %1, coluna %2).")
                                    .arg(xml.lineNumber()).arg(xml.columnNumber()));
        throw invalid(name, QStringLiteral("não há elemento DATAPACKET."));
    }
    if (xml.name() != u"DATAPACKET")
        throw invalid(name, QStringLiteral("o elemento raiz é '%1', não DATAPACKET.").arg(xml.name().toString()));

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
    if (xml.hasError())
        throw invalid(name, QStringLiteral("XML malformado (linha %1, coluna %2).")
                                .arg(xml.lineNumber()).arg(xml.columnNumber()));
    if (!sawFields)
        throw invalid(name, QStringLiteral("faltam os campos (METADATA/FIELDS)."));
    return packet;
}

QByteArray TableFile::serialize(const DataPacket &packet)
{
    // Attribute names must be unique in a row: a repeated column name gets "_1", "_2"...
    QStringList names;
    for (const PacketColumn &column : packet.columns) {
        QString attr = column.name;
        for (int n = 1; names.contains(attr, Qt::CaseInsensitive); ++n)
            attr = QStringLiteral("%1_%2").arg(column.name).arg(n);
        names.append(attr);
    }

    QByteArray bytes = "<?xml version=\"1.0\" standalone=\"yes\"?>";
    QBuffer buffer(&bytes);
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
        for (int i = 0; i < packet.columns.size() && i < row.size(); ++i)
            if (!row[i].isNull())
                xml.writeAttribute(names[i], writeValue(row[i], packet.columns[i].type));
    }
    xml.writeEndElement(); // ROWDATA
    xml.writeEndElement(); // DATAPACKET
    return bytes;
}

void TableFile::write(const QString &path, const DataPacket &packet)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(serialize(packet)) < 0 || !file.commit())
        throw Failure(QStringLiteral("Não foi possível gravar o arquivo '%1'.").arg(path));
}

} // namespace Platform
