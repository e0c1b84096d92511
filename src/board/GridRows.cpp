#include "board/GridRows.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace Cli_Ovt05200 {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

/// How many characters of piece, taken whole (a letter with its accents, a pair of surrogates),
/// fit after row in width; 0 when not even the first one does.
qsizetype fittingLength(const QString &row, const QString &piece, const QFontMetrics &metrics, int width)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, piece);
    qsizetype fitting = 0;
    for (qsizetype end = characters.toNextBoundary(); end > 0; end = characters.toNextBoundary()) {
        if (metrics.horizontalAdvance(row + piece.left(end)) > width)
            break;
        fitting = end;
    }
    return fitting;
}

qsizetype firstCharacterLength(const QString &piece)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, piece);
    return qMax<qsizetype>(1, characters.toNextBoundary());
}

} // namespace

QString gridRowLead(const QString &text)
{
    // a component's quantity belongs to its lead: its name continues under the name
    static const QRegularExpression lead(QString::fromUtf8(
        "^(?:[ \\t]+obs: |[ \\t]+[-+]?[0-9½¼¾—][0-9½¼¾,]*[ \\t]{2,}|[ \\t]+|[^ \\t]+[ \\t]{2,})"));
    const auto match = lead.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

QString gridRowIndent(const QString &lead, const QFontMetrics &metrics)
{
    const int target = metrics.horizontalAdvance(lead);
    if (target <= 0)
        return {};
    // A blank's width to a sixteenth of a pixel gives the count; the nearest of it and its
    // neighbours, measured, is the indent.
    const qreal blank = metrics.horizontalAdvance(QString(16, QLatin1Char(' '))) / 16.0;
    const qsizetype guess = qMax<qsizetype>(1, qRound(target / blank));
    QString best;
    int bestOff = target;
    for (qsizetype count = guess - 1; count <= guess + 1; ++count) {
        const QString blanks(count, QLatin1Char(' '));
        const int off = std::abs(metrics.horizontalAdvance(blanks) - target);
        if (off < bestOff) {
            best = blanks;
            bestOff = off;
        }
    }
    return best;
}

QStringList gridRows(const QString &text, const QFontMetrics &metrics, int width)
{
    if (text.isEmpty())
        return {QString()};

    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const bool hasLineBreak = text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    // Most texts fit one row: measured once.
    if (!hasLineBreak && metrics.horizontalAdvance(text) <= width)
        return {text};

    const QString lead = gridRowLead(text);
    // A lead that takes half the row leaves too little beside it: its rows start at the edge.
    QString indent = gridRowIndent(lead, metrics);
    if (metrics.horizontalAdvance(indent) * 2 > width)
        indent.clear();
    const auto fits = [&](const QString &row) { return metrics.horizontalAdvance(row) <= width; };

    QStringList rows;
    QString row = lead;
    bool rowHasText = false; // beyond its lead or indent
    const auto nextRow = [&] {
        rows << row;
        row = indent;
        rowHasText = false;
    };

    const QStringList paragraphs = text.mid(lead.size()).split(lineBreak);
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        if (p > 0)
            nextRow();
        const QString &paragraph = paragraphs[p];
        qsizetype at = 0;
        while (at < paragraph.size()) {
            const qsizetype blanksAt = at;
            while (at < paragraph.size() && isBlank(paragraph[at]))
                ++at;
            const QString blanks = paragraph.mid(blanksAt, at - blanksAt);
            const qsizetype wordAt = at;
            while (at < paragraph.size() && !isBlank(paragraph[at]))
                ++at;
            const QString word = paragraph.mid(wordAt, at - wordAt);

            // A continuation row starts with the word, not with the blanks before it.
            const bool continuationStart = !rowHasText && !rows.isEmpty();
            const QString before = continuationStart ? QString() : blanks;
            if (word.isEmpty()) {
                // blanks that end the text stay when they fit
                if (fits(row + before))
                    row += before;
                continue;
            }
            if (fits(row + before + word)) {
                row += before + word;
                rowHasText = true;
                continue;
            }
            QString piece = before + word;
            // The word goes whole to the next row when it fits there; so does the first word
            // after a lead too wide to indent by.
            const bool leadAlone = rows.isEmpty() && indent.isEmpty() && !lead.isEmpty() && fits(word);
            if (rowHasText || leadAlone) {
                nextRow();
                piece = word;
                if (fits(row + piece)) {
                    row += piece;
                    rowHasText = true;
                    continue;
                }
            }
            // Wider than a whole row: as much as fits on each row, at least one character.
            while (!piece.isEmpty()) {
                qsizetype taken = fittingLength(row, piece, metrics, width);
                if (taken == 0)
                    taken = firstCharacterLength(piece);
                row += piece.left(taken);
                piece = piece.mid(taken);
                rowHasText = true;
                if (!piece.isEmpty())
                    nextRow();
            }
        }
    }
    rows << row;
    // Line breaks at the end of a text add no empty rows.
    while (rows.size() > 1 && rows.last() == indent)
        rows.removeLast();
    return rows;
}

} // namespace Cli_Ovt05200
