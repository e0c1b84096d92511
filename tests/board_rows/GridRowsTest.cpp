// The rows in which a slot's grid shows a text of an order line: cut where the text stops
// fitting the grid's width in the grid's font, at a word, each continuation row under the text
// it continues.

#include "board/GridRows.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

using Cli_Ovt05200::gridRowIndent;
using Cli_Ovt05200::gridRowLead;
using Cli_Ovt05200::gridRows;

/// Readable texts in GoogleTest's failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

/// The slot grids' font.
QFont gridFont()
{
    // Where Arial is not installed, Liberation Sans takes its place. Its glyphs have the same
    // advance widths, so rows are cut at the same words on either kind of machine.
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")});
    QFont font(QStringLiteral("Arial"));
    // A size in pixels does not depend on the screen's resolution, as one in points would.
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

/// Marks a continuation row in the expected rows: the indent of the text's lead goes there.
const QString kIndent = QStringLiteral("»");

// One text with the rows expected of it. In those rows the mark kIndent stands for the blanks of a
// continuation, whose number depends on the font and is filled in by the test.
struct RowsCase
{
    const char *name;
    QString text;
    /// The width is that of this text in the font; 208 (a slot's) when empty.
    QString widthOf;
    QStringList rows;
};

// GoogleTest finds this through the type's own namespace and shows the case's name instead of its
// raw bytes.
void PrintTo(const RowsCase &c, std::ostream *os) { *os << c.name; }

class GridRows : public ::testing::TestWithParam<RowsCase>
{
};

TEST_P(GridRows, CutAtTheLastWordThatFitsAndContinueUnderTheText)
{
    const RowsCase &c = GetParam();
    const QFontMetrics metrics(gridFont());
    // Measuring a sample text places the edge without fixed pixel numbers. With "1  FILÉ À
    // PARMEGIANA GRAT" as the width, the last word GRATINADO no longer fits and has to move whole
    // to the next row.
    const int width = c.widthOf.isEmpty() ? 208 : metrics.horizontalAdvance(c.widthOf);
    // The expected indent comes from the functions under test; their own results are checked
    // separately in the GridRowLead and GridRowIndent tests below.
    const QString indent = gridRowIndent(gridRowLead(c.text), metrics);

    QStringList expected;
    // Taken by copy, since replace() changes the string in place and the case's rows are const.
    for (QString row : c.rows)
        expected << row.replace(kIndent, indent);
    const QStringList rows = gridRows(c.text, metrics, width);
    EXPECT_EQ(rows, expected);
    for (const QString &row : rows) {
        EXPECT_LE(metrics.horizontalAdvance(row), width) << row.toStdString();
        EXPECT_TRUE(row.isValidUtf16()) << "a character cut in two";
    }
}

// Ten wide letters without a blank. The case using it has a word of 25 such letters and a width of
// the lead plus ten, so the word is cut into 10, 10 and 5.
const QString kMs = QStringLiteral("MMMMMMMMMM");

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores. Among the edge cases, "\r\n" starts one new row, a line break at the end
// adds none, blanks at a cut disappear, and an empty text still gives one blank row.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridRows,
    ::testing::Values(
        RowsCase{"ProductThatFits", "1  X-SALADA", {}, {"1  X-SALADA"}},
        RowsCase{"ProductWithAccentsCutAtAWord", QString::fromUtf8("1  FILÉ À PARMEGIANA GRATINADO"),
                 QString::fromUtf8("1  FILÉ À PARMEGIANA GRAT"),
                 {QString::fromUtf8("1  FILÉ À PARMEGIANA"), kIndent + "GRATINADO"}},
        RowsCase{"WordEndingAtTheEdgeStays", QString::fromUtf8("1  FILÉ À PARMEGIANA GRATINADO"),
                 QString::fromUtf8("1  FILÉ À PARMEGIANA"),
                 {QString::fromUtf8("1  FILÉ À PARMEGIANA"), kIndent + "GRATINADO"}},
        RowsCase{"LargerQuantity", "12  BATATA FRITA GRANDE", "12  BATATA FRITA GRAN",
                 {"12  BATATA FRITA", kIndent + "GRANDE"}},
        RowsCase{"ObservationContinuesAfterObs", QString::fromUtf8("    obs: molho à parte"),
                 QString::fromUtf8("    obs: molho à par"),
                 {QString::fromUtf8("    obs: molho à"), kIndent + "parte"}},
        RowsCase{"LongObservationOverSeveralRows",
                 QString::fromUtf8("    obs: bem passado, sem picles, sem cebola e sem tomate"),
                 QString::fromUtf8("    obs: bem passado, sem"),
                 {QString::fromUtf8("    obs: bem passado, sem"), kIndent + "picles, sem cebola",
                  kIndent + "e sem tomate"}},
        RowsCase{"ObservationOfBlanksStaysWhole", "    obs:    ", {}, {"    obs:    "}},
        RowsCase{"BlanksAtTheCutAreDropped", "1  SUCO DE        LARANJA", "1  SUCO DE LARANJ",
                 {"1  SUCO DE", kIndent + "LARANJA"}},
        RowsCase{"ComponentContinuesUnderItsName", "    BATATA FRITA GRANDE", "    BATATA FRITA GRA",
                 {"    BATATA FRITA", kIndent + "GRANDE"}},
        RowsCase{"ComponentWithItsQuantityContinuesUnderItsName", "    2  BATATA FRITA GRANDE",
                 "    2  BATATA FRITA GR", {"    2  BATATA FRITA", kIndent + "GRANDE"}},
        RowsCase{"HalfPortionContinuesUnderTheName", QString::fromUtf8("1½  BATATA FRITA GRANDE"),
                 QString::fromUtf8("1½  BATATA FRITA GRAN"), {QString::fromUtf8("1½  BATATA FRITA"), kIndent + "GRANDE"}},
        RowsCase{"CancellationTime", "18/12/2026 21:09:07", {}, {"18/12/2026 21:09:07"}},
        RowsCase{"CancellationTimeCutHasNoLead", "18/12/2026 21:09:07", "18/12/2026 21:0",
                 {"18/12/2026", "21:09:07"}},
        RowsCase{"WordWiderThanTheRowIsCut", "1  " + kMs + kMs + "MMMMM", "1  " + kMs,
                 {"1  " + kMs, kIndent + kMs, kIndent + "MMMMM"}},
        RowsCase{"LineBreakOfANoteStartsARow", "    obs: sem cebola\r\nsem tomate\n", {},
                 {"    obs: sem cebola", kIndent + "sem tomate"}},
        RowsCase{"EmptyTextIsOneBlankRow", "", {}, {""}}),
    [](const auto &info) { return std::string(info.param.name); });

