// kiv-admin simulate: sales written as the point of sale writes them, for the demo and benchmarks.
#include "AdminCommand.h"
#include "SalesSimulator.h"

#include "data_service/ServiceFunctions.h"
#include "platform/Failure.h"
#include "platform/db/Connection.h"
#include "support/Clock.h"
#include "platform/db/ConnectionSecrets.h"
#include "support/ConnectionString.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>
#include <QTextStream>
#include <QThread>

namespace {

/// "Finalizar Pedidos" of every sector of the branch in the small hours after a day: its orders
/// leave the board for the history, as a kitchen that closes the day leaves them.
void closeDay(const QString &filial, const QDate &day, QTextStream &err)
{
    // The finish runs with the clock set to 03:00 of the following day, so closing 10 March is
    // done as at 11 March 03:00 and not at the real time of the run.
    Support::Clock::setNow(QDateTime(day.addDays(1), QTime(3, 0)));
    const Support::ServiceResult closed = Srv_Ovt05200::setFinalizaPedidos(filial, QString());
    // The set moment is dropped before the result is checked, so the throw below does not leave
    // the later days and rounds running at a past time.
    Support::Clock::setNow({});
    if (closed.isFailure())
        throw Platform::Failure(closed.failureText());
    err << "simulate: " << day.toString(Qt::ISODate) << " fechado com Finalizar Pedidos" << Qt::endl;
}

// Writes the past days first, oldest to newest, and then the live rounds. Without an interval it
// returns 0 after one round; with one it loops until the process is stopped or something other
// than a database failure is thrown. A failure that reaches the outer handlers is printed and
// gives 1.
int simulate(const AdminArgs &args)
{
    QTextStream err(stderr);
    const int interval = args.number(QStringLiteral("intervalo"), 0);
    const int quantity = args.number(QStringLiteral("quantidade"), 10);
    const int days = args.number(QStringLiteral("dias-historico"), 0);
    // Numbers of past days, counted from 1 for the oldest. The conversion goes unchecked here
    // because the command's check refuses anything that is not a number from 1 to dias-historico.
    QSet<int> closing;
    for (const QString &day : args.value(QStringLiteral("fechamento")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        closing.insert(day.toInt());

    SalesSimulator::Options options;
    options.filial = args.value(QStringLiteral("filial"));
    // At least one line a day is asked for, even when the option is given as 0.
    options.linhasDia = qMax(1, args.number(QStringLiteral("linhas-dia"), 5000));
    options.fracoes = args.isSet(QStringLiteral("fracoes"));
    // Without the option each run draws a new seed, so two runs differ; giving a seed repeats the
    // draws.
    options.seed = args.isSet(QStringLiteral("seed")) ? quint32(args.number(QStringLiteral("seed"), 0))
                                                      : QRandomGenerator::system()->generate();

    Platform::Connection connection;
    connection.beforeConnect = [](Platform::Connection &c) {
        // Fetched anew at every connection, as the board does.
        c.setSettings(Support::parseConnectionString(Support::_GetStringConexKiv()));
    };
    connection.afterConnect = [](Platform::Connection &c) { Support::SetADODBSession(c); };

    try {
        // A failure to connect here, in the catalogue or in a past day ends the command even with
        // an interval, since only the rounds have a handler that carries on.
        connection.open();
        SalesSimulator simulator(connection, options);
        simulator.loadCatalogue();

        const QDate today = QDate::currentDate();
        // With 3 days this visits today-3, today-2 and today-1, numbered 1, 2 and 3 by days - day
        // + 1. Today is left to the rounds.
        for (int day = days; day >= 1; --day) {
            const QDate date = today.addDays(-day);
            const int lines = simulator.historyDay(date);
            err << "simulate: histórico " << (days - day + 1) << "/" << days << " (" << date.toString(Qt::ISODate)
                << "): " << lines << " linhas" << Qt::endl;
            // Closing follows the writing of that same day, and comes before the next day is
            // written, so a closing covers the orders written so far.
            if (closing.contains(days - day + 1))
                closeDay(simulator.filial(), date, err);
        }

        for (;;) {
            try {
                // Needed for the round after a failed one, whose handler closed the connection;
                // the first round finds it already open.
                connection.open();
                const auto summary = simulator.round(quantity, QDateTime::currentDateTime());
                err << "simulate: filial " << simulator.filial() << ": " << summary.sales << " vendas, "
                    << summary.lines << " linhas, " << summary.cancelled << " item cancelado, " << summary.removed
                    << " item retirado da comanda" << Qt::endl;
            } catch (const Platform::DatabaseFailure &failure) {
                // A single round has no next try, so the failure goes to the outer handler and the
                // command returns 1.
                if (interval <= 0)
                    throw;
                // In the background the demo goes on: the next round connects anew.
                err << "simulate: " << Platform::withoutPasswords(Support::ADOExceptionMessage(failure, connection, {}))
                    << Qt::endl;
                // Closed only after the message is built, which takes the connection, and before
                // the pause, so that the next open starts from a fresh connection.
                connection.close();
            }
            if (interval <= 0)
                return 0;
            QThread::sleep(unsigned(interval));
        }
    } catch (const Platform::DatabaseFailure &failure) {
        err << "simulate: " << Platform::withoutPasswords(Support::ADOExceptionMessage(failure, connection, {})) << Qt::endl;
        return 1;
    } catch (const Platform::Failure &failure) {
        err << "simulate: " << Platform::withoutPasswords(failure.message()) << Qt::endl;
        return 1;
    } catch (const std::exception &failure) {
        err << "simulate: " << Platform::withoutPasswords(QString::fromUtf8(failure.what())) << Qt::endl;
        return 1;
    }
}

using Command = AdminCommand;

// The defaults named in these texts (10 and 5000) are repeated as literals in simulate; change
// both together.
const AdminCommand simulateCommand(
    {.name = "simulate",
     .summary = "grava vendas de demonstração: uma rodada, ou uma a cada --intervalo segundos até ser interrompido",
     .options = {{"quantidade", "vendas por rodada (10)", Command::Count, "N"},
                 {"intervalo", "segundos entre as rodadas; sem ele, uma rodada só", Command::Count, "SEGUNDOS"},
                 {"dias-historico", "antes, N dias passados de vendas já finalizadas", Command::Count, "N"},
                 {"linhas-dia", "linhas de venda de cada dia passado (5000)", Command::Count, "N"},
                 {"fechamento", "os dias passados (1 o mais antigo) fechados com Finalizar Pedidos, como 3 ou 2,5",
                  Command::Text, "N,..."},
                 {"filial", "a filial; sem ela, a primeira com loja", Command::Text, "F"},
                 {"fracoes", "quantidades em frações: ¼, ½, ¾, 1½, 0,3 e outras, nas linhas e nos componentes",
                  Command::Flag},
                 {"seed", "a semente dos sorteios, para repetir as mesmas vendas", Command::Count, "N"}},
     .check =
         [](const AdminArgs &args) {
             // Without dias-historico the count is 0, so every day listed in fechamento is
             // refused; with 2 days, "1,2" passes and "3" is a usage error.
             const int days = args.number(QStringLiteral("dias-historico"), 0);
             const QStringList closing = args.value(QStringLiteral("fechamento")).split(QLatin1Char(','), Qt::SkipEmptyParts);
             for (const QString &day : closing) {
                 bool ok = false;
                 const int n = day.toInt(&ok);
                 if (!ok || n < 1 || n > days)
                     args.usageError(
                         QStringLiteral("--fechamento deve listar dias de 1 a --dias-historico, não \"%1\"").arg(day));
             }
         }},
    simulate);

} // namespace
