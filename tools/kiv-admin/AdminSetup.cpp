// kiv-admin schema | demo-data | parametros: prepares a database and a host folder for the board.
#include "AdminCommand.h"
#include "DemoOrders.h"

#include "data_service/TrdmControlePedido.h"
#include "platform/Failure.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "suite/Suite.h"
#include "support/ConnectionString.h"
#include "support/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

using Command = AdminCommand;

/// Runs work on the connection as the module makes it (the string parsed at connect time, the
/// session set up after); a failure ends it with exit 1 and the database's words, no secret.
/// done is printed after the work, which may change it.
int withDatabase(const std::function<void(Platform::Connection &, QString &done)> &work, QString done)
{
    // The streams are opened before the try block so that the handlers below can still write to
    // err when the connection fails.
    QTextStream out(stdout);
    QTextStream err(stderr);
    Platform::Connection connection;
    try {
        // The string is parsed inside this callback, which open() runs within the try block, so a
        // malformed or unreadable connection setting ends in the handlers below, with exit 1.
        connection.beforeConnect = [](Platform::Connection &c) {
            c.setSettings(Support::parseConnectionString(Support::_GetStringConexKiv()));
        };
        connection.afterConnect = [](Platform::Connection &c) { Support::SetADODBSession(c); };
        connection.open();
        // work gets done by reference and may replace the text. The line is printed only when work
        // returns normally: an exception skips it, so a success message never follows a failed
        // run.
        work(connection, done);
        out << done << "\n";
        return 0;
    } catch (const Platform::DatabaseFailure &f) {
        // Handlers are tried from the top, so the database failure, which ADOExceptionMessage puts
        // into words with the connection's help, is caught ahead of the general one.
        err << "kiv-admin: " << Support::ADOExceptionMessage(f, connection, QString()) << "\n";
    } catch (const Platform::Failure &f) {
        err << "kiv-admin: " << f.message() << "\n";
    }
    // Both handlers fall through to here. Callers such as demo-data test this value to decide
    // whether to go on.
    return 1;
}

// The three states of a database are tried in order: empty gets the whole schema, one without the
// board gets the board's tables, and one that has the board gets only the parts it lacks. The
// order matters, because each later step takes for granted that the earlier case was ruled out.
const AdminCommand schema(
    {.name = "schema",
     .summary = "cria as tabelas num banco de dados vazio; num banco da suíte, só as do quadro; num banco do quadro "
                "sem o histórico, a tabela dos batimentos ou a das entregas no balcão, as que faltam",
     .database = Command::Database::Makes},
    [](const AdminArgs &) {
        return withDatabase([](Platform::Connection &c, QString &done) {
            // An empty database takes the full schema and keeps the default text given to
            // withDatabase, "Tabelas criadas.".
            if (Suite::isEmpty(c)) {
                Suite::createSchema(c);
                return;
            }
            // the suite's own database: the board's tables beside its own
            if (Suite::createBoardTables(c)) {
                // A true result means the board's tables were just made, the history, heartbeat
                // and delivery ones among them, so the piecemeal additions further down are
                // skipped.
                done = QStringLiteral("Tabelas do quadro criadas (PEDIDOKIV, ITPEDIDOKIV, KIVNUMERACAO, KIVQUADRO, "
                                      "PEDIDOKIVHIST, ITPEDIDOKIVHIST, ENTREGAKIV).");
                return;
            }
            // a board's store made before a part of it: the part is added
            QStringList made;
            // The three calls are independent and each reports whether it made something, so one
            // run can add one, two or three parts. With only KIVQUADRO lacking, made ends with a
            // single sentence.
            if (Suite::createHistory(c))
                made << QStringLiteral("Tabelas do histórico criadas (PEDIDOKIVHIST, ITPEDIDOKIVHIST).");
            if (Suite::createHeartbeat(c))
                made << QStringLiteral("Tabela dos batimentos dos quadros criada (KIVQUADRO).");
            if (Suite::createDelivered(c))
                made << QStringLiteral("Tabela das entregas no balcão criada (ENTREGAKIV).");
            if (made.isEmpty())
                Suite::createSchema(c);  // every table is there: says so
            // Replaces the default text with one sentence for each part added, separated by a
            // space.
            done = made.join(QLatin1Char(' '));
        }, QStringLiteral("Tabelas criadas."));
    });

