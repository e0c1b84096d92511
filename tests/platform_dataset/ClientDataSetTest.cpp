/*
 * Exercises an in-memory table through its public calls: loading, cursor, editing, conversions,
 * indexes, filters, locate and signals. Rows come either from a DataPacket, often built by
 * orders(), or from addFieldDef() and createDataSet() followed by append(), field writes and
 * post(). column() then reads one field over the visible rows, so a single list shows the effect
 * of the index and the filter together. The tests share no table; each builds its own. Since
 * column() moves the cursor, checks of the current row come before it or after a new positioning
 * call.
 */
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DateTimeText.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

// A small board-like packet: order number, product, quantity, time.
DataPacket orders(const QList<QStringList> &rows)
{
    DataPacket p;
    p.columns = {{"NRPEDIDOKIV", FieldType::String, 10},
                 {"NMPRODUTO", FieldType::String, 50},
                 {"QTPRODPEKIV", FieldType::Float, 0}};
    for (const QStringList &r : rows)
        p.rows.append({r[0], r[1], r[2].toDouble()});
    return p;
}

// Walks from the first row until eof, which next() sets only when it finds no further row, so the
// last row is included. An empty table gives an empty list. The cursor is left on the last visible
// row with eof set.
QStringList column(ClientDataSet &ds, const QString &field)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.fieldByName(field).asString();
    return out;
}

} // namespace

TEST(ClientDataSet, LoadTakesPacketStructureAndStandsOnFirstRow)
{
    ClientDataSet ds;
    ds.loadPacket(orders({{"0000000002", "X-SALADA", "2"}, {"0000000001", "SUCO", "1.5"}}));
    ASSERT_EQ(ds.fieldCount(), 3);
    EXPECT_EQ(ds.column(2).type, FieldType::Float);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(ds.fieldByName("nmproduto").asString(), "X-SALADA");
    // Numbers are read back with a decimal comma and no trailing zeros: 2.0 gives "2" and 1.5
    // gives "1,5".
    EXPECT_EQ(column(ds, "QTPRODPEKIV"), (QStringList{"2", "1,5"}));
    // packet() returns the rows as loaded: order 0000000002 stays ahead of 0000000001, and
    // quantities are still numbers, not texts.
    EXPECT_EQ(ds.packet().rows, orders({{"0000000002", "X-SALADA", "2"}, {"0000000001", "SUCO", "1.5"}}).rows);
}

TEST(ClientDataSet, DuplicateColumnNameGivesTwoColumnsAndFirstIsFound)
{
    DataPacket p;
    p.columns = {{"NRCOMANDA", FieldType::String, 10}, {"X", FieldType::Integer, 0}, {"NRCOMANDA", FieldType::String, 10}};
    // The two NRCOMANDA columns hold different texts, so the checks can tell which one a lookup by
    // name reached. The name leads to column 0, "LINHA"; "PEDIDO" is read by its position, column
    // 2.
    p.rows = {{"LINHA", 1, "PEDIDO"}};
    ClientDataSet ds;
    ds.loadPacket(p);
    EXPECT_EQ(ds.fieldCount(), 3);
    EXPECT_EQ(ds.findField("nrComanda"), 0);
    EXPECT_EQ(ds.fieldByName("NrComanda").asString(), "LINHA");
    EXPECT_EQ(ds.textAt(0, 2), "PEDIDO");
}

TEST(ClientDataSet, MissingFieldRaisesFieldNotFoundNamingIt)
{
    ClientDataSet ds;
    ds.loadPacket(orders({{"1", "A", "1"}}));
    try {
        // The lookup itself raises the failure, before any value is read, so a misspelt name
        // cannot pass for an empty field.
        ds.fieldByName("CDOPERADOR");
        FAIL() << "no failure";
    } catch (const FieldNotFound &e) {
        EXPECT_EQ(e.field(), "CDOPERADOR");
        EXPECT_TRUE(e.message().contains("CDOPERADOR"));
    }
}

