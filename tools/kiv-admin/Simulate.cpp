// kiv-admin simulate: sales written as the point of sale writes them, for the demo and benchmarks.
#include "AdminCommand.h"
#include "SalesSimulator.h"

#include "platform/Failure.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionSecrets.h"
#include "support/ConnectionString.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

namespace {

int simulate(const AdminArgs &args)
{
    QTextStream err(stderr);
    const int interval = args.number(QStringLiteral("intervalo"), 0);
    const int quantity = args.number(QStringLiteral("quantidade"), 10);
    const int days = args.number(QStringLiteral("dias-historico"), 0);

    SalesSimulator::Options options;
    options.filial = args.value(QStringLiteral("filial"));
    options.linhasDia = qMax(1, args.number(QStringLiteral("linhas-dia"), 5000));
    options.seed = args.isSet(QStringLiteral("seed")) ? quint32(args.number(QStringLiteral("seed"), 0))
                                                      : QRandomGenerator::system()->generate();

    Platform::Connection connection;
    connection.beforeConnect = [](Platform::Connection &c) {
        // Fetched anew at every connection, as the board does.
        c.setSettings(Support::parseConnectionString(Support::_GetStringConexKiv()));
    };
    connection.afterConnect = [](Platform::Connection &c) { Support::SetADODBSession(c); };

    try {
        connection.open();
        SalesSimulator simulator(connection, options);
        simulator.loadCatalogue();

        const QDate today = QDate::currentDate();
        for (int day = days; day >= 1; --day) {
            const QDate date = today.addDays(-day);
            const int lines = simulator.historyDay(date);
            err << "simulate: histórico " << (days - day + 1) << "/" << days << " (" << date.toString(Qt::ISODate)
                << "): " << lines << " linhas" << Qt::endl;
        }

        for (;;) {
            try {
                connection.open();
                const auto summary = simulator.round(quantity, QDateTime::currentDateTime());
                err << "simulate: filial " << simulator.filial() << ": " << summary.sales << " vendas, "
                    << summary.lines << " linhas, " << summary.cancelled << " item cancelado, " << summary.removed
                    << " item retirado da comanda" << Qt::endl;
            } catch (const Platform::DatabaseFailure &failure) {
                if (interval <= 0)
                    throw;
                // In the background the demo goes on: the next round connects anew.
                err << "simulate: " << Platform::withoutPasswords(Support::ADOExceptionMessage(failure, connection, {}))
                    << Qt::endl;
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

const AdminCommand simulateCommand(
    {.name = "simulate",
     .summary = "grava vendas de demonstração: uma rodada, ou uma a cada --intervalo segundos até ser interrompido",
     .options = {{"quantidade", "vendas por rodada (10)", Command::Count, "N"},
                 {"intervalo", "segundos entre as rodadas; sem ele, uma rodada só", Command::Count, "SEGUNDOS"},
                 {"dias-historico", "antes, N dias passados de vendas já finalizadas", Command::Count, "N"},
                 {"linhas-dia", "linhas de venda de cada dia passado (5000)", Command::Count, "N"},
                 {"filial", "a filial; sem ela, a primeira com loja", Command::Text, "F"},
                 {"seed", "a semente dos sorteios, para repetir as mesmas vendas", Command::Count, "N"}}},
    simulate);

} // namespace
