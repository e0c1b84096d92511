#pragma once

#include <QObject>
#include <QString>

namespace Platform {

/// The first descendant of root whose objectName equals name with letter case ignored
/// ("TimCol1" finds "timCol1"); nullptr for an empty or unknown name.
QObject *findComponent(QObject *root, const QString &name);

/// As above, and of type T; nullptr when the found component is of another type.
template <typename T>
T *findComponent(QObject *root, const QString &name)
{
    return qobject_cast<T *>(findComponent(root, name));
}

} // namespace Platform