TEST(ClientDataSet, CursorEdges)
{
    ClientDataSet ds;
    ds.addFieldDef("A", FieldType::String, 5);
    ds.createDataSet();
    EXPECT_TRUE(ds.active());
    EXPECT_TRUE(ds.isEmpty());
    // With no rows, eof and bof hold at the same time and recNo is 0, so a loop of the form used
    // in column() does not run at all.
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 0);
    ds.next();
    ds.prior();
    EXPECT_TRUE(ds.eof() && ds.bof());
    // Reading a field with no current row gives an empty text instead of a failure.
    EXPECT_EQ(ds.fieldByName("A").asString(), "");

    for (const char *v : {"a", "b", "c"}) {
        ds.append();
        ds.fieldByName("A").setAsString(v);
        ds.post();
    }
    ds.first();
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    ds.prior(); // at the first row: stays, bof
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_TRUE(ds.bof());
    ds.last();
    EXPECT_EQ(ds.fieldByName("A").asString(), "c");
    ds.next(); // past the last row: stays, eof
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 3);
    // recNo counts from 1, so 2 is the row "b". Moving there also clears the eof left by the
    // next() above.
    ds.setRecNo(2);
    EXPECT_EQ(ds.fieldByName("A").asString(), "b");
    EXPECT_FALSE(ds.eof() || ds.bof());
}

TEST(ClientDataSet, EditPostCancelDelete)
{
    ClientDataSet ds;
    ds.loadPacket(orders({{"1", "A", "1"}, {"2", "B", "1"}, {"3", "C", "1"}}));
    // setRecNo() counts rows from 1, while textAt() counts rows and columns from 0. Record 2 is
    // therefore textAt row 1, and its column 1 is NMPRODUTO.
    ds.setRecNo(2);
    ds.edit();
    ds.fieldByName("NMPRODUTO").setAsString("BB");
    EXPECT_EQ(ds.fieldByName("NMPRODUTO").asString(), "BB"); // the edit buffer is read back
    EXPECT_EQ(ds.textAt(1, 1), "B");                         // not stored before post
    ds.cancel();
    EXPECT_EQ(ds.fieldByName("NMPRODUTO").asString(), "B");
    ds.edit();
    ds.fieldByName("NMPRODUTO").setAsString("BB");
    ds.post();
    EXPECT_EQ(ds.textAt(1, 1), "BB");

    // The rows are now A, BB, C with BB current. Removing BB brings C to position 2; removing C
    // leaves only A, with eof set so that a loop deleting as it goes comes to an end.
    ds.deleteRecord(); // the next row becomes current
    EXPECT_EQ(ds.fieldByName("NMPRODUTO").asString(), "C");
    ds.deleteRecord(); // the last row: the one before, and the loop end is reached
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.fieldByName("NMPRODUTO").asString(), "A");
    ds.append();
    // Cancelling an append discards the new row altogether, so only A is counted.
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 1);
    // Only the rows go; the three columns stay. That differs from close(), after which field names
    // are no longer found.
    ds.emptyDataSet();
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(ds.fieldCount(), 3);
}

TEST(ClientDataSet, WritingOutsideEditFails)
{
    ClientDataSet ds;
    ds.loadPacket(orders({{"1", "A", "1"}}));
    // A loaded table is only being browsed. Without edit() or append() first there is no edit
    // buffer to take the value, and the write is refused.
    EXPECT_THROW(ds.fieldByName("NMPRODUTO").setAsString("x"), Failure);
}

TEST(ClientDataSet, TextIsCutToFieldWidth)
{
    ClientDataSet ds;
    ds.addFieldDef("POSICAO", FieldType::String, 2);
    ds.addFieldDef("NMPRODUTO", FieldType::String, 5);
    ds.createDataSet();
    ds.append();
    // The width also applies to a number written to a text field: 123 becomes "123" and is cut to
    // "12".
    ds.fieldByName("POSICAO").setAsInteger(123);
    ds.fieldByName("NMPRODUTO").setAsString("Feijão tropeiro"); // characters, not bytes
    ds.post();
    EXPECT_EQ(ds.fieldByName("POSICAO").asString(), "12");
    // Five characters are kept. In UTF-8 the "ã" fills the fifth and sixth bytes, so a cut by
    // bytes would split it.
    EXPECT_EQ(ds.fieldByName("NMPRODUTO").asString(), "Feijã");
}

