/*
 * Creates the store's tables from SQL scripts held as resources, and fills a store with demo rows.
 * A creating function opens the connection, has schemaResource pick the script for the database
 * kind and statementsOf cut it into statements, then asks tableCount what is already there and
 * hands the list to runAll. Scripts are read before the tables are looked at, so a wrong database
 * kind or an absent script fails with nothing changed. No state is kept between calls; what exists
 * is read from the database each time.
 */
#include "Suite.h"

#include "platform/Failure.h"
#include "platform/db/InTransaction.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QRegularExpression>

// the schema files are resources of a static library: register them explicitly
static void initSuiteResources()
{
    // The macro declares a function of the global namespace, so this call has to stay outside
    // namespace Suite.
    Q_INIT_RESOURCE(suite);
}

namespace Suite {

namespace {

/// The resource of that part ("schema", "board", "history" or "delivered") in the form of the database.
QString schemaResource(const char *part, Platform::DbKind kind)
{
    // Registering here, ahead of the path being built, means a caller never gets a path whose file
    // cannot be found yet.
    initSuiteResources();
    switch (kind) {
    case Platform::DbKind::SQLite: return QStringLiteral(":/suite/%1_sqlite.sql").arg(QLatin1String(part));
    case Platform::DbKind::PostgreSQL: return QStringLiteral(":/suite/%1_postgresql.sql").arg(QLatin1String(part));
    default:
        throw Platform::Failure(QStringLiteral("O esquema só pode ser criado em SQLite ou PostgreSQL."));
    }
}

// The schema files hold DDL only: statements end with ";" at the end of a line.
QStringList statementsOf(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Platform::Failure(QStringLiteral("Arquivo de esquema ausente: %1").arg(resource));
    QStringList statements;
    QString current;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Comment lines go before the ";" test, so one that ends in ";" does not close a
        // statement. A comment behind code on the same line stays in the text.
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        current += line + QLatin1Char('\n');
        // A ";" inside a line does not cut: two statements written on one line would come out as a
        // single entry.
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            // Trimmed first, as the text still ends in the newline added above and chop would take
            // that instead of the ";".
            current = current.trimmed();
            current.chop(1);
            statements << current;
            current.clear();
        }
    }
    // A last statement without its ";" still counts; blank lines at the end add nothing.
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

// Gives the text of a refusal, despite its name; it tests nothing.
QString hasTables()
{
    return QStringLiteral("O banco de dados já contém tabelas. O esquema só é criado num banco de dados vazio.");
}

/// The tables of the database, or only those of that name (upper case) when one is given.
int tableCount(Platform::Connection &connection, const QString &name = {})
{
    Platform::Query count(connection);
    const bool sqlite = connection.kind() == Platform::DbKind::SQLite;
    // SQLite's own tables, such as sqlite_sequence, are left out, so they do not make a database
    // count as filled. On PostgreSQL the current schema alone is looked at, and its views count
    // too.
    QString sql = sqlite ? QStringLiteral("SELECT COUNT(*) AS N FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")
                         : QStringLiteral("SELECT COUNT(*) AS N FROM information_schema.tables WHERE table_schema = current_schema()");
    // PostgreSQL keeps unquoted names in lower case, so the stored name is raised to upper case
    // before it is compared.
    if (!name.isEmpty())
        sql += sqlite ? QStringLiteral(" AND UPPER(name) = :NOME") : QStringLiteral(" AND UPPER(table_name) = :NOME");
    count.setSql(sql);
    if (!name.isEmpty())
        count.setParam(QStringLiteral("NOME"), name);
    count.open();
    return count.value(QStringLiteral("N")).toInt();
}

// Table and column names become part of the SQL text, so they must be fixed names; the values
// travel as parameters. Columns CDFILIAL and CDLOJA give "VALUES (:CDFILIAL, :CDLOJA)". It starts
// no transaction; the caller holds one around it.
void insertRows(Platform::Connection &connection, const QString &table, const QStringList &columns,
                const QList<QVariantList> &rows)
{
    QStringList marks;
    for (const QString &column : columns)
        marks << QLatin1Char(':') + column;
    Platform::Query insert(connection);
    insert.setSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")),
                                                                      marks.join(QStringLiteral(", "))));
    for (const QVariantList &row : rows) {
        // The columns set the count, not the row: a row that is too short gives an empty value for
        // the rest, and no parameter keeps the value of the row before.
        for (int i = 0; i < columns.size(); ++i)
            insert.setParam(columns[i], row.value(i));
        insert.execute();
    }
}

