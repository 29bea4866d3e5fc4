// The XML data packet: exact bytes written, everything the reader tolerates,
// and the errors of malformed packets.
#include "Errors.h"
#include "NumberText.h"
#include "PacketFormat.h"
#include "PacketIO.h"
#include "PacketTestUtil.h"
#include "error_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <variant>

using namespace filbrac::data;
using namespace filbrac::test;

namespace {

// The attribute order and spacing are part of the expectation, because this text is compared byte
// for byte with what the writer makes of coursesDefs().
const std::string kCourseFields =
    "<FIELD attrname=\"Categories\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"Produits\" fieldtype=\"string\" WIDTH=\"50\"/>"
    "<FIELD attrname=\"Prix\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
    "<FIELD attrname=\"Qte\" fieldtype=\"r8\"/>";

// Without states, every row gets state 0, so that there is one state per row. The row count is
// taken from p.rows, since the argument has already been moved from. States that are given are
// used as they are.
DataPacket withRows(std::vector<FieldDef> fields, std::vector<Row> rows, std::vector<std::uint8_t> states = {},
                    std::vector<ChangeLogEntry> log = {})
{
    DataPacket p;
    p.fields = std::move(fields);
    p.rows = std::move(rows);
    p.rowStates = states.empty() ? std::vector<std::uint8_t>(p.rows.size(), 0) : std::move(states);
    p.changeLog = std::move(log);
    return p;
}

// Stops when the field counts differ, since the loop indexes both lists. Field flags are not
// compared, so a test that cares about them must check them itself.
void expectSamePacket(const DataPacket& a, const DataPacket& b)
{
    ASSERT_EQ(a.fields.size(), b.fields.size());
    for (std::size_t i = 0; i < a.fields.size(); ++i) {
        EXPECT_EQ(a.fields[i].name, b.fields[i].name);
        EXPECT_EQ(a.fields[i].xmlType, b.fields[i].xmlType);
        EXPECT_EQ(a.fields[i].subtype, b.fields[i].subtype);
        EXPECT_EQ(a.fields[i].width, b.fields[i].width);
    }
    EXPECT_EQ(a.changeLog, b.changeLog);
    EXPECT_EQ(a.rowStates, b.rowStates);
    EXPECT_EQ(a.rows, b.rows);
}

std::string readError(const std::string& bytes)
{
    return errorOf<DatabaseError>([&] { readPacket(bytes); });
}

} // namespace

// The texts are in one-byte ANSI, so \xE9 is a single byte in the file too. In the history example
// the second row appears twice in the log, with 4 and with 2, and has state 6; log entries and
// rows are therefore not one to one.
TEST(XmlPacketWriting, WorkedExamplesByteForByte)
{
    EXPECT_EQ(writeXmlPacket(withRows(categoriesDefs(), {{std::string("Fruits")}, {std::string("L\xE9gumes")}})),
              fixture("categories.xml"));
    EXPECT_EQ(writeXmlPacket(withRows(categoriesDefs(),
                                      {{std::string("Fruits")}, {std::string("L\xE9gumes")}, {std::string("Agrumes")}},
                                      {5, 6, 12}, {{1, 0, 4}, {2, 0, 4}, {3, 1, 8}, {2, 0, 2}})),
              fixture("categories_history.xml"));
    EXPECT_EQ(writeXmlPacket(withRows(produitsDefs(), {{std::string("Fruits"), std::string("Pommes"), 2.5}})),
              fixture("produits.xml"));
    EXPECT_EQ(writeXmlPacket(withRows(coursesDefs(),
                                      {{std::string("Fruits"), std::string("Pommes"), 2.5, Value{}},
                                       {std::string("Fruits"), std::string("Pommes"), 2.5, 3.0}},
                                      {5, 12}, {{1, 0, 4}, {2, 1, 8}})),
              fixture("courses_history.xml"));
    // With no rows, the writer still gives an opening and a closing ROWDATA tag, while PARAMS
    // closes itself.
    const std::string empty = writeXmlPacket(withRows(coursesDefs(), {}));
    EXPECT_EQ(empty, std::string(kDeclaration) + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + kCourseFields
                         + "</FIELDS><PARAMS/></METADATA><ROWDATA></ROWDATA></DATAPACKET>");
    EXPECT_EQ(empty, fixture("courses_empty.xml"));
}

