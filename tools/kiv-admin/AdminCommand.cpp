// kiv-admin's commands and its line: the line is read whole before a command runs, so help, the
// version and every usage error (exit 2) leave the databases alone.
#include "AdminCommand.h"
#include "common/CommandLine.h"
#include "common/HostFolder.h"

#include "platform/Failure.h"
#include "platform/Log.h"
#include "platform/db/ConnectionSecrets.h"
#include "support/ConnectionString.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

// --- the commands

AdminCommand::AdminCommand(Definition definition, Run run)
{
    // Commands are declared as namespace-scope constants, so this runs during static
    // initialisation, before main; adding the entry to the list is the whole registration, and the
    // constant itself need not be referenced again.
    all().append({std::move(definition), std::move(run)});
}

QList<AdminCommand::Entry> &AdminCommand::all()
{
    // Created on the first call, so a command can register whichever source file's statics happen
    // to be initialised first.
    static QList<Entry> entries;
    return entries;
}

// Matches the whole name, case included, and gives null for an unknown one. The pointer goes into
// the list's own storage, so appending an entry afterwards could leave it dangling.
const AdminCommand::Entry *AdminCommand::find(const QString &name)
{
    for (const Entry &entry : all())
        if (QLatin1String(entry.definition.name) == name)
            return &entry;
    return nullptr;
}

// --- a command's line

namespace {

const AdminCommand::Option conexaoOption{
    "conexao", "a string de conexão do banco; sem ela, KIV_CONEXAO, o KIVCONEXAO.TXT ou o kiv.db da pasta do sistema",
    AdminCommand::Text, "S"};

// Parser setup, synopsis and value checks take their options from here, so --conexao cannot be
// known to one and missing from another. It comes last, after the command's own options.
QList<AdminCommand::Option> optionsOf(const AdminCommand::Definition &definition)
{
    QList<AdminCommand::Option> options = definition.options;
    if (definition.database != AdminCommand::Database::None)
        options.append(conexaoOption);
    return options;
}

QString argumentText(const AdminCommand::Argument &argument)
{
    const QString name = QString::fromLatin1(argument.name);
    return argument.need == AdminCommand::Optional ? QLatin1Char('[') + name + QLatin1Char(']') : name;
}

QString kindText(AdminCommand::Value value)
{
    switch (value) {
    case AdminCommand::Count: return QStringLiteral("um número inteiro de 0 em diante");
    case AdminCommand::Integer: return QStringLiteral("um número inteiro");
    case AdminCommand::Date: return QStringLiteral("uma data AAAA-MM-DD");
    default: return {};
    }
}

} // namespace

// The checks run in a fixed order: surplus arguments, missing ones, option values, then the
// command's own check. The first problem throws UsageError, so a constructed object stands for a
// line that passed. It keeps references to the definition and the parser, which must outlive it.
AdminArgs::AdminArgs(const AdminCommand::Definition &definition, const QCommandLineParser &parser)
    : m_definition(definition), m_parser(parser), m_arguments(parser.positionalArguments())
{
    int required = 0;
    for (const AdminCommand::Argument &argument : definition.arguments)
        required += argument.need == AdminCommand::Required;
    if (m_arguments.size() > definition.arguments.size())
        // a connection string given without --conexao is shown without its password
        usageError(QStringLiteral("argumento a mais: ")
                   + Platform::withoutPasswords(m_arguments.at(definition.arguments.size())));
    // Arguments are filled by position, so optional ones have to be declared after the required
    // ones. With two words given out of FILIAL PEDIDO SITUACAO TEMPO [ITEM], 2 < 4 and the loop
    // from index 2 names SITUACAO TEMPO.
    if (m_arguments.size() < required) {
        QStringList missing;
        for (qsizetype i = m_arguments.size(); i < definition.arguments.size(); ++i)
            if (definition.arguments[i].need == AdminCommand::Required)
                missing << QString::fromLatin1(definition.arguments[i].name);
        usageError(QStringLiteral("falta ") + missing.join(QLatin1Char(' ')));
    }
    for (const AdminCommand::Option &option : optionsOf(definition)) {
        const QString name = QString::fromLatin1(option.name);
        // A required option given as an empty string counts as missing too.
        if (option.need == AdminCommand::Required && value(name).isEmpty())
            usageError(QStringLiteral("falta --%1").arg(name));
        // Past this point stand only given options of kind Count, Integer or Date.
        if (!isSet(name) || option.value == AdminCommand::Flag || option.value == AdminCommand::Text)
            continue;
        bool ok = true;
        if (option.value == AdminCommand::Date) {
            // An impossible day such as 2023-02-30 gives an invalid date and is refused here, so
            // date() can parse again without checking.
            ok = QDate::fromString(value(name), QStringLiteral("yyyy-MM-dd")).isValid();
        } else {
            // toInt also clears ok for a number outside int's range; -1 passes as Integer but not
            // as Count.
            const int number = value(name).toInt(&ok);
            ok = ok && (option.value != AdminCommand::Count || number >= 0);
        }
        if (!ok)
            usageError(QStringLiteral("--%1 deve ser %2, não \"%3\"").arg(name, kindText(option.value), value(name)));
    }
    // Runs last, so a check may index the required arguments and read option values already known
    // to parse.
    if (definition.check)
        definition.check(*this);
}

