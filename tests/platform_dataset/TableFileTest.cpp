/*
 * Checks how table files are written, parsed and refused. Some tests go through
 * ClientDataSet::saveToFile() and loadFromFile(), with real files in a temporary folder, and
 * others call TableFile::parse() on bytes in memory, where the second argument is the name a
 * failure message shows. A good file must give back its columns, values and nulls exactly. A
 * broken or oversized one must raise a Failure that names the file.
 */
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/TableFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

// Writes the bytes as they are and returns the full path. The file is closed when the function
// ends, so the caller can load it right away.
QString writeBytes(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so needs a void function.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(TableFile, RoundTripOfAllTypesAccentsAndNulls)
{
    QTemporaryDir dir;
    ClientDataSet out;
    out.addFieldDef("NMFILIAL", FieldType::String, 30);
    out.addFieldDef("INCOR1", FieldType::Integer);
    out.addFieldDef("QTMAX", FieldType::Float);
    out.addFieldDef("DTABERTURA", FieldType::DateTime);
    out.createDataSet();
    // The 125 milliseconds must come back too, so the file cannot use the display text, which
    // stops at seconds.
    const QDateTime t(QDate(2026, 12, 18), QTime(10, 20, 0, 125));
    out.append();
    // Quotes, "&", "<" and the line break need escaping in an XML attribute; a raw line break
    // there would be read back as a blank.
    out.fieldByName("NMFILIAL").setAsString("São João & \"Ação\" <1>\nfim");
    out.fieldByName("INCOR1").setAsInteger(-16777216);
    // 0.1 has no exact binary form, so the exact comparison below holds only if enough digits are
    // written.
    out.fieldByName("QTMAX").setAsFloat(0.1);
    out.fieldByName("DTABERTURA").setAsDateTime(t);
    out.post();
    out.append(); // a row of nulls
    out.post();
    const QString path = dir.filePath("PARAMETROSKIV.CDS");
    out.saveToFile(path);

    ClientDataSet in;
    in.loadFromFile(path);
    ASSERT_EQ(in.fieldCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(in.column(i).name, out.column(i).name);
        EXPECT_EQ(in.column(i).type, out.column(i).type);
        EXPECT_EQ(in.column(i).size, out.column(i).size);
    }
    // Compares whole rows, so a null that came back as an empty text or a zero would show here.
    EXPECT_EQ(in.packet().rows, out.packet().rows);
    EXPECT_EQ(in.fieldByName("DTABERTURA").asDateTime(), t);
    in.next();
    EXPECT_TRUE(in.fieldByName("NMFILIAL").isNull());
}

TEST(TableFile, ReadsTheClientDataSetForm)
{
    const QByteArray xml =
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"CDFILIAL\" fieldtype=\"string\" WIDTH=\"4\"/>"
        "<FIELD attrname=\"NMOPERADOR\" fieldtype=\"string.uni\" WIDTH=\"40\"/>"
        "<FIELD attrname=\"INCOR1\" fieldtype=\"i2\"/><FIELD attrname=\"BIG\" fieldtype=\"i8\"/>"
        "<FIELD attrname=\"VALOR\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"10\"/>"
        "<FIELD attrname=\"DTA\" fieldtype=\"dateTime\"/><FIELD attrname=\"DTB\" fieldtype=\"SQLdateTime\"/>"
        "<FIELD attrname=\"DTC\" fieldtype=\"date\"/>"
        "</FIELDS><PARAMS CHANGE_LOG=\"\"/></METADATA><ROWDATA>"
        "<ROW RowState=\"4\" CDFILIAL=\"0001\" NMOPERADOR=\"Jos\xC3\xA9\" INCOR1=\"12\" BIG=\"9000000000\" "
        "VALOR=\"12.50\" DTA=\"20261218T10:20:00000\" DTB=\"2026-12-18T10:20:30\" DTC=\"20261218\"/>"
        "</ROWDATA></DATAPACKET>";
    // Parses from memory, with no file behind the name.
    const DataPacket p = TableFile::parse(xml, "x.cds");
    ASSERT_EQ(p.columns.size(), 8);
    // The WIDTH of 40 on a "string.uni" field becomes a size of 20 characters, two bytes to a
    // character, while "string" is taken as it stands.
    EXPECT_EQ(p.columns[1].size, 20);
    EXPECT_EQ(p.columns[2].type, FieldType::Integer);
    // A "fixed" field is read as a float, and its "12.50" comes back as 12.5.
    EXPECT_EQ(p.columns[4].type, FieldType::Float);
    ASSERT_EQ(p.rows.size(), 1);
    const QVariantList &r = p.rows[0];
    // RowState is an attribute of the row but no declared field, so it must not shift the values.
    EXPECT_EQ(r[0], QVariant("0001"));
    EXPECT_EQ(r[1], QVariant(QStringLiteral("José")));
    EXPECT_EQ(r[2].toLongLong(), 12);
    // Too large for 32 bits, so the value has to be carried as a 64-bit integer.
    EXPECT_EQ(r[3].toLongLong(), 9000000000LL);
    EXPECT_DOUBLE_EQ(r[4].toDouble(), 12.5);
    // In this form the milliseconds follow the seconds with no separator: "00000" is 00 seconds
    // and 000 milliseconds.
    EXPECT_EQ(r[5].toDateTime(), QDateTime(QDate(2026, 12, 18), QTime(10, 20)));
    EXPECT_EQ(r[6].toDateTime(), QDateTime(QDate(2026, 12, 18), QTime(10, 20, 30)));
    // A date without a time becomes midnight of that day.
    EXPECT_EQ(r[7].toDateTime(), QDateTime(QDate(2026, 12, 18), QTime(0, 0)));
}

TEST(TableFile, DeclaredSingleByteEncodings)
{
    struct Case { QByteArray encoding; QByteArray bytes; QString text; };
    // The curly quotes and the euro sign exist in windows-1252 but not in ISO-8859-1, so the
    // second case fails if the two are read alike. Some plain letters are written as escapes
    // because "a" and "A" are hex digits and would be taken into the escape before them.
    const QList<Case> cases = {
        {"ISO-8859-1", "Jo\xE3o Ca\xE7\x61", QStringLiteral("João Caça")},
        {"windows-1252", "\x93\x41\xE7\xE3o\x94 \x80", QStringLiteral("“Ação” €")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.encoding.toStdString());
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"" + c.encoding + "\" standalone=\"yes\"?>"
                               "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                               "<FIELD attrname=\"NMOPERADOR\" fieldtype=\"string\" WIDTH=\"30\"/>"
                               "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW NMOPERADOR=\"" + c.bytes +
                               "\"/></ROWDATA></DATAPACKET>";
        const DataPacket p = TableFile::parse(xml, "ControleAcess.cds");
        ASSERT_EQ(p.rows.size(), 1);
        EXPECT_EQ(p.rows[0][0].toString(), c.text);
    }
}

TEST(TableFile, NotATableFailsNamingTheFile)
{
    // The first case gives its length because it holds zero bytes, where a plain literal would
    // end. The others are an empty file, a cut one, a wrong root, plain text, an unknown field
    // type, a word in an integer field and bytes that are not UTF-8.
    const QList<QByteArray> cases = {
        QByteArray("\x96\x19\0\0\x01\x00\x00\x00\xff\xfe", 10), // binary
        "",
        "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>",
        "<?xml version=\"1.0\"?><TABLE><ROW/></TABLE>",
        "texto qualquer",
        "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"blob\"/></FIELDS></METADATA></DATAPACKET>",
        "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></METADATA>"
        "<ROWDATA><ROW A=\"doze\"/></ROWDATA></DATAPACKET>",
        "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"string\"/></FIELDS></METADATA>"
        "<ROWDATA><ROW A=\"Jo\xE3o\"/></ROWDATA></DATAPACKET>", // Latin-1 bytes, no declaration
    };
    QTemporaryDir dir;
    int n = 0;
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        const QString path = writeBytes(dir, QStringLiteral("t%1.cds").arg(++n), bytes);
        ClientDataSet ds;
        try {
            ds.loadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const FieldNotFound &) {
            // A broken file must not look like a missing column; catching FieldNotFound ahead of
            // Failure tells the two apart.
            ADD_FAILURE() << "wrong failure";
        } catch (const Failure &e) {
            // The part after the colon differs from case to case, so the fixed beginning with the
            // full path is what is compared.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Arquivo '%1' não é uma tabela válida: ").arg(path)))
                << e.what();
        }
    }
}