// Bytes above 7F go out as they are; the backslash and the line and tab characters become numbered
// references. An empty text gives an empty attribute and a null gives none, which is how a reader
// can tell them apart.
TEST(XmlPacketWriting, EscapesTextAndKeepsOtherBytes)
{
    const std::string xml = writeXmlPacket(
        withRows(categoriesDefs(), {{std::string("Pain & Co's <\"\\\">\r\n\t\xE9\x80 ")}, {std::string()}, {Value{}}}));
    EXPECT_NE(xml.find("<ROW Categories=\"Pain &amp; Co&apos;s &lt;&quot;&#092;&quot;&gt;&#013;&#010;&#009;\xE9\x80 \"/>"
                       "<ROW Categories=\"\"/><ROW/>"),
              std::string::npos)
        << xml;
}

// Every byte that needs escaping, and bytes close to them, at every place in
// texts of every length up to three 16-byte blocks, and texts made of them.
TEST(XmlPacketWriting, EscapesEachByteWhereverItStands)
{
    // A plain, byte-by-byte statement of the rule, kept apart from the writer under test. A zero
    // byte ends the text: whatever follows it is not written.
    const auto escaped = [](std::string_view text) {
        std::string out;
        for (char c : text) {
            switch (c) {
            case '\0': return out;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '"': out += "&quot;"; break;
            case '\r': out += "&#013;"; break;
            case '\n': out += "&#010;"; break;
            case '\t': out += "&#009;"; break;
            case '\\': out += "&#092;"; break;
            default: out += c;
            }
        }
        return out;
    };
    static const char kBytes[] = "<>&'\"\r\n\t\\\0#=|~^\x1c\x0b!(\x7f\x80\xbc\xff";
    // The length is given because the list has a zero byte in the middle; subtracting one leaves
    // out only the literal's own terminator.
    const std::string bytes(kBytes, sizeof kBytes - 1);
    std::vector<std::string> texts;
    for (std::size_t length = 1; length <= 48; ++length) {
        for (std::size_t at = 0; at < length; ++at)
            for (char c : bytes) {
                // One special byte among plain ones, moved through each position, would show a
                // writer that misses a byte at the start, the end or the seam of a block.
                std::string text(length, 'x');
                text[at] = c;
                texts.push_back(text);
            }
        texts.push_back(std::string(length, '&'));
        texts.push_back(std::string(length, '\xe9'));
        std::string mixed;
        // Steps of 7 modulo 9 visit all nine of the leading bytes, those with an escape, before
        // repeating: 0, 7, 5, 3, 1, 8, 6, 4, 2.
        for (std::size_t i = 0; i < length; ++i)
            mixed += bytes[(i * 7) % 9];
        texts.push_back(mixed);
    }
    std::string all;
    // The counter is an int because a char would wrap before reaching 256. It starts at 1, since a
    // zero byte would cut the text short.
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    texts.push_back(all);

    std::vector<Row> rows;
    std::string expected;
    for (const std::string& text : texts) {
        rows.push_back({text});
        expected += "<ROW Categories=\"" + escaped(text) + "\"/>";
    }
    const std::string xml = writeXmlPacket(withRows(categoriesDefs(), rows));
    // Nine is the length of the opening tag, so start is the first byte of the first row.
    const std::size_t start = xml.find("<ROWDATA>") + 9, end = xml.find("</ROWDATA>");
    ASSERT_NE(end, std::string::npos);
    const std::string written = xml.substr(start, end - start);
    // The first difference, rather than two long texts.
    const auto [mine, theirs] = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
    // Both iterators must have reached their ends; otherwise an output that is merely the
    // beginning of the expected text, or runs on past it, would pass.
    EXPECT_TRUE(mine == written.end() && theirs == expected.end())
        << "differs at " << (mine - written.begin()) << ": " << written.substr(static_cast<std::size_t>(mine - written.begin()), 80)
        << " | expected " << expected.substr(static_cast<std::size_t>(theirs - expected.begin()), 80);
}

