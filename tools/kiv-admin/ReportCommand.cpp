// kiv-admin relatorio: the speed-of-service report of a branch, as CSV tables and an HTML page;
// kiv-admin historico: prunes the history of what "Finalizar Pedidos" removed, up to a day.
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

#include <functional>

namespace {

/// Runs work on a connection made as the module makes it; a failure ends it with exit 1 and the
/// database's words.
int onDatabase(const std::function<int(Platform::Connection &)> &work)
{
    // The two callbacks must be in place before work uses the connection: the first supplies the
    // settings just before connecting, the second prepares the session once connected.
    Platform::Connection connection;
    connection.beforeConnect = [](Platform::Connection &c) {
        c.setSettings(Support::parseConnectionString(Support::_GetStringConexKiv()));
    };
    connection.afterConnect = [](Platform::Connection &c) { Support::SetADODBSession(c); };
    QTextStream err(stderr);
    try {
        // The value work returns becomes the exit code. The handler of DatabaseFailure stands
        // first because it builds its message with the connection's help; a handler for a more
        // general type placed before it would take the failure instead.
        return work(connection);
    } catch (const Platform::DatabaseFailure &failure) {
        err << "kiv-admin: " << Support::ADOExceptionMessage(failure, connection, {}) << Qt::endl;
    } catch (const Platform::Failure &failure) {
        err << "kiv-admin: " << failure.message() << Qt::endl;
    }
    return 1;
}

/// --csv br or padrao; without it, the locale's.
PacketCsv::Form csvForm(const AdminArgs &args)
{
    // An empty value counts as absent. Anything but br gives the standard form, so the check of
    // the command has to refuse other words beforehand.
    const QString form = args.value(QStringLiteral("csv"));
    if (form.isEmpty())
        return PacketCsv::localForm();
    return form == QLatin1String("br") ? PacketCsv::Form::Brazilian : PacketCsv::Form::Standard;
}

// Works out the period and folder before connecting, then reads the data, builds the result and
// writes the files within onDatabase(), so that a Platform::Failure in any of these steps ends
// with exit 1.
int relatorio(const AdminArgs &args)
{
    SpeedReport::Period period;
    period.filial = args.value(QStringLiteral("filial"));
    period.setor = args.value(QStringLiteral("setor"));
    // Without dates, the last seven days up to today.
    period.ate = args.date(QStringLiteral("ate"), Support::Clock::now().date());
    // Both ends count, so six days back makes seven: with the 10th as last day the period starts
    // on the 4th. It builds on period.ate, which must be set first.
    period.de = args.date(QStringLiteral("de"), period.ate.addDays(-6));
    const QString folder = args.value(QStringLiteral("saida"), QStringLiteral("."));

    return onDatabase([&](Platform::Connection &connection) {
        // The rows are read in full into source, and build() works from them, the period and the
        // present moment without being given the connection.
        const SpeedReport::Source source = SpeedReport::read(connection, period);
        const SpeedReport::Result result = SpeedReport::build(period, source, Support::Clock::now());
        const QStringList paths = SpeedReportFiles::write(result, folder, csvForm(args));
        QTextStream out(stdout);
        // The summary is printed only after write() has returned, so the file list names finished
        // work. The folder shown comes from the first path, so the list must not be empty.
        out << SpeedReportFiles::summary(result) << "\n"
            << SpeedReportFiles::historyText(result) << "\n"
            << "Arquivos gravados em " << QDir::toNativeSeparators(QFileInfo(paths.first()).absolutePath()) << ":\n";
        for (const QString &path : paths)
            out << "  " << QFileInfo(path).fileName() << "\n";
        return 0;
    });
}

// Deletes through SpeedReport::pruneHistory and reports what went. It does not test the day again:
// the limit on --ate is kept by the command's check alone.
int historico(const AdminArgs &args)
{
    const QString filial = args.value(QStringLiteral("filial"));
    const QDate ate = args.date(QStringLiteral("ate"), {});
    return onDatabase([&](Platform::Connection &connection) {
        // A database without the history tables gets a hint on how to create them instead of an
        // SQL error, and exit 1 tells a script that nothing was pruned.
        if (!SpeedReport::hasHistory(connection)) {
            QTextStream(stderr) << "kiv-admin: o banco de dados não tem as tabelas do histórico (PEDIDOKIVHIST, "
                                   "ITPEDIDOKIVHIST); crie-as com kiv-admin schema"
                                << Qt::endl;
            return 1;
        }
        const SpeedReport::Pruned pruned = SpeedReport::pruneHistory(connection, filial, ate);
        // An empty filial stands for all branches, in the message as in the option's help.
        const QString where = filial.isEmpty() ? QStringLiteral("de todas as filiais") : QStringLiteral("da filial ") + filial;
        const auto dia = [](const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
        QTextStream out(stdout);
        // Finding nothing is a success too. The first and last day are printed only when orders
        // were deleted.
        if (pruned.orders == 0)
            out << "Nenhum pedido feito até " << dia(ate) << " no histórico " << where << ": nada foi apagado.\n";
        else
            out << pruned.orders << " pedidos feitos de " << dia(pruned.first) << " a " << dia(pruned.last)
                << " apagados do histórico " << where << ".\n";
        return 0;
    });
}

using Command = AdminCommand;

const AdminCommand relatorioCommand(
    {.name = "relatorio",
     .summary = "grava o relatório de tempo de preparo: CSV por dia e hora, CSV por produto e página HTML com gráficos",
     .options = {{"filial", "a filial", Command::Text, "F", Command::Required},
                 {"setor", "o setor; sem ele, todos", Command::Text, "S"},
                 {"de", "o primeiro dia; sem ele, seis dias antes de --ate", Command::Date, "AAAA-MM-DD"},
                 {"ate", "o último dia; sem ele, hoje", Command::Date, "AAAA-MM-DD"},
                 {"saida", "a pasta dos arquivos; sem ela, a pasta atual", Command::Text, "PASTA"},
                 {"csv", "br (ponto e vírgula, vírgula decimal, BOM) ou padrao (vírgula, ponto decimal); sem ela, br onde a língua é pt_BR",
                  Command::Text, "FORMA"}},
     .draws = true,
     .check =
         [](const AdminArgs &args) {
             // These defaults must be the same as in relatorio(). Then --de alone is compared with
             // today, and --ate alone cannot fail, since the first day is derived from it.
             const QDate ate = args.date(QStringLiteral("ate"), Support::Clock::now().date());
             if (args.date(QStringLiteral("de"), ate.addDays(-6)) > ate)
                 args.usageError(QStringLiteral("a data de --de é posterior à de --ate"));
             const QString csv = args.value(QStringLiteral("csv"));
             if (!csv.isEmpty() && csv != QLatin1String("br") && csv != QLatin1String("padrao"))
                 args.usageError(QStringLiteral("--csv é br ou padrao, não %1").arg(csv));
         }},
    relatorio);

// The check runs on the arguments alone and stops a risky day before historico() gets to the
// database.
const AdminCommand historicoCommand(
    {.name = "historico",
     .summary = "apaga do histórico de tempo de preparo os pedidos feitos até um dia, inclusive",
     .options = {{"ate", "o último dia apagado, anterior a hoje", Command::Date, "AAAA-MM-DD", Command::Required},
                 {"filial", "só a filial; sem ela, todas", Command::Text, "F"},
                 {"forcar", "aceita em --ate o dia de hoje ou um dia futuro"}},
     .check =
         [](const AdminArgs &args) {
             // a typo or "date -d '90 days'" in a crontab must not wipe the history
             const QDate hoje = Support::Clock::now().date();
             const QDate ate = args.date(QStringLiteral("ate"), {});
             // Today itself is refused as well, because its orders may still be coming in: on the
             // 15th, --ate with the 14th passes and with the 15th needs --forcar.
             if (ate >= hoje && !args.isSet(QStringLiteral("forcar")))
                 args.usageError(QStringLiteral("--ate %1 não é anterior a hoje (%2): apagaria também os pedidos de hoje e "
                                                "dos dias seguintes; nada foi apagado. Use um dia passado ou, para apagar "
                                                "assim mesmo, acrescente --forcar")
                                     .arg(ate.toString(QStringLiteral("dd/MM/yyyy")), hoje.toString(QStringLiteral("dd/MM/yyyy"))));
         }},
    historico);

} // namespace