// A parameter file of hundreds of megabytes is a wrong file: it is refused before it is read
// whole, naming the file; one just at the limit is read as usual.
TEST(TableFile, FileAboveTheLimitIsRefusedNamingIt)
{
    const QByteArray table =
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"CDFILIAL\" fieldtype=\"string\" WIDTH=\"4\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW CDFILIAL=\"0001\"/></ROWDATA></DATAPACKET>";
    QTemporaryDir dir;
    // Just at the limit, one byte above it, and far above it.
    for (const qint64 size : {TableFile::MaxBytes, TableFile::MaxBytes + 1, qint64(224) * 1024 * 1024}) {
        SCOPED_TRACE(size);
        const QString path = dir.filePath(QStringLiteral("PARAMETROSKIV.CDS"));
        QFile file(path);
        // The same path serves all sizes, so the content of the previous round must be cut off
        // first.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(table);
        // blanks after the table keep it a valid one; the big file is sparse on the disk
        if (size <= TableFile::MaxBytes + 1)
            file.write(QByteArray(size - table.size(), ' '));
        else
            ASSERT_TRUE(file.resize(size));
        // Closing flushes the buffered bytes, so the load below sees the full size.
        file.close();

        ClientDataSet ds;
        if (size <= TableFile::MaxBytes) {
            // A file of exactly MaxBytes is still accepted, so the limit is inclusive.
            ds.loadFromFile(path);
            EXPECT_EQ(ds.fieldByName("CDFILIAL").asString(), "0001");
            continue;
        }
        try {
            ds.loadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const Failure &e) {
            // The whole message is compared: the two larger files must be refused for their size
            // and not reported as invalid tables.
            EXPECT_EQ(e.message().toStdString(),
                      QStringLiteral("Arquivo '%1' não foi lido: tem mais de 4 MB, grande demais para uma tabela.")
                          .arg(path).toStdString());
        }
    }
}

