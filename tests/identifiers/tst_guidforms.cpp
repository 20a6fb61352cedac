// The written forms of an identifier: every form in both cases against a fixed table, reading
// back what was written, and reading what a person types or pastes.
#include "identifiers/GuidForms.h"
#include "identifiers/GuidReader.h"

#include <QTest>
#include <string>

using namespace identifiers;

// QTest::addColumn and QFETCH take only types the meta-type system knows, so the octet record, the
// form enum and the optional form must be declared before the tables below can hold them.
Q_DECLARE_METATYPE(identifiers::GuidForm)
Q_DECLARE_METATYPE(identifiers::GuidOctets)
Q_DECLARE_METATYPE(std::optional<identifiers::GuidForm>)

namespace {

// The expected lines were written by Python's uuid module (str(), .hex, .fields, .bytes), an
// independent reference, for 0f8fad5b-d9cb-469f-a165-70867728950e and for a record whose
// every digit position holds a different digit.
constexpr GuidOctets example{0x0f, 0x8f, 0xad, 0x5b, 0xd9, 0xcb, 0x46, 0x9f,
                             0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e};
// In the record's third group the octets 06 17 show as "0617", so the table also checks that a
// leading zero digit is kept in every form, including C's "0x0617".
constexpr GuidOctets second{0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5, 0x06, 0x17,
                            0x82, 0x93, 0xa4, 0xb5, 0xc6, 0xd7, 0xe8, 0xf9};

// The C initializer of example, and every Unicode space separator but U+0020 (UTF-8).
constexpr char cExample[] =
    "{ 0x0f8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e } }";
// Both readsWhatPeopleType rows that use these bytes expect them to count as blanks, once before a
// bare identifier and once after a quoted one.
constexpr char everyUnicodeSpace[] =
    "\xc2\xa0\xe1\x9a\x80\xe2\x80\x80\xe2\x80\x81\xe2\x80\x82\xe2\x80\x83\xe2\x80\x84"
    "\xe2\x80\x85\xe2\x80\x86\xe2\x80\x87\xe2\x80\x88\xe2\x80\x89\xe2\x80\x8a\xe2\x80\xaf"
    "\xe2\x81\x9f\xe3\x80\x80";

// The values are streamed in the order AddTable declares its columns (octets, form, upper, line),
// so that order must stay the same in both places or QFETCH reads the wrong column.
void Row(const char *name, const GuidOctets &octets, GuidForm form, bool upper, const char *line)
{
    QTest::newRow(name) << octets << form << upper << QByteArray(line);
}

// writesEachForm and readsBackEachForm share this one table: two records, each written in six
// forms, once in lower and once in upper case, giving 24 rows.
void AddTable()
{
    // The column names here are the names QFETCH uses in writesEachForm and readsBackEachForm; a
    // renamed column breaks both tests.
    QTest::addColumn<GuidOctets>("octets");
    QTest::addColumn<GuidForm>("form");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<QByteArray>("line");
    // The registry form is the plain form in braces, so its 36 characters grow to 38; the hex form
    // drops the four dashes and is 32.
    Row("registry lower example", example, GuidForm::Registry, false,
        "{0f8fad5b-d9cb-469f-a165-70867728950e}");
    Row("plain lower example", example, GuidForm::Plain, false,
        "0f8fad5b-d9cb-469f-a165-70867728950e");
    Row("hex lower example", example, GuidForm::Hex, false, "0f8fad5bd9cb469fa16570867728950e");
    // "urn:uuid:" adds nine characters to the plain form, so the line is 45 long, and
    // GuidTextLength must predict that too.
    Row("urn lower example", example, GuidForm::Urn, false,
        "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e");
    // In the C form the first number has eight digits, the next two have four, and the last eight
    // are single octets of two digits each, nested in an inner brace pair.
    Row("c lower example", example, GuidForm::C, false,
        "{ 0x0f8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e } }");
    // GuidText here gets no name, and the declaring forms then write "<<name>>" where the name
    // goes; cIdentifiers shows that placeholder is not itself a C identifier.
    Row("define lower example", example, GuidForm::Define, false,
        "DEFINE_GUID(<<name>>, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, "
        "0x95, 0x0e);");
    Row("registry upper example", example, GuidForm::Registry, true,
        "{0F8FAD5B-D9CB-469F-A165-70867728950E}");
    Row("plain upper example", example, GuidForm::Plain, true,
        "0F8FAD5B-D9CB-469F-A165-70867728950E");
    Row("hex upper example", example, GuidForm::Hex, true, "0F8FAD5BD9CB469FA16570867728950E");
    // Upper case raises only the hex digits: "urn:uuid:" stays lower in this row, and the "0x"
    // prefixes in the C and DEFINE_GUID rows stay lower as well.
    Row("urn upper example", example, GuidForm::Urn, true,
        "urn:uuid:0F8FAD5B-D9CB-469F-A165-70867728950E");
    Row("c upper example", example, GuidForm::C, true,
        "{ 0x0F8FAD5B, 0xD9CB, 0x469F, { 0xA1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0E } }");
    Row("define upper example", example, GuidForm::Define, true,
        "DEFINE_GUID(<<name>>, 0x0F8FAD5B, 0xD9CB, 0x469F, 0xA1, 0x65, 0x70, 0x86, 0x77, 0x28, "
        "0x95, 0x0E);");
    Row("registry lower second", second, GuidForm::Registry, false,
        "{a0b1c2d3-e4f5-0617-8293-a4b5c6d7e8f9}");
    Row("plain lower second", second, GuidForm::Plain, false,
        "a0b1c2d3-e4f5-0617-8293-a4b5c6d7e8f9");
    Row("hex lower second", second, GuidForm::Hex, false, "a0b1c2d3e4f506178293a4b5c6d7e8f9");
    Row("urn lower second", second, GuidForm::Urn, false,
        "urn:uuid:a0b1c2d3-e4f5-0617-8293-a4b5c6d7e8f9");
    Row("c lower second", second, GuidForm::C, false,
        "{ 0xa0b1c2d3, 0xe4f5, 0x0617, { 0x82, 0x93, 0xa4, 0xb5, 0xc6, 0xd7, 0xe8, 0xf9 } }");
    Row("define lower second", second, GuidForm::Define, false,
        "DEFINE_GUID(<<name>>, 0xa0b1c2d3, 0xe4f5, 0x0617, 0x82, 0x93, 0xa4, 0xb5, 0xc6, 0xd7, "
        "0xe8, 0xf9);");
    Row("registry upper second", second, GuidForm::Registry, true,
        "{A0B1C2D3-E4F5-0617-8293-A4B5C6D7E8F9}");
    Row("plain upper second", second, GuidForm::Plain, true,
        "A0B1C2D3-E4F5-0617-8293-A4B5C6D7E8F9");
    Row("hex upper second", second, GuidForm::Hex, true, "A0B1C2D3E4F506178293A4B5C6D7E8F9");
    Row("urn upper second", second, GuidForm::Urn, true,
        "urn:uuid:A0B1C2D3-E4F5-0617-8293-A4B5C6D7E8F9");
    Row("c upper second", second, GuidForm::C, true,
        "{ 0xA0B1C2D3, 0xE4F5, 0x0617, { 0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9 } }");
    Row("define upper second", second, GuidForm::Define, true,
        "DEFINE_GUID(<<name>>, 0xA0B1C2D3, 0xE4F5, 0x0617, 0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, "
        "0xE8, 0xF9);");
}

// The style is built from the form and case alone, and the std::string result is turned into bytes
// so that QCOMPARE can match it byte for byte against the table's line column.
QByteArray Written(const GuidOctets &octets, GuidForm form, bool upper)
{
    return QByteArray::fromStdString(GuidText(octets, {form, upper}));
}

} // namespace

