/*
 * Checks the padding, elapsed-time, emptiness, substring and choice helpers, the replaceable clock
 * and the message table against fixed inputs. The padding and elapsed-time tests are
 * parameterized: one body runs over a table of cases and puts each row through two functions that
 * must agree, so a new case is a new row. The clock is state shared by the whole process, so its
 * tests use a fixture that resets it afterwards.
 */
#include "support/Clock.h"
#include "support/TMessages.h"
#include "support/TextHelpers.h"

#include <gtest/gtest.h>

using namespace Support;

namespace {

struct PadCase { const char *text; int width; const char *expected; };

class AjustaTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(AjustaTest, PadsWithZerosOnTheLeft)
{
    const PadCase c = GetParam();
    EXPECT_EQ(Ajusta(QString::fromUtf8(c.text), c.width), QString::fromUtf8(c.expected));
    EXPECT_EQ(AjustaZero(QString::fromUtf8(c.text), c.width), QString::fromUtf8(c.expected));
}

// Width is a minimum, not a limit: "100" at width 2 comes back whole, while "7" gains one zero and
// the empty text becomes "00".
INSTANTIATE_TEST_SUITE_P(Cases, AjustaTest, ::testing::Values(
    PadCase{"7", 2, "07"},
    PadCase{"0", 2, "00"},
    PadCase{"", 2, "00"},
    PadCase{"45", 2, "45"},
    PadCase{"100", 2, "100"},
    PadCase{"1", 10, "0000000001"},
    PadCase{"123456789", 10, "0123456789"},
    PadCase{"12345678901", 10, "12345678901"}));

struct SpanCase { qint64 seconds; const char *expected; };

class SubtDataHoraTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SubtDataHoraTest, HoursBeforeColonMinutesAfter)
{
    const SpanCase c = GetParam();
    const QDateTime earlier(QDate(2024, 3, 9), QTime(22, 40, 10));
    const QDateTime later = earlier.addSecs(c.seconds);
    EXPECT_EQ(SubtDataHora(earlier, later), QString::fromUtf8(c.expected));
    EXPECT_EQ(SubtDataHoraKiv(earlier, later), QString::fromUtf8(c.expected));
}

// Seconds are dropped, not rounded: 75 * 60 + 59 is 4559 s and still gives "1:15". Reversed spans
// give "0:00". The qint64 in the last row keeps the product, 63860400000, from overflowing an int.
INSTANTIATE_TEST_SUITE_P(Cases, SubtDataHoraTest, ::testing::Values(
    SpanCase{0, "0:00"},
    SpanCase{59, "0:00"},
    SpanCase{75 * 60, "1:15"},
    SpanCase{75 * 60 + 59, "1:15"},
    SpanCase{9 * 3600 + 5 * 60, "9:05"},
    SpanCase{100 * 3600 + 5 * 60, "100:05"},
    SpanCase{-60, "0:00"},
    SpanCase{-3 * 3600, "0:00"},
    // past what any elapsed-time text and label hold: a broken date, held at the longest
    SpanCase{999 * 3600 + 59 * 60 + 59, "999:59"},
    SpanCase{1000 * 3600, "999:59"},
    SpanCase{qint64(2025) * 365 * 24 * 3600, "999:59"}));

TEST(SubtDataHora, AnOrderOfTheYearOneIsHeldAtTheLongestSpan)
{
    EXPECT_EQ(SubtDataHora(QDateTime(QDate(1, 1, 1), QTime(12, 0)), QDateTime(QDate(2026, 12, 19), QTime(6, 0))),
              QStringLiteral("999:59"));
}

TEST(SubtDataHora, CountsAcrossMidnightAndMonthEnd)
{
    // 2024 is a leap year, so the 29th is followed by 1 March: ten minutes before midnight and
    // twenty after it make 30.
    const QDateTime earlier(QDate(2024, 2, 29), QTime(23, 50));
    EXPECT_EQ(SubtDataHora(earlier, QDateTime(QDate(2024, 3, 1), QTime(0, 20))), QStringLiteral("0:30"));
}

TEST(SubtDataHora, ElapsedTextPiecesAreReadableByPosition)
{
    // The callers cut the hours before the first ":" and the two characters after it.
    const QDateTime earlier(QDate(2024, 1, 1), QTime(8, 0));
    // 6005 minutes are 100 h 5 min, which moves the colon to index 3; code that assumed two hour
    // digits would fail there.
    for (qint64 minutes : {0, 5, 75, 600, 6005}) {
        const QString text = SubtDataHora(earlier, earlier.addSecs(minutes * 60));
        const int colon = text.indexOf(QLatin1Char(':'));
        // Stops the test when the colon is missing or has no hours before it, as the cuts below
        // would then mean nothing.
        ASSERT_GT(colon, 0) << text.toStdString();
        EXPECT_EQ(text.left(colon).toLongLong() * 60 + text.mid(colon + 1, 2).toLongLong(), minutes);
        EXPECT_EQ(text.size(), colon + 3);
    }
}

struct EmptyCase { const char *text; bool empty; };