// One text written to a field of the given type, the text expected back after post(), and whether
// reading the stored value as an integer has to fail.
struct Conversion
{
    FieldType type;
    QString written;
    QString asString;
    bool integerFails;
};

TEST(ClientDataSet, ConversionsByFieldType)
{
    // A text field gives back what was written and becomes an integer only if it holds a number. A
    // float field takes a comma or a point and answers with a comma. A date-time field takes the
    // year-first or day-first form and answers day first, leaving out the time where none was
    // given; it has no integer reading.
    const QList<Conversion> cases = {
        {FieldType::String, "42", "42", false},
        {FieldType::String, "abc", "abc", true},
        {FieldType::String, "", "", true},
        {FieldType::Integer, "7", "7", false},
        {FieldType::Float, "2,5", "2,5", false},
        {FieldType::Float, "2.5", "2,5", false},
        {FieldType::DateTime, "2026-12-18 10:20:30", "18/12/2026 10:20:30", true},
        {FieldType::DateTime, "18/12/2026", "18/12/2026", true},
    };
    for (const Conversion &c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        ClientDataSet ds;
        ds.addFieldDef("F", c.type, 20);
        ds.createDataSet();
        ds.append();
        ds.fieldByName("F").setAsString(c.written);
        ds.post();
        // Read after post(), so the value comes from the stored row and not from the edit buffer.
        Field f = ds.fieldByName("F");
        EXPECT_EQ(f.asString(), c.asString);
        if (c.integerFails)
            EXPECT_THROW(f.asInteger(), Failure);
        else
            EXPECT_NO_THROW(f.asInteger());
    }
}

TEST(ClientDataSet, BadTextForNumberOrDateFieldFails)
{
    ClientDataSet ds;
    ds.addFieldDef("N", FieldType::Integer);
    ds.addFieldDef("F", FieldType::Float);
    ds.addFieldDef("D", FieldType::DateTime);
    ds.createDataSet();
    ds.append();
    // A refused write leaves the row in append mode with the field unchanged, which is why the
    // later writes and the post() still work on the same row.
    EXPECT_THROW(ds.fieldByName("N").setAsString("1a"), Failure);
    EXPECT_THROW(ds.fieldByName("F").setAsString("x"), Failure);
    EXPECT_THROW(ds.fieldByName("D").setAsString("ontem"), Failure);
    ds.fieldByName("D").setAsString(""); // an empty text leaves the date-time unset
    ds.post();
    EXPECT_TRUE(ds.fieldByName("D").isNull());
    EXPECT_FALSE(ds.fieldByName("D").asDateTime().isValid());
    // The refused "1a" left N null, and a null integer field reads as 0. No leading digit was
    // taken from the text, or this would be 1.
    EXPECT_EQ(ds.fieldByName("N").asInteger(), 0);
}

TEST(ClientDataSet, DateTimeReadsAndWrites)
{
    const QDateTime t(QDate(2026, 12, 18), QTime(9, 5, 7));
    ClientDataSet ds;
    ds.addFieldDef("TXT", FieldType::String, 30);
    ds.addFieldDef("DT", FieldType::DateTime);
    ds.addFieldDef("QT", FieldType::Float);
    ds.createDataSet();
    ds.append();
    ds.fieldByName("TXT").setAsString("2026-12-18 09:05:07"); // SQLite's text form
    ds.fieldByName("DT").setAsDateTime(t);
    ds.fieldByName("QT").setAsFloat(2.6);
    ds.post();
    // The text field keeps its text; the conversion to a date-time happens on reading.
    EXPECT_EQ(ds.fieldByName("TXT").asDateTime(), t);
    EXPECT_EQ(ds.fieldByName("DT").asDateTime(), t);
    EXPECT_EQ(ds.fieldByName("DT").asString(), "18/12/2026 09:05:07");
    // The integer reading rounds 2.6 to 3 instead of cutting it to 2.
    EXPECT_EQ(ds.fieldByName("QT").asInteger(), 3);
    EXPECT_THROW(ds.fieldByName("DT").asInteger(), Failure);
    // Through the text form, as the board copies a date-time into another table.
    ds.edit();
    // The text form goes down to seconds and t has no milliseconds, so nothing is lost on the way
    // through text.
    ds.fieldByName("DT").setAsString(ds.fieldByName("DT").asString());
    ds.post();
    EXPECT_EQ(ds.fieldByName("DT").asDateTime(), t);
}