// QtTest runs each slot once for every row of the slot with the same name plus _data, fetching
// that row's columns with QFETCH.
class TestGuidForms : public QObject {
    Q_OBJECT

private slots:
    // The writing test and the reading test both get every row of the shared table.
    void writesEachForm_data() { AddTable(); }
    void writesEachForm();
    void readsBackEachForm_data() { AddTable(); }
    void readsBackEachForm();
    void defaultCaseAndNames_data();
    void defaultCaseAndNames();
    void formNamedInAnyCase_data();
    void formNamedInAnyCase();
    void declaringFormsWriteTheGivenName_data();
    void declaringFormsWriteTheGivenName();
    void readsWhatPeopleType_data();
    void readsWhatPeopleType();
    void refusesAnythingElse_data();
    void refusesAnythingElse();
    void cIdentifiers_data();
    void cIdentifiers();
};

// Besides the text, GuidTextLength must give its exact size from the style alone, without writing:
// 38 for a registry row, 45 for an urn row, 32 for a hex row.
void TestGuidForms::writesEachForm()
{
    QFETCH(GuidOctets, octets);
    QFETCH(GuidForm, form);
    QFETCH(bool, upper);
    QFETCH(QByteArray, line);
    QCOMPARE(Written(octets, form, upper), line);
    QCOMPARE(GuidTextLength({form, upper}), std::size_t(line.size()));
}