// Sixteen digits can show the error of the stored double: 8.3 is slightly above its decimal value
// and comes out as 8.300000000000001. 0.95 is off as well, but its error lies past the sixteenth
// digit, so it stays 0.95. A writer that treats whole cents specially must keep this difference.
TEST(XmlPacketWriting, NumbersWithPointAndSixteenDigits)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{2, "2"},     {2.5, "2.5"},       {0.30000000000000004, "0.3"}, {1.0 / 3, "0.3333333333333333"},
                          {-12.5, "-12.5"}, {0, "0"},       {100, "100"},                 {8.3, "8.300000000000001"},
                          {0.1, "0.1"}, {1234567.125, "1234567.125"},
                          // Whole cents in text, not quite in the double.
                          {9.95, "9.949999999999999"}, {-8.37, "-8.369999999999999"}, {99.99, "99.98999999999999"},
                          {0.95, "0.95"}, {999999999.99, "999999999.99"}, {9.999999999999998, "9.999999999999998"}};
    for (const Case& c : cases) {
        const std::string xml = writeXmlPacket(withRows({numberDef("Qte", false)}, {{c.value}}));
        EXPECT_NE(xml.find(std::string("<ROW Qte=\"") + c.text + "\"/>"), std::string::npos) << c.text << " in " << xml;
    }
}

// formatPacketNumber is the reference: whatever way the XML writer takes to its digits, the text
// must be the same for each value below.
TEST(XmlPacketWriting, NumbersMatchTheSharedFormatterEverywhere)
{
    // The fixed seed gives the same engine sequence on every run, so a failing value can be met
    // again.
    std::mt19937_64 random(7);
    std::vector<double> values = {1e-7, 1e-5, 0.0001, 9.999999999999999e15, 1e16, 1e21, -3.5e-9, 5e-324, 1.7976931348623157e308};
    for (int i = 0; i < 20000; ++i) {
        // Random bits copied into a double reach all magnitudes, including subnormal ones.
        // Patterns that are infinite or not a number are left out.
        std::uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d))
            values.push_back(d);
        // Hundredths up to 999999.99, multiplied by a power of two from -40 to 39, give values
        // with long binary fractions in the everyday range.
        values.push_back(std::ldexp(static_cast<double>(random() % 100000000) / 100.0, static_cast<int>(random() % 80) - 40));
        // Prices: whole cents of every size, and a cent's worth off them.
        std::uint64_t scale = 10;
        // The scale runs from 10 to 10^15, so after the division by 100 the prices go from a few
        // cents up to thirteen digits before the point.
        for (int digits = static_cast<int>(random() % 15); digits > 0; --digits)
            scale *= 10;
        const double cents = static_cast<double>(random() % scale) / 100.0;
        values.push_back(random() % 2 ? -cents : cents);
        values.push_back(cents + 0.1);
        values.push_back(std::nextafter(cents, 0.0));
    }
    // Covers the powers of ten from 1 to 1e16, where rounding can carry into one more digit, and
    // at the top the change to scientific notation. The nearest doubles on the outer side are
    // tried too.
    for (double top = 1; top < 1e17; top *= 10)
        for (double off : {0.0, 0.01, 0.005, 0.001, 1e-9})
            for (double v : {top - off, top + off, std::nextafter(top - off, 0.0), std::nextafter(top + off, 1e300)})
                values.push_back(v);
    for (double v : values) {
        const std::string xml = writeXmlPacket(withRows({numberDef("Qte", false)}, {{v}}));
        // The quotes and the closing of the element are part of the search, so a number that only
        // begins with the right digits is not accepted.
        const std::string expected = "<ROW Qte=\"" + formatPacketNumber(v) + "\"/>";
        ASSERT_NE(xml.find(expected), std::string::npos) << v;
    }
}

// A space cannot stand in an attribute name, and RowState is already the attribute of the row's
// state. The third field is itself called F1, the tag given to the first, so reading the packet
// back also proves that the two columns are not mixed up.
TEST(XmlPacketWriting, FieldNamesThatCannotNameAnAttributeGetATagname)
{
    const DataPacket p = withRows({textDef("Mon champ", 10), textDef("RowState", 5), textDef("F1", 4)},
                                  {{std::string("a"), std::string("b"), std::string("c")}});
    const std::string xml = writeXmlPacket(p);
    EXPECT_NE(xml.find("<FIELD attrname=\"Mon champ\" tagname=\"F1\" fieldtype=\"string\" WIDTH=\"10\"/>"), std::string::npos)
        << xml;
    expectSamePacket(readPacket(xml), p);
}

