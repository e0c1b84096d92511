#include "HostFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace HostFolder {

QString defaultFolder(const QString &exeFolder)
{
    const QString tree = QFileInfo(QStringLiteral(KIV_BUILD_TREE)).canonicalFilePath();
    const QString here = QFileInfo(exeFolder).canonicalFilePath();
    if (!tree.isEmpty() && (here == tree || here.startsWith(tree + QLatin1Char('/'))))
        return exeFolder;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("kiv"));
}

QString applyDefault()
{
    if (!qEnvironmentVariableIsEmpty("KIV_HOST_DIR"))
        return {};
    // No application object yet in kiv-host: the program's own path, from the kernel.
    const QString exeFolder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    const QString folder = defaultFolder(exeFolder);
    if (!QDir().mkpath(folder))
        return QStringLiteral("não foi possível criar a pasta do sistema %1").arg(folder);
    qputenv("KIV_HOST_DIR", QFile::encodeName(folder));
    return {};
}

} // namespace HostFolder