// Round trip: whatever GuidText writes for a row must read back as that row's octets, so a change
// to the writer that the reader cannot follow fails here.
void TestGuidForms::readsBackEachForm()
{
    QFETCH(GuidOctets, octets);
    QFETCH(GuidForm, form);
    QFETCH(bool, upper);
    const std::optional<GuidOctets> read = ReadGuid(GuidText(octets, {form, upper}));
    QVERIFY(read.has_value());
    QCOMPARE(*read, octets);
}

// Of the six forms listed, registry is the one written in upper case by default; each name must
// also map back to its form through GuidFormNamed.
void TestGuidForms::defaultCaseAndNames_data()
{
    QTest::addColumn<GuidForm>("form");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("upper");
    QTest::newRow("registry") << GuidForm::Registry << QByteArray("registry") << true;
    QTest::newRow("plain") << GuidForm::Plain << QByteArray("plain") << false;
    QTest::newRow("hex") << GuidForm::Hex << QByteArray("hex") << false;
    QTest::newRow("urn") << GuidForm::Urn << QByteArray("urn") << false;
    QTest::newRow("c") << GuidForm::C << QByteArray("c") << false;
    QTest::newRow("define") << GuidForm::Define << QByteArray("define") << false;
}

// The three checks tie a form to its default case, to its name, and to the form found again from
// that name.
void TestGuidForms::defaultCaseAndNames()
{
    QFETCH(GuidForm, form);
    QFETCH(QByteArray, name);
    QFETCH(bool, upper);
    QCOMPARE(UpperByDefault(form), upper);
    QCOMPARE(QByteArray::fromStdString(std::string(GuidFormName(form))), name);
    QCOMPARE(GuidFormNamed(name.toStdString()), std::optional<GuidForm>(form));
}

// Matching ignores case but is otherwise exact: a prefix, an extra letter or a trailing blank
// finds no form.
void TestGuidForms::formNamedInAnyCase_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<std::optional<GuidForm>>("form");
    QTest::newRow("capitalised") << QByteArray("Registry") << std::optional(GuidForm::Registry);
    QTest::newRow("all capitals") << QByteArray("PLAIN") << std::optional(GuidForm::Plain);
    QTest::newRow("one letter") << QByteArray("C") << std::optional(GuidForm::C);
    QTest::newRow("mixed") << QByteArray("dEfInE") << std::optional(GuidForm::Define);
    QTest::newRow("empty") << QByteArray("") << std::optional<GuidForm>();
    QTest::newRow("a beginning") << QByteArray("reg") << std::optional<GuidForm>();
    QTest::newRow("longer") << QByteArray("hexx") << std::optional<GuidForm>();
    QTest::newRow("blank after") << QByteArray("urn ") << std::optional<GuidForm>();
    // A letter outside A-Z is never lowered into a name ('[' is 'Z' + 1, '{' is 'z' + 1).
    QTest::newRow("next to Z") << QByteArray("[") << std::optional<GuidForm>();
}

void TestGuidForms::formNamedInAnyCase()
{
    QFETCH(QByteArray, name);
    QFETCH(std::optional<GuidForm>, form);
    QCOMPARE(GuidFormNamed(name.toStdString()), form);
}

// The two declaring forms write a statement around the octets: DEFINE_GUID with the name as its
// first argument, and C as a static const GUID initialised with the braced form.
void TestGuidForms::declaringFormsWriteTheGivenName_data()
{
    QTest::addColumn<GuidForm>("form");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("define") << GuidForm::Define
                            << QByteArray("DEFINE_GUID(CLSID_Stamp, 0x0F8FAD5B, 0xD9CB, 0x469F, "
                                          "0xA1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0E);");
    QTest::newRow("c declares a constant")
        << GuidForm::C
        << QByteArray("static const GUID CLSID_Stamp = { 0x0F8FAD5B, 0xD9CB, 0x469F, { 0xA1, "
                      "0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0E } };");
}

