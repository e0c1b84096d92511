#include "ComponentFinder.h"

#include <QHash>
#include <QPointer>

namespace Platform {

namespace {

bool named(const QObject *o, const QString &name) { return o->objectName().compare(name, Qt::CaseInsensitive) == 0; }

bool descendantOf(const QObject *o, const QObject *root)
{
    for (const QObject *p = o->parent(); p; p = p->parent())
        if (p == root)
            return true;
    return false;
}

// The board asks for the same few components by name at every refresh; walking every child of the
// window each time cost more than the board's own work. A remembered answer is used only while
// that component still exists, bears the name and lies under the root.
using Found = QHash<QString, QPointer<QObject>>;
thread_local QHash<const QObject *, Found> remembered;

} // namespace

QObject *findComponent(QObject *root, const QString &name)
{
    if (!root || name.isEmpty())
        return nullptr;
    const QString key = name.toLower();
    auto rootEntry = remembered.find(root);
    if (rootEntry != remembered.end()) {
        const QPointer<QObject> known = rootEntry->value(key);
        if (known && named(known, name) && descendantOf(known, root))
            return known;
    }

    const QList<QObject *> all = root->findChildren<QObject *>(QString(), Qt::FindChildrenRecursively);
    for (QObject *o : all) {
        if (named(o, name)) {
            if (rootEntry == remembered.end()) {
                rootEntry = remembered.insert(root, {});
                QObject::connect(root, &QObject::destroyed, [root] { remembered.remove(root); });
            }
            rootEntry->insert(key, o);
            return o;
        }
    }
    return nullptr;
}

} // namespace Platform
