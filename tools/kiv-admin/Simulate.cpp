// kiv-admin simulate: sales written as the point of sale writes them, for the demo and benchmarks.
#include "AdminCommand.h"
#include "SalesSimulator.h"

#include "platform/Failure.h"
#include "platform/db/Connection.h"
#include "support/ConnectionString.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

namespace {

const char *const synopsis =
    "simulate [--intervalo SEGUNDOS] [--quantidade N] [--dias-historico N] [--linhas-dia N] "
    "[--filial F] [--seed N] [--conexao S]";

// A count option: a whole number that is not negative.
bool readCount(const QStringList &args, const char *name, int fallback, int &value)
{
    return adminIntOption(args, name, fallback, value) && value >= 0;
}

QString safeText(QString text, const QString &password)
{
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("***"));
    return text;
}

int simulate(const QStringList &args)
{
    QTextStream err(stderr);
    int interval = 0, quantity = 0, days = 0, linesPerDay = 0, seed = 0;
    const bool seeded = !adminOption(args, QStringLiteral("seed")).isEmpty();
    if (!readCount(args, "intervalo", 0, interval) || !readCount(args, "quantidade", 10, quantity)
        || !readCount(args, "dias-historico", 0, days) || !readCount(args, "linhas-dia", 5000, linesPerDay)
        || !readCount(args, "seed", 0, seed) || !adminPositional(args).isEmpty()) {
        err << "uso: kiv-admin " << synopsis << Qt::endl;
        return 2;
    }
    const QString conexao = adminOption(args, QStringLiteral("conexao"));
    if (!conexao.isEmpty())
        qputenv("KIV_CONEXAO", conexao.toUtf8());

    SalesSimulator::Options options;
    options.filial = adminOption(args, QStringLiteral("filial"));
    options.linhasDia = qMax(1, linesPerDay);
    options.seed = seeded ? quint32(seed) : QRandomGenerator::system()->generate();

    QString password;
    Platform::Connection connection;
    connection.beforeConnect = [&password](Platform::Connection &c) {
        // Fetched anew at every connection, as the board does.
        const auto settings = Support::parseConnectionString(Support::_GetStringConexKiv());
        password = settings.password;
        c.setSettings(settings);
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
                err << "simulate: " << safeText(Support::ADOExceptionMessage(failure, connection, {}), password)
                    << Qt::endl;
                connection.close();
            }
            if (interval <= 0)
                return 0;
            QThread::sleep(unsigned(interval));
        }
    } catch (const Platform::DatabaseFailure &failure) {
        err << "simulate: " << safeText(Support::ADOExceptionMessage(failure, connection, {}), password) << Qt::endl;
        return 1;
    } catch (const Platform::Failure &failure) {
        err << "simulate: " << safeText(failure.message(), password) << Qt::endl;
        return 1;
    } catch (const std::exception &failure) {
        err << "simulate: " << safeText(QString::fromUtf8(failure.what()), password) << Qt::endl;
        return 1;
    }
}

const AdminCommand simulateCommand(
    "simulate", "grava vendas de demonstração (--quantidade N por rodada, --intervalo S entre rodadas)", simulate);

} // namespace