// Here the style gives upper case and a real name, which GuidTextLength must count as well.
void TestGuidForms::declaringFormsWriteTheGivenName()
{
    QFETCH(GuidForm, form);
    QFETCH(QByteArray, line);
    // DeclaresName must be true for both forms, or the name given in the style would have no place
    // in the text.
    QVERIFY(DeclaresName(form));
    // The name in the style has to pass IsCIdentifier; the cIdentifiers table accepts
    // "CLSID_Stamp".
    const GuidStyle style{form, true, "CLSID_Stamp"};
    const std::string text = GuidText(example, style);
    QCOMPARE(QByteArray::fromStdString(text), line);
    QCOMPARE(GuidTextLength(style), text.size());
    // Only the DEFINE_GUID statement is read back here; the C declaration line is not passed to
    // ReadGuid in this test.
    if (form == GuidForm::Define)
        QCOMPARE(ReadGuid(text), std::optional<GuidOctets>(example));
    // Bulk output writes the same.
    std::string lines(2 * (text.size() + 1), '\0');
    // WriteGuidLines is given the first octet of the first record and a count of two, and reads
    // the records one after the other.
    const GuidOctets twice[2] = {example, example};
    // The buffer holds two lines of the text length plus a newline and no terminator, so for a
    // line of L bytes the returned end must be exactly 2L + 2 bytes past the start.
    QCOMPARE(WriteGuidLines(lines.data(), twice[0].data(), 2, style), lines.data() + lines.size());
    QCOMPARE(QByteArray::fromStdString(lines), line + "\n" + line + "\n");
}