TEST(XmlPacketReading, ReadsTheWorkedExamples)
{
    const DataPacket history = readPacket(fixture("categories_history.xml"));
    expectSamePacket(history, withRows(categoriesDefs(),
                                       {{std::string("Fruits")}, {std::string("L\xE9gumes")}, {std::string("Agrumes")}},
                                       {5, 6, 12}, {{1, 0, 4}, {2, 0, 4}, {3, 1, 8}, {2, 0, 2}}));
    const DataPacket courses = readPacket(fixture("courses_history.xml"));
    expectSamePacket(courses, withRows(coursesDefs(),
                                       {{std::string("Fruits"), std::string("Pommes"), 2.5, Value{}},
                                        {std::string("Fruits"), std::string("Pommes"), 2.5, 3.0}},
                                       {5, 12}, {{1, 0, 4}, {2, 1, 8}}));
    // Reading and writing again must give the identical bytes, so the packet in memory has to keep
    // everything these files say.
    for (const char* name : {"categories.xml", "categories_history.xml", "produits.xml", "courses_history.xml", "courses_empty.xml"})
        EXPECT_EQ(writeXmlPacket(readPacket(fixture(name))), fixture(name)) << name;
}

TEST(XmlPacketReading, ToleratesWhatOtherWritersProduce)
{
    // Byte-order mark, blanks and control characters between markup, comments,
    // processing instructions, attributes in any order, closing tags, tagname,
    // entities and character references, UTF-8 converted to ANSI.
    const DataPacket p = readPacket(fixture("produits_tolerant_utf8.xml"));
    ASSERT_EQ(p.fields.size(), 3u);
    EXPECT_EQ(p.fields[1].name, "Produits");
    EXPECT_EQ(p.fields[1].width, 50);
    EXPECT_FALSE(p.fields[2].isCurrency());
    ASSERT_EQ(p.rows.size(), 2u);
    // Texts are held with one byte per character, whatever the file's encoding: \xE8 is the
    // accented letter and \x80 the euro sign.
    EXPECT_EQ(p.rows[0], (Row{std::string("Cr\xE8meri" "e"), std::string("Cr\xE8me & \"lait\" \x80"), 12.5}));
    EXPECT_EQ(p.rows[1], (Row{std::string("L\xE9gumes"), std::string("Ail\trose\r\n\\"), Value{}}));
}

// Validity is judged on the whole packet: in the third call one stray \xE9 makes the reader keep
// the earlier \xC3\xA9 as two bytes, although that pair is valid by itself. The name of the
// encoding is matched in either case.
TEST(XmlPacketReading, EncodingIsUtf8OnlyWhenDeclaredAndValid)
{
    const auto packetWith = [](const std::string& declaration, const std::string& value) {
        return declaration + "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"C\" fieldtype=\"string\" WIDTH=\"30\"/>"
               "</FIELDS></METADATA><ROWDATA><ROW C=\"" + value + "\"/></ROWDATA></DATAPACKET>";
    };
    const auto valueOf = [&](const std::string& declaration, const std::string& value) {
        return std::get<std::string>(readPacket(packetWith(declaration, value)).rows.at(0).at(0));
    };
    EXPECT_EQ(valueOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"), "\xE9t\xE9 \x80");
    EXPECT_EQ(valueOf("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>", "\xC3\xA9"), "\xE9");
    // Declared but not valid UTF-8: ANSI.
    EXPECT_EQ(valueOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "\xC3\xA9 \xE9"), "\xC3\xA9 \xE9");
    // Not declared: ANSI, bytes kept.
    EXPECT_EQ(valueOf("<?xml version=\"1.0\" standalone=\"yes\"?>", "\xC3\xA9"), "\xC3\xA9");
    // Numbered references are converted whatever the encoding: 20AC becomes \x80. An unknown or
    // empty reference stays as typed. The literal is split before A because that letter would
    // otherwise be read as part of the hex escape.
    EXPECT_EQ(valueOf("", "&#233;&#x20AC;&#65;&bogus;&#;&"), "\xE9\x80" "A&bogus;&#;&");
}