// Options come before arguments, and brackets mark what may be left out: verifPedido gives
// "verifPedido [--conexao S] FILIAL CHAVE".
QString AdminArgs::synopsis(const AdminCommand::Definition &definition)
{
    QStringList words = {QString::fromLatin1(definition.name)};
    for (const AdminCommand::Option &option : optionsOf(definition)) {
        QString word = QStringLiteral("--") + QString::fromLatin1(option.name);
        if (option.valueName)
            word += QLatin1Char(' ') + QString::fromLatin1(option.valueName);
        words << (option.need == AdminCommand::Required ? word : QLatin1Char('[') + word + QLatin1Char(']'));
    }
    for (const AdminCommand::Argument &argument : definition.arguments)
        words << argumentText(argument);
    return words.join(QLatin1Char(' '));
}

bool AdminArgs::isSet(const QString &option) const
{
    return m_parser.isSet(option);
}

QString AdminArgs::value(const QString &option, const QString &fallback) const
{
    // The fallback stands in only for an option not given; one given as an empty string returns
    // that empty string.
    return isSet(option) ? m_parser.value(option) : fallback;
}

int AdminArgs::number(const QString &option, int fallback) const
{
    return isSet(option) ? value(option).toInt() : fallback;
}

QDate AdminArgs::date(const QString &option, const QDate &fallback) const
{
    return isSet(option) ? QDate::fromString(value(option), QStringLiteral("yyyy-MM-dd")) : fallback;
}

// UsageError is thrown by value and caught in run(), which adds the synopsis; the throw also
// unwinds a command body that is already running.
void AdminArgs::usageError(const QString &reason) const
{
    throw UsageError{reason};
}

// --- kiv-admin

QTextStream &adminOut()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &adminErr()
{
    static QTextStream stream(stderr);
    return stream;
}