// Every row here must read as the example record, so each adds one kind of slack the reader must
// allow: blanks, mixed case, quotes, one trailing comma or semicolon, and C syntax variants.
void TestGuidForms::readsWhatPeopleType_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("blanks around") << QByteArray(" \t{0F8FAD5B-D9CB-469F-A165-70867728950E}  ");
    QTest::newRow("mixed case") << QByteArray("{0f8FAD5b-D9cb-469F-a165-70867728950E}");
    QTest::newRow("plain mixed") << QByteArray("0F8fad5b-d9cb-469f-A165-70867728950e\t");
    QTest::newRow("hex upper") << QByteArray("  0F8FAD5BD9CB469FA16570867728950E");
    QTest::newRow("urn prefix in capitals")
        << QByteArray("URN:UUID:0f8fad5b-d9cb-469f-a165-70867728950e");
    QTest::newRow("c without blanks")
        << QByteArray("{0x0f8fad5b,0xd9cb,0x469f,{0xa1,0x65,0x70,0x86,0x77,0x28,0x95,0x0e}}");
    QTest::newRow("c with wide blanks and 0X")
        << QByteArray("  {  0X0F8FAD5B ,\t0xd9cb , 0x469f , {0xA1, 0x65,0x70, 0x86, 0x77, "
                      "0x28, 0x95, 0x0e }  }  ");
    // Numbers in the C form may drop leading zeros: 0xf8fad5b still fills the first field and 0xe
    // the last octet.
    QTest::newRow("c short numbers") << QByteArray(
        "{ 0xf8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0xe } }");
    // The name inside DEFINE_GUID may be any C identifier, and the closing semicolon is optional.
    QTest::newRow("define, other name, no semicolon")
        << QByteArray("DEFINE_GUID( IID_Thing,0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, "
                      "0x86, 0x77, 0x28, 0x95, 0x0e )");
    QTest::newRow("define, blank before semicolon")
        << QByteArray("DEFINE_GUID(_x, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, "
                      "0x77, 0x28, 0x95, 0x0e) ;");
    // Copied out of code and web pages.
    QTest::newRow("c ending a declaration") << QByteArray(cExample) + ";";
    QTest::newRow("c in a list, blank before the comma") << QByteArray(cExample) + " ,\r\n";
    QTest::newRow("c indented, no blanks, comma")
        << QByteArray("\t\t{0x0f8fad5b,0xd9cb,0x469f,{0xa1,0x65,0x70,0x86,0x77,0x28,0x95,0x0e}},");
    QTest::newRow("plain in double quotes")
        << QByteArray("\"0f8fad5b-d9cb-469f-a165-70867728950e\"");
    QTest::newRow("registry in single quotes")
        << QByteArray("'{0F8FAD5B-D9CB-469F-A165-70867728950E}'");
    QTest::newRow("hex in quotes, blanks outside")
        << QByteArray("  '0f8fad5bd9cb469fa16570867728950e'\r\n");
    QTest::newRow("urn in double quotes")
        << QByteArray("\"urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e\"");
    QTest::newRow("no-break spaces around")
        << QByteArray("\xc2\xa0{0F8FAD5B-D9CB-469F-A165-70867728950E}\xc2\xa0\xc2\xa0");
    QTest::newRow("every Unicode space before, CR LF after")
        << QByteArray(everyUnicodeSpace) + "0f8fad5b-d9cb-469f-a165-70867728950e\r\n";
    QTest::newRow("every Unicode space after a quoted identifier")
        << QByteArray("\"0f8fad5b-d9cb-469f-a165-70867728950e\"") + everyUnicodeSpace;
    QTest::newRow("ideographic spaces round the quotes")
        << QByteArray("\xe3\x80\x80'0f8fad5bd9cb469fa16570867728950e'\xe3\x80\x80");
    QTest::newRow("c with no-break spaces between the parts")
        << QByteArray("{\xc2\xa0"
                      "0x0f8fad5b,\xe2\x80\xaf"
                      "0xd9cb, 0x469f, { 0xa1, 0x65, 0x70, "
                      "0x86, 0x77, 0x28, 0x95, 0x0e } };");
    QTest::newRow("vertical tab and form feed")
        << QByteArray("\v\f0f8fad5b-d9cb-469f-a165-70867728950e\f");
    // Any form in a list or a statement, quoted or not, and the braced and urn variants.
    QTest::newRow("comma after a quoted identifier")
        << QByteArray("\"0f8fad5b-d9cb-469f-a165-70867728950e\",");
    QTest::newRow("semicolon after the plain form")
        << QByteArray("0f8fad5b-d9cb-469f-a165-70867728950e;");
    QTest::newRow("comma after the registry form")
        << QByteArray("{0F8FAD5B-D9CB-469F-A165-70867728950E},");
    QTest::newRow("define, comma after it")
        << QByteArray("DEFINE_GUID(x, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, "
                      "0x77, 0x28, 0x95, 0x0e),");
    QTest::newRow("registry in single quotes, semicolon")
        << QByteArray("'{0F8FAD5B-D9CB-469F-A165-70867728950E}';");
    QTest::newRow("hex, blank before the comma")
        << QByteArray("0f8fad5bd9cb469fa16570867728950e ,");
    // The 32-digit hex form is also accepted in braces, and the urn prefix in the next rows takes
    // the braced and the 32-digit forms too.
    QTest::newRow("32 digits in braces") << QByteArray("{0F8FAD5BD9CB469FA16570867728950E}");
    QTest::newRow("urn with braces")
        << QByteArray("urn:uuid:{0F8FAD5B-D9CB-469F-A165-70867728950E}");
    QTest::newRow("urn with the 32 digits")
        << QByteArray("urn:uuid:0f8fad5bd9cb469fa16570867728950e");
    // The eleven numbers are also read with no inner braces around the last eight, as DEFINE_GUID
    // lists them.
    QTest::newRow("eleven numbers without inner braces") << QByteArray(
        "{0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e},");
    QTest::newRow("c with blanks around every comma and brace")
        << QByteArray("{ 0x0f8fad5b , 0xd9cb , 0x469f , { 0xa1 , 0x65 , 0x70 , 0x86 , 0x77 , 0x28 "
                      ", 0x95 , 0x0e } } ;");
    QTest::newRow("c over several lines")
        << QByteArray("{ 0x0f8fad5b, 0xd9cb, 0x469f,\n  { 0xa1, 0x65, 0x70, 0x86,\r\n 0x77, 0x28, "
                      "0x95, 0x0e } }");
    // C's integer suffixes (L, U and ul here) after a number are skipped rather than rejected.
    QTest::newRow("define with C's integer suffixes")
        << QByteArray("DEFINE_GUID(IID_X, 0x0f8fad5bL, 0xd9cbU, 0x469f, 0xa1, 0x65, 0x70, 0x86, "
                      "0x77, 0x28, 0x95, 0x0eul);");
    // A byte order mark counts as one more blank, both before the text and between the parts of a
    // C form.
    QTest::newRow("byte order mark before, a blank like the others")
        << QByteArray("\xef\xbb\xbf"
                      "0f8fad5b-d9cb-469f-a165-70867728950e");
    QTest::newRow("byte order marks inside a c form")
        << QByteArray("{\xef\xbb\xbf"
                      "0x0f8fad5b,\xef\xbb\xbf"
                      "0xd9cb, 0x469f, { 0xa1, 0x65, 0x70, "
                      "0x86, 0x77, 0x28, 0x95, 0x0e } }");
}

