#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace Platform {

enum class FieldType { String, Integer, Float, DateTime };

struct PacketColumn
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0; ///< characters for String, 0 otherwise
};

/// The complete image of a query result: its columns in query order (a name may occur twice)
/// and all its rows. Each row holds one QVariant per column; a null QVariant is a null value.
/// DateTime values are QDateTime, Integer qlonglong, Float double, String QString.
struct DataPacket
{
    QList<PacketColumn> columns;
    QList<QVariantList> rows;

    /// Index of the first column with this name (letter case ignored), or -1.
    int columnIndex(const QString &name) const
    {
        for (int i = 0; i < columns.size(); ++i)
            // texts equal but for letter case are as long: the length is looked at first
            if (columns[i].name.size() == name.size() && columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

} // namespace Platform