// The character lies outside the basic plane and takes two QChars, so 40 of them make 80 units
// with no blank to cut at. A cut after an odd number of units would leave half a character at the
// end of a row.
TEST(GridRows, SurrogatePairsAreNeverCutInTwo)
{
    const QFontMetrics metrics(gridFont());
    const QString chilli = QString::fromUtf8("\U0001F336");
    QString word;
    for (int i = 0; i < 40; ++i)
        word += chilli;
    const QStringList rows = gridRows(QStringLiteral("    obs: ") + word, metrics, 120);
    ASSERT_GT(rows.size(), 1);
    QString joined;
    for (const QString &row : rows) {
        EXPECT_TRUE(row.isValidUtf16());
        // The first trim takes off the indent, the removal takes off the first row's "obs:", and
        // the last trim the blank after it. What remains, joined, must be the word with nothing
        // lost or repeated.
        joined += row.trimmed().remove(QStringLiteral("obs:")).trimmed();
    }
    EXPECT_EQ(joined, word);
}

// At a width of one pixel not even a single letter fits. Each row must still take one, or the
// cutting would never end; the first row carries its lead as well as a letter.
TEST(GridRows, EveryRowMakesProgressOnATinyWidth)
{
    const QFontMetrics metrics(gridFont());
    EXPECT_EQ(gridRows(QStringLiteral("1  ABC"), metrics, 1), QStringList({"1  A", "B", "C"}));
}

TEST(GridRowLead, IsTheTextAContinuationStartsAfter)
{
    // A quantity counts as a lead when at least two blanks follow it, which is why the date with
    // its single blank has none. After "obs:" just one blank belongs to the lead, even when the
    // rest of the text is blank.
    const std::pair<const char *, const char *> cases[] = {
        {"2  X-SALADA", "2  "},        {"12   SUCO", "12   "},         {"    obs: sem sal", "    obs: "},
        {"    obs:    ", "    obs: "}, {"    BATATA P", "    "},       {"18/12/2026 21:09:07", ""},
        {"    2  BATATA P", "    2  "},  {"    ½  BACON", "    ½  "},    {"    1,125  MOLHO", "    1,125  "},
        {"    —  PICLES", "    —  "},   {"½  SOPA", "½  "},
        {"X-SALADA", ""},              {"", ""},
    };
    for (const auto &[text, lead] : cases)
        EXPECT_EQ(gridRowLead(QString::fromUtf8(text)), QString::fromUtf8(lead)) << text;
}

TEST(GridRowIndent, StartsTheRowUnderTheTextAfterTheLead)
{
    const QFontMetrics metrics(gridFont());
    const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
    for (const char *lead : {"1  ", "12  ", "    obs: ", "    ", "100  ", ""}) {
        const QString indent = gridRowIndent(QString::fromLatin1(lead), metrics);
        EXPECT_EQ(indent.trimmed(), QString()) << lead;
        // An indent is made of whole blanks, so it can miss the lead's width by up to half a
        // blank. With a blank of 4 pixels the tolerance is (4 + 1) / 2 = 2.
        EXPECT_LE(std::abs(metrics.horizontalAdvance(indent) - metrics.horizontalAdvance(QString::fromLatin1(lead))),
                  (blank + 1) / 2)
            << lead;
    }
}

// Indenting under such a long quantity would leave little room for the text, so its continuation
// rows start at the left edge.
TEST(GridRows, ALeadWiderThanHalfTheRowIsNotIndented)
{
    const QFontMetrics metrics(gridFont());
    const QString quantity = QStringLiteral("1000000000000  ");
    // The row has room for the 13 digits, their two blanks and SUCO, so the lead takes up well
    // over half of it.
    const int width = metrics.horizontalAdvance(quantity + QStringLiteral("SUCO"));
    EXPECT_EQ(gridRows(quantity + QStringLiteral("SUCO DE LARANJA"), metrics, width),
              QStringList({quantity + QStringLiteral("SUCO"), QStringLiteral("DE LARANJA")}));
    // a first word that does not fit beside such a lead goes whole to the next row
    EXPECT_EQ(gridRows(quantity + QStringLiteral("LARANJADA"), metrics, width),
              QStringList({quantity, QStringLiteral("LARANJADA")}));
}

} // namespace
