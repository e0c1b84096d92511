#pragma once

#include "platform/dataset/DataPacket.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

/// Data packets as CSV (RFC 4180, LF line ends) for the service subcommands, and the reading of
/// CSV records for the commands that take rows on standard input.
class PacketCsv
{
public:
    /// The two forms of a CSV file: RFC 4180 (comma, decimal point), and what a spreadsheet set
    /// to Brazilian Portuguese reads (semicolon, decimal comma, a byte order mark before UTF-8).
    enum class Form { Standard, Brazilian };

    /// A header row of the column names in packet order (a name that repeats gets "_2", "_3"
    /// after it), then one line per row.
    static QString write(const Platform::DataPacket &packet);
    /// As write(), for a file a spreadsheet opens: a text that the spreadsheet would take for a
    /// formula (one that starts with "=", "+", "-", "@", a tab or a carriage return and is not a
    /// number) is written with an apostrophe before it; NUL characters are left out.
    static QString writeForSpreadsheet(const Platform::DataPacket &packet, Form form = Form::Standard);
    /// Brazilian where the locale (LC_ALL, LC_NUMERIC, LANG) is pt_BR, else standard.
    static Form localForm();
    /// One value as a CSV field: a null is empty, date-times "YYYY-MM-DD HH:MM:SS", numbers with
    /// a point and never an exponent; quoted when it holds a comma, a quote, CR or LF.
    static QString field(const QVariant &value);
    /// The records of a CSV text; CRLF or LF line ends, quoted fields may hold both. An empty
    /// last line is no record. Raises Platform::Failure on a quote left open.
    static QList<QStringList> read(const QString &text);
};
