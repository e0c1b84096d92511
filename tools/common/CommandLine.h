#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

// What kiv-host and kiv-admin share of their command lines: Qt's parser, its reasons in
// Portuguese, help texts in one form. They work without an application object (kiv-host parses
// its line before the module makes one).
namespace CommandLine {

/// -h, --help: the help on standard output, exit 0.
QCommandLineOption helpOption();
/// --version: the version on standard output, exit 0.
QCommandLineOption versionOption();

/// Why the parser refused the line, in Portuguese ("opção desconhecida: --x").
QString errorText(const QCommandLineParser &parser);

/// One line of the options' or arguments' table of a help text.
struct HelpRow
{
    QString names;       ///< "-h, --help", "--pasta <DIR>", "FILIAL"
    QString description;
};
/// The rows of options, as help texts show them.
QList<HelpRow> optionRows(const QList<QCommandLineOption> &options);
/// A help text: usage lines, description, then titled tables ("Opções:" and its rows).
QString helpText(const QStringList &usage, const QString &description,
                 const QList<std::pair<QString, QList<HelpRow>>> &tables);

} // namespace CommandLine
