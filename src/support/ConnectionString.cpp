#include "ConnectionString.h"

#include "PrivateFiles.h"

#include "platform/Failure.h"
#include "platform/db/ConnectionSecrets.h"

#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

namespace Support {

namespace {

struct Pair
{
    QString key;   // lower case, inner blanks kept ("data source")
    QString value;
    int begin = 0; // the pair's place in the text, for cutting out the provider
    int end = 0;
};

[[noreturn]] void bad(const QString &why)
{
    throw Platform::Failure(QStringLiteral("String de conexão inválida: %1").arg(why));
}

// Splits "Key=Value;Key="va;lue"" into pairs. Failure texts name no key and no value: a
// misplaced ";" could make part of a password look like either.
QList<Pair> splitPairs(const QString &text)
{
    QList<Pair> pairs;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == QLatin1Char(';')))
            ++i;
        if (i >= n)
            break;
        Pair pair;
        pair.begin = i;
        const int eq = text.indexOf(QLatin1Char('='), i);
        const int semi = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq))
            bad(QStringLiteral("há um trecho sem \"=\"."));
        pair.key = text.mid(i, eq - i).simplified().toLower();
        if (pair.key.isEmpty())
            bad(QStringLiteral("há um valor sem nome de chave."));
        i = eq + 1;
        while (i < n && text[i].isSpace() && text[i] != QLatin1Char(';'))
            ++i;
        if (i < n && text[i] == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        pair.value += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                pair.value += text[i++];
            }
            if (!closed)
                bad(QStringLiteral("aspas sem fechamento."));
            while (i < n && text[i] != QLatin1Char(';')) {
                if (!text[i].isSpace())
                    bad(QStringLiteral("texto após valor entre aspas."));
                ++i;
            }
        } else {
            const int stop = semi < 0 ? n : semi;
            pair.value = text.mid(i, stop - i).trimmed();
            i = stop;
        }
        pair.end = i;
        pairs << pair;
    }
    return pairs;
}

bool isPasswordKey(const QString &key)
{
    return key == QLatin1String("password") || key == QLatin1String("pwd");
}

bool holdsPassword(const QString &text)
{
    try {
        for (const Pair &pair : splitPairs(text))
            if (isPasswordKey(pair.key))
                return true;
        return false;
    } catch (const Platform::Failure &) {
        // unreadable as pairs: judge by the words alone
        static const QRegularExpression word(QStringLiteral("(password|pwd)\\s*="), QRegularExpression::CaseInsensitiveOption);
        return word.match(text).hasMatch();
    }
}

/// The text with every whole occurrence of path (not one inside a longer name) as shown.
QString withoutPath(const QString &text, const QString &path, const QString &shown)
{
    // a sentence's full stop may follow it
    const QRegularExpression whole(QStringLiteral("(?<![\\w.~-])%1(?![\\w~-]|\\.[\\w.~-])").arg(QRegularExpression::escape(path)),
                                   QRegularExpression::UseUnicodePropertiesOption);
    QString result = text;
    return result.replace(whole, shown);
}

/// The name of the user the program runs as, or its number.
QString usuarioAtual()
{
    if (const passwd *entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(geteuid());
}

QString resolvedPath(const QString &path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir(hostFolder()).filePath(path);
}

} // namespace

QString hostFolder()
{
    const QString folder = qEnvironmentVariable("KIV_HOST_DIR");
    if (!folder.isEmpty())
        return folder;
    return QCoreApplication::applicationDirPath();
}

