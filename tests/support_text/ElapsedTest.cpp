#include "support/Elapsed.h"

#include <gtest/gtest.h>

#include <optional>

using Support::Elapsed;

namespace {

// One wait in every form the board writes it.
struct FormCase { qint64 seconds; const char *text; const char *label; };

class ElapsedForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(ElapsedForms, TextAndLabelOfASpan)
{
    const FormCase c = GetParam();
    const Elapsed e = Elapsed::fromSeconds(c.seconds);
    EXPECT_EQ(e.text(), QString::fromUtf8(c.text));
    EXPECT_EQ(e.label(), QString::fromUtf8(c.label));
    // the text reads back as the span it was made of
    const std::optional<Elapsed> back = Elapsed::fromText(e.text());
    ASSERT_TRUE(back.has_value()) << c.text;
    EXPECT_EQ(*back, e);
}

INSTANTIATE_TEST_SUITE_P(Cases, ElapsedForms, ::testing::Values(
    FormCase{0, "000000", "00h:00min"},
    FormCase{59, "000059", "00h:00min"},
    FormCase{60, "000100", "00h:01min"},
    FormCase{5 * 60, "000500", "00h:05min"},
    FormCase{75 * 60 + 30, "011530", "01h:15min"},
    FormCase{99 * 3600 + 59 * 60 + 59, "995959", "99h:59min"},
    FormCase{100 * 3600 + 5 * 60, "1000500", "100h:05min"},
    FormCase{999 * 3600 + 59 * 60, "9995900", "999h:59min"},
    // the text keeps every hour; the label holds at the longest it shows
    FormCase{1000 * 3600, "10000000", "999h:59min"},
    FormCase{-1, "000000", "00h:00min"},
    FormCase{-3 * 3600, "000000", "00h:00min"}));

// The wait between two moments, as every clock of the board counts it.
struct SpanCase { qint64 seconds; const char *text; };

class ElapsedBetween : public ::testing::TestWithParam<SpanCase> {};

TEST_P(ElapsedBetween, WholeMinutesHeldAtTheLongest)
{
    const SpanCase c = GetParam();
    const QDateTime earlier(QDate(2024, 3, 9), QTime(22, 40, 10));
    EXPECT_EQ(Elapsed::between(earlier, earlier.addSecs(c.seconds)).text(), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(Cases, ElapsedBetween, ::testing::Values(
    SpanCase{0, "000000"},
    SpanCase{59, "000000"},
    SpanCase{75 * 60 + 59, "011500"},
    SpanCase{100 * 3600 + 5 * 60 + 1, "1000500"},
    SpanCase{-60, "000000"},
    SpanCase{999 * 3600 + 59 * 60 + 59, "9995900"},
    SpanCase{1000 * 3600, "9995900"},
    SpanCase{qint64(2025) * 365 * 24 * 3600, "9995900"}));

TEST(ElapsedBetween, AnInvalidMomentIsNoWait)
{
    const QDateTime now(QDate(2024, 3, 9), QTime(22, 40));
    EXPECT_EQ(Elapsed::between(QDateTime(), now), Elapsed());
    EXPECT_EQ(Elapsed::between(now, QDateTime()), Elapsed());
}

// Texts read back: what a board stored, and what it never could have.
struct ReadCase { const char *text; qint64 seconds; };  // seconds -1: not a time

class ElapsedFromText : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ElapsedFromText, ReadsOnlyTheStoredForm)
{
    const ReadCase c = GetParam();
    const std::optional<Elapsed> e = Elapsed::fromText(QString::fromUtf8(c.text));
    if (c.seconds < 0) {
        EXPECT_FALSE(e.has_value()) << '"' << c.text << "\" read as " << (e ? e->seconds() : 0);
    } else {
        ASSERT_TRUE(e.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(e->seconds(), c.seconds) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ElapsedFromText, ::testing::Values(
    ReadCase{"000000", 0},
    ReadCase{"011500", 75 * 60},
    ReadCase{"003030", 30 * 60 + 30},
    ReadCase{"1230500", 123 * 3600 + 5 * 60},
    ReadCase{"0010500", 3600 + 5 * 60},
    ReadCase{"", -1},
    ReadCase{"      ", -1},
    ReadCase{"0115", -1},
    ReadCase{"01150", -1},
    ReadCase{"006000", -1},
    ReadCase{"000060", -1},
    ReadCase{"-01500", -1},
    ReadCase{"+01500", -1},
    ReadCase{" 011500", -1},
    ReadCase{"01h:15min", -1},
    ReadCase{"abcdef", -1},
    ReadCase{"99999999999999999999", -1}));

struct LabelCase { const char *caption; qint64 minutes; };  // minutes -1: not a label of ours

class ElapsedFromLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ElapsedFromLabel, ReadsTheSlotClocksOwnForm)
{
    const LabelCase c = GetParam();
    const std::optional<Elapsed> e = Elapsed::fromLabel(QString::fromUtf8(c.caption));
    if (c.minutes < 0) {
        EXPECT_FALSE(e.has_value()) << c.caption;
    } else {
        ASSERT_TRUE(e.has_value()) << c.caption;
        EXPECT_EQ(e->minutes(), c.minutes) << c.caption;
        EXPECT_EQ(e->seconds() % 60, 0) << c.caption;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ElapsedFromLabel, ::testing::Values(
    LabelCase{"00h:00min", 0},
    LabelCase{"00h:05min", 5},
    LabelCase{"01h:15min", 75},
    LabelCase{"123h:05min", 123 * 60 + 5},
    LabelCase{"00:00:00", -1},
    LabelCase{"1h:15min", -1},
    LabelCase{"01h:60min", -1},
    LabelCase{"01h:5min", -1},
    LabelCase{"01h:15min ", -1},
    LabelCase{"", -1}));

// The slot's clock label of a stored text, and the text stored from a clock label: the two
// conversions the board made by hand in several places.
struct LabelOfTextCase { const char *text; const char *label; };

TEST(ElapsedLabelOfText, AsTheSlotsShowStoredTexts)
{
    for (const LabelOfTextCase c : {LabelOfTextCase{"", "00:00:00"},
                                    LabelOfTextCase{"011500", "01h:15min"},
                                    LabelOfTextCase{"000000", "00h:00min"},
                                    LabelOfTextCase{"1230500", "123h:05min"},
                                    // by character position, whatever the text holds
                                    LabelOfTextCase{"0115", "01h:15min"},
                                    LabelOfTextCase{"      ", "  h:  min"},
                                    // longer than any board writes: held at the longest
                                    LabelOfTextCase{"12345600", "999h:59min"}})
        EXPECT_EQ(Elapsed::labelOfText(QString::fromUtf8(c.text)), QString::fromUtf8(c.label)) << '"' << c.text << '"';
}

struct TextOfLabelCase { const char *caption; const char *text; };

TEST(ElapsedTextOfLabel, AsTheBoardStoresAClockLabel)
{
    for (const TextOfLabelCase c : {TextOfLabelCase{"01h:15min", "011500"},
                                    TextOfLabelCase{"00h:00min", "000000"},
                                    // three-digit hours kept whole, not cut at two characters
                                    TextOfLabelCase{"123h:05min", "1230500"},
                                    TextOfLabelCase{"999h:59min", "9995900"},
                                    // the label of an order without a time: by position,
                                    // as the board has always stored it
                                    TextOfLabelCase{"00:00:00", "000:00"},
                                    TextOfLabelCase{"", "00"}})
        EXPECT_EQ(Elapsed::textOfLabel(QString::fromUtf8(c.caption)), QString::fromUtf8(c.text)) << '"' << c.caption << '"';
}

TEST(ElapsedTextOfLabel, EveryLabelOfASpanStoresThatSpansMinutes)
{
    for (qint64 minutes : {0, 1, 59, 60, 61, 99 * 60 + 59, 100 * 60, 999 * 60 + 59}) {
        const Elapsed e = Elapsed::fromMinutes(minutes);
        EXPECT_EQ(Elapsed::textOfLabel(e.label()), e.text()) << minutes;
        EXPECT_EQ(Elapsed::labelOfText(e.text()), e.label()) << minutes;
    }
}

} // namespace
