/*
 * Chooses the folder the tools keep their data in, and explains early why a SQLite store cannot be
 * opened. applyDefault asks defaultFolder where the running program belongs, creates that folder
 * and hands the choice on through KIV_HOST_DIR in the process environment. unopenableSqliteStore
 * looks at the path the connection string names, without opening the database, so it belongs after
 * applyDefault.
 */
#include "HostFolder.h"

#include "platform/Failure.h"
#include "support/ConnectionString.h"
#include "support/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace HostFolder {

QString defaultFolder(const QString &exeFolder)
{
    const QString tree = QFileInfo(QStringLiteral(KIV_BUILD_TREE)).canonicalFilePath();
    const QString here = QFileInfo(exeFolder).canonicalFilePath();
    // The slash keeps a sibling out: with the tree at /src/b, /src/b/bin matches but /src/b2 does
    // not. An empty canonical path means the build tree does not exist.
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
    // the store and the connection file live there: for the kitchen user alone
    if (!Support::makePrivateFolder(folder))
        return QStringLiteral("não foi possível criar a pasta do sistema %1").arg(folder);
    // Set only once the folder exists, so a failure leaves the environment as it was.
    qputenv("KIV_HOST_DIR", QFile::encodeName(folder));
    return {};
}

QString unopenableSqliteStore()
{
    Platform::Connection::Settings settings;
    try {
        settings = Support::parseConnectionString(Support::_GetStringConexKiv());
    } catch (const Platform::Failure &) {
        return {};
    }
    if (settings.driver != QLatin1String("QSQLITE") || settings.databaseName == QLatin1String(":memory:"))
        return {};
    const QFileInfo file(settings.databaseName);
    const QFileInfo folder(file.absolutePath());
    QString why;
    if (file.exists())
        why = file.isReadable() ? QString() : QStringLiteral("sem permissão de leitura");
    else if (!folder.isDir())
        why = QStringLiteral("a pasta não existe");
    else if (!folder.isWritable())
        why = QStringLiteral("sem permissão para criar o arquivo na pasta");
    if (why.isEmpty())
        return {};
    return QStringLiteral("não foi possível abrir o banco de dados SQLite %1: %2").arg(file.absoluteFilePath(), why);
}

} // namespace HostFolder
