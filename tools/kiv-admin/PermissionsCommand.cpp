// kiv-admin permissoes: the least grants a board's database role needs, as statements for the DBA.
#include "AdminCommand.h"
#include "BoardGrants.h"

#include <QRegularExpression>
#include <QTextStream>

namespace {

// The dialects differ in how names are quoted, in the prefix of the tables and in the grants
// needed besides those on tables.
enum class Form { PostgreSQL, SQLServer, Oracle };

/// A name as the DBA would type it unquoted, quoted so that nothing in it can be read as SQL.
/// The name has been checked already; the quoting is the identifier's own (doubled quotes).
QString identifier(const QString &name, Form form)
{
    // Quoting makes a name case-sensitive, so it is first folded as the database folds unquoted
    // names. Quadro1 becomes "quadro1" in PostgreSQL, "QUADRO1" in Oracle and [Quadro1] in SQL
    // Server, which gets no folding. Without this the grant would name another role than the one
    // created unquoted.
    switch (form) {
    case Form::PostgreSQL: return QLatin1Char('"') + name.toLower().replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    case Form::Oracle: return QLatin1Char('"') + name.toUpper().replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    case Form::SQLServer: return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QLatin1String("]]")) + QLatin1Char(']');
    }
    return {};
}

bool isIdentifier(const QString &name)
{
    // what every one of the three databases takes unquoted, 30 characters at most (Oracle)
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,29}$"));
    // One first character and up to 29 more make the limit of 30; the anchors refuse anything
    // before or after them, and an empty name fails.
    return plain.match(name).hasMatch();
}

// Anything else, an absent --forma included, means PostgreSQL. A misspelt form would end here too,
// which is why .check refuses it.
Form formOf(const QString &text)
{
    if (text == QLatin1String("sqlserver"))
        return Form::SQLServer;
    if (text == QLatin1String("oracle"))
        return Form::Oracle;
    return Form::PostgreSQL;
}

const AdminCommand permissoes(
    {.name = "permissoes",
     .summary = "escreve os GRANT de que o papel (usuário) de um quadro precisa no banco, e nada mais",
     .options = {{"papel", "o papel do quadro no banco (letras, algarismos e _)", AdminCommand::Text, "NOME",
                  AdminCommand::Required},
                 {"banco", "o banco de dados, para o GRANT CONNECT (PostgreSQL)", AdminCommand::Text, "NOME"},
                 {"forma", "postgresql (sem ela), sqlserver ou oracle", AdminCommand::Text, "FORMA"}},
     .database = AdminCommand::Database::None,
     .check =
         [](const AdminArgs &args) {
             // Both names end up inside the statements. The isSet test lets --banco be absent,
             // while a name given empty is still refused.
             for (const char *option : {"papel", "banco"}) {
                 const QString value = args.value(QLatin1String(option));
                 if (args.isSet(QLatin1String(option)) && !isIdentifier(value))
                     args.usageError(QStringLiteral("--%1 deve ser um nome de letras, algarismos e _, começando por "
                                                    "letra ou _, de até 30 caracteres, não \"%2\"")
                                         .arg(QLatin1String(option), value));
             }
             const QString forma = args.value(QStringLiteral("forma"), QStringLiteral("postgresql"));
             if (forma != QLatin1String("postgresql") && forma != QLatin1String("sqlserver") && forma != QLatin1String("oracle"))
                 args.usageError(QStringLiteral("--forma deve ser postgresql, sqlserver ou oracle, não \"%1\"").arg(forma));
         }},
    [](const AdminArgs &args) {
        // The form comes first because it decides how the role's name is quoted, and papel is then
        // used in every statement.
        const Form form = formOf(args.value(QStringLiteral("forma")));
        const QString papel = identifier(args.value(QStringLiteral("papel")), form);
        QTextStream &out = adminOut();
        out << "-- As permissões de um quadro de pedidos para o papel " << papel
            << ": lê as tabelas de venda, marca as linhas importadas e grava as suas tabelas e o histórico.\n"
               "-- Rode como dono das tabelas, depois de criá-las; o papel não cria, altera nem apaga tabelas.\n";
        // PostgreSQL asks for rights on the database and the schema before those on tables count.
        // CONNECT needs the database's name, so it is written only with --banco; USAGE on the
        // schema is always written.
        if (form == Form::PostgreSQL) {
            if (args.isSet(QStringLiteral("banco")))
                out << "GRANT CONNECT ON DATABASE " << identifier(args.value(QStringLiteral("banco")), form) << " TO "
                    << papel << ";\n";
            out << "GRANT USAGE ON SCHEMA public TO " << papel << ";\n";
        }
        // The same list serves the three databases; only SQL Server's tables get their schema in
        // front. Table names stay unquoted, so each database folds them by its own rule.
        for (const Grant &grant : kGrants) {
            const QString table = form == Form::SQLServer ? QStringLiteral("dbo.") + QLatin1String(grant.table)
                                                          : QString::fromLatin1(grant.table);
            out << "GRANT " << grant.rights;
            // With a column list the right covers those columns alone, as in GRANT UPDATE (A, B)
            // ON T; a null one grants it on the whole table.
            if (grant.columns)
                out << " (" << grant.columns << ")";
            out << " ON " << table << " TO " << papel << ";\n";
        }
        // DBMS_LOCK belongs to SYS and not to the owner of the tables, so this grant has to be run
        // by another user than the rest.
        if (form == Form::Oracle)
            out << "-- a trava da importação de cada filial (como SYS):\n"
                   "GRANT EXECUTE ON SYS.DBMS_LOCK TO "
                << papel << ";\n";
        out.flush();
        return 0;
    });

} // namespace