QString _GetStringConexKiv(const QString &)
{
    const QString fromEnvironment = qEnvironmentVariable("KIV_CONEXAO");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;

    const QString fileName = QDir(hostFolder()).filePath(QStringLiteral("KIVCONEXAO.TXT"));
    QFile file(fileName);
    if (!file.exists())
        return QStringLiteral("Provider=SQLite;Data Source=%1").arg(QDir(hostFolder()).filePath(QStringLiteral("kiv.db")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Platform::Failure(QStringLiteral("Não foi possível ler o arquivo KIVCONEXAO.TXT da pasta do sistema."));
    QString line = QString::fromUtf8(file.readLine());
    if (line.startsWith(QChar(0xFEFF)))
        line.remove(0, 1);
    line = line.trimmed();
    // Whoever may change the file chooses the database the board writes to, password or not:
    // its owner (the kitchen user, or root), anyone its mode lets write, and anyone who may
    // replace it in its folder.
    const QFileInfo info(fileName);
    const uint owner = info.ownerId();
    if (owner != uint(geteuid()) && owner != 0)
        throw Platform::Failure(QStringLiteral(
            "O arquivo KIVCONEXAO.TXT da pasta do sistema pertence a outro usuário (%1). "
            "Passe-o para o usuário do sistema com \"chown %2 KIVCONEXAO.TXT\" e tente novamente.")
                                    .arg(info.owner().isEmpty() ? QString::number(owner) : info.owner(), usuarioAtual()));
    const QFileInfo folder(info.absolutePath());
    if (folder.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther))
        throw Platform::Failure(QStringLiteral(
            "A pasta do sistema, onde está o arquivo KIVCONEXAO.TXT, pode ser alterada por outros usuários, "
            "que poderiam trocar o arquivo. Restrinja o acesso com \"chmod 700\" na pasta e tente novamente."));
    const QFileDevice::Permissions permissions = file.permissions();
    if (permissions & (QFileDevice::WriteGroup | QFileDevice::WriteOther))
        throw Platform::Failure(QStringLiteral(
            "O arquivo KIVCONEXAO.TXT da pasta do sistema pode ser alterado por outros usuários. "
            "Restrinja o acesso com \"chmod 600 KIVCONEXAO.TXT\" e tente novamente."));
    if (holdsPassword(line) && (permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        throw Platform::Failure(QStringLiteral(
            "O arquivo KIVCONEXAO.TXT contém uma senha e pode ser lido por outros usuários. "
            "Restrinja o acesso com \"chmod 600 KIVCONEXAO.TXT\" e tente novamente."));
    return line;
}

QString missingStore()
{
    Platform::Connection::Settings settings;
    try {
        settings = parseConnectionString(_GetStringConexKiv());
    } catch (const Platform::Failure &) {
        return {};
    }
    if (settings.driver != QLatin1String("QSQLITE") || settings.databaseName == QLatin1String(":memory:")
        || QFileInfo::exists(settings.databaseName))
        return {};
    const QDir folder(hostFolder());
    if (qEnvironmentVariableIsEmpty("KIV_CONEXAO") && !folder.exists(QStringLiteral("KIVCONEXAO.TXT"))) {
        QString text = QStringLiteral("não há banco de dados configurado: a pasta do sistema %1 não tem "
                                      "KIVCONEXAO.TXT nem kiv.db; indique o banco no KIVCONEXAO.TXT ou crie-o com "
                                      "kiv-admin schema")
                           .arg(QFileInfo(folder.path()).absoluteFilePath());
        // a file meant as the connection file under another name or letter case
        const QStringList near = folder.entryList({QStringLiteral("*conex*")}, QDir::Files | QDir::Hidden);
        if (!near.isEmpty())
            text += QStringLiteral(" (o arquivo %1 não é lido: o nome deve ser KIVCONEXAO.TXT)").arg(near.first());
        return text;
    }
    return QStringLiteral("o banco de dados SQLite %1 não existe; crie-o com kiv-admin schema ou kiv-admin demo-data")
        .arg(QFileInfo(settings.databaseName).absoluteFilePath());
}

Platform::Connection::Settings parseConnectionString(const QString &connectionString)
{
    // ODBC strings have a syntax of their own ({...} values): only the provider is ours
    static const QRegularExpression odbcHead(QStringLiteral("^\\s*provider\\s*=\\s*odbc\\s*(;|$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch head = odbcHead.match(connectionString);
    if (head.hasMatch()) {
        const QString odbc = connectionString.mid(head.capturedEnd()).trimmed();
        if (odbc.isEmpty())
            bad(QStringLiteral("falta a string de conexão ODBC."));
        Platform::Connection::Settings settings;
        settings.driver = QStringLiteral("QODBC");
        settings.databaseName = odbc;
        // as the native connections: an unreachable server ends in a failure within seconds
        settings.options = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=5;SQL_ATTR_CONNECTION_TIMEOUT=5");
        return settings;
    }

    const QList<Pair> pairs = splitPairs(connectionString);
    const Pair *provider = nullptr;
    for (const Pair &pair : pairs) {
        if (pair.key == QLatin1String("provider")) {
            if (provider)
                bad(QStringLiteral("o provedor aparece mais de uma vez."));
            provider = &pair;
        }
    }
    if (!provider)
        bad(QStringLiteral("falta o provedor (Provider=SQLite, PostgreSQL ou ODBC)."));

    Platform::Connection::Settings settings;
    const QString kind = provider->value.toLower();
    if (kind == QLatin1String("odbc"))
        bad(QStringLiteral("Provider=ODBC deve vir no início, seguido da string de conexão ODBC."));

    QHash<QString, QString> values;
    for (const Pair &pair : pairs) {
        if (&pair == provider)
            continue;
        if (values.contains(pair.key))
            bad(QStringLiteral("uma chave aparece mais de uma vez."));
        values.insert(pair.key, pair.value);
    }
    auto take = [&](std::initializer_list<const char *> names) {
        QString found;
        int hits = 0;
        for (const char *name : names) {
            const auto it = values.find(QString::fromLatin1(name));
            if (it != values.end()) {
                found = it.value();
                ++hits;
                values.erase(it);
            }
        }
        if (hits > 1)
            bad(QStringLiteral("uma chave aparece mais de uma vez."));
        return found;
    };

    if (kind == QLatin1String("sqlite")) {
        settings.driver = QStringLiteral("QSQLITE");
        settings.databaseName = resolvedPath(take({"data source"}));
        if (settings.databaseName.isEmpty())
            bad(QStringLiteral("falta o arquivo do banco (Data Source)."));
        // writers wait for each other instead of failing at once, but not without bound
        settings.options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kEsperaBloqueioMs);
    } else if (kind == QLatin1String("postgresql")) {
        settings.driver = QStringLiteral("QPSQL");
        settings.host = take({"server", "host"});
        const QString port = take({"port"});
        settings.databaseName = take({"database"});
        settings.user = take({"user id", "user", "uid", "username"});
        settings.password = take({"password", "pwd"});
        // The board runs its statements on the window's thread: an unreachable server or a
        // dropped network must end in a failure within seconds, not hang the screen for the
        // system's TCP time-outs of minutes.
        settings.options = QStringLiteral("connect_timeout=5;keepalives=1;keepalives_idle=10;"
                                          "keepalives_interval=5;keepalives_count=3;tcp_user_timeout=20000");
        // Several hosts, "Server=a,b": libpq tries them in order. One port for all of them, or
        // one per host in the same order.
        QStringList hostList = settings.host.split(QLatin1Char(','));
        for (QString &h : hostList)
            h = h.trimmed();
        if (hostList.size() > 1)
            settings.host = hostList.join(QLatin1Char(','));
        const int hosts = settings.host.isEmpty() ? 1 : int(hostList.size());
        if (!port.isEmpty()) {
            const QStringList ports = port.split(QLatin1Char(','));
            if (ports.size() != 1 && ports.size() != hosts)
                bad(QStringLiteral("informe uma porta para todos os servidores, ou uma para cada servidor."));
            for (const QString &p : ports) {
                bool ok = false;
                const int number = p.trimmed().toInt(&ok);
                if (!ok || number < 1 || number > 65535)
                    bad(QStringLiteral("a porta deve ser um número de 1 a 65535."));
            }
            if (ports.size() == 1)
                settings.port = ports.first().trimmed().toInt();
            else // numbers only: nothing else reaches the driver's options
                settings.options += QStringLiteral(";port=") + ports.join(QLatin1Char(',')).remove(QLatin1Char(' '));
        }
        // Which of the servers to stay on. With several named the board wants the one that takes
        // writes, so that a failover never leaves it on a standby.
        QString attrs = take({"target_session_attrs", "target session attrs"}).trimmed().toLower();
        static const QStringList known = {QStringLiteral("any"), QStringLiteral("read-write"), QStringLiteral("read-only"),
                                          QStringLiteral("primary"), QStringLiteral("standby"), QStringLiteral("prefer-standby")};
        if (!attrs.isEmpty() && !known.contains(attrs))
            bad(QStringLiteral("target_session_attrs aceita any, read-write, read-only, primary, standby ou prefer-standby."));
        if (attrs.isEmpty() && hosts > 1)
            attrs = QStringLiteral("read-write");
        if (!attrs.isEmpty())
            settings.options += QStringLiteral(";target_session_attrs=") + attrs;
        // a session that takes only reads is the wrong server, unless one was asked for
        settings.writable = !QStringList{QStringLiteral("read-only"), QStringLiteral("standby"),
                                         QStringLiteral("prefer-standby")}.contains(attrs);
    } else {
        bad(QStringLiteral("provedor não suportado (use SQLite, PostgreSQL ou ODBC)."));
    }
    if (!values.isEmpty())
        bad(QStringLiteral("há uma chave desconhecida para este provedor."));
    return settings;
}

namespace {
QMutex applicationNameLock;
QString presentApplicationName = QStringLiteral("kiv-controle-pedidos");
// what each thread's sessions were last given, by connection generation
thread_local QHash<const Platform::Connection *, std::pair<quint64, QString>> givenNames;
} // namespace

void setApplicationName(const QString &name)
{
    const QMutexLocker lock(&applicationNameLock);
    presentApplicationName = name;
}

QString applicationName()
{
    const QMutexLocker lock(&applicationNameLock);
    return presentApplicationName;
}

void applyApplicationName(Platform::Connection &connection)
{
    applyApplicationName(connection, false);
}

void applyApplicationName(Platform::Connection &connection, bool always)
{
    if (connection.kind() != Platform::DbKind::PostgreSQL)
        return;
    const QString name = applicationName();
    const std::pair<quint64, QString> given{connection.generation(), name};
    if (!always && givenNames.value(&connection) == given)
        return;
    // a bound value: the branch and register come from the parameter file
    Platform::Query set(connection);
    set.setSql(QStringLiteral("SELECT set_config('application_name', :NOME, false) AS NOME"));
    set.setParam(QStringLiteral("NOME"), name);
    set.open();
    set.close();
    givenNames.insert(&connection, given);
}

void SetADODBSession(Platform::Connection &connection)
{
    switch (connection.kind()) {
    case Platform::DbKind::SQLite: {
        // A store SQLite has just created is still empty: for its owner alone before anything is
        // written to it (it holds consumer names), and so are the log files made after it.
        const QString &store = connection.settings().databaseName;
        if (store != QLatin1String(":memory:") && !store.startsWith(QLatin1String("file:"))
            && QFileInfo(store).isFile() && QFileInfo(store).size() == 0)
            makePrivateFile(store);
        connection.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        connection.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
        // With the write-ahead log this never corrupts the file; a power cut may only undo the
        // last commits, which the next refresh writes again. A sync per commit would hold the
        // refresh's per-line time writes up on the disk.
        connection.execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
        connection.execute(QStringLiteral("PRAGMA busy_timeout = %1").arg(kEsperaBloqueioMs));
        break;
    }
    case Platform::DbKind::PostgreSQL:
        applyApplicationName(connection, true);
        // row locks, the import's advisory lock and every other lock wait alike
        connection.execute(QStringLiteral("SET lock_timeout = %1").arg(kEsperaBloqueioMs));
        // a session that stops talking inside a transaction is ended by the server, and what it
        // held is rolled back; the next call of that board connects anew
        connection.execute(QStringLiteral("SET idle_in_transaction_session_timeout = %1").arg(kTransacaoOciosaMs));
        // the server ends the statement of a board that is gone: it looks at the connection while
        // the statement runs, and its own keepalives find a computer that vanished without a word
        // (as the connection's do from our side); a statement gone wrong ends at the time-out.
        // Parameters an older server does not know are left out.
        connection.execute(QStringLiteral(
            "SELECT set_config(v.name, v.setting, false) FROM (VALUES ('statement_timeout', '%1'), "
            "('client_connection_check_interval', '%2'), ('tcp_keepalives_idle', '10'), "
            "('tcp_keepalives_interval', '5'), ('tcp_keepalives_count', '3'), ('tcp_user_timeout', '20000')) "
            "AS v(name, setting) WHERE v.name IN (SELECT name FROM pg_settings)")
                               .arg(kTempoMaximoComandoMs)
                               .arg(kVerificaClienteMs));
        break;
    case Platform::DbKind::SQLServer:
        // SQL Server has no idle-transaction time-out of a session: a stuck holder of the import
        // lock keeps it until its connection drops or an administrator ends it; the other
        // boards' waits still end after the lock time-out
        connection.execute(QStringLiteral("SET LOCK_TIMEOUT %1").arg(kEsperaBloqueioMs));
        break;
    case Platform::DbKind::Oracle:
        // no session-wide lock time-out: the import's lock statement waits the same seconds;
        // idle blockers are ended by the instance (MAX_IDLE_BLOCKER_TIME), not by a session
        break;
    default:
        break;
    }
}

QString ADOExceptionMessage(const std::exception &failure, Platform::Connection &connection, const QString &text)
{
    QString message;
    if (const auto *known = dynamic_cast<const Platform::Failure *>(&failure))
        message = known->message();
    else
        message = QString::fromUtf8(failure.what());
    message = message.trimmed();

    // The database's words are the useful part and stay whole; a connection string never goes
    // into a failure of ours, and one a driver echoes keeps its password field hidden. Paths
    // of the host's files are cut to the file's name, as whole paths only.
    const Platform::Connection::Settings &s = connection.settings();
    if (s.driver == QLatin1String("QSQLITE") && !s.databaseName.isEmpty())
        message = withoutPath(message, s.databaseName, QFileInfo(s.databaseName).fileName());
    const QString folder = QDir::cleanPath(hostFolder());
    if (folder.size() > 1)
        message = withoutPath(message, folder, QStringLiteral("***"));
    message = Platform::withoutPasswords(message);

    if (message.isEmpty())
        message = QStringLiteral("falha sem descrição.");
    if (!text.isEmpty())
        return QStringLiteral("Erro no banco de dados (%1): %2").arg(text, message);
    return QStringLiteral("Erro no banco de dados: %1").arg(message);
}

} // namespace Support
