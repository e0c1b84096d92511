// The CSV form of data packets that kiv-admin prints, and its reading of CSV input.
#include "tools/kiv-admin/PacketCsv.h"

#include "platform/Failure.h"

#include <QDateTime>

#include <gtest/gtest.h>

using Platform::DataPacket;
using Platform::FieldType;

namespace {

// Pins down the CSV dialect of PacketCsv from both sides. Tables of cases check how field turns
// one value into text and how read splits text into records, and single tests check the layout
// that write gives a whole packet. A round trip then feeds the output of write to read, and a last
// test expects a failure for text that cannot be split.
struct FieldCase
{
    // Becomes part of the googletest name, so it must be unique in its table and made of letters,
    // digits and underscores.
    const char *name;
    QVariant value;
    const char *expected;
};

class PacketCsvField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(PacketCsvField, WritesOneValue)
{
    EXPECT_EQ(PacketCsv::field(GetParam().value).toStdString(), GetParam().expected);
}

// Quotes are added for a comma, a quote or a line end, but not for leading blanks; a quote inside
// is doubled. Null, invalid and empty values all give an empty field, so the output cannot tell
// them apart. A date without a time gets 00:00:00, and a large float is written in full, without
// an exponent.
INSTANTIATE_TEST_SUITE_P(
    Cases, PacketCsvField,
    ::testing::Values(
        FieldCase{"plain", QStringLiteral("Pão de queijo"), "Pão de queijo"},
        FieldCase{"comma", QStringLiteral("sem sal, sem óleo"), "\"sem sal, sem óleo\""},
        FieldCase{"quote", QStringLiteral("cortar em 4 \"pedaços\""), "\"cortar em 4 \"\"pedaços\"\"\""},
        FieldCase{"lineFeed", QStringLiteral("linha 1\nlinha 2"), "\"linha 1\nlinha 2\""},
        FieldCase{"carriageReturn", QStringLiteral("a\r\nb"), "\"a\r\nb\""},
        FieldCase{"leadingBlanksKept", QStringLiteral("  12"), "  12"},
        FieldCase{"nullText", QVariant(QMetaType::fromType<QString>()), ""},
        FieldCase{"nullDate", QVariant(QMetaType::fromType<QDateTime>()), ""},
        FieldCase{"invalid", QVariant(), ""},
        FieldCase{"emptyText", QString(""), ""},
        FieldCase{"dateTime", QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)), "2026-03-05 07:08:09"},
        FieldCase{"dateTimeMillisDropped", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)), "2026-12-31 23:59:59"},
        FieldCase{"date", QDate(2026, 1, 2), "2026-01-02 00:00:00"},
        FieldCase{"floatFraction", 2.5, "2.5"},
        FieldCase{"floatWhole", 3.0, "3"},
        FieldCase{"floatSmall", 0.0001, "0.0001"},
        FieldCase{"floatLargeNoExponent", 12345678901.0, "12345678901"},
        FieldCase{"floatNegative", -0.75, "-0.75"},
        FieldCase{"integer", QVariant(qlonglong(1234567890123)), "1234567890123"},
        FieldCase{"integerNegative", QVariant(-7), "-7"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PacketCsv, HeaderInPacketOrderWithARepeatedNameApartThenRows)
{
    DataPacket packet;
    // NRCOMANDA comes twice, as in a join of two tables; the second one is written as NRCOMANDA_2
    // so that the header names stay distinct.
    packet.columns = {{"NRCOMANDA", FieldType::String, 10},
                      {"QTPRODPEKIV", FieldType::Float, 0},
                      {"NRCOMANDA", FieldType::String, 10},
                      {"DTPEDIDOKIV", FieldType::DateTime, 0},
                      {"TXPRODPED", FieldType::String, 2000}};
    // The second row is mostly null, yet keeps its four commas: an empty field, 2, the quoted
    // x\"\"y, then two empty fields at the end.
    packet.rows = {
        {QStringLiteral("12"), 1.5, QStringLiteral("34"), QDateTime(QDate(2026, 5, 1), QTime(12, 0)),
         QStringLiteral("sem gelo, com limão")},
        {QVariant(), 2.0, QStringLiteral("x\"y"), QVariant(), QVariant()},
    };
    EXPECT_EQ(PacketCsv::write(packet).toStdString(),
              "NRCOMANDA,QTPRODPEKIV,NRCOMANDA_2,DTPEDIDOKIV,TXPRODPED\n"
              "12,1.5,34,2026-05-01 12:00:00,\"sem gelo, com limão\"\n"
              ",2,\"x\"\"y\",,\n");
}

TEST(PacketCsv, EmptyPacketIsTheHeaderAlone)
{
    DataPacket packet;
    // A column name follows the same quoting rule as a value, or \"B,C\" would read as two
    // columns.
    packet.columns = {{"A", FieldType::String, 1}, {"B,C", FieldType::Integer, 0}};
    EXPECT_EQ(PacketCsv::write(packet).toStdString(), "A,\"B,C\"\n");
}

struct ReadCase
{
    const char *name;
    const char *text;
    QList<QStringList> expected;
};

class PacketCsvRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PacketCsvRead, Records)
{
    const auto records = PacketCsv::read(QString::fromUtf8(GetParam().text));
    // Fatal on a mismatch, because the loop below indexes both lists by the same count.
    ASSERT_EQ(records.size(), GetParam().expected.size());
    for (int i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i], GetParam().expected[i]) << "record " << i;
}

// A line end closes a record without starting another, so text with or without a final one gives
// the same records, and empty text gives none. Inside quotes a line end belongs to the field and
// is kept as written, CR included. A quoted empty field at the very end still counts: a,\"\" gives
// two fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, PacketCsvRead,
    ::testing::Values(
        ReadCase{"lf", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        ReadCase{"crlf", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        ReadCase{"noFinalLineEnd", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        ReadCase{"emptyFields", ",,\n", {{"", "", ""}}},
        ReadCase{"quotedComma", "\"a,b\",c\n", {{"a,b", "c"}}},
        ReadCase{"doubledQuote", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
        ReadCase{"lineEndsInsideQuotes", "\"1\r\n2\",\"3\n4\"\n", {{"1\r\n2", "3\n4"}}},
        ReadCase{"quotedEmptyLast", "a,\"\"", {{"a", ""}}},
        ReadCase{"leadingZerosKept", "0001,0000000001,011500\n", {{"0001", "0000000001", "011500"}}},
        ReadCase{"nothing", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PacketCsv, WrittenPacketReadsBack)
{
    DataPacket packet;
    packet.columns = {{"X", FieldType::String, 50}, {"Y", FieldType::String, 50}};
    packet.rows = {{QStringLiteral("a,\"b\"\nc"), QStringLiteral("d\r\ne")}, {QString(""), QStringLiteral(" ")}};
    const auto records = PacketCsv::read(PacketCsv::write(packet));
    // The header and two rows: the line ends inside the first row's fields must not split it into
    // more records.
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0], QStringList({"X", "Y"}));
    EXPECT_EQ(records[1], QStringList({"a,\"b\"\nc", "d\r\ne"}));
    EXPECT_EQ(records[2], QStringList({"", " "}));
}

TEST(PacketCsv, QuoteLeftOpenIsAFailure)
{
    // The quote before b is never closed, so the line feed belongs to the field and the text runs
    // out inside it.
    EXPECT_THROW(PacketCsv::read(QStringLiteral("a,\"b\n")), Platform::Failure);
}

} // namespace
