#include "ComponentFinder.h"

namespace Platform {

QObject *findComponent(QObject *root, const QString &name)
{
    if (!root || name.isEmpty())
        return nullptr;
    const QList<QObject *> all = root->findChildren<QObject *>(QString(), Qt::FindChildrenRecursively);
    for (QObject *o : all)
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

} // namespace Platform