TEST(TableFile, MissingFileAndMissingField)
{
    QTemporaryDir dir;
    ClientDataSet ds;
    EXPECT_THROW(ds.loadFromFile(dir.filePath("nada.cds")), Failure);
    const QString path = writeBytes(dir, "p.cds",
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"CDFILIAL\" fieldtype=\"string\" WIDTH=\"4\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW CDFILIAL=\"0001\"/></ROWDATA></DATAPACKET>");
    ds.loadFromFile(path);
    EXPECT_EQ(ds.fieldByName("CDFILIAL").asString(), "0001");
    // A file without an expected column loads normally; the failure comes when the field is looked
    // up.
    EXPECT_THROW(ds.fieldByName("CDLOJA"), FieldNotFound);
}

TEST(TableFile, RepeatedColumnNamesStayDistinctAttributes)
{
    DataPacket p;
    p.columns = {{"NRCOMANDA", FieldType::String, 10}, {"NRCOMANDA", FieldType::String, 10}};
    p.rows = {{"L", "P"}};
    // XML forbids two attributes of the same name in a tag, so serialize() has to write distinct
    // ones and parse() has to restore the shared column name.
    const DataPacket back = TableFile::parse(TableFile::serialize(p), "mem");
    ASSERT_EQ(back.columns.size(), 2);
    EXPECT_EQ(back.columns[0].name, "NRCOMANDA");
    EXPECT_EQ(back.rows, p.rows);
}

namespace {

/// A table file of one row with the given number of string fields COL000000..., each holding
/// "v" and its number; the row's attributes in lower case when asked (matched ignoring case).
QByteArray wideTable(int fields, bool lowerCaseRow, const QByteArray &rowEnd = "/>")
{
    QByteArray x = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (int c = 0; c < fields; ++c)
        x += "<FIELD attrname=\"COL" + QByteArray::number(c).rightJustified(6, '0')
           + "\" fieldtype=\"string\" WIDTH=\"30\"/>\n";
    x += "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW";
    for (int c = 0; c < fields; ++c)
        x += QByteArray(lowerCaseRow ? "\n col" : "\n COL") + QByteArray::number(c).rightJustified(6, '0') + "=\"v"
           + QByteArray::number(c) + "\"";
    // The row tag is still open at this point: rowEnd closes it, either as an empty tag or with a
    // separate end tag.
    return x + rowEnd + "</ROWDATA></DATAPACKET>";
}

} // namespace