// Works in two stages: the base goes in through withDatabase, then, with --pedidos, the orders go
// in through the data module. The first stage can find its work already done and still let the
// second run.
const AdminCommand demoData(
    {.name = "demo-data",
     .summary = "grava a base de demonstração; num banco novo, cria antes as tabelas; numa base já gravada, só os pedidos",
     .options = {{"pedidos", "também oito pedidos da cozinha do caixa 001, um em cada situação do quadro"}},
     .database = Command::Database::Makes},
    [](const AdminArgs &args) {
        // A store that has the base keeps it: writing it again would break its keys.
        const int written = withDatabase([](Platform::Connection &c, QString &done) {
            // The tables have to exist before hasDemoData looks for the base and writeDemoData
            // fills them, so an empty database gets its schema first.
            if (Suite::isEmpty(c))
                Suite::createSchema(c);
            if (Suite::hasDemoData(c))
                done = QStringLiteral("A base de demonstração já está no banco; ficou como estava.");
            else
                Suite::writeDemoData(c);
        }, QStringLiteral("Base de demonstração gravada."));
        // Ends here when the first stage failed (1) or no orders were asked for (0). A base that
        // was already there also counts as 0, so --pedidos adds its orders to an old base as well
        // as to a new one.
        if (written != 0 || !args.isSet(QStringLiteral("pedidos")))
            return written;
        // withDatabase's own connection is gone by now. This stage goes through the data module,
        // and the reference is kept here for the first handler, which needs a connection to word a
        // database failure.
        Platform::Connection &connection = Srv_Ovt05200::ensureDataModule().adcControlePedido;
        try {
            // The argument is the register the orders belong to, the same 001 that parametros uses
            // when --caixa is absent.
            writeDemoOrders(QStringLiteral("001"));
        } catch (const Platform::DatabaseFailure &f) {
            QTextStream(stderr) << "kiv-admin: " << Support::ADOExceptionMessage(f, connection, QString()) << "\n";
            return 1;
        } catch (const Platform::Failure &f) {
            QTextStream(stderr) << "kiv-admin: " << f.message() << "\n";
            return 1;
        }
        QTextStream(stdout) << "Pedidos de demonstração gravados: oito pedidos novos da cozinha do caixa 001.\n";
        return 0;
    });

