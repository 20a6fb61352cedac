// The reader of identifiers in text: where each form is found and what is told about it, what
// is no identifier though it looks like one, the entries of a list, what a search or an entry
// leaves to the text still to come, and which characters are blanks.
#include "identifiers/Characters.h"
#include "identifiers/GuidReader.h"

#include <QTest>
#include <string_view>

using namespace identifiers;

// Tests the identifier reader: FindGuid searching text, ReadOneGuid and ReadGuid taking text that
// must hold one identifier, ReadEntry cutting a line into entries, and BlankAt measuring blanks.
// Each slot with a _data partner gets its rows through QFETCH, and most rows build text around the
// shared samples below, so every identifier found is expected to decode to the octets in example.
// View and Part connect QByteArray to the reader's string_view and byte offsets. EveryOne and
// Entries repeat FindGuid and ReadEntry across a whole text, so one comparison covers every match
// or entry.
Q_DECLARE_METATYPE(identifiers::GuidForm)

namespace {

// The sixteen octets that plain, hex, registry, cForm, elevenNumbers and define all spell, so any
// row built from them must decode to this value.
constexpr GuidOctets example{0x0f, 0x8f, 0xad, 0x5b, 0xd9, 0xcb, 0x46, 0x9f,
                             0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e};
const QByteArray plain = "0f8fad5b-d9cb-469f-a165-70867728950e";
const QByteArray hex = "0f8fad5bd9cb469fa16570867728950e";
const QByteArray registry = "{0F8FAD5B-D9CB-469F-A165-70867728950E}";
// The same octets as one 32-bit number, two 16-bit numbers and eight single bytes; elevenNumbers
// writes the same eleven numbers without the inner braces, and define puts them after a symbol.
const QByteArray cForm =
    "{ 0x0f8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e } }";
const QByteArray elevenNumbers =
    "{0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e}";
const QByteArray define = "DEFINE_GUID(IID_Foo, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, "
                          "0x86, 0x77, 0x28, 0x95, 0x0e);";
// A no-break space, an ideographic space and a byte order mark, in UTF-8.
const QByteArray nbsp = "\xc2\xa0", ideographic = "\xe3\x80\x80", bom = "\xef\xbb\xbf";

// Only points into text without copying, so the view is valid only while that QByteArray lives and
// stays unchanged.
std::string_view View(const QByteArray &text)
{
    return {text.constData(), std::size_t(text.size())};
}

// Cuts the half-open byte range [begin, end) that the reader reports; for example, begin 4 and end
// 8 give four bytes.
QByteArray Part(const QByteArray &text, std::size_t begin, std::size_t end)
{
    return text.mid(qsizetype(begin), qsizetype(end - begin));
}

// Every identifier FindGuid finds in text, as written there.
QList<QByteArray> EveryOne(const QByteArray &text)
{
    // Collects the text of each match in order, so a test compares the whole list at once.
    QList<QByteArray> found;
    // Each search starts where the previous match ended, so one match is never counted twice, and
    // the loop ends at the first search that finds nothing.
    for (std::size_t at = 0;;) {
        const SearchResult result = FindGuid(View(text), at);
        if (!result.found)
            return found;
        // Puts a marker in front of the match text, so a match with the wrong octets can never
        // equal a list that holds only the expected text.
        if (result.found->octets != example)
            found << "(other octets)";
        found << Part(text, result.found->begin, result.found->end);
        at = result.found->end;
    }
}

// The entries of a line, as "text" for an identifier and "!text" for what is none.
QStringList Entries(const QByteArray &line)
{
    QStringList entries;
    for (std::size_t at = 0; at < std::size_t(line.size());) {
        // BlankAt gives the byte length of one blank at the position, or 0 if there is none, so a
        // run of blanks is skipped one blank per pass.
        if (const std::size_t blank = BlankAt(View(line), at)) {
            at += blank;
            continue;
        }
        // The loop moves forward only when entry.end is past at, and the entry's text is found or
        // marked with a leading "!".
        const GuidEntry entry = ReadEntry(View(line), at);
        entries << (entry.found ? "" : "!") + QString::fromUtf8(Part(line, entry.begin, entry.end));
        at = entry.end;
    }
    return entries;
}

} // namespace