TEST(ClientDataSet, CaseInsensitiveIndexIsStableAndTakesAppendedRows)
{
    ClientDataSet ds;
    ds.loadPacket(orders({{"b", "1", "0"}, {"A", "2", "0"}, {"a", "3", "0"}, {"B", "4", "0"}, {"a", "5", "0"}}));
    ds.clearIndexDefs();
    ds.addIndex("Indice", "NRPEDIDOKIV", true);
    ds.setIndexName("Indice");
    // Without regard to case there are two groups of equal keys: A, a, a and b, B. Within a group
    // the loaded order stays, which gives 2, 3, 5 and then 1, 4.
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"2", "3", "5", "1", "4"}));

    ds.append();
    ds.fieldByName("NRPEDIDOKIV").setAsString("A");
    ds.fieldByName("NMPRODUTO").setAsString("6");
    ds.post();
    EXPECT_EQ(ds.fieldByName("NMPRODUTO").asString(), "6"); // the posted row stays current
    // The new "A" goes behind the three rows of equal key and ahead of "b", so it lands at
    // position 4 and the cursor follows it there.
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"2", "3", "5", "6", "1", "4"}));

    ds.setIndexFieldNames("NRPEDIDOKIV"); // case-sensitive: upper case first
    EXPECT_EQ(column(ds, "NRPEDIDOKIV"), (QStringList{"A", "A", "B", "a", "a", "b"}));
    ds.setIndexName("");
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_THROW(ds.setIndexName("Nenhum"), Failure);
    // Adding an index over an unknown field is accepted; the field is looked up when the index is
    // chosen. A failed choice must leave the order in use untouched, as the last check of this
    // test shows.
    ds.addIndex("Errado", "NADA");
    EXPECT_THROW(ds.setIndexName("Errado"), FieldNotFound);
    EXPECT_THROW(ds.setIndexFieldNames("NADA"), FieldNotFound);
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"1", "2", "3", "4", "5", "6"})); // order kept
}

// "A;B": by A, rows of equal A by B, each as its type orders; nulls first; the rows of equal
// keys keep their order; a field the table lacks anywhere in the list is refused.
TEST(ClientDataSet, IndexOverTwoFieldsOrdersByTheSecondWhereTheFirstTies)
{
    ClientDataSet ds;
    ds.addFieldDef("DT", FieldType::DateTime);
    ds.addFieldDef("NR", FieldType::String, 10);
    ds.addFieldDef("LINHA", FieldType::String, 10);
    ds.createDataSet();
    const QDateTime t(QDate(2027, 1, 4), QTime(12, 0));
    const struct { QDateTime dt; const char *nr, *linha; } rows[] = {
        {t.addSecs(300), "0000000001", "1a"}, {t, "0000000003", "3a"}, {t.addSecs(300), "0000000002", "2a"},
        {t, "0000000003", "3b"}, {{}, "0000000009", "9a"}, {t.addSecs(-60), "0000000004", "4a"},
        {t, "0000000002", "x"},
    };
    for (const auto &r : rows) {
        ds.append();
        // The row "9a" gets no date-time at all. It sorts first because its DT is null, although
        // its NR is the highest.
        if (r.dt.isValid())
            ds.fieldByName("DT").setAsDateTime(r.dt);
        ds.fieldByName("NR").setAsString(r.nr);
        ds.fieldByName("LINHA").setAsString(r.linha);
        ds.post();
    }
    ds.addIndex("Indice", "DT;NR", true);
    ds.setIndexName("Indice");
    // After the null come t-60s (4a), then the three rows at t by NR: 2 (x), 3 and 3 (3a, 3b in
    // the order appended), then the rows at t+300s by NR: 1a, 2a.
    EXPECT_EQ(column(ds, "LINHA"), (QStringList{"9a", "4a", "x", "3a", "3b", "1a", "2a"}));
    // The first field exists and the second does not. The whole list has to be checked before the
    // order changes, or the table would end up half sorted.
    ds.addIndex("Errado", "DT;NADA");
    EXPECT_THROW(ds.setIndexName("Errado"), FieldNotFound);
    EXPECT_EQ(column(ds, "LINHA"), (QStringList{"9a", "4a", "x", "3a", "3b", "1a", "2a"})); // order kept
}

