// kiv-admin schema | demo-data | parametros: prepares a database and a host folder for the board.
#include "AdminCommand.h"
#include "DemoOrders.h"

#include "platform/Failure.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "suite/Suite.h"
#include "support/ConnectionString.h"

#include <QDir>
#include <QTextStream>

namespace {

// The connection as the module makes it: the string is parsed at connect time, the session set up after.
int withDatabase(const QStringList &args, const std::function<void(Platform::Connection &)> &work, const QString &done)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    Platform::Connection connection;
    try {
        const QString given = adminOption(args, QStringLiteral("conexao"));
        const QString connectionString = given.isEmpty() ? Support::_GetStringConexKiv() : given;
        connection.beforeConnect = [connectionString](Platform::Connection &c) {
            c.setSettings(Support::parseConnectionString(connectionString));
        };
        connection.afterConnect = [](Platform::Connection &c) { Support::SetADODBSession(c); };
        connection.open();
        work(connection);
        out << done << "\n";
        return 0;
    } catch (const Platform::DatabaseFailure &f) {
        err << "kiv-admin: " << Support::ADOExceptionMessage(f, connection, QString()) << "\n";
    } catch (const Platform::Failure &f) {
        err << "kiv-admin: " << f.message() << "\n";
    }
    return 1;
}

AdminCommand schema("schema", "cria as tabelas num banco de dados vazio [--conexao S]", [](const QStringList &args) {
    return withDatabase(args, [](Platform::Connection &c) { Suite::createSchema(c); },
                        QStringLiteral("Tabelas criadas."));
});

AdminCommand demoData(
    "demo-data",
    "grava a base de demonstração, num banco novo com as tabelas; com --pedidos também pedidos da cozinha em "
    "todas as situações, para o caixa 001 [--pedidos] [--conexao S]",
    [](const QStringList &args) {
        const int written = withDatabase(args, [](Platform::Connection &c) {
            if (Suite::isEmpty(c))
                Suite::createSchema(c);
            Suite::writeDemoData(c);
        }, QStringLiteral("Base de demonstração gravada."));
        if (written != 0 || !adminFlag(args, QStringLiteral("pedidos")))
            return written;
        const QString conexao = adminOption(args, QStringLiteral("conexao"));
        if (!conexao.isEmpty())
            qputenv("KIV_CONEXAO", conexao.toUtf8());
        try {
            writeDemoOrders(QStringLiteral("001"));
        } catch (const Platform::Failure &f) {
            QTextStream(stderr) << "kiv-admin: " << f.message() << "\n";
            return 1;
        }
        QTextStream(stdout) << "Pedidos de demonstração gravados.\n";
        return 0;
    });

AdminCommand parametros(
    "parametros",
    "grava PARAMETROSKIV.CDS e Dados/Cadastros/ControleAcess.cds [--pasta DIR] [--filial F] [--loja L] "
    "[--caixa C] [--nmfilial N] [--esquema E] [--dircad D] [--cor1 N] [--cor2 N] [--cor3 N] "
    "[--operador CD] [--nmoperador NOME]",
    [](const QStringList &args) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        int colors[3];
        for (int i = 0; i < 3; ++i) {
            const QByteArray name = "cor" + QByteArray::number(i + 1);
            if (!adminIntOption(args, name.constData(), 0, colors[i])) {
                err << "kiv-admin: --" << name << " deve ser um número inteiro\n";
                return 2;
            }
        }
        const QString folder = adminOption(args, QStringLiteral("pasta"), Support::hostFolder());
        try {
            using Platform::FieldType;
            Platform::ClientDataSet parameters;
            for (const char *name : {"INCOR1", "INCOR2", "INCOR3"})
                parameters.addFieldDef(QString::fromLatin1(name), FieldType::Integer);
            const QList<std::pair<const char *, QString>> texts = {
                {"IDESQUEMA", adminOption(args, QStringLiteral("esquema"), QStringLiteral("1"))},
                {"CDFILIAL", adminOption(args, QStringLiteral("filial"), QStringLiteral("0001"))},
                {"CDLOJA", adminOption(args, QStringLiteral("loja"), QStringLiteral("001"))},
                {"CDCAIXA", adminOption(args, QStringLiteral("caixa"), QStringLiteral("001"))},
                {"NMFILIAL", adminOption(args, QStringLiteral("nmfilial"), QStringLiteral("FILIAL DEMONSTRAÇÃO"))},
                {"DSDIRCAD", adminOption(args, QStringLiteral("dircad"), QDir(folder).filePath(QStringLiteral("Dados/Cadastros")))},
            };
            for (const auto &[name, value] : texts)
                parameters.addFieldDef(QString::fromLatin1(name), FieldType::String, qMax(60, int(value.size())));
            parameters.createDataSet();
            parameters.append();
            for (int i = 0; i < 3; ++i)
                parameters.fieldByName(QStringLiteral("INCOR%1").arg(i + 1)).setAsInteger(colors[i]);
            for (const auto &[name, value] : texts)
                parameters.fieldByName(QString::fromLatin1(name)).setAsString(value);
            parameters.post();

            Platform::ClientDataSet operators;
            operators.addFieldDef(QStringLiteral("CDOPERADOR"), FieldType::String, 20);
            operators.addFieldDef(QStringLiteral("NMOPERADOR"), FieldType::String, 60);
            operators.createDataSet();
            operators.append();
            operators.fieldByName(QStringLiteral("CDOPERADOR")).setAsString(adminOption(args, QStringLiteral("operador"), QStringLiteral("0001")));
            operators.fieldByName(QStringLiteral("NMOPERADOR")).setAsString(adminOption(args, QStringLiteral("nmoperador"), QStringLiteral("OPERADOR DEMONSTRAÇÃO")));
            operators.post();

            const QDir dir(folder);
            if (!dir.mkpath(QStringLiteral("Dados/Cadastros"))) {
                err << "kiv-admin: não foi possível criar a pasta Dados/Cadastros\n";
                return 1;
            }
            parameters.saveToFile(dir.filePath(QStringLiteral("PARAMETROSKIV.CDS")));
            operators.saveToFile(dir.filePath(QStringLiteral("Dados/Cadastros/ControleAcess.cds")));
        } catch (const Platform::Failure &f) {
            err << "kiv-admin: " << f.message() << "\n";
            return 1;
        }
        out << "Arquivos de parâmetros gravados.\n";
        return 0;
    });

} // namespace