// Each _data slot fills the table that its namesake reads with QFETCH.
class TestGuidReader : public QObject {
    Q_OBJECT

private slots:
    void findsEachFormWhereItStands_data();
    void findsEachFormWhereItStands();
    void findsNoneInOtherText_data();
    void findsNoneInOtherText();
    void readsOneWithoutWhatSurroundsIt_data();
    void readsOneWithoutWhatSurroundsIt();
    void entriesOfALine_data();
    void entriesOfALine();
    void leavesToTheTextToCome_data();
    void leavesToTheTextToCome();
    void blanks_data();
    void blanks();
};

void TestGuidReader::findsEachFormWhereItStands_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("written"); // the identifier as the text holds it
    QTest::addColumn<GuidForm>("form");
    QTest::addColumn<QByteArray>("symbol");
    // The text is before + written + after, while written is also passed alone, so the test can
    // check both the span and where it begins. Symbol stays empty for every form except Define.
    const auto row = [](const char *name, const QByteArray &before, const QByteArray &written,
                        const QByteArray &after, GuidForm form, const QByteArray &symbol = {}) {
        QTest::newRow(name) << before + written + after << written << form << symbol;
    };
    row("plain in C#", "var id = new Guid(\"", plain, "\");", GuidForm::Plain);
    row("plain in a file name", "backup-", plain, ".tar.gz", GuidForm::Plain);
    row("plain in upper case, a JSON element", "[\"", plain.toUpper(), "\",", GuidForm::Plain);
    row("registry in SQL", "VALUES ('", registry, "');", GuidForm::Registry);
    // Braces around 32 bare digits are expected as the Registry form, not Hex.
    row("32 digits in braces", "x=", "{" + hex.toUpper() + "}", ";", GuidForm::Registry);
    row("urn in XML", "<id>", "urn:uuid:" + plain, "</id>", GuidForm::Urn);
    row("urn with braces, prefix in capitals", "id: ", "URN:UUID:" + registry, "\n", GuidForm::Urn);
    // Bare 32 digits count as Hex only when quoted and alone on their line; the MD5 rows in
    // findsNoneInOtherText show the cases that must fail.
    row("32 digits alone on their line", "a\n  '", hex, "',\r\nb", GuidForm::Hex);
    row("c initializer in a declaration", "static const GUID g = ", cForm, ";", GuidForm::C);
    row("eleven numbers", "GUID g = ", elevenNumbers, ";", GuidForm::C);
    // The C form here runs over line breaks, uses a no-break space as a separator, and keeps the L
    // and u suffixes on the first and last numbers.
    row("c over lines, no-break spaces and suffixes", "g =\n",
        "{ 0x0f8fad5bL,\n 0xd9cb," + nbsp + "0x469f, {0xa1, 0x65, 0x70, 0x86,\r\n 0x77, 0x28, " +
            "0x95, 0x0eu}}",
        ";", GuidForm::C);
    row("define with its semicolon", "// the class\n", define, "\n", GuidForm::Define, "IID_Foo");
    // chopped(1) drops the final semicolon, and the span must then end at the closing parenthesis.
    row("define without it", "", define.chopped(1), " // no semicolon", GuidForm::Define,
        "IID_Foo");
    // The symbol is taken as written in the first argument, even text like "<<name>>", with blanks
    // around it left out.
    row("define with blanks everywhere", "",
        "DEFINE_GUID (\t<<name>> ,0x0f8fad5b,0xd9cb,0x469f,0xa1,0x65,0x70,0x86,0x77,0x28,0x95,"
        "0x0e ) ;",
        "", GuidForm::Define, "<<name>>");
    row("after a byte order mark", bom, plain, "", GuidForm::Plain);
    row("between ideographic spaces", ideographic, plain, ideographic, GuidForm::Plain);
    // A dash before the identifier does not block it, while a letter before it does ("plain, a
    // letter before").
    row("after a word that ends in a dash", "not-hex-", plain, "", GuidForm::Plain);
}

