// kiv-admin copia and restaura: the SQLite store of a board copied while it runs, one file a day
// kept for as many days as asked, and a copy put back in its place.
#include "AdminCommand.h"
#include "platform/Failure.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/ConnectionString.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextStream>

namespace {

/// The store's file, from the connection the board uses; only a SQLite store is copied here.
QString storeFile()
{
    const Platform::Connection::Settings settings = Support::parseConnectionString(Support::_GetStringConexKiv());
    if (settings.driver != QLatin1String("QSQLITE"))
        throw Platform::Failure(QStringLiteral("o banco do quadro não é SQLite: copie-o no servidor do banco "
                                               "(pg_dump no PostgreSQL)"));
    return settings.databaseName;
}

/// ~/.local/share/kiv/copias ($XDG_DATA_HOME/kiv/copias): the user's, whatever the host folder.
QString defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("kiv/copias"));
}

const QRegularExpression copyName(QStringLiteral("^kiv-\\d{4}-\\d{2}-\\d{2}\\.db$"));

/// The problem of a file as a copy of the store, empty when it is a whole SQLite database with
/// the board's tables.
QString unsound(const QString &file)
{
    const QString name = QStringLiteral("kiv-admin-copia");
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            problem = db.lastError().text();
        } else {
            QSqlQuery check(db);
            if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next())
                problem = check.lastError().text();
            else if (check.value(0).toString() != QLatin1String("ok"))
                problem = check.value(0).toString();
            else if (!db.tables().contains(QStringLiteral("PEDIDOKIV"), Qt::CaseInsensitive))
                problem = QStringLiteral("não tem as tabelas do quadro");
        }
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

int copia(const AdminArgs &args)
{
    const QString store = storeFile();
    const QString folder = args.value(QStringLiteral("pasta"), defaultFolder());
    const int keep = args.number(QStringLiteral("manter"), 7);
    if (!QDir().mkpath(folder))
        throw Platform::Failure(QStringLiteral("não foi possível criar a pasta %1").arg(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("kiv-%1.db").arg(QDate::currentDate().toString(Qt::ISODate)));
    const QString partial = target + QStringLiteral(".parcial");
    QFile::remove(partial);

    // VACUUM INTO writes a consistent copy from one read transaction, while the board goes on
    // writing, WAL included; the day's file is replaced only by a whole copy.
    Platform::Connection connection;
    Platform::Connection::Settings settings;
    settings.driver = QStringLiteral("QSQLITE");
    settings.databaseName = store;
    connection.setSettings(settings);
    Platform::Query vacuum(connection);
    vacuum.setSql(QStringLiteral("VACUUM INTO :ARQUIVO"));
    vacuum.setParam(QStringLiteral("ARQUIVO"), partial);
    vacuum.execute();
    connection.close();
    if (const QString problem = unsound(partial); !problem.isEmpty()) {
        QFile::remove(partial);
        throw Platform::Failure(QStringLiteral("a cópia saiu incompleta: %1").arg(problem));
    }
    QFile::remove(target);
    if (!QFile::rename(partial, target))
        throw Platform::Failure(QStringLiteral("não foi possível gravar %1").arg(target));

    // the newest `keep` copies stay; the names sort by day
    QStringList copies = QDir(folder).entryList({QStringLiteral("kiv-*.db")}, QDir::Files, QDir::Name);
    copies.erase(std::remove_if(copies.begin(), copies.end(), [](const QString &n) { return !copyName.match(n).hasMatch(); }),
                 copies.end());
    int removed = 0;
    for (qsizetype i = 0; i + keep < copies.size(); ++i)
        removed += QFile::remove(QDir(folder).filePath(copies[i])) ? 1 : 0;
    adminOut() << "Cópia gravada em " << target;
    if (removed > 0)
        adminOut() << (removed == 1 ? "; 1 cópia antiga apagada" : QStringLiteral("; %1 cópias antigas apagadas").arg(removed));
    adminOut() << "." << Qt::endl;
    return 0;
}

int restaura(const AdminArgs &args)
{
    const QString copy = args.arguments().value(0);
    const QString store = storeFile();
    if (!QFileInfo(copy).isFile()) {
        adminErr() << "kiv-admin: a cópia " << copy << " não existe" << Qt::endl;
        return 1;
    }
    if (const QString problem = unsound(copy); !problem.isEmpty()) {
        adminErr() << "kiv-admin: " << copy << " não é uma cópia do banco do quadro: " << problem << Qt::endl;
        return 1;
    }
    // The copy takes the store's place whole: a new file renamed over it, and the old store's
    // journal, which belongs to the replaced file, removed with it.
    const QString partial = store + QStringLiteral(".restaurando");
    QFile::remove(partial);
    if (!QFile::copy(copy, partial))
        throw Platform::Failure(QStringLiteral("não foi possível gravar %1").arg(partial));
    QFile::remove(store + QStringLiteral("-wal"));
    QFile::remove(store + QStringLiteral("-shm"));
    if (!(QFile::remove(store) || !QFileInfo::exists(store)) || !QFile::rename(partial, store))
        throw Platform::Failure(QStringLiteral("não foi possível pôr a cópia no lugar de %1").arg(store));
    adminOut() << "Banco " << store << " restaurado de " << copy << "." << Qt::endl;
    return 0;
}

using Command = AdminCommand;

const AdminCommand copiaCommand(
    {.name = "copia",
     .summary = "copia o banco SQLite do quadro, mesmo com o quadro aberto, e guarda as cópias dos últimos dias",
     .options = {{"pasta", "a pasta das cópias; sem ela, ~/.local/share/kiv/copias", Command::Text, "PASTA"},
                 {"manter", "quantas cópias (uma por dia) ficam (7)", Command::Count, "N"}},
     .check =
         [](const AdminArgs &args) {
             if (args.isSet(QStringLiteral("manter")) && args.number(QStringLiteral("manter"), 7) < 1)
                 args.usageError(QStringLiteral("--manter precisa ser ao menos 1"));
         }},
    copia);

const AdminCommand restauraCommand(
    {.name = "restaura",
     .summary = "põe uma cópia no lugar do banco SQLite do quadro; pare o quadro antes (systemctl --user stop kiv-quadro)",
     .arguments = {{"COPIA", "o arquivo da cópia"}},
     // a store that was lost is what a copy is for
     .database = AdminCommand::Database::Makes},
    restaura);

} // namespace
