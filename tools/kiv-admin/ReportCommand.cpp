// kiv-admin relatorio: the speed-of-service report of a branch, as CSV tables and an HTML page.
#include "AdminCommand.h"
#include "SpeedReport.h"
#include "SpeedReportFiles.h"

#include "platform/Failure.h"
#include "platform/db/Connection.h"
#include "support/Clock.h"
#include "support/ConnectionString.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

const char *const synopsis =
    "relatorio --filial F [--setor S] [--de AAAA-MM-DD] [--ate AAAA-MM-DD] [--saida PASTA] [--conexao S]";

/// "--name AAAA-MM-DD" into day (fallback when absent); false when it is no date.
bool readDay(const QStringList &args, const char *name, const QDate &fallback, QDate &day)
{
    const QString text = adminOption(args, QString::fromLatin1(name));
    day = text.isEmpty() ? fallback : QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return day.isValid();
}

int relatorio(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    SpeedReport::Period period;
    period.filial = adminOption(args, QStringLiteral("filial"));
    period.setor = adminOption(args, QStringLiteral("setor"));
    // Without dates, the last seven days up to today.
    const bool dated = readDay(args, "ate", Support::Clock::now().date(), period.ate)
                    && readDay(args, "de", period.ate.addDays(-6), period.de);
    if (period.filial.isEmpty() || !dated || !adminPositional(args).isEmpty()) {
        err << "uso: kiv-admin " << synopsis << Qt::endl;
        return 2;
    }
    if (period.de > period.ate) {
        err << "kiv-admin: a data de --de é posterior à de --ate.\nuso: kiv-admin " << synopsis << Qt::endl;
        return 2;
    }
    const QString folder = adminOption(args, QStringLiteral("saida"), QStringLiteral("."));

    const QString conexao = adminOption(args, QStringLiteral("conexao"));
    Platform::Connection connection;
    connection.beforeConnect = [conexao](Platform::Connection &c) {
        c.setSettings(Support::parseConnectionString(conexao.isEmpty() ? Support::_GetStringConexKiv() : conexao));
    };
    connection.afterConnect = [](Platform::Connection &c) { Support::SetADODBSession(c); };
    try {
        const QList<SpeedReport::Order> orders = SpeedReport::read(connection, period);
        const SpeedReport::Result result = SpeedReport::build(period, orders, Support::Clock::now());
        const QStringList paths = SpeedReportFiles::write(result, folder);
        out << SpeedReportFiles::summary(result) << "\n"
            << "Arquivos gravados em " << QDir::toNativeSeparators(QFileInfo(paths.first()).absolutePath()) << ":\n";
        for (const QString &path : paths)
            out << "  " << QFileInfo(path).fileName() << "\n";
        return 0;
    } catch (const Platform::DatabaseFailure &failure) {
        err << "kiv-admin: " << Support::ADOExceptionMessage(failure, connection, {}) << Qt::endl;
    } catch (const Platform::Failure &failure) {
        err << "kiv-admin: " << failure.message() << Qt::endl;
    }
    return 1;
}

const AdminCommand relatorioCommand(
    "relatorio",
    "grava o relatório de tempo de preparo: CSV por dia e hora, CSV por produto e página HTML com gráficos "
    "(--filial F [--setor S] [--de AAAA-MM-DD] [--ate AAAA-MM-DD] [--saida PASTA], pasta atual sem --saida)",
    relatorio, AdminCommand::Draws);

} // namespace