void TestGuidReader::findsEachFormWhereItStands()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, written);
    QFETCH(GuidForm, form);
    QFETCH(QByteArray, symbol);
    const SearchResult result = FindGuid(View(text), 0);
    QVERIFY(result.found);
    QCOMPARE(result.found->octets, example);
    QCOMPARE(Part(text, result.found->begin, result.found->end), written);
    // begin must be the first place written occurs, so the search may not match any earlier text.
    QCOMPARE(result.found->begin, std::size_t(text.indexOf(written)));
    QCOMPARE(result.found->form, form);
    // symbol comes back as a view, copied here for comparison; the empty QByteArray stands for no
    // symbol.
    QCOMPARE(QByteArray::fromStdString(std::string(result.found->symbol)), symbol);
    // Nothing more, and the same once the text is searched from just after the identifier.
    QCOMPARE(FindGuid(View(text), result.found->end).found.has_value(), false);
    // Searching again from end must find nothing, so the text holds exactly one identifier.
    QCOMPARE(EveryOne(text), QList<QByteArray>{written});
}

void TestGuidReader::findsNoneInOtherText_data()
{
    // Every row is close to an accepted row but must yield no identifier anywhere; for example,
    // "33 hex digits" is hex with one more digit.
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("a SHA-1 sum") << QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    QTest::newRow("33 hex digits") << hex + "0";
    QTest::newRow("64 hex digits, a SHA-256 sum") << hex + hex;
    QTest::newRow("an MD5 sum before a file name") << hex + "  notes.txt\n";
    // The same 32 digits as the Hex row, but after a word on the same line, which must rule them
    // out.
    QTest::newRow("an MD5 sum after a word") << "md5: " + hex;
    QTest::newRow("an MD5 sum in quotes amid text") << "{\"md5\": \"" + hex + "\"}";
    QTest::newRow("32 digits, mismatched quotes") << "\"" + hex + "'";
    QTest::newRow("plain, a digit more") << plain + "0";
    QTest::newRow("plain, a letter before") << "x" + plain;
    QTest::newRow("plain, an underscore after") << plain + "_old";
    QTest::newRow("plain, a group too long") << QByteArray("0f8fad5b0-d9cb-469f-a165-70867728950e");
    QTest::newRow("plain, a dash missing") << QByteArray("0f8fad5b-d9cb469f-a165-70867728950e");
    // "urn:" followed by another namespace name must not be taken as a urn, nor may the 13 digits
    // after it.
    QTest::newRow("urn, another namespace") << "urn:isbn:" + hex.left(13);
    QTest::newRow("braces round 31 digits") << "{" + hex.chopped(1) + "}";
    QTest::newRow("c, seven octets")
        << QByteArray("{ 0x0f8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, "
                      "0x95 } }");
    QTest::newRow("c, a number too wide")
        << QByteArray("{ 0x10f8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, "
                      "0x95, 0x0e } }");
    // Taking out the symbol and its comma leaves the macro with only the eleven numbers.
    QTest::newRow("define, no symbol") << QByteArray(define).replace("IID_Foo, ", "");
    // The macro name becomes MYDEFINE_GUID, which must not match inside the longer name.
    QTest::newRow("define, part of a longer name") << "MY" + define;
    // The space before 0xd9cb is replaced by a zero-width space; the blanks table lists U+200B as
    // no blank.
    QTest::newRow("a zero-width space is no blank in a c form")
        << QByteArray(cForm).replace(" 0xd9cb", "\xe2\x80\x8b"
                                                "0xd9cb");
    QTest::newRow("bytes that are no UTF-8") << QByteArray("\xff\xfe{\xc2 \x80");
}

void TestGuidReader::findsNoneInOtherText()
{
    QFETCH(QByteArray, text);
    QCOMPARE(EveryOne(text), QList<QByteArray>{});
}