/// Runs statements in one transaction: all of them or none.
void runAll(Platform::Connection &connection, const QStringList &statements)
{
    // SQLite and PostgreSQL both undo CREATE TABLE on a rollback, which is what makes this hold
    // for DDL.
    Platform::inTransaction(connection, [&] {
        for (const QString &sql : statements)
            connection.execute(sql);
    });
}

/// Makes a table of the board that a store made before it lacks: false when table is there;
/// a failure on a database without the board's own tables.
bool addBoardTable(Platform::Connection &connection, const QString &table, const QStringList &statements)
{
    if (tableCount(connection, table) > 0)
        return false;
    if (tableCount(connection, QStringLiteral("PEDIDOKIV")) == 0)
        throw Platform::Failure(hasTables());
    runAll(connection, statements);
    return true;
}

} // namespace

void createSchema(Platform::Connection &connection)
{
    connection.open();
    // One list for the four scripts, so that they share a single transaction and a failure in the
    // last also takes back the tables of the first.
    const QStringList statements = statementsOf(schemaResource("schema", connection.kind()))
                                 + statementsOf(schemaResource("board", connection.kind()))
                                 + statementsOf(schemaResource("history", connection.kind()))
                                 + statementsOf(schemaResource("delivered", connection.kind()));
    if (tableCount(connection) > 0)
        throw Platform::Failure(hasTables());
    runAll(connection, statements);
}

bool createHistory(Platform::Connection &connection)
{
    connection.open();
    const QStringList statements = statementsOf(schemaResource("history", connection.kind()));
    // The sum tells three cases apart: 2 is a complete history, 0 is none yet, and 1 is a
    // half-made one, which is refused below rather than completed.
    const int history = tableCount(connection, QStringLiteral("PEDIDOKIVHIST"))
                      + tableCount(connection, QStringLiteral("ITPEDIDOKIVHIST"));
    if (history == 2)
        return false;
    if (tableCount(connection, QStringLiteral("PEDIDOKIV")) == 0)
        throw Platform::Failure(hasTables());
    if (history > 0)
        throw Platform::Failure(QStringLiteral(
            "O banco de dados tem só uma das tabelas do histórico (PEDIDOKIVHIST, ITPEDIDOKIVHIST); o histórico não "
            "foi criado."));
    runAll(connection, statements);
    return true;
}

bool createDelivered(Platform::Connection &connection)
{
    connection.open();
    return addBoardTable(connection, QStringLiteral("ENTREGAKIV"),
                         statementsOf(schemaResource("delivered", connection.kind())));
}

// Unlike createHistory, this answers an unsuitable database with false instead of a failure. One
// board table found is enough for that, so a partly made board is left as it is.
bool createBoardTables(Platform::Connection &connection)
{
    connection.open();
    const QStringList statements = statementsOf(schemaResource("board", connection.kind()))
                                 + statementsOf(schemaResource("history", connection.kind()))
                                 + statementsOf(schemaResource("delivered", connection.kind()));
    // the suite's sale lines are there, none of the board's tables is
    if (tableCount(connection, QStringLiteral("ITCOMANDAVEN")) == 0 || tableCount(connection, QStringLiteral("PEDIDOKIV")) > 0
        || tableCount(connection, QStringLiteral("PEDIDOKIVHIST")) > 0 || tableCount(connection, QStringLiteral("KIVQUADRO")) > 0
        || tableCount(connection, QStringLiteral("ENTREGAKIV")) > 0)
        return false;
    runAll(connection, statements);
    return true;
}

