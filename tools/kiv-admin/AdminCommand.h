#pragma once

#include <QCommandLineParser>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class AdminArgs;
class QTextStream;

/// kiv-admin's standard output and error, shared by the commands.
QTextStream &adminOut();
QTextStream &adminErr();

/// kiv-admin's line after the program's name: --help, --version, or a command with its own line.
/// Runs it under the application object already made and returns the exit code.
int adminMain(const QStringList &words);

// Each kiv-admin subcommand registers itself from its own source file with its arguments and
// options; kiv-admin reads the whole line (--help, unknown options, values, missing arguments)
// before anything runs, so a command never runs on a line it cannot read:
//
//   const AdminCommand relatorio({
//       .name = "relatorio",
//       .summary = "grava o relatório de tempo de preparo",
//       .arguments = {{"FILIAL", "a filial"}, {"SETOR", "o setor; sem ele, todos", AdminCommand::Optional}},
//       .options = {{"de", "o primeiro dia", AdminCommand::Date, "AAAA-MM-DD"},
//                   {"html", "também a página HTML"}},
//   }, [](const AdminArgs &args) { ...; return 0; });
//
// Every command that works on a database takes --conexao, and refuses a SQLite file that does not
// exist unless it makes databases (Database::Makes). The function returns the exit code; a usage
// error it finds raises AdminArgs::usageError (exit 2).
struct AdminCommand
{
    enum Value { Flag, Text, Count, Integer, Date }; ///< Count: a whole number from 0 on
    enum Need { Optional, Required };
    /// Checks: takes --conexao and looks at the store itself (a missing one is a finding).
    enum class Database { None, Existing, Makes, Checks };

    struct Argument
    {
        const char *name;
        const char *description;
        Need need = Required;
    };
    struct Option
    {
        const char *name;
        const char *description;
        Value value = Flag;
        const char *valueName = nullptr;
        Need need = Optional;
    };
    struct Definition
    {
        const char *name;
        const char *summary;
        QList<Argument> arguments = {};
        QList<Option> options = {};
        Database database = Database::Existing;
        /// Runs under an offscreen GUI application (pictures need its fonts).
        bool draws = false;
        /// Rules between options, checked with the rest of the line (raise AdminArgs::usageError).
        std::function<void(const AdminArgs &)> check = {};
    };
    using Run = std::function<int(const AdminArgs &args)>;

    AdminCommand(Definition definition, Run run);

    struct Entry { Definition definition; Run run; };
    static QList<Entry> &all();
    static const Entry *find(const QString &name);
};

/// The line of one command, read and checked.
class AdminArgs
{
public:
    AdminArgs(const AdminCommand::Definition &definition, const QCommandLineParser &parser);

    /// The command's synopsis: "relatorio --filial F [--de AAAA-MM-DD] [--conexao S] FILIAL [SETOR]".
    static QString synopsis(const AdminCommand::Definition &definition);

    bool isSet(const QString &option) const;
    /// The option's text, or fallback when it is not given.
    QString value(const QString &option, const QString &fallback = {}) const;
    /// A Count or Integer option, or fallback when it is not given.
    int number(const QString &option, int fallback) const;
    /// A Date option, or fallback when it is not given.
    QDate date(const QString &option, const QDate &fallback) const;
    /// The arguments in the order of the synopsis; an optional one left out is absent.
    const QStringList &arguments() const { return m_arguments; }

    /// Ends the command as a usage error: kiv-admin prints the reason and its synopsis on one line
    /// of standard error and exits 2.
    [[noreturn]] void usageError(const QString &reason) const;

    struct UsageError
    {
        QString reason;
    };

private:
    const AdminCommand::Definition &m_definition;
    const QCommandLineParser &m_parser;
    QStringList m_arguments;
};