namespace {

/// A usage error: its reason and where to read more, on one line; exit 2.
int usage(const QString &reason, const QString &synopsis)
{
    adminErr() << "kiv-admin: " << reason << "; uso: kiv-admin " << synopsis << " (--help explica)" << Qt::endl;
    return 2;
}

QString globalHelp()
{
    QList<CommandLine::HelpRow> commands;
    for (const AdminCommand::Entry &entry : AdminCommand::all())
        commands.append({QString::fromLatin1(entry.definition.name), QString::fromUtf8(entry.definition.summary)});
    return CommandLine::helpText(
        {QStringLiteral("kiv-admin COMANDO [opções] [argumentos]"), QStringLiteral("kiv-admin COMANDO --help")},
        QStringLiteral("Prepara o banco de dados e a pasta do sistema do quadro de pedidos, mostra o que o quadro "
                       "vê e grava vendas e relatórios de demonstração."),
        {{QStringLiteral("Comandos:"), commands},
         {QStringLiteral("Opções:"), CommandLine::optionRows({CommandLine::helpOption(), CommandLine::versionOption()})}});
}

QString commandHelp(const AdminCommand::Definition &definition, const QList<QCommandLineOption> &options)
{
    QList<CommandLine::HelpRow> arguments;
    for (const AdminCommand::Argument &argument : definition.arguments)
        arguments.append({argumentText(argument), QString::fromUtf8(argument.description)});
    return CommandLine::helpText({QStringLiteral("kiv-admin ") + AdminArgs::synopsis(definition)},
                                 QString::fromUtf8(definition.summary),
                                 {{QStringLiteral("Argumentos:"), arguments},
                                  {QStringLiteral("Opções:"), CommandLine::optionRows(options)}});
}

// Handles one command's line in stages: parse, help or version, checks, environment, store, then
// the command body. No folder is created and no store looked at before the line has passed its
// checks.
int run(const AdminCommand::Entry &entry, const QStringList &words)
{
    const AdminCommand::Definition &definition = entry.definition;
    QList<QCommandLineOption> options;
    for (const AdminCommand::Option &option : optionsOf(definition)) {
        QCommandLineOption qtOption(QString::fromLatin1(option.name), QString::fromUtf8(option.description));
        // A value name is what makes Qt's parser expect a value after the option; without one it
        // is a plain switch.
        if (option.value != AdminCommand::Flag)
            qtOption.setValueName(QString::fromLatin1(option.valueName ? option.valueName : "VALOR"));
        options << qtOption;
    }
    options << CommandLine::helpOption() << CommandLine::versionOption();
    QCommandLineParser parser;
    parser.addOptions(options);
    const QString synopsis = AdminArgs::synopsis(definition);
    // parse() skips the first word as the program's name, so one is put in front. Unlike
    // process(), it returns on error and leaves the message and exit code to this function.
    if (!parser.parse(QStringList(QStringLiteral("kiv-admin")) + words))
        return usage(CommandLine::errorText(parser), synopsis);
    // Answered before AdminArgs is built, so help works on a line whose required arguments are
    // missing.
    if (parser.isSet(QStringLiteral("help"))) {
        adminOut() << commandHelp(definition, options) << Qt::flush;
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        adminOut() << "kiv-admin " KIV_VERSION << Qt::endl;
        return 0;
    }
    try {
        const AdminArgs args(definition, parser);
        // An empty string would quietly mean "no string given" and reach another database.
        // (only a command that takes --conexao is asked about it: Qt warns of an option it does not know)
        const bool takesConexao = definition.database != AdminCommand::Database::None;
        if (takesConexao && args.isSet(QStringLiteral("conexao")) && args.value(QStringLiteral("conexao")).trimmed().isEmpty())
            return usage(QStringLiteral("--conexao precisa da string de conexão"), synopsis);
        // Has to come before the connection string is worked out, since the folder named by
        // KIV_HOST_DIR is one of the places searched for it.
        if (const QString failure = HostFolder::applyDefault(); !failure.isEmpty()) {
            adminErr() << "kiv-admin: " << failure << Qt::endl;
            return 1;
        }
        if (definition.database != AdminCommand::Database::None) {
            // Handed on through the environment, replacing an inherited KIV_CONEXAO, so the store
            // checks below and the command itself read the same string.
            if (args.isSet(QStringLiteral("conexao")))
                qputenv("KIV_CONEXAO", args.value(QStringLiteral("conexao")).toUtf8());
            const QString unopenable = definition.database == AdminCommand::Database::Checks
                                           ? QString() : HostFolder::unopenableSqliteStore();
            if (!unopenable.isEmpty()) {
                adminErr() << "kiv-admin: " << unopenable << Qt::endl;
                return 1;
            }
            if (definition.database == AdminCommand::Database::Existing) {
                // opening it would make an empty database
                if (const QString missing = Support::missingStore(); !missing.isEmpty()) {
                    adminErr() << "kiv-admin: " << missing << Qt::endl;
                    return 1;
                }
            }
        }
        Platform::applyLogRules(QDir(Support::hostFolder()).filePath(QStringLiteral("KIVLOG.INI")));
        return entry.run(args);
    } catch (const AdminArgs::UsageError &error) {
        // Reached from the AdminArgs constructor, the definition's check or the command body, so a
        // late usage error also exits 2.
        return usage(error.reason, synopsis);
    } catch (const Platform::Failure &failure) {
        // the connection string itself (a file others may read, a string that cannot be read)
        adminErr() << "kiv-admin: " << failure.message() << Qt::endl;
        return 1;
    }
}

} // namespace

int adminMain(const QStringList &words)
{
    QCommandLineParser parser;
    parser.addOptions({CommandLine::helpOption(), CommandLine::versionOption()});
    // Stops option parsing at the command's name: in "getPedido --filial 1 --caixa 2" the whole
    // line stays positional and goes to run(). Otherwise this parser would refuse --filial as
    // unknown, and "getPedido --help" would show the general help.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QString synopsis = QStringLiteral("COMANDO [opções] [argumentos]");
    if (!parser.parse(QStringList(QStringLiteral("kiv-admin")) + words))
        return usage(CommandLine::errorText(parser), synopsis);
    if (parser.isSet(QStringLiteral("help"))) {
        adminOut() << globalHelp() << Qt::flush;
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        adminOut() << "kiv-admin " KIV_VERSION << Qt::endl;
        return 0;
    }
    const QStringList rest = parser.positionalArguments();
    if (rest.isEmpty())
        return usage(QStringLiteral("falta o comando"), synopsis);
    const AdminCommand::Entry *entry = AdminCommand::find(rest.first());
    if (!entry)
        return usage(QStringLiteral("comando desconhecido: ") + rest.first(), synopsis);
    return run(*entry, rest.mid(1));
}