// Needs no database. Both tables are built in memory first and the disk is touched only
// afterwards, so a failure while filling them leaves existing files as they were.
const AdminCommand parametros(
    {.name = "parametros",
     .summary = "grava PARAMETROSKIV.CDS e Dados/Cadastros/ControleAcess.cds da pasta do sistema",
     .options = {{"pasta", "a pasta do sistema; sem ela, KIV_HOST_DIR, senão ~/.local/share/kiv", Command::Text, "DIR"},
                 {"filial", "CDFILIAL (0001)", Command::Text, "F"},
                 {"loja", "CDLOJA (001)", Command::Text, "L"},
                 {"caixa", "CDCAIXA (001)", Command::Text, "C"},
                 {"nmfilial", "NMFILIAL (FILIAL DEMONSTRAÇÃO)", Command::Text, "N"},
                 {"esquema", "IDESQUEMA (1)", Command::Text, "E"},
                 {"dircad", "DSDIRCAD (Dados/Cadastros da pasta)", Command::Text, "D"},
                 {"cor1", "INCOR1 (0)", Command::Integer, "N"},
                 {"cor2", "INCOR2 (0)", Command::Integer, "N"},
                 {"cor3", "INCOR3 (0)", Command::Integer, "N"},
                 {"operador", "CDOPERADOR (0001)", Command::Text, "CD"},
                 {"nmoperador", "NMOPERADOR (OPERADOR DEMONSTRAÇÃO)", Command::Text, "NOME"}},
     .database = Command::Database::None},
    [](const AdminArgs &args) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        // Index i stands for option cor(i+1) here and for field INCOR(i+1) below: colors[0] comes
        // from --cor1 and ends in INCOR1. An absent option gives 0.
        int colors[3];
        for (int i = 0; i < 3; ++i)
            colors[i] = args.number(QStringLiteral("cor%1").arg(i + 1), 0);
        // The chosen folder decides where both files go and also the default of DSDIRCAD below.
        const QString folder = args.value(QStringLiteral("pasta"), Support::hostFolder());
        try {
            using Platform::FieldType;
            Platform::ClientDataSet parameters;
            for (const char *name : {"INCOR1", "INCOR2", "INCOR3"})
                parameters.addFieldDef(QString::fromLatin1(name), FieldType::Integer);
            // Each field name is paired with its value once, and the list is walked twice: first
            // to define the fields, then to fill them. A text field added here needs no other
            // change in this command.
            const QList<std::pair<const char *, QString>> texts = {
                {"IDESQUEMA", args.value(QStringLiteral("esquema"), QStringLiteral("1"))},
                {"CDFILIAL", args.value(QStringLiteral("filial"), QStringLiteral("0001"))},
                {"CDLOJA", args.value(QStringLiteral("loja"), QStringLiteral("001"))},
                {"CDCAIXA", args.value(QStringLiteral("caixa"), QStringLiteral("001"))},
                {"NMFILIAL", args.value(QStringLiteral("nmfilial"), QStringLiteral("FILIAL DEMONSTRAÇÃO"))},
                {"DSDIRCAD", args.value(QStringLiteral("dircad"), QDir(folder).filePath(QStringLiteral("Dados/Cadastros")))},
            };
            // The width is at least 60 and grows with the value: "0001" gets a field of 60, a path
            // of 75 characters one of 75, so a long folder name fits.
            for (const auto &[name, value] : texts)
                parameters.addFieldDef(QString::fromLatin1(name), FieldType::String, qMax(60, int(value.size())));
            // createDataSet builds the table from the definitions added so far, so it has to come
            // after the addFieldDef calls and before append.
            parameters.createDataSet();
            parameters.append();
            for (int i = 0; i < 3; ++i)
                parameters.fieldByName(QStringLiteral("INCOR%1").arg(i + 1)).setAsInteger(colors[i]);
            for (const auto &[name, value] : texts)
                parameters.fieldByName(QString::fromLatin1(name)).setAsString(value);
            // Completes the single record of the parameter table; checkParameterFiles reports a
            // file without a record as a problem.
            parameters.post();

            // The operator table has one record with the two fields that checkParameterFiles looks
            // for in ControleAcess.cds.
            Platform::ClientDataSet operators;
            operators.addFieldDef(QStringLiteral("CDOPERADOR"), FieldType::String, 20);
            operators.addFieldDef(QStringLiteral("NMOPERADOR"), FieldType::String, 60);
            operators.createDataSet();
            operators.append();
            operators.fieldByName(QStringLiteral("CDOPERADOR")).setAsString(args.value(QStringLiteral("operador"), QStringLiteral("0001")));
            operators.fieldByName(QStringLiteral("NMOPERADOR")).setAsString(args.value(QStringLiteral("nmoperador"), QStringLiteral("OPERADOR DEMONSTRAÇÃO")));
            operators.post();

            const QDir dir(folder);
            // The second file is saved inside this folder, so the folder has to be there before
            // the loop. It hangs from the system folder even when --dircad names another place:
            // that option only changes the value stored in DSDIRCAD.
            if (!Support::makePrivateFolder(dir.filePath(QStringLiteral("Dados/Cadastros")))) {
                err << "kiv-admin: não foi possível criar a pasta " << QFileInfo(dir.filePath(QStringLiteral("Dados/Cadastros"))).absoluteFilePath() << "\n";
                return 1;
            }
            // The names are relative to the system folder: the parameters go to its root, the
            // operator two levels down.
            for (const auto &[table, name] : {std::pair{&parameters, "PARAMETROSKIV.CDS"},
                                              std::pair{&operators, "Dados/Cadastros/ControleAcess.cds"}}) {
                const QString path = dir.filePath(QLatin1String(name));
                table->saveToFile(path);
                // The file must exist before its access can be restricted, hence the save first.
                // The first problem ends the command, so a failure on the second file leaves the
                // first one already written.
                if (!Support::makePrivateFile(path)) {
                    err << "kiv-admin: não foi possível restringir o acesso a " << QFileInfo(path).absoluteFilePath() << "\n";
                    return 1;
                }
            }
        } catch (const Platform::Failure &f) {
            err << "kiv-admin: " << f.message() << "\n";
            return 1;
        }
        // Reached only when both files were saved and restricted.
        out << "Arquivos de parâmetros gravados.\n";
        return 0;
    });

} // namespace
