// kiv-admin historico --ate DATA: prunes the speed-of-service history that "Finalizar Pedidos"
// keeps, up to a day.
#include "AdminCommand.h"
#include "SpeedReport.h"

#include "platform/Failure.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/ConnectionString.h"

#include <QTextStream>

namespace {

// Deletes the history of the orders made up to and including ate, for one branch or, when filial
// is empty, for all of them. Returns the exit code of the command.
int historico(const AdminArgs &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString filial = args.value(QStringLiteral("filial"));
    // The option is declared as Required below, so the empty default date is just a filler for the
    // call.
    const QDate ate = args.date(QStringLiteral("ate"), {});

    Platform::Connection connection;
    connection.beforeConnect = [](Platform::Connection &c) {
        c.setSettings(Support::parseConnectionString(Support::_GetStringConexKiv()));
    };
    connection.afterConnect = [](Platform::Connection &c) { Support::SetADODBSession(c); };
    try {
        connection.open();
        // The tables are looked for before pruning, so a database without the history gets a hint
        // on how to create them instead of a database error.
        if (!SpeedReport::hasHistory(connection)) {
            err << "kiv-admin: o banco de dados não tem as tabelas do histórico (PEDIDOKIVHIST, ITPEDIDOKIVHIST); "
                   "crie-as com kiv-admin schema"
                << Qt::endl;
            return 1;
        }
        // The count of removed orders goes into the closing message, and 0 is a success like any
        // other number.
        const int removed = SpeedReport::pruneHistory(connection, filial, ate);
        out << removed << " pedidos feitos até " << ate.toString(QStringLiteral("dd/MM/yyyy")) << " apagados do histórico"
            << (filial.isEmpty() ? QStringLiteral(" de todas as filiais") : QStringLiteral(" da filial ") + filial) << ".\n";
        return 0;
    } catch (const Platform::DatabaseFailure &failure) {
        err << "kiv-admin: " << Support::ADOExceptionMessage(failure, connection, {}) << Qt::endl;
    } catch (const Platform::Failure &failure) {
        err << "kiv-admin: " << failure.message() << Qt::endl;
    }
    return 1;
}

using Command = AdminCommand;

// Ties the options to the function above, which reads them by these same names.
const AdminCommand historicoCommand(
    {.name = "historico",
     .summary = "apaga do histórico de tempo de preparo os pedidos feitos até um dia, inclusive",
     .options = {{"ate", "o último dia apagado", Command::Date, "AAAA-MM-DD", Command::Required},
                 {"filial", "só a filial; sem ela, todas", Command::Text, "F"}}},
    historico);

} // namespace