TEST(ClientDataSet, IntegerIndexOrdersByNumber)
{
    ClientDataSet ds;
    ds.addFieldDef("INDICE", FieldType::Integer);
    ds.addFieldDef("DADOS", FieldType::String, 300);
    ds.createDataSet();
    ds.addIndex("INDICE", "INDICE");
    // The index is in force before any row exists, so the rows are placed as they are posted.
    ds.setIndexName("INDICE");
    for (int n : {10, 2, 33, 2}) {
        ds.append();
        ds.fieldByName("INDICE").setAsInteger(n);
        ds.fieldByName("DADOS").setAsString(QString::number(n));
        ds.post();
    }
    // As texts, "10" would come before "2"; as numbers the order is 2, 2, 10, 33.
    EXPECT_EQ(column(ds, "DADOS"), (QStringList{"2", "2", "10", "33"}));
}

TEST(ClientDataSet, FilterOnOffAndReplaced)
{
    ClientDataSet ds;
    ds.loadPacket(orders({{"1", "A", "1"}, {"2", "B", "2"}, {"1", "C", "3"}}));
    // The predicate receives the table itself and reads the row under test through fieldByName(),
    // as if that row were current.
    ds.setFilter([](ClientDataSet &t) { return t.fieldByName("NRPEDIDOKIV").asString() == "1"; });
    EXPECT_EQ(ds.recordCount(), 3); // not on yet
    ds.setFiltered(true);
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"A", "C"}));
    ds.first();
    EXPECT_EQ(ds.recNo(), 1);
    ds.setFiltered(false);
    ds.setFilter([](ClientDataSet &t) { return t.fieldByName("QTPRODPEKIV").asFloat() >= 2; });
    ds.setFiltered(true);
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"B", "C"}));
    // A predicate replaced while filtering is on takes effect at once, with no further
    // setFiltered() call. Hiding every row looks the same as an empty table, with eof set.
    ds.setFilter([](ClientDataSet &) { return false; });
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.eof());
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 3);
}

