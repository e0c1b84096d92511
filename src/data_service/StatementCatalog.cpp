/*
 * Turns the SQL text files built into the module as Qt resources into one lookup table per
 * database kind, keyed by statement name. The constructor reads and parses all four files when
 * instance() is first called. From then on the catalogue is const, and lookups only read it.
 */
#include "StatementCatalog.h"

#include "platform/Failure.h"

#include <QFile>
#include <QRegularExpression>

// Stands outside the namespace because Q_INIT_RESOURCE does not work inside one.
static void initStatementResources()
{
    // the resources live in a static library: make sure the linker keeps them
    Q_INIT_RESOURCE(data_service_statements);
}

namespace Srv_Ovt05200 {

using Platform::DbKind;

StatementCatalog::StatementCatalog()
{
    initStatementResources();
    const struct { DbKind kind; const char *file; } files[] = {
        {DbKind::SQLite, "sqlite.sql"},
        {DbKind::PostgreSQL, "postgresql.sql"},
        {DbKind::SQLServer, "sqlserver.sql"},
        {DbKind::Oracle, "oracle.sql"},
    };
    for (const auto &f : files) {
        QFile file(QStringLiteral(":/data_service/statements/") + QLatin1String(f.file));
        if (!file.open(QIODevice::ReadOnly))
            throw Platform::Failure(QStringLiteral("Instruções SQL não encontradas: %1").arg(QLatin1String(f.file)));
        m_forms.insert(int(f.kind), parse(QString::fromUtf8(file.readAll())));
    }
}

const StatementCatalog &StatementCatalog::instance()
{
    // Built on the first call; concurrent first calls wait for it. If the constructor throws,
    // nothing is kept and the next call tries again.
    static const StatementCatalog catalog;
    return catalog;
}

QHash<QString, QString> StatementCatalog::parse(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("^--\\s*@(\\w+)\\s*$"));
    QHash<QString, QString> statements;
    QString name;
    QStringList body;
    // Stores the statement gathered so far. It runs at each marker, and once after the loop
    // because no marker follows the last statement.
    auto flush = [&] {
        // Still empty at the first marker, so text above that belongs to no statement.
        if (name.isEmpty())
            return;
        // comment lines right under the marker describe the statement; they are not sent
        while (!body.isEmpty() && (body.first().trimmed().isEmpty() || body.first().trimmed().startsWith(QLatin1String("--"))))
            body.removeFirst();
        if (statements.contains(name))
            throw Platform::Failure(QStringLiteral("Instrução SQL repetida: %1").arg(name));
        statements.insert(name, body.join(QLatin1Char('\n')).trimmed());
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        QString line = raw;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QRegularExpressionMatch m = marker.match(line.trimmed());
        if (m.hasMatch()) {
            flush();
            name = m.captured(1);
            body.clear();
        } else if (!name.isEmpty()) {
            // Comment lines further down stay in the statement; flush drops only those before its
            // first SQL line.
            body << line;
        }
    }
    flush();
    return statements;
}

QString StatementCatalog::form(const QString &component, DbKind kind) const
{
    return m_forms.value(int(kind)).value(component);
}

QStringList StatementCatalog::components(DbKind kind) const
{
    return m_forms.value(int(kind)).keys();
}

} // namespace Srv_Ovt05200
