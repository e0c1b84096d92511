#pragma once

#include "DataPacket.h"

#include <QByteArray>
#include <QString>

namespace Platform {

/// Saved in-memory tables: the XML data-packet format of client data sets
/// (DATAPACKET / METADATA / FIELDS / FIELD, ROWDATA / ROW with one attribute per field).
class TableFile
{
public:
    /// The largest table file read: the host's parameter and operator files hold a row or a
    /// few; a bigger file is a wrong or damaged one and is not read into memory whole.
    static constexpr qint64 MaxBytes = 4 * 1024 * 1024;

    /// Reads a table file. A missing or unreadable file, one above MaxBytes, or one that is not
    /// a table of this format, raises a Failure naming the file.
    static DataPacket read(const QString &path);
    /// Parses the bytes of a table file; name is only used in failure messages.
    static DataPacket parse(const QByteArray &bytes, const QString &name);

    /// Writes the packet in UTF-8. Null values are left out of their row.
    static void write(const QString &path, const DataPacket &packet);
    static QByteArray serialize(const DataPacket &packet);
};

} // namespace Platform