TEST(ClientDataSet, EqualityFilterMatchesTextsExactlyAndFollowsChangedRows)
{
    ClientDataSet ds;
    ds.loadPacket(orders({{"1", "A", "1"}, {"2", "B", "2"}, {"1", "C", "3"}, {"1", "c", "2"}}));
    // Both conditions must hold, and a number is compared by its text form: 2.0 matches "2". Row B
    // has the quantity but another order number, so only "c" remains.
    ds.setFilterEquals({{"NRPEDIDOKIV", "1"}, {"QTPRODPEKIV", "2"}});
    EXPECT_EQ(ds.recordCount(), 4); // not on yet
    ds.setFiltered(true);
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"c"}));

    // other texts for the same fields, in table order, then in index order
    ds.setFilterEquals({{"nrpedidokiv", "1"}});
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"A", "C", "c"}));
    ds.addIndex("PRODUTO", "NMPRODUTO", true);
    // The index ignores case, so "C" and "c" are equal keys and keep their loaded order. The
    // filter below does not ignore case.
    ds.setIndexName("PRODUTO");
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"A", "C", "c"}));
    ds.setFilterEquals({{"NMPRODUTO", "C"}});
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"C"})); // exact: "c" is another text

    // rows appended, edited and deleted after the filter was served are seen at once
    ds.setFiltered(false);
    // Done with the filter off, while its condition NMPRODUTO = "C" stays set. The append adds
    // order 9, and the edit turns product A of order 1 into "C", so two more rows have to match
    // when the filter comes back on.
    ds.append();
    ds.fieldByName("NRPEDIDOKIV").setAsString("9");
    ds.fieldByName("NMPRODUTO").setAsString("C");
    ds.post();
    ASSERT_TRUE(ds.locate("NMPRODUTO", "A"));
    ds.edit();
    ds.fieldByName("NMPRODUTO").setAsString("C");
    ds.post();
    ds.setFiltered(true);
    EXPECT_EQ(column(ds, "NRPEDIDOKIV"), (QStringList{"1", "1", "9"}));
    // first() stands on the first visible row, so this deletes one of the two matching rows of
    // order 1.
    ds.first();
    ds.deleteRecord();
    EXPECT_EQ(column(ds, "NRPEDIDOKIV"), (QStringList{"1", "9"}));

    // a predicate replaces it, and it replaces a predicate
    ds.setFilter([](ClientDataSet &t) { return t.fieldByName("NRPEDIDOKIV").asString() == "2"; });
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"B"}));
    ds.setFilterEquals({{"NRPEDIDOKIV", "9"}});
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"C"}));
    // An unknown field is refused by this call itself, unlike addIndex(), which leaves the check
    // until the index is chosen.
    EXPECT_THROW(ds.setFilterEquals({{"NAOEXISTE", "1"}}), FieldNotFound);
}

