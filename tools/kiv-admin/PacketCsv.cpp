/*
 * Turns data packets into CSV text and CSV text back into records. Both writers go through csv(),
 * where a value becomes text in plain(), or in inert() when it is a text meant for a spreadsheet,
 * and is quoted last. Reading is a separate pass, character by character, that knows only the
 * comma form. Nothing is kept between calls.
 */
#include "PacketCsv.h"

#include "platform/Failure.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

namespace {

// The first character that needs it makes the whole text quoted: a"b becomes "a""b", while a text
// without separator, quote, CR or LF comes back as it was. The separator counts, so 1,5 is quoted
// in a comma file but not in a semicolon file.
QString quoted(const QString &text, QChar separator = QLatin1Char(','))
{
    static const QString special = QStringLiteral("\"\r\n");
    for (const QChar c : text) {
        if (c == separator || special.contains(c)) {
            QString doubled = text;
            doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
            return QLatin1Char('"') + doubled + QLatin1Char('"');
        }
    }
    return text;
}

// Only Double and Float take the decimal character: 0.5 is 0.5 or 0,5. Other types without a case
// of their own use Qt's own text form.
QString plain(const QVariant &value, QChar decimal = QLatin1Char('.'))
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        // Midnight is added so that dates and date-times have the same layout.
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    case QMetaType::Double:
    case QMetaType::Float:
        // The C locale writes a point; the shortest form that reads back to the same number.
        return QLocale::c().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest).replace(QLatin1Char('.'), decimal);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

/// A text as a spreadsheet must read it: never as a formula, and without NUL characters.
QString inert(QString text)
{
    // NULs go first, or one standing before "=" would hide it from the test of the first
    // character.
    text.remove(QChar(0));
    static const QString formulaStart = QStringLiteral("=+-@\t\r");
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)"));
    // A signed number is harmless and stays as it is: -2 is kept, while -2+3 gets the apostrophe.
    if (!text.isEmpty() && formulaStart.contains(text.front()) && !number.match(text).hasMatch())
        text.prepend(QLatin1Char('\''));
    return text;
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
}

/// The column names, a name met before with "_2", "_3" after it: a spreadsheet or a program
/// that reads the header takes each column by its name.
QStringList headerNames(const Platform::DataPacket &packet)
{
    QStringList names;
    QHash<QString, int> seen;
    for (const auto &column : packet.columns) {
        // A missing key starts at 0, so the first use counts 1 and keeps its name: A, B, A gives
        // A, B, A_2.
        const int n = ++seen[column.name];
        names << (n == 1 ? column.name : QStringLiteral("%1_%2").arg(column.name).arg(n));
    }
    return names;
}

QString csv(const Platform::DataPacket &packet, bool forSpreadsheet, PacketCsv::Form form = PacketCsv::Form::Standard)
{
    const bool br = form == PacketCsv::Form::Brazilian;
    const QChar separator = br ? QLatin1Char(';') : QLatin1Char(',');
    const QChar decimal = br ? QLatin1Char(',') : QLatin1Char('.');
    const auto cellOf = [&](const QVariant &value) {
        // Quoting comes after inert(), so the apostrophe lands inside the quotes. Numbers and
        // dates skip inert() because their own types show that they are no formula.
        return forSpreadsheet && isText(value) ? quoted(inert(value.toString()), separator) : quoted(plain(value, decimal), separator);
    };
    // The byte order mark tells a spreadsheet that the file is UTF-8.
    QString out = br ? QString(QChar(0xFEFF)) : QString();
    QStringList line;
    for (const QString &name : headerNames(packet))
        line << (forSpreadsheet ? quoted(inert(name), separator) : quoted(name, separator));
    out += line.join(separator) + QLatin1Char('\n');
    for (const auto &row : packet.rows) {
        line.clear();
        // The columns set the length of each line: a short row is filled with empty fields and
        // values beyond the last column are dropped.
        for (int i = 0; i < packet.columns.size(); ++i)
            line << cellOf(i < row.size() ? row[i] : QVariant());
        out += line.join(separator) + QLatin1Char('\n');
    }
    return out;
}

} // namespace

QString PacketCsv::field(const QVariant &value)
{
    return quoted(plain(value));
}

QString PacketCsv::write(const Platform::DataPacket &packet)
{
    return csv(packet, false);
}

QString PacketCsv::writeForSpreadsheet(const Platform::DataPacket &packet, Form form)
{
    return csv(packet, true, form);
}

PacketCsv::Form PacketCsv::localForm()
{
    return QLocale::system().name() == QLatin1String("pt_BR") ? Form::Brazilian : Form::Standard;
}

QList<QStringList> PacketCsv::read(const QString &text)
{
    QList<QStringList> records;
    QStringList record;
    QString current;
    bool inQuotes = false;
    // An empty current does not prove that nothing was read: a comma or a pair of quotes leaves it
    // empty too.
    bool fieldStarted = false;  // something was read since the last line end
    int line = 1;

    auto endField = [&] { record << current; current.clear(); };
    auto endRecord = [&] {
        endField();
        records << record;
        record.clear();
        fieldStarted = false;
    };

    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // Two quotes inside a quoted field stand for one; the extra step skips the second
                // so that it does not close the field.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    current += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                current += c;
            }
            continue;
        }
        // A quote opens a quoted field only while the field is still empty; after other characters
        // it is plain data.
        if (c == QLatin1Char('"') && current.isEmpty()) {
            inQuotes = true;
            fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
            // A comma promises another field, so a text ending in "a," still gives a record of two
            // fields, the second empty.
            fieldStarted = true;
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            // CRLF: the LF ends the record
        } else if (c == QLatin1Char('\n')) {
            ++line;
            endRecord();
        } else {
            current += c;
            fieldStarted = true;
        }
    }
    if (inQuotes)
        throw Platform::Failure(QStringLiteral("CSV inválido: aspas não fechadas (linha %1).").arg(line));
    // Takes in a last record that has no line end after it.
    if (fieldStarted)
        endRecord();
    return records;
}