// Cuts a script by the same rules as the schema files and runs nothing; a path that cannot be
// opened raises a Failure.
QStringList scriptStatements(const QString &path)
{
    return statementsOf(path);
}

bool createHeartbeat(Platform::Connection &connection)
{
    connection.open();
    // the heartbeat's statements of the board's script
    QStringList statements = statementsOf(schemaResource("board", connection.kind()));
    // Keeps each statement that mentions the table, not just its CREATE TABLE. The match is
    // case-sensitive, so the script must write KIVQUADRO in upper case.
    statements.removeIf([](const QString &sql) { return !sql.contains(QLatin1String("KIVQUADRO")); });
    return addBoardTable(connection, QStringLiteral("KIVQUADRO"), statements);
}

// Uses the same count as createSchema, so true means that its check for existing tables would
// pass.
bool isEmpty(Platform::Connection &connection)
{
    connection.open();
    return tableCount(connection) == 0;
}

// The one LOJA row stands for the whole demo set, as writeDemoData writes its rows in one
// transaction. The table LOJA must exist.
bool hasDemoData(Platform::Connection &connection)
{
    connection.open();
    Platform::Query store(connection);
    store.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM LOJA WHERE CDFILIAL = '0001' AND CDLOJA = '001'"));
    store.open();
    return store.value(QStringLiteral("N")).toInt() > 0;
}

// Needs the tables made beforehand and does not look for demo rows already there; hasDemoData
// answers that.
void writeDemoData(Platform::Connection &connection)
{
    connection.open();
    const QVariant none;
    Platform::inTransaction(connection, [&] {
        // The codes 9001 to 9003 are products of the list below; change them in both places.
        insertRows(connection, QStringLiteral("LOJA"),
                   {"CDFILIAL", "CDLOJA", "QTMAXPEDKIV", "CDPRODCOUVER", "CDPRODCONSUM", "CDPRODCONSUF"},
                   {{"0001", "001", 30, "9001", "9002", "9003"}});
        insertRows(connection, QStringLiteral("CAIXA"), {"CDFILIAL", "CDCAIXA", "CDSETOR"},
                   {{"0001", "001", "01"}, {"0001", "002", none}});
        const QList<QVariantList> products = {
            {"1001", "X-BURGUER", "01"},        {"1002", "BATATA FRITA", "01"},
            {"1003", "FILÉ À PARMEGIANA", "01"}, {"1004", "SALADA CAESAR", "01"},
            {"2001", "CAIPIRINHA", "02"},        {"2002", "SUCO DE LARANJA", "02"},
            {"2003", "CHOPE 300ML", "02"},       {"3001", "ÁGUA MINERAL", none},
            {"9001", "COUVERT ARTÍSTICO", none}, {"9002", "CONSUMAÇÃO", none},
            {"9003", "CONSUMAÇÃO FEMININA", none},
        };
        // Each product feeds two tables: 1001 gives PRODUTO its code and "X-BURGUER", and PRODLOJA
        // the code, "001" and "01".
        QList<QVariantList> names, stores;
        for (const QVariantList &p : products) {
            names << QVariantList{p[0], p[1]};
            stores << QVariantList{p[0], "001", p[2]};
        }
        insertRows(connection, QStringLiteral("PRODUTO"), {"CDPRODUTO", "NMPRODUTO"}, names);
        insertRows(connection, QStringLiteral("PRODLOJA"), {"CDPRODUTO", "CDLOJA", "CDSETOR"}, stores);
        // CDCONSUMIDOR "000001" occurs under two clients, so a row is told apart by both codes
        // together.
        insertRows(connection, QStringLiteral("CONSUMIDOR"), {"CDCLIENTE", "CDCONSUMIDOR", "NMCONSUMIDOR"},
                   {{"000001", "000001", "MARIA DA SILVA"}, {"000001", "000002", "JOÃO PEREIRA"},
                    {"000002", "000001", "ANA SOUZA"}});
    });
}

} // namespace Suite