TEST(EmptyString, OnlyTheEmptyTextIsEmpty)
{
    for (const EmptyCase c : {EmptyCase{"", true}, EmptyCase{" ", false}, EmptyCase{"   ", false},
                              EmptyCase{"0", false}, EmptyCase{"abc", false}})
        EXPECT_EQ(EmptyString(QString::fromUtf8(c.text)), c.empty) << '"' << c.text << '"';
    // A null QString counts as empty too, not just a zero-length one.
    EXPECT_TRUE(EmptyString(QString()));
}

struct CharsCase { const char *text; int from, to; const char *expected; };

TEST(Chars, CountsFromOne)
{
    // Both ends are inclusive and the range is clipped to the text: 5..6 of "01h:15min" is "15",
    // 8..20 gives the last two characters, and a start past the end or after the stop gives
    // nothing. "ação" shows that characters are counted, not UTF-8 bytes.
    for (const CharsCase c : {CharsCase{"01h:15min", 1, 2, "01"},
                              CharsCase{"01h:15min", 5, 6, "15"},
                              CharsCase{"01h:15min", 9, 9, "n"},
                              CharsCase{"01h:15min", 8, 20, "in"},
                              CharsCase{"01h:15min", 10, 12, ""},
                              CharsCase{"01h:15min", 3, 2, ""},
                              CharsCase{"ação", 1, 2, "aç"},
                              CharsCase{"", 1, 2, ""}})
        EXPECT_EQ(chars(QString::fromUtf8(c.text), c.from, c.to), QString::fromUtf8(c.expected))
            << c.text << ' ' << c.from << ".." << c.to;
}

TEST(Iif, ChoosesByCondition)
{
    EXPECT_EQ(iif(true, "S", "N"), QStringLiteral("S"));
    EXPECT_EQ(iif(false, "S", "N"), QStringLiteral("N"));
    EXPECT_EQ(iif(false, 1, 2), 2);
}

class ClockTest : public ::testing::Test
{
protected:
    // An invalid QDateTime takes the fixed time away; without this, later tests in the same
    // process would still see it.
    void TearDown() override { Clock::setNow(QDateTime()); }
};

TEST_F(ClockTest, FixedValueAndAdvance)
{
    const QDateTime fixed(QDate(2024, 5, 1), QTime(11, 59, 30));
    Clock::setNow(fixed);
    EXPECT_EQ(Clock::now(), fixed);
    Clock::advance(45);
    // 11:59:30 plus 45 s is 12:00:15, so the step carries through minute and hour.
    EXPECT_EQ(Clock::now(), fixed.addSecs(45));
}

TEST_F(ClockTest, InvalidValueReturnsToSystemClock)
{
    Clock::setNow(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    Clock::setNow(QDateTime());
    // The system clock moves between calls, so the reading is bracketed by one taken before and
    // one after instead of compared for equality.
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = Clock::now();
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentDateTime());
    Clock::advance(3600); // no effect on the system clock
    // Had advance kept its 3600 s, this reading would lie an hour ahead and break the bound.
    EXPECT_LE(Clock::now(), QDateTime::currentDateTime());
}

TEST(TMessages, TextOfKeyAndKeyWhenMissing)
{
    // The key ends at the first bar, so A gives "x|y". Of two lines with one key the first wins,
    // and keys are case-sensitive. VAZIO is found with an empty text, which differs from a missing
    // key, answered with the key itself.
    const TMessages msg({QStringLiteral("Sair|Deseja sair do sistema?"),
                         QStringLiteral("Legenda|Enter (Finaliza)  0 (Altera Status)  5 (Opções) 9 (Recuperação de Pedidos)"),
                         QStringLiteral("Conf_Finaliza|Confirma finalização do pedido %s ?"),
                         QStringLiteral("VAZIO|"),
                         QStringLiteral("A|x|y"),
                         QStringLiteral("sem barra"),
                         QStringLiteral("Sair|segunda linha")});
    struct Case { const char *key; const char *text; };
    for (const Case c : {Case{"Sair", "Deseja sair do sistema?"},
                         Case{"Legenda", "Enter (Finaliza)  0 (Altera Status)  5 (Opções) 9 (Recuperação de Pedidos)"},
                         Case{"Conf_Finaliza", "Confirma finalização do pedido %s ?"},
                         Case{"VAZIO", ""},
                         Case{"A", "x|y"},
                         Case{"PED_NAO_FIN", "PED_NAO_FIN"},
                         Case{"sair", "sair"},
                         Case{"sem barra", "sem barra"}})
        EXPECT_EQ(msg.Msg(QString::fromUtf8(c.key)), QString::fromUtf8(c.text)) << c.key;
    EXPECT_EQ(msg.lines().size(), 7);
}

TEST(TMessages, SetLinesReplacesTheTable)
{
    TMessages msg({QStringLiteral("K|antigo")});
    msg.setLines({QStringLiteral("K|novo")});
    EXPECT_EQ(msg.Msg(QStringLiteral("K")), QStringLiteral("novo"));
}

} // namespace