void TestGuidReader::readsOneWithoutWhatSurroundsIt_data()
{
    QTest::addColumn<QByteArray>("text");
    // An empty written means the reader must return nothing for that text.
    QTest::addColumn<QByteArray>("written"); // empty: no identifier alone
    QTest::newRow("quotes and a comma") << "\t\"" + plain + "\"," << plain;
    QTest::newRow("single quotes, semicolon, blanks of three bytes")
        << ideographic + "'" + registry + "';" + ideographic << registry;
    QTest::newRow("eleven numbers, blank before the comma")
        << elevenNumbers + " ," << elevenNumbers;
    QTest::newRow("define keeps its own semicolon") << "  " + define + "\r\n" << define;
    QTest::newRow("define without one, then a comma")
        << define.chopped(1) + "," << define.chopped(1);
    QTest::newRow("byte order mark before the 32 digits") << bom + hex << hex;
    QTest::newRow("line feeds round it") << "\n" + plain + "\n" << plain;
    // Text holding two identifiers, or an identifier with words after it, must fail as a whole,
    // even though FindGuid would find one inside it.
    QTest::newRow("two of them") << plain + " " + plain << QByteArray();
    QTest::newRow("text after it") << registry + " and more" << QByteArray();
    QTest::newRow("a comma inside the quotes") << "'" + plain + ",'" << QByteArray();
}

void TestGuidReader::readsOneWithoutWhatSurroundsIt()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, written);
    // ReadGuid must agree with ReadOneGuid on whether the text holds an identifier; only
    // ReadOneGuid's span is checked.
    const std::optional<FoundGuid> found = ReadOneGuid(View(text));
    QCOMPARE(found.has_value(), !written.isEmpty());
    QCOMPARE(ReadGuid(View(text)).has_value(), found.has_value());
    if (found)
        QCOMPARE(Part(text, found->begin, found->end), written);
}

void TestGuidReader::entriesOfALine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("entries");
    // The expected entries are QStrings, so the sample is converted once for the rows.
    const QString p = QString::fromLatin1(plain);
    // A trailing comma, or a closing quote and semicolon, stays in the entry, and plain words
    // become entries marked "!".
    QTest::newRow("forms and notes") << "x " + plain + ", '" + registry + "'; y"
                                     << QStringList{"!x", p + ",", "'" + registry + "';", "!y"};
    QTest::newRow("every blank separates, byte order mark and line feed too")
        << plain + nbsp + plain + bom + plain + "\n" + plain + ideographic
        << QStringList{p, p, p, p};
    // Blanks inside a C form do not split it, and the semicolon after it belongs to the same
    // entry.
    QTest::newRow("c with blanks round every comma is one entry")
        << "{ 0x0f8fad5b , 0xd9cb , 0x469f , { 0xa1 , 0x65 , 0x70 , 0x86 , 0x77 , 0x28 , 0x95 , "
           "0x0e } } ; " +
               plain
        << QStringList{"{ 0x0f8fad5b , 0xd9cb , 0x469f , { 0xa1 , 0x65 , 0x70 , 0x86 , 0x77 , "
                       "0x28 , 0x95 , 0x0e } } ;",
                       p};
    // A complete but invalid initializer is still taken as one marked entry up to its closing
    // brace.
    QTest::newRow("a mistyped initializer is one entry")
        << "{ 0x0f8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x65 } } " + plain
        << QStringList{"!{ 0x0f8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x65 } }", p};
    // With no closing brace, the brace alone is an entry and the words after it are read as usual.
    QTest::newRow("a brace that never closes is a part alone")
        << "{ note " + plain << QStringList{"!{", "!note", p};
    // Text glued to an identifier makes the whole run one marked entry.
    QTest::newRow("an identifier with more glued to it")
        << plain + "x " + plain << QStringList{"!" + p + "x", p};
}

void TestGuidReader::entriesOfALine()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, entries);
    QCOMPARE(Entries(line), entries);
}

