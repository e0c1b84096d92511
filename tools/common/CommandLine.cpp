/*
 * Gives the tools their shared options, turns the parser's failures into Portuguese and lays out
 * help text. A caller builds table rows with optionRows and passes them, under titles, to
 * helpText, which returns the text and prints nothing. Only the two compiled patterns outlive a
 * call.
 */
#include "CommandLine.h"

#include <QRegularExpression>

namespace CommandLine {

// A plain option, so the parser just records it: the caller has to test for it and show the help.
QCommandLineOption helpOption()
{
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("mostra esta ajuda"));
}

QCommandLineOption versionOption()
{
    return QCommandLineOption(QStringLiteral("version"), QStringLiteral("mostra a versão"));
}

namespace {

// One letter takes one dash: "h" gives "-h", "html" gives "--html".
QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

} // namespace

QString errorText(const QCommandLineParser &parser)
{
    // Unknown names come first; while there are any, a missing or unexpected value goes
    // unmentioned.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        QStringList names;
        for (const QString &name : unknown)
            names << dashed(name);
        return (names.size() == 1 ? QStringLiteral("opção desconhecida: ") : QStringLiteral("opções desconhecidas: "))
             + names.join(QStringLiteral(", "));
    }
    // Qt's own words, made again in ours: the option is the quoted part.
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    // Both patterns match Qt's English wording up to the full stop. If Qt's text is translated or
    // changed, neither matches and it goes out as Qt wrote it.
    static const QRegularExpression unexpected(QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    const QString text = parser.errorText();
    if (const auto m = missing.match(text); m.hasMatch())
        return QStringLiteral("falta o valor de %1").arg(m.captured(1));
    // Qt quotes the whole word, as in '--html=x'; the cut at the first "=" leaves "--html".
    if (const auto m = unexpected.match(text); m.hasMatch())
        return QStringLiteral("%1 não leva valor").arg(m.captured(1).section(QLatin1Char('='), 0, 0));
    return text;
}

QList<HelpRow> optionRows(const QList<QCommandLineOption> &options)
{
    QList<HelpRow> rows;
    for (const QCommandLineOption &option : options) {
        QStringList names;
        for (const QString &name : option.names())
            names << dashed(name);
        QString text = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            text += QStringLiteral(" <%1>").arg(option.valueName());
        rows.append({text, option.description()});
    }
    return rows;
}

QString helpText(const QStringList &usage, const QString &description,
                 const QList<std::pair<QString, QList<HelpRow>>> &tables)
{
    QString text;
    for (int i = 0; i < usage.size(); ++i)
        text += (i == 0 ? QStringLiteral("uso: ") : QStringLiteral("     ")) + usage[i] + QLatin1Char('\n');
    if (!description.isEmpty())
        text += QLatin1Char('\n') + description + QLatin1Char('\n');
    // One width for all tables, so their descriptions start in the same column. With a longest
    // name of 10, that is 2 + 12 characters in.
    qsizetype width = 0;
    for (const auto &[title, rows] : tables)
        for (const HelpRow &row : rows)
            width = qMax(width, row.names.size());
    for (const auto &[title, rows] : tables) {
        if (rows.isEmpty())
            continue;
        text += QLatin1Char('\n') + title + QLatin1Char('\n');
        for (const HelpRow &row : rows)
            text += QStringLiteral("  ") + row.names.leftJustified(width + 2) + row.description + QLatin1Char('\n');
    }
    return text;
}

} // namespace CommandLine