// The field's name is cut to 31 bytes, yet the row's attribute with all 40 must still find it.
// Without an attrname, the tagname gives the name. Flags accept true in any case; the three that
// are true combine to 14, and hidden="no" adds nothing.
TEST(XmlPacketReading, FieldAttributesNamesAndFlags)
{
    const std::string longName(40, 'N');
    const DataPacket p = readPacket(
        "<DATAPACKET><METADATA><FIELDS>"
        "<FIELD attrname=\"" + longName + "\" fieldtype=\"i4\" required=\"TRUE\" readonly=\"True\" hidden=\"no\" linkfield=\"true\"/>"
        "<FIELD tagname=\"T\" fieldtype=\"string.uni\" WIDTH=\"12\"/>"
        "</FIELDS></METADATA><ROWDATA><ROW T=\"x\" " + longName + "=\"42\"/></ROWDATA></DATAPACKET>");
    ASSERT_EQ(p.fields.size(), 2u);
    EXPECT_EQ(p.fields[0].name, std::string(31, 'N'));
    EXPECT_EQ(p.fields[0].attributes, 2 | 4 | 8);
    EXPECT_EQ(p.fields[0].typeName(), "Integer");
    EXPECT_EQ(p.fields[1].name, "T");
    EXPECT_EQ(p.fields[1].family(), FieldFamily::Text);
    // Values stand in field order, not in the order of the row's attributes, and an integer column
    // is held as a double.
    EXPECT_EQ(p.rows.at(0), (Row{42.0, std::string("x")}));
}

TEST(XmlPacketReading, NumberReadingRule)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // As in the lenient packet rule, the number ends at the first character that does not fit, so
    // 1,5 gives 1. Of the long integer the first 18 digits are used and the last two become zeros.
    const Case cases[] = {{"2.5", 2.5},       {"  -3", -3.0},       {"+.5", 0.5},     {"1,5", 1.0},
                          {"7abc", 7.0},      {"abc", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},
                          {"1e2", 100.0},     {"1E-2x", 0.01},      {"1.2.3", 1.2},
                          {"12345678901234567890", 12345678901234567800.0}};
    for (const Case& c : cases) {
        const DataPacket p = readPacket(std::string("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"Q\" fieldtype=\"r8\"/>"
                                                    "</FIELDS></METADATA><ROWDATA><ROW Q=\"") + c.text + "\"/></ROWDATA></DATAPACKET>");
        const Value& v = p.rows.at(0).at(0);
        // A text without a number gives a null value, not zero and not an error.
        if (c.value)
            EXPECT_EQ(std::get<double>(v), *c.value) << c.text;
        else
            EXPECT_TRUE(isNull(v)) << c.text;
    }
    const DataPacket huge = readPacket("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"Q\" fieldtype=\"r8\"/>"
                                       "</FIELDS></METADATA><ROWDATA><ROW Q=\"1e99999\"/><ROW Q=\"1e-99999\"/></ROWDATA></DATAPACKET>");
    // An exponent that is far too large does not make the packet unreadable: it gives infinity in
    // one direction and zero in the other.
    EXPECT_TRUE(std::isinf(std::get<double>(huge.rows[0][0])));
    EXPECT_EQ(std::get<double>(huge.rows[1][0]), 0.0);

    // Plain decimals take a shortcut that must give the full rule's double.
    std::mt19937_64 random(7);
    std::string rows;
    std::vector<std::string> texts;
    for (int i = 0; i < 2000; ++i) {
        // Takes one to sixteen leading digits of a random number below 10^16, so short and long
        // decimals both occur, some with zeros in front once the point is placed.
        std::string digits = std::to_string(random() % 10000000000000000ull).substr(0, 1 + random() % 17);
        // Three texts in four get a point, at any place including before the first digit and after
        // the last.
        digits.insert(random() % (digits.size() + 1), random() % 4 ? "." : "");
        texts.push_back((random() % 3 ? "" : "-") + digits);
        rows += "<ROW Q=\"" + texts.back() + "\"/>";
    }
    const DataPacket many = readPacket("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"Q\" fieldtype=\"r8\"/>"
                                       "</FIELDS></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::optional<double> expected = parsePacketNumber(texts[i]);
        const Value& v = many.rows.at(i).at(0);
        if (!expected) {
            EXPECT_TRUE(isNull(v)) << texts[i];
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<double>(v)) << texts[i];
        // Comparing the bytes also tells negative zero from zero, which an ordinary comparison
        // would treat as equal.
        EXPECT_EQ(std::memcmp(&std::get<double>(v), &*expected, sizeof(double)), 0) << texts[i];
    }
}