void TestGuidReader::leavesToTheTextToCome_data()
{
    // Text cut short where more is to come: the search stops at what the rest may complete
    // or spoil, and an entry there says that it reached the end.
    QTest::addColumn<QByteArray>("text");
    // For example, "see " is four bytes, so the search stops where the identifier begins.
    QTest::addColumn<int>("stop");        // where the search stops
    QTest::addColumn<bool>("identifier"); // what the text holds if it ends here
    // With the text cut at twenty characters, a finished text would hold no identifier, yet the
    // search must still stop before it.
    QTest::newRow("plain, cut inside") << "see " + plain.left(20) << 4 << false;
    QTest::newRow("plain, a digit may follow") << "see " + plain << 4 << true;
    QTest::newRow("c, cut after a comma") << "g = " + cForm.left(22) << 4 << false;
    QTest::newRow("c, cut inside an ideographic space")
        << "g = { 0x0f8fad5b," + ideographic.left(2) << 4 << false;
    // "x " is two bytes, and "DEFINE_GU" may still grow into the macro name.
    QTest::newRow("define, cut inside the macro's name") << "x " + define.left(9) << 2 << false;
    QTest::newRow("define, its semicolon may follow") << "x " + define.chopped(1) << 2 << true;
    QTest::newRow("32 digits, the rest of the line unseen") << "\n" + hex + " " << 1 << true;
    // "de" starting at byte 4 may begin a run of hex digits, so even two letters hold the search
    // back.
    QTest::newRow("hex digits that may go on") << QByteArray("two de") << 4 << false;
}

void TestGuidReader::leavesToTheTextToCome()
{
    QFETCH(QByteArray, text);
    QFETCH(int, stop);
    QFETCH(bool, identifier);
    // The options {true, true} mark the text as unfinished: the search must find nothing, report
    // where it stopped, and ReadEntry from there must report reachedEnd.
    const SearchResult result = FindGuid(View(text), 0, {true, true});
    QVERIFY(!result.found);
    QCOMPARE(result.stoppedAt, std::size_t(stop));
    QVERIFY(ReadEntry(View(text), std::size_t(stop)).reachedEnd);
    // Once the text is known to end here, the search decides.
    const SearchResult ended = FindGuid(View(text), 0);
    QCOMPARE(ended.found.has_value(), identifier);
    // When no identifier is found, the whole text counts as searched.
    if (!identifier)
        QCOMPARE(ended.stoppedAt, std::size_t(text.size()));
}

void TestGuidReader::blanks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("length");
    // Each ASCII whitespace character is one byte; the "x" after it checks that only the blank is
    // counted. The row name shows the character code, such as "ASCII 9" for tab.
    for (const char *ascii : {" ", "\t", "\n", "\v", "\f", "\r"})
        QTest::addRow("ASCII %d", int(*ascii)) << QByteArray(ascii) + "x" << 1;
    // The expected length is the UTF-8 byte count: 2 for U+00A0, 3 for U+3000 and U+FEFF.
    for (const char32_t space : {U'\u00a0', U'\u1680', U'\u2000', U'\u2005', U'\u200a', U'\u202f',
                                 U'\u205f', U'\u3000', U'\ufeff'})
        QTest::addRow("U+%04X", unsigned(space))
            << QString::fromUcs4(&space, 1).toUtf8() + "x"
            << int(QString::fromUcs4(&space, 1).toUtf8().size());
    // Each of these must give 0, the letter x included, so only the listed spaces count as blanks.
    for (const char32_t other :
         {U'\u0085', U'\u200b', U'\u200d', U'\u2028', U'\u2060', U'\u3001', U'\ufefe', U'x'})
        QTest::addRow("not U+%04X", unsigned(other)) << QString::fromUcs4(&other, 1).toUtf8() << 0;
    // A UTF-8 sequence cut short before its last byte is no blank.
    QTest::newRow("a no-break space cut short") << QByteArray("\xc2") << 0;
    QTest::newRow("an ideographic space cut short") << QByteArray("\xe3\x80") << 0;
    // A lone A0 byte is not valid UTF-8, so it must not count as a no-break space.
    QTest::newRow("Latin-1's no-break space") << QByteArray("\xa0") << 0;
}

void TestGuidReader::blanks()
{
    QFETCH(QByteArray, text);
    QFETCH(int, length);
    QCOMPARE(BlankAt(View(text), 0), std::size_t(length));
}

QTEST_APPLESS_MAIN(TestGuidReader)
#include "tst_guidreader.moc"
