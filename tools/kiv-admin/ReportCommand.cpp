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

int relatorio(const AdminArgs &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    SpeedReport::Period period;
    period.filial = args.value(QStringLiteral("filial"));
    period.setor = args.value(QStringLiteral("setor"));
    // Without dates, the last seven days up to today.
    period.ate = args.date(QStringLiteral("ate"), Support::Clock::now().date());
    period.de = args.date(QStringLiteral("de"), period.ate.addDays(-6));
    const QString folder = args.value(QStringLiteral("saida"), QStringLiteral("."));

    Platform::Connection connection;
    connection.beforeConnect = [](Platform::Connection &c) {
        c.setSettings(Support::parseConnectionString(Support::_GetStringConexKiv()));
    };
    connection.afterConnect = [](Platform::Connection &c) { Support::SetADODBSession(c); };
    try {
        const SpeedReport::Source source = SpeedReport::read(connection, period);
        const SpeedReport::Result result = SpeedReport::build(period, source, Support::Clock::now());
        const QStringList paths = SpeedReportFiles::write(result, folder);
        out << SpeedReportFiles::summary(result) << "\n"
            << SpeedReportFiles::historyText(result) << "\n"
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

using Command = AdminCommand;

const AdminCommand relatorioCommand(
    {.name = "relatorio",
     .summary = "grava o relatório de tempo de preparo: CSV por dia e hora, CSV por produto e página HTML com gráficos",
     .options = {{"filial", "a filial", Command::Text, "F", Command::Required},
                 {"setor", "o setor; sem ele, todos", Command::Text, "S"},
                 {"de", "o primeiro dia; sem ele, seis dias antes de --ate", Command::Date, "AAAA-MM-DD"},
                 {"ate", "o último dia; sem ele, hoje", Command::Date, "AAAA-MM-DD"},
                 {"saida", "a pasta dos arquivos; sem ela, a pasta atual", Command::Text, "PASTA"}},
     .draws = true,
     .check =
         [](const AdminArgs &args) {
             const QDate ate = args.date(QStringLiteral("ate"), Support::Clock::now().date());
             if (args.date(QStringLiteral("de"), ate.addDays(-6)) > ate)
                 args.usageError(QStringLiteral("a data de --de é posterior à de --ate"));
         }},
    relatorio);

} // namespace