TEST(ClientDataSet, LocateIsExactAndPositions)
{
    ClientDataSet ds;
    ds.loadPacket(orders({{"1", "abc", "1"}, {"2", "ABC", "2"}, {"3", "ABC", "3"}}));
    // recNo is the position expected after the call, found or not: a search without a match leaves
    // the cursor where it was.
    struct Case { QString field; QVariant value; bool found; int recNo; };
    // Of the two "ABC" rows the first is taken. "Abc" and "AB" find nothing, as case and the whole
    // text must agree. The number 3 matches the stored 3.0, and "x" on a number field is a plain
    // miss, not a failure.
    const QList<Case> cases = {
        {"NMPRODUTO", "ABC", true, 2},
        {"nmproduto", "abc", true, 1},
        {"NMPRODUTO", "Abc", false, 1},
        {"NMPRODUTO", "AB", false, 1},
        {"QTPRODPEKIV", 3, true, 3},
        {"QTPRODPEKIV", "x", false, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        // The cursor carries over from one case to the next, so it is put back on row 1 where that
        // is the expected result. The last case has no reset and must stay on row 3, left by the
        // case before it.
        if (c.recNo == 1)
            ds.first();
        EXPECT_EQ(ds.locate(c.field, c.value), c.found);
        EXPECT_EQ(ds.recNo(), c.recNo);
    }
    EXPECT_THROW(ds.locate("NADA", "1"), FieldNotFound);
}

TEST(ClientDataSet, SignalsFollowDataAndCursor)
{
    ClientDataSet ds;
    QSignalSpy data(&ds, &ClientDataSet::dataChanged);
    QSignalSpy moved(&ds, &ClientDataSet::currentChanged);
    ds.loadPacket(orders({{"1", "A", "1"}, {"2", "B", "1"}}));
    EXPECT_EQ(data.count(), 1);
    ds.next();
    ASSERT_FALSE(moved.isEmpty());
    // The signal's first argument is the new position, counted from 1.
    EXPECT_EQ(moved.last().at(0).toInt(), 2);
    const int before = moved.count();
    // This call still sets eof, but the current row is the same, so no move is signalled.
    ds.next(); // no other row: no move
    EXPECT_EQ(moved.count(), before);
}

// A grid over a table being filled row by row hears of it once, when the outermost
// enableControls() comes, with the cursor where the filling left it.
TEST(ClientDataSet, DisabledControlsAreToldOnceWhenEnabledAgain)
{
    ClientDataSet ds;
    ds.loadPacket(orders({{"1", "A", "1"}}));
    QSignalSpy data(&ds, &ClientDataSet::dataChanged);
    QSignalSpy moved(&ds, &ClientDataSet::currentChanged);
    ds.disableControls();
    // The calls are counted: two disables need two enables, so a routine that disables and enables
    // inside another one does not wake the grid too early.
    ds.disableControls();
    for (const char *nr : {"2", "3", "4"}) {
        ds.append();
        ds.fieldByName("NRPEDIDOKIV").setAsString(QString::fromLatin1(nr));
        ds.post();
    }
    ds.first();
    ds.next();
    ds.enableControls();
    // One disable is still open, so neither signal has come yet.
    EXPECT_EQ(data.count(), 0);
    EXPECT_EQ(moved.count(), 0);
    ds.enableControls();
    EXPECT_EQ(data.count(), 1);
    ASSERT_EQ(moved.count(), 1);
    // Only the final position is told, row 2 after first() and next(). The positions passed
    // through while filling are not reported.
    EXPECT_EQ(moved.last().at(0).toInt(), 2);
    EXPECT_EQ(ds.recordCount(), 4);

    // enabled again, every change is told as it happens; an extra enable changes nothing
    ds.enableControls();
    // Moves from row 2 to row 4. A pure cursor move raises currentChanged and leaves the
    // dataChanged count at 1.
    ds.last();
    EXPECT_EQ(moved.count(), 2);
    EXPECT_EQ(data.count(), 1);
}

TEST(ClientDataSet, FieldNamesFollowEveryNewStructure)
{
    ClientDataSet ds;
    DataPacket first;
    first.columns = {{"NRPEDIDOKIV", FieldType::String, 10}, {"NMPRODUTO", FieldType::String, 50}};
    first.rows = {{"0000000001", "SUCO"}};
    ds.loadPacket(first);
    EXPECT_EQ(ds.fieldByName("nmProduto").asString(), "SUCO");
    EXPECT_EQ(ds.findField("QTPRODPEKIV"), -1);

    // the same names in another order, one more, and a repeated name
    DataPacket second;
    second.columns = {{"QTPRODPEKIV", FieldType::Float, 0}, {"NMPRODUTO", FieldType::String, 50},
                      {"NRPEDIDOKIV", FieldType::String, 10}, {"nmproduto", FieldType::String, 50}};
    second.rows = {{2.0, "X-SALADA", "0000000002", "OUTRO"}};
    ds.loadPacket(second);
    // Names are matched without regard to case, so "nmproduto" in column 3 counts as a repeat and
    // the first, column 1, is found. NRPEDIDOKIV has moved from column 0 to 2; a lookup kept from
    // the earlier structure would read the quantity there.
    EXPECT_EQ(ds.findField("nmProduto"), 1);
    EXPECT_EQ(ds.fieldByName("nmProduto").asString(), "X-SALADA");
    EXPECT_EQ(ds.findField("QTPRODPEKIV"), 0);
    EXPECT_EQ(ds.fieldByName("NRPEDIDOKIV").asString(), "0000000002");

    ds.loadPacket(first);
    // A name that only the previous structure had must be gone again, not answered from an earlier
    // lookup.
    EXPECT_EQ(ds.findField("QTPRODPEKIV"), -1);
    EXPECT_EQ(ds.fieldByName("nmProduto").asString(), "SUCO");
    // Closing drops the columns too, so a structure defined afterwards starts again at column 0.
    ds.close();
    EXPECT_EQ(ds.findField("NMPRODUTO"), -1);
    EXPECT_THROW(ds.fieldByName("nmProduto"), FieldNotFound);
    ds.addFieldDef("NMPRODUTO", FieldType::String, 5);
    ds.createDataSet();
    EXPECT_EQ(ds.findField("nmProduto"), 0);
}

TEST(ClientDataSet, IndexLocateAndEqualityFilterServeEachReload)
{
    // an order number index with nulls and letter case, as the board keeps on its order table
    const auto packet = [](const QList<QVariantList> &rows) {
        // Rows are given as variants, unlike in orders(), so that a key can be null.
        DataPacket p;
        p.columns = {{"NRPEDIDOKIV", FieldType::String, 10}, {"NRSEQ", FieldType::Integer, 0},
                     {"DTPEDIDOKIV", FieldType::DateTime, 0}, {"NMPRODUTO", FieldType::String, 50}};
        p.rows = rows;
        return p;
    };
    const QDateTime t1(QDate(2026, 12, 18), QTime(10, 0)), t2(QDate(2026, 12, 18), QTime(11, 30));
    ClientDataSet ds;
    ds.loadPacket(packet({{"x", 1, t1, "P0"}}));
    ds.addIndex("Indice", "NRPEDIDOKIV", true);
    ds.setIndexName("Indice");
    // The index chosen before this load stays in force and orders the new rows: null (P2), then A
    // and a in loaded order (P3, P4), then b (P1).
    ds.loadPacket(packet({{"b", 1, t1, "P1"}, {QVariant(), 2, t2, "P2"}, {"A", 3, t1, "P3"}, {"a", 1, t2, "P4"}}));
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"P2", "P3", "P4", "P1"}));
    // locate() is exact even though the index treats "A" and "a" as equal, so it must pass over P3
    // and stop at P4.
    ASSERT_TRUE(ds.locate("NRPEDIDOKIV", "a"));
    EXPECT_EQ(ds.fieldByName("NMPRODUTO").asString(), "P4");
    EXPECT_FALSE(ds.locate("NRPEDIDOKIV", "c"));

    // an edit moves the row in the index order and the next locate finds its new text
    ASSERT_TRUE(ds.locate("NMPRODUTO", "P1"));
    ds.edit();
    ds.fieldByName("NRPEDIDOKIV").setAsString("0");
    ds.post();
    // "0" sorts after the null key and before "A", so P1 moves from position 4 to 2 and stays
    // current.
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"P2", "P1", "P3", "P4"}));
    EXPECT_TRUE(ds.locate("NRPEDIDOKIV", "0"));
    EXPECT_FALSE(ds.locate("NRPEDIDOKIV", "b"));

    // an equality filter over text, number and date-time fields
    ds.setFilterEquals({{"NRSEQ", "1"}, {"DTPEDIDOKIV", ds.fieldByName("DTPEDIDOKIV").asString()}});
    ds.setFiltered(true);
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"P1"}));

    // the next load is ordered, located and filtered on its own rows only
    ds.loadPacket(packet({{"c", 1, t1, "Q1"}, {"C", 1, t1, "Q2"}, {"b", 2, t1, "Q3"}, {"B", 1, t2, "Q4"}}));
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"Q1", "Q2"}));
    ds.setFilterEquals({{"NRSEQ", "1"}, {"DTPEDIDOKIV", DateTimeText::format(t2)}});
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"Q4"}));
    ds.setFiltered(false);
    EXPECT_EQ(column(ds, "NMPRODUTO"), (QStringList{"Q3", "Q4", "Q1", "Q2"}));
    // Q1 with "c" stands ahead of Q2 and is an equal key to the index, yet only the exact "C" may
    // be found.
    ASSERT_TRUE(ds.locate("NRPEDIDOKIV", "C"));
    EXPECT_EQ(ds.fieldByName("NMPRODUTO").asString(), "Q2");
    // P1 belonged to the previous load; finding it would mean that search data had outlived its
    // rows.
    EXPECT_FALSE(ds.locate("NMPRODUTO", "P1"));
    EXPECT_EQ(ds.fieldByName("DTPEDIDOKIV").asDateTime(), t1);
}