// Structural faults share one text; a missing or unknown field type has its own. A change log must
// come in threes, so "1 0" is refused, and "2 0 4" is refused because it names row 2 where there
// is only one. A RowState that is not a number is an error, unlike a bad number in a field.
TEST(XmlPacketReading, MalformedPacketsRaiseTheirErrors)
{
    const std::string fields = "<FIELD attrname=\"C\" fieldtype=\"string\" WIDTH=\"30\"/>";
    struct Case {
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        {fixture("hello.xml"), "Mismatch in datapacket."},
        {"  \x01\n hello <DATAPACKET/>", "Mismatch in datapacket."},
        {"\x00<DATAPACKET/>", "Mismatch in datapacket."},
        {fixture("no_rowdata.xml"), "Mismatch in datapacket."},
        {"<DATAPACKET><ROWDATA/></DATAPACKET>", "Mismatch in datapacket."},
        {"<DATAPACKET><METADATA/><ROWDATA/></DATAPACKET>", "Mismatch in datapacket."},
        {"<OTHER><METADATA><FIELDS/></METADATA><ROWDATA/></OTHER>", "Mismatch in datapacket."},
        {"<DATAPACKET><METADATA><FIELDS>" + fields + "</FIELDS></METADATA><ROWDATA>", "Mismatch in datapacket."},
        {"<DATAPACKET><METADATA><FIELDS>" + fields + "</FIELDS></METADATA><ROWDATA>text<ROW/></ROWDATA></DATAPACKET>",
         "Mismatch in datapacket."},
        {"<DATAPACKET><METADATA><FIELDS>" + fields + "</FIELDS><PARAMS CHANGE_LOG=\"1 0\"/></METADATA><ROWDATA><ROW/></ROWDATA></DATAPACKET>",
         "Mismatch in datapacket."},
        {"<DATAPACKET><METADATA><FIELDS>" + fields + "</FIELDS><PARAMS CHANGE_LOG=\"2 0 4\"/></METADATA><ROWDATA><ROW/></ROWDATA></DATAPACKET>",
         "Mismatch in datapacket."},
        {"<DATAPACKET><METADATA><FIELDS>" + fields + "</FIELDS></METADATA><ROWDATA><ROW RowState=\"x\"/></ROWDATA></DATAPACKET>",
         "Mismatch in datapacket."},
        {fixture("invalid_field_type.xml"), "Invalid field type."},
        {"<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"C\"/></FIELDS></METADATA><ROWDATA/></DATAPACKET>", "Invalid field type."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readError(c.bytes), c.error) << c.bytes;
}

// Control characters are skipped before the first tag and between tags, and the Version is not
// checked. A row without a RowState attribute gets state 0, and the attribute does not become a
// value of the row.
TEST(XmlPacketReading, SkippedPrologueAndSeparateClosingTags)
{
    const DataPacket p = readPacket(
        "\x01\x02 \t<?xml version=\"1.0\"?><!-- c --><?pi x?>\n<DATAPACKET Version=\"whatever\">\x1f<METADATA><FIELDS>"
        "<FIELD attrname=\"C\" fieldtype=\"string\" WIDTH=\"30\"></FIELD></FIELDS><PARAMS></PARAMS></METADATA>"
        "<ROWDATA><ROW C=\"a\"></ROW><!-- between --><ROW RowState=\"4\" C=\"b\"/></ROWDATA></DATAPACKET>\r\n");
    EXPECT_EQ(p.rows, (std::vector<Row>{{std::string("a")}, {std::string("b")}}));
    EXPECT_EQ(p.rowStates, (std::vector<std::uint8_t>{0, 4}));
}

// Rows in the plain written form are read straight from the bytes, any other
// form through the parsed tree: for each variant both give the same packet,
// or the same error.
TEST(XmlPacketReading, PlainRowsReadAsTheTreeReadsThem)
{
    // Ends inside the opening PARAMS tag, so that the lambda below can add a change log, and the
    // later variants can close it in their own way. The added N column makes five fields per row.
    const std::string head = std::string(kDeclaration) + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + kCourseFields
                             + "<FIELD attrname=\"N\" fieldtype=\"i2\"/></FIELDS><PARAMS";
    const auto packet = [&](const std::string& rows, const std::string& log = "") {
        return head + (log.empty() ? "" : " CHANGE_LOG=\"" + log + "\"") + "/></METADATA><ROWDATA>" + rows
               + "</ROWDATA></DATAPACKET>";
    };
    const std::string row = "<ROW Categories=\"Fruits\" Produits=\"Pommes\" Prix=\"2.5\" Qte=\"3\"/>";
    // These are mostly judged by agreement alone: what N="70000" gives in an i2 column, or which
    // of two Categories attributes wins, only has to be the same both ways. The fourth entry is
    // also used by its index after the loop, so entries must not be inserted before it.
    const std::string variants[] = {
        packet(row + row),
        packet(" \t\r\n" + row + "\n  " + row + "\r\n"),
        packet("<ROW RowState=\"4\" Categories=\"Fruits\" Prix=\"12.5\"/><ROW RowState=\"8\" Categories=\"L\xE9gumes\"/>",
               "1 0 4 2 1 8"),
        packet("<ROW Produits=\"Cr\xE8me &amp; &quot;lait&quot; &#233;&#x20AC;&bogus;&#;&\" Categories='it\"s'/>"),
        packet("<ROW Categories=\"\" Produits=\"\"/><ROW/><ROW  Qte=\"7\"\t/>"),
        packet("<ROW Categories=\"a\" Categories=\"b\" Other=\"x\" Prix=\"1\" Prix=\"2\"/>"),
        packet("<ROW Qte=\"1\" Prix=\"2\" Produits=\"p\" Categories=\"c\"/>"),
        packet("<ROW N=\"70000\" Prix=\"1e3\" Qte=\"abc\"/><ROW N=\"-2.7\" Prix=\"&#49;.5\"/>"),
        packet("<ROW Categories=\"a > b\" Produits=\"tab\there\r\nand\x01\x7f\"/>"),
        // Forms the scan leaves to the tree.
        packet(row + "<!-- c -->" + row),
        packet("<ROW Categories=\"a\"></ROW>" + row),
        packet("<ROW Categories=\"a\"><x/></ROW>"),
        packet("<OTHER Categories=\"a\"/>" + row),
        packet("<ROW Categories = \"a\"/>"),
        packet("<ROW Categories=\"a\"Produits=\"b\"/>"),
        packet("<ROWX Categories=\"a\"/>"),
        packet("<ROW Categories=\"a<b\"/>"),
        packet("<ROW Categories=\"a\" _x:y=\"b\" \xC3\xA9=\"c\"/>"),
        packet(row + "<![CDATA[ x ]]>"),
        packet(row + "<?pi x?>" + row),
        packet(row + "text"),
        packet(row + "\x01"),
        packet(row + "</ROWDATA><ROWDATA>" + row),
        packet("<ROW Categories=\"a\"/>", "1 0 4"),
        // Errors.
        packet("<ROW RowState=\"300\" Categories=\"a\"/>"),
        packet("<ROW RowState=\"x\"/>"),
        packet(row, "2 0 4"),
        packet("<ROW Categories=\"a/>"),
        packet("<ROW Categories=\"a\""),
        packet(std::string("<ROW Categories=\"a\0b\"/>", 24)),
        head + "/></METADATA><ROWDATA>" + row + "</ROWDATA >" + "</DATAPACKET>",
        head + "/></METADATA><ROWDATA>" + row + "</ROWDATA></DATAPACKET><x/>",
        head + "/></METADATA><ROWDATA>" + row + "</ROWDATA>",
        head + "/></METADATA><ROWDATA>" + row + "</ROWDATA></DATAPACKET",
        head + "/></METADATA><ROWDATA>" + row,
        head + "/><ROWDATA>" + row + "</ROWDATA></METADATA><ROWDATA>" + row + "</ROWDATA></DATAPACKET>",
        head + "/></METADATA><!-- <ROWDATA> --><ROWDATA>" + row + "</ROWDATA></DATAPACKET>",
        head + "/></METADATA><ROWDATA>" + row + "</ROWDATA><!-- </ROWDATA> --></DATAPACKET>",
        std::string(kDeclaration) + "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"C\"/></FIELDS></METADATA><ROWDATA>"
            + row + "</ROWDATA></DATAPACKET>",
        std::string(kDeclaration) + "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"C\"/></FIELDS></METADATA><ROWDATA>"
            + "<ROW C=\"a\"></ROWDATA></DATAPACKET>",
        // UTF-8: references and bytes above ASCII are decoded, in both quotes.
        "\xEF\xBB\xBF<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"C\" fieldtype=\"string\" WIDTH=\"30\"/></FIELDS>"
        "</METADATA><ROWDATA><ROW C=\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC &amp;\"/><ROW C='\xE2\x80\x99'/></ROWDATA></DATAPACKET>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET><METADATA><FIELDS><FIELD attrname=\"C\" fieldtype=\"string\""
        " WIDTH=\"30\"/></FIELDS></METADATA><ROWDATA><ROW C=\"\xC3\xA9\"/></ROWDATA></DATAPACKET>",
    };
    // The bytes are taken by value, so each reading gets its own buffer and the second starts from
    // the same text whatever the first did to it. The result holds either the packet or the
    // error's message.
    const auto read = [](std::string bytes, XmlRowReading how) -> std::variant<DataPacket, std::string> {
        try {
            return dataPacket(readXmlPacketInPlace(bytes, how));
        } catch (const DatabaseError& e) {
            return std::string(e.what());
        }
    };
    for (const std::string& bytes : variants) {
        const auto plain = read(bytes, XmlRowReading::PlainWhenPossible);
        const auto tree = read(bytes, XmlRowReading::TreeOnly);
        // The index says whether a reading ended in a packet or an error. A difference stops the
        // test here, before std::get asks one of them for the wrong alternative.
        ASSERT_EQ(plain.index(), tree.index()) << bytes;
        if (const auto* error = std::get_if<std::string>(&tree))
            EXPECT_EQ(std::get<std::string>(plain), *error) << bytes;
        else
            expectSamePacket(std::get<DataPacket>(plain), std::get<DataPacket>(tree));
    }
    // The plain rows themselves, against what they hold.
    const DataPacket p = std::get<DataPacket>(read(variants[3], XmlRowReading::PlainWhenPossible));
    // The row has Produits first and Categories in single quotes, which lets the double quote
    // stand unescaped. The values still come in field order, and the three columns that were not
    // named are null.
    EXPECT_EQ(p.rows.at(0), (Row{std::string("it\"s"), std::string("Cr\xE8me & \"lait\" \xE9\x80&bogus;&#;&"), Value{},
                                 Value{}, Value{}}));
    // References across the scan's sixteen-byte blocks, and cut short at a value's end.
    struct Case {
        std::string raw, text;
    };
    // In the first case the reference starts after fifteen characters and runs across the
    // sixteenth. A known name without its semicolon, as in "x&amp", stays as typed, also when the
    // value ends right there.
    const Case cases[] = {
        {"0123456789abcde&amp;0123456789abcd&quot;x", "0123456789abcde&0123456789abcd\"x"},
        {"&lt;&gt;&apos;&quot;&amp;&#65;&#x42;", "<>'\"&AB"},
        {"x&amp", "x&amp"},
        {"&quot", "&quot"},
        {"&ampx;&am;&", "&ampx;&am;&"},
        {std::string(40, 'a') + "&amp;", std::string(40, 'a') + "&"},
    };
    for (const Case& c : cases) {
        const DataPacket one = std::get<DataPacket>(read(packet("<ROW Produits=\"" + c.raw + "\"/>"),
                                                         XmlRowReading::PlainWhenPossible));
        // Produits is the second field, hence index 1; Categories is null in these rows.
        EXPECT_EQ(std::get<std::string>(one.rows.at(0).at(1)), c.text) << c.raw;
    }
}