// The host's files hold a row of a few fields; a file of thousands of fields is a broken or
// hostile one, but reading it must still cost no more than its size: it is read on the
// window's thread at start-up.
TEST(TableFile, WideTablesAreReadWhole)
{
    struct Case
    {
        const char *what;
        int fields;
        bool lowerCaseRow;
        QByteArray rowEnd;
    };
    const Case cases[] = {
        {"4,000 fields", 4000, false, "/>"},
        {"4,000 fields, row in lower case", 4000, true, "/>"},
        {"4,000 fields, row with an end tag", 4000, false, "></ROW>"},
        {"just under the size limit (3.9 MB)", 50000, false, "/>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = wideTable(c.fields, c.lowerCaseRow, c.rowEnd);
        // Keeps the case within the size limit, so that it tests width and not size.
        ASSERT_LE(bytes.size(), TableFile::MaxBytes);
        const DataPacket p = TableFile::parse(bytes, "wide.cds");
        ASSERT_EQ(p.columns.size(), c.fields);
        ASSERT_EQ(p.rows.size(), 1);
        ASSERT_EQ(p.rows[0].size(), c.fields);
        // Mismatches are counted and checked once, as a check for each of 50,000 fields could
        // flood the output.
        int wrong = 0;
        for (int i = 0; i < c.fields; ++i) {
            // Field 42 must be named COL000042 and hold "v42". The name comes from the field list,
            // so it stays in upper case even when the row's attributes are in lower case.
            wrong += p.columns[i].name != QStringLiteral("COL%1").arg(i, 6, 10, QLatin1Char('0'));
            wrong += p.rows[0][i] != QVariant(QStringLiteral("v%1").arg(i));
        }
        EXPECT_EQ(wrong, 0);
    }
}

// What the parser sees of a wide tag is the same as of a narrow one: escapes and line breaks
// in values far along the tag, and a repeated attribute is still a broken file.
TEST(TableFile, FarAttributesKeepTheirMeaning)
{
    QByteArray fields, row;
    // Builds fields F0 to F999, each holding its own number, with the row values in single quotes,
    // which XML allows as well.
    for (int c = 0; c < 1000; ++c) {
        fields += "<FIELD attrname=\"F" + QByteArray::number(c) + "\" fieldtype=\"string\" WIDTH=\"20\"/>";
        row += " F" + QByteArray::number(c) + "='" + QByteArray::number(c) + "'";
    }
    // Adds OBS and N as columns 1000 and 1001 and puts the extra attributes at the far end of the
    // first row. The second row sets F1 alone.
    const auto table = [&](const QByteArray &extra) {
        return "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields
             + "<FIELD attrname=\"OBS\" fieldtype=\"string\" WIDTH=\"40\"/><FIELD attrname=\"N\" fieldtype=\"i4\"/>"
               "</FIELDS></METADATA><ROWDATA><ROW"
             + row + extra + "/><ROW F1=\"x\"/></ROWDATA></DATAPACKET>";
    };
    const DataPacket p = TableFile::parse(table(" OBS=\"a &amp; &lt;b&gt;&#10;c\" N=\"-7\""), "far.cds");
    ASSERT_EQ(p.rows.size(), 2);
    EXPECT_EQ(p.rows[0][999], QVariant(QStringLiteral("999")));
    // The line break written as a character reference must stay a line break and not turn into a
    // blank.
    EXPECT_EQ(p.rows[0][1000], QVariant(QStringLiteral("a & <b>\nc")));
    EXPECT_EQ(p.rows[0][1001], QVariant(qlonglong(-7)));
    EXPECT_EQ(p.rows[1][1], QVariant(QStringLiteral("x")));
    // A declared field with no attribute in the row is null, not an empty text.
    EXPECT_TRUE(p.rows[1][0].isNull());

    // A repeated attribute, a bare "<" inside a value and a value whose quote is not closed where
    // it should be: each makes the XML malformed, and the position far along the tag must not hide
    // it.
    for (const QByteArray &broken : {QByteArray(" F3=\"again\""), QByteArray(" OBS=\"a<b\""), QByteArray(" OBS=\"open")}) {
        SCOPED_TRACE(broken.constData());
        try {
            TableFile::parse(table(broken), "far.cds");
            ADD_FAILURE() << "read";
        } catch (const Failure &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Arquivo 'far.cds' não é uma tabela válida"))) << e.what();
        }
    }
}