void TestGuidForms::readsWhatPeopleType()
{
    QFETCH(QByteArray, text);
    QCOMPARE(ReadGuid(text.toStdString()), std::optional<GuidOctets>(example));
}

// Every row must give std::nullopt; many sit just past a rule that readsWhatPeopleType accepts, to
// fix where that rule ends.
void TestGuidForms::refusesAnythingElse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("blanks") << QByteArray("   ");
    QTest::newRow("a note") << QByteArray("build 42 notes");
    // A registry form needs both braces, and nothing but blanks, quotes or one separator may
    // follow it.
    QTest::newRow("registry missing brace") << QByteArray("{0F8FAD5B-D9CB-469F-A165-70867728950E");
    QTest::newRow("registry with text after")
        << QByteArray("{0F8FAD5B-D9CB-469F-A165-70867728950E} x");
    QTest::newRow("two identifiers")
        << QByteArray("0f8fad5bd9cb469fa16570867728950e 0f8fad5bd9cb469fa16570867728950e");
    // The dashes of the plain form have fixed places, so a digit moved across a dash is refused
    // even though the count of digits is right.
    QTest::newRow("plain, dash misplaced") << QByteArray("0f8fad5bd-9cb-469f-a165-70867728950e");
    QTest::newRow("plain, non-hex digit") << QByteArray("0f8fad5g-d9cb-469f-a165-70867728950e");
    QTest::newRow("hex, one short") << QByteArray("0f8fad5bd9cb469fa16570867728950");
    QTest::newRow("hex, one long") << QByteArray("0f8fad5bd9cb469fa16570867728950e0");
    QTest::newRow("urn, other namespace")
        << QByteArray("urn:isbn:0f8fad5b-d9cb-469f-a165-70867728950e");
    // Each octet of the C form must fit in two hex digits, and all numbers must be written in hex:
    // decimal 14 is refused where 0x0e is read.
    QTest::newRow("c, octet too wide") << QByteArray(
        "{ 0x0f8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x165, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e } }");
    QTest::newRow("c, seven octets") << QByteArray(
        "{ 0x0f8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95 } }");
    QTest::newRow("c, decimal number") << QByteArray(
        "{ 0x0f8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 14 } }");
    QTest::newRow("c, closing brace missing") << QByteArray(
        "{ 0x0f8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e }");
    QTest::newRow("define, name not an identifier")
        << QByteArray("DEFINE_GUID(1st, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, "
                      "0x77, 0x28, 0x95, 0x0e);");
    // Form names are matched in any case, but the DEFINE_GUID macro must be written in capitals.
    QTest::newRow("define, lower-case macro")
        << QByteArray("define_guid(x, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, "
                      "0x77, 0x28, 0x95, 0x0e);");
    QTest::newRow("define, without name")
        << QByteArray("DEFINE_GUID(0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, "
                      "0x77, 0x28, 0x95, 0x0e);");
    // Quotes must come as a matching pair, tight against the identifier, once, and around a bare
    // form only: the C and DEFINE_GUID forms are refused when quoted.
    QTest::newRow("opening quote only") << QByteArray("\"0f8fad5b-d9cb-469f-a165-70867728950e");
    QTest::newRow("closing quote only") << QByteArray("0f8fad5b-d9cb-469f-a165-70867728950e'");
    QTest::newRow("quotes that differ") << QByteArray("\"0f8fad5b-d9cb-469f-a165-70867728950e'");
    QTest::newRow("a quote alone") << QByteArray("\"");
    QTest::newRow("empty quotes") << QByteArray("''");
    QTest::newRow("quotes twice") << QByteArray("\"\"0f8fad5b-d9cb-469f-a165-70867728950e\"\"");
    QTest::newRow("blank inside the quotes")
        << QByteArray("\" 0f8fad5b-d9cb-469f-a165-70867728950e\"");
    QTest::newRow("c initializer in quotes") << QByteArray("\"") + cExample + "\"";
    QTest::newRow("define in quotes")
        << QByteArray("'DEFINE_GUID(x, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, "
                      "0x77, 0x28, 0x95, 0x0e)'");
    QTest::newRow("text after the closing quote")
        << QByteArray("'0f8fad5b-d9cb-469f-a165-70867728950e' x");
    // At most one separator may end the text: a second semicolon, a comma after DEFINE_GUID's own
    // semicolon, or a comma and a semicolon together are refused.
    QTest::newRow("c, two semicolons") << QByteArray(cExample) + ";;";
    QTest::newRow("define, its own semicolon and a comma")
        << QByteArray("DEFINE_GUID(x, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, "
                      "0x77, 0x28, 0x95, 0x0e);,");
    QTest::newRow("plain, two commas") << QByteArray("0f8fad5b-d9cb-469f-a165-70867728950e,,");
    QTest::newRow("comma inside the quotes")
        << QByteArray("\"0f8fad5b-d9cb-469f-a165-70867728950e,\"");
    QTest::newRow("32 digits in braces, one short")
        << QByteArray("{0F8FAD5BD9CB469FA16570867728950}");
    QTest::newRow("eleven numbers, ten given")
        << QByteArray("{0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95}");
    QTest::newRow("c, number with a letter after it") << QByteArray(
        "{ 0x0f8fad5bg, 0xd9cb, 0x469f, { 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e } }");
    QTest::newRow("c, comma and semicolon") << QByteArray(cExample) + ",;";
    QTest::newRow("c, text after the semicolon") << QByteArray(cExample) + "; x";
    QTest::newRow("c, colon after it") << QByteArray(cExample) + ":";
    // Only the listed spaces count as blanks: U+200B is refused, and so are a UTF-8 sequence cut
    // short and a lone Latin-1 byte.
    QTest::newRow("zero-width space before") << QByteArray("\xe2\x80\x8b"
                                                           "0f8fad5b-d9cb-469f-a165-70867728950e");
    QTest::newRow("no-break space cut short after")
        << QByteArray("0f8fad5b-d9cb-469f-a165-70867728950e\xc2");
    QTest::newRow("no-break space in Latin-1, not UTF-8")
        << QByteArray("\xa0"
                      "0f8fad5b-d9cb-469f-a165-70867728950e\xa0");
    QTest::newRow("U+200B, just past the Unicode spaces")
        << QByteArray("0f8fad5b-d9cb-469f-a165-70867728950e\xe2\x80\x8b");
    // Blanks are allowed around the identifier and between C parts, never inside the plain form.
    QTest::newRow("no-break space inside the plain form")
        << QByteArray("0f8fad5b-d9cb-469f-a165\xc2\xa0-70867728950e");
}

void TestGuidForms::refusesAnythingElse()
{
    QFETCH(QByteArray, text);
    QCOMPARE(ReadGuid(text.toStdString()), std::nullopt);
}

// A C identifier here is ASCII only: a letter or underscore, then letters, digits or underscores,
// and never empty.
void TestGuidForms::cIdentifiers_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("letters") << QByteArray("CLSID_Stamp") << true;
    QTest::newRow("underscore first, digits") << QByteArray("_x9") << true;
    QTest::newRow("one letter") << QByteArray("x") << true;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("digit first") << QByteArray("9x") << false;
    QTest::newRow("dash") << QByteArray("a-b") << false;
    QTest::newRow("blank") << QByteArray("a b") << false;
    QTest::newRow("non-ASCII letter") << QByteArray("na\xc3\xafve") << false;
    QTest::newRow("default placeholder") << QByteArray("<<name>>") << false;
}

void TestGuidForms::cIdentifiers()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, valid);
    QCOMPARE(IsCIdentifier(name.toStdString()), valid);
}

// The tests only call functions and build no widgets, so no application object is made; the moc
// file is included because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestGuidForms)
#include "tst_guidforms.moc"
