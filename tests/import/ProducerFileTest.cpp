/*
 * Tests the reading of a producer file in the order the pieces chain: bytes are decoded with an
 * encoding chosen from the content, the text is cut into lines, each line into fields, and the
 * fields are normalised into a LinhaProdutor whose text is finally fitted to Windows-1252. The
 * helper normalised runs splitProducerLine, normaliseFields and linhaprodutor in that order, so
 * most normalisation cases go through the splitter as well. Most checks are parameterised tables
 * whose name member becomes the gtest case name through the lambda given to
 * INSTANTIATE_TEST_SUITE_P.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "QtPrinters.h"
#include "import/ProducerFile.h"
#include "text/Error.h"

namespace {

// Builds a QStringList from UTF-16 literals, so expected items with accents, control characters or
// line breaks are written exactly as they must come out, with no narrow-string decoding in
// between.
QStringList L(std::initializer_list<const char16_t*> items) {
    QStringList list;
    for (const char16_t* item : items) {
        list << QStringView(item).toString();
    }
    return list;
}

// Shared by the pegacampo and splitProducerLine tables; name only labels the case, text is the
// input and expected the items in order.
struct SplitCase {
    const char* name;
    const char16_t* text;
    QStringList expected;
};

class PegacampoTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PegacampoTest, CutsIntoItems) {
    EXPECT_EQ(pegacampo(QStringView(GetParam().text).toString()), GetParam().expected);
}

// The rules shown: semicolons, CR and LF all cut; empty items are dropped; items are not trimmed;
// an apostrophe or double quote opens a run that keeps separators and line breaks until the same
// quote comes again, and the other quote is plain text inside it. An unclosed run takes the rest
// of the text, so "O'BRIEN;SILVA;X" stays one item.
INSTANTIATE_TEST_SUITE_P(
    Rules, PegacampoTest,
    ::testing::Values(
        SplitCase{"EmptyText", u"", {}}, SplitCase{"Semicolons", u"a;b;c", L({u"a", u"b", u"c"})},
        SplitCase{"EmptyItemsDropped", u";a;;b;", L({u"a", u"b"})},
        SplitCase{"OnlySeparators", u";;\r\n;", {}},
        SplitCase{"ItemsNotTrimmed", u" a ; b ", L({u" a ", u" b "})},
        SplitCase{"CrAndLfCut", u"a\rb\nc\r\nd", L({u"a", u"b", u"c", u"d"})},
        SplitCase{"CrLfBeforeItemSkipped", u"\r\nabc;\n\ndef", L({u"abc", u"def"})},
        SplitCase{"ApostropheRunKeepsSeparators", u"a'b;c'd;e", L({u"a'b;c'd", u"e"})},
        SplitCase{"DoubleQuoteRun", u"\"x;y\";z", L({u"\"x;y\"", u"z"})},
        SplitCase{"OtherQuoteInsideRunIsText", u"\"x';y\";z", L({u"\"x';y\"", u"z"})},
        SplitCase{"RunSpansLineBreaks", u"'a\r\nb';c", L({u"'a\r\nb'", u"c"})},
        SplitCase{"UnclosedRunTakesTheRest", u"O'BRIEN;SILVA;X", L({u"O'BRIEN;SILVA;X"})},
        SplitCase{"TwoRunsInOneItem", u"x'y'z'w';v", L({u"x'y'z'w'", u"v"})},
        SplitCase{"QuoteOnlyItem", u"a;'';b", L({u"a", u"''", u"b"})}),
    [](const auto& info) { return std::string(info.param.name); });

class SplitProducerLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitProducerLineTest, WidensThenSplits) {
    EXPECT_EQ(splitProducerLine(QStringView(GetParam().text).toString()), GetParam().expected);
}

// splitProducerLine gives every item after the first a leading blank and turns an empty first
// field into "|", so pegacampo no longer drops empty fields: "A;B;" yields three items, the last a
// single blank, and the item count is the semicolon count plus one.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitProducerLineTest,
    ::testing::Values(SplitCase{"EmptyFieldsSurviveAsBlanks", u"PR1;;B", L({u"PR1", u" ", u" B"})},
                      SplitCase{"EmptyFirstFieldBecomesBar", u";A;B", L({u"|", u" A", u" B"})},
                      SplitCase{"TrailingSemicolonMakesAnItem", u"A;B;", L({u"A", u" B", u" "})},
                      SplitCase{"EmptyLine", u"", {}},
                      SplitCase{"BlankBeforeFirstSemicolon", u" ;A", L({u" ", u" A"})}),
    [](const auto& info) { return std::string(info.param.name); });

// Thirteen fields by position: 0 code, 1 name, 2 trade name, 3 address, 4 district, 5 state, 6
// city, 7 CEP, 8 CPF, 9 producer number, 10 blocked flag, 11 location, 12 route. The city is one
// of the cut names that normalisation completes, and the line holds no quotes, so the tests below
// can split it on ';' and rejoin it safely.
const QString fullLine = QStringLiteral(
    "PR15;Jose da Silva;Sitio Boa Vista;Linha Sao Pedro, s/n;Interior;rs;"
    "Barra do Guarit;98.530-000;123.456.789-01;1234567890;nao;"
    "-27.1234,-53.5678;LINHA 10");

// Thirteen items is the count the import goes on with; one semicolon more or less changes it by
// one. An apostrophe in the name opens a run that never closes, so the code and that run are all
// that is left.
TEST(SplitProducerLine, ItemCountDecidesWhichLinesGoOn) {
    EXPECT_EQ(splitProducerLine(fullLine).size(), 13);
    EXPECT_EQ(splitProducerLine(fullLine + ";").size(), 14);
    EXPECT_EQ(splitProducerLine(fullLine.left(fullLine.lastIndexOf(u';'))).size(), 12);
    // One apostrophe swallows the rest of the line; a second one in the same field closes it.
    QString oneQuote = fullLine;
    oneQuote.replace("Jose da Silva", "Jose O'Brien");
    EXPECT_EQ(splitProducerLine(oneQuote).size(), 2);
    QString twoQuotes = fullLine;
    twoQuotes.replace("Barra do Guarit", "Pingo D'Agua D'Oeste");
    EXPECT_EQ(splitProducerLine(twoQuotes).size(), 13);
    // A field in double quotes keeps them.
    QString quoted = fullLine;
    quoted.replace("Interior", "\"Interior\"");
    EXPECT_EQ(splitProducerLine(quoted).at(4), " \"Interior\"");
}

// Checks the item count first so that a case whose edit broke the line shows as a wrong count, not
// only as a wrong value further on.
LinhaProdutor normalised(const QString& line) {
    const QStringList items = splitProducerLine(line);
    EXPECT_EQ(items.size(), 13) << line.toStdString();
    return linhaprodutor(normaliseFields(items));
}

// ProducerFields keeps the code whole, upper-cases the flag and keeps the location as written;
// LinhaProdutor takes the number after "PR" (PR15 gives 15), upper-cases the text, keeps only the
// digits of CEP and CPF, and splits the location into two doubles.
TEST(Normalisation, WholeLine) {
    const ProducerFields f = normaliseFields(splitProducerLine(fullLine));
    EXPECT_EQ(f.arq_codprodutor, "PR15");
    EXPECT_EQ(f.arq_bloqueado, "NAO");
    EXPECT_EQ(f.arq_localizacao, "-27.1234,-53.5678");
    EXPECT_TRUE(isImportable(f));

    const LinhaProdutor l = linhaprodutor(f);
    EXPECT_EQ(l.id_outrosistema, "PR15");
    EXPECT_EQ(l.pro_clifor, 15);
    EXPECT_EQ(l.cli_razao, "JOSE DA SILVA");
    EXPECT_EQ(l.cli_fantasia, "SITIO BOA VISTA");
    EXPECT_EQ(l.cli_endereco, "LINHA SAO PEDRO, S/N");
    EXPECT_EQ(l.cli_bairro, "INTERIOR");
    EXPECT_EQ(l.cid_uf, "RS");
    EXPECT_EQ(l.cid_nome, "BARRA DO GUARITA");
    EXPECT_EQ(l.cli_cep, "98530000");
    EXPECT_EQ(l.cli_cpf, "12345678901");
    EXPECT_EQ(l.cli_cdprodutor, "1234567890");
    EXPECT_DOUBLE_EQ(l.pro_latitude, -27.1234);
    EXPECT_DOUBLE_EQ(l.pro_longitude, -53.5678);
    EXPECT_EQ(l.arq_linhaleite, "LINHA 10");
    EXPECT_FALSE(l.lacksCpf());
}

// One field of the line replaced, and what it becomes.
struct FieldCase {
    const char* name;
    int field;  // 0-based position in the line
    const char16_t* written;
    // Pointer to the LinhaProdutor member the case checks, read back with l.*value.
    QString LinhaProdutor::*value;
    const char16_t* expected;
};

class NormalisedFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(NormalisedFieldTest, Becomes) {
    const FieldCase& c = GetParam();
    // Plain split on ';' is enough here because fullLine holds no quotes; the replaced field may
    // be empty, which normalised still counts as an item.
    QStringList fields = fullLine.split(u';');
    fields[c.field] = QStringView(c.written).toString();
    const LinhaProdutor l = normalised(fields.join(u';'));
    EXPECT_EQ(l.*c.value, QStringView(c.expected).toString());
}

// Only ASCII letters are upper-cased; two cut city names are completed while other cut names stay;
// control characters are trimmed from both ends but a no-break space is not; the trade name is cut
// to 30; a short CPF is padded with zeros to 11 and a longer one kept whole; the producer number
// is trimmed but not upper-cased; the code keeps its "PR"; the route is only trimmed.
INSTANTIATE_TEST_SUITE_P(
    Fields, NormalisedFieldTest,
    ::testing::Values(
        FieldCase{"OnlyAsciiUpperCased", 6, u"São Lourenço", &LinhaProdutor::cid_nome,
                  u"SãO LOURENçO"},
        FieldCase{"GuaritaCorrected", 6, u"BARRA do guarit", &LinhaProdutor::cid_nome,
                  u"BARRA DO GUARITA"},
        FieldCase{"TiradentesCorrected", 6, u"Tiradentes do S", &LinhaProdutor::cid_nome,
                  u"TIRADENTES DO SUL"},
        FieldCase{"FullNameUnchanged", 6, u"Tiradentes do Sul", &LinhaProdutor::cid_nome,
                  u"TIRADENTES DO SUL"},
        FieldCase{"OtherCutNameUnchanged", 6, u"Barra do Guari", &LinhaProdutor::cid_nome,
                  u"BARRA DO GUARI"},
        FieldCase{"ControlCharactersTrimmed", 1, u"\t\u0001 ana \u001f", &LinhaProdutor::cli_razao,
                  u"ANA"},
        FieldCase{"NoBreakSpaceIsNotTrimmed", 1, u"\u00a0ana", &LinhaProdutor::cli_razao,
                  u"\u00a0ANA"},
        FieldCase{"EmptyMiddleField", 4, u"", &LinhaProdutor::cli_bairro, u""},
        FieldCase{"TradeNameCutTo30", 2, u"abcdefghijklmnopqrstuvwxyz0123456789",
                  &LinhaProdutor::cli_fantasia, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
        FieldCase{"CpfPadded", 8, u"1234567", &LinhaProdutor::cli_cpf, u"00001234567"},
        FieldCase{"CpfLongerKeptWhole", 8, u"123456789012", &LinhaProdutor::cli_cpf,
                  u"123456789012"},
        FieldCase{"CpfTrimmedAfterDotsGo", 8, u" 123.456.789/01 ", &LinhaProdutor::cli_cpf,
                  u"12345678901"},
        FieldCase{"CepWithoutHyphen", 7, u"98700-000", &LinhaProdutor::cli_cep, u"98700000"},
        FieldCase{"IeNotUpperCased", 9, u" 12ab ", &LinhaProdutor::cli_cdprodutor, u"12ab"},
        FieldCase{"CodeKeepsItsPr", 0, u" PR 0015 ", &LinhaProdutor::id_outrosistema, u"PR 0015"},
        FieldCase{"RouteOnlyTrimmed", 12, u"  Linha d'agua  x", &LinhaProdutor::arq_linhaleite,
                  u"Linha d'agua  x"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty, blank, single-zero or formatted all-zero CPF all count as lacking one.
TEST(Normalisation, EmptyOrZeroCpfLacksCpf) {
    for (const char* cpf : {"", "0", "000.000.000-00", " "}) {
        QStringList fields = fullLine.split(u';');
        fields[8] = cpf;
        EXPECT_TRUE(normalised(fields.join(u';')).lacksCpf()) << cpf;
    }
}

struct CodeCase {
    const char* code;
    int expected;
};

// The text after "PR" is read as an integer that allows a leading blank, a sign, leading zeros and
// the "$" and "0x" hexadecimal prefixes: "PR$1F" gives 31 and "PR0x10" gives 16.
TEST(Normalisation, CodeNumber) {
    for (const CodeCase& c :
         {CodeCase{"PR15", 15}, CodeCase{"PR 15", 15}, CodeCase{"PR-3", -3}, CodeCase{"PR+7", 7},
          CodeCase{"PR$1F", 31}, CodeCase{"PR0x10", 16}, CodeCase{"PR007", 7}}) {
        QStringList fields = fullLine.split(u';');
        fields[0] = c.code;
        EXPECT_EQ(normalised(fields.join(u';')).pro_clifor, c.expected) << c.code;
    }
}

struct LocationCase {
    const char* written;
    double latitude;
    double longitude;
};

// readLocation cuts at the first comma and trims both parts; with no comma, or nothing, both
// values become 0. Exponents are read, so "+1e2,2.5E-1" gives 100 and 0.25.
TEST(Normalisation, Location) {
    for (const LocationCase& c : {
             LocationCase{"-29.5,-53.25", -29.5, -53.25},
             LocationCase{"-29.5 , -53.25", -29.5, -53.25},
             LocationCase{"-29.5 -53.25", 0, 0},
             LocationCase{"", 0, 0},
             LocationCase{"+1e2,2.5E-1", 100, 0.25},
             LocationCase{"10,20", 10, 20},
             // Cut at the first comma only: the rest reads with the comma as decimal mark.
             LocationCase{"1,2,3", 1, 2.3},
         }) {
        // Started at -1 so that a case expecting 0 proves readLocation wrote the zero rather than
        // left the value alone.
        double latitude = -1;
        double longitude = -1;
        readLocation(c.written, latitude, longitude);
        EXPECT_DOUBLE_EQ(latitude, c.latitude) << c.written;
        EXPECT_DOUBLE_EQ(longitude, c.longitude) << c.written;
    }
}

struct ErrorCase {
    const char* code;
    const char* location;
    const char* message;
};

// Each error quotes the text that failed. The quoted location part has its dots turned to commas,
// as "x.5" reported as 'x,5' shows, and an integer beyond range fails like any other text.
TEST(Normalisation, ConversionErrors) {
    for (const ErrorCase& c : {
             ErrorCase{"PR", "", "'' is not a valid integer value"},
             ErrorCase{"PR15A", "", "'15A' is not a valid integer value"},
             ErrorCase{"PR 1 5", "", "' 1 5' is not a valid integer value"},
             ErrorCase{"PR99999999999", "", "'99999999999' is not a valid integer value"},
             // The code is read first.
             ErrorCase{"PRX", "x,y", "'X' is not a valid integer value"},
             ErrorCase{"PR1", "abc,1", "'abc' is not a valid floating point value"},
             ErrorCase{"PR1", "1.5,", "'' is not a valid floating point value"},
             ErrorCase{"PR1", "-29.5,x.5", "'x,5' is not a valid floating point value"},
             ErrorCase{"PR1", "1.000.5,2", "'1,000,5' is not a valid floating point value"},
         }) {
        QStringList fields = fullLine.split(u';');
        fields[0] = c.code;
        fields[11] = c.location;
        // A case that throws nothing is recorded with ADD_FAILURE so the loop goes on with the
        // remaining cases.
        try {
            normalised(fields.join(u';'));
            ADD_FAILURE() << "no error for " << c.code << " " << c.location;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

struct ImportableCase {
    const char16_t* code;
    const char16_t* flag;
    bool importable;
};

// Importable needs a code starting with upper-case "PR" and a flag that upper-cases to "NAO".
// "NÃO" fails because only ASCII is upper-cased; an empty flag fails too. These lines skip the
// item-count check of normalised.
TEST(Normalisation, OnlyPrCodesNotBlocked) {
    for (const ImportableCase& c : {
             ImportableCase{u"PR15", u"NAO", true},
             ImportableCase{u"PR15", u"nao", true},
             ImportableCase{u"pr15", u"NAO", false},
             ImportableCase{u"Pr15", u"NAO", false},
             ImportableCase{u"15", u"NAO", false},
             ImportableCase{u"PR15", u"NÃO", false},
             ImportableCase{u"PR15", u"SIM", false},
             ImportableCase{u"PR15", u"", false},
         }) {
        QStringList fields = fullLine.split(u';');
        fields[0] = QStringView(c.code).toString();
        fields[10] = QStringView(c.flag).toString();
        EXPECT_EQ(isImportable(normaliseFields(splitProducerLine(fields.join(u';')))), c.importable)
            << QStringView(c.code).toString().toStdString() << " "
            << QStringView(c.flag).toString().toStdString();
    }
}

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    const char16_t* text;
    const char* encoding;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// decodeProducerFile returns the text and writes the name of the encoding it chose to the
// out-parameter.
TEST_P(DecodeTest, Text) {
    QString encoding;
    EXPECT_EQ(decodeProducerFile(GetParam().bytes, &encoding),
              QStringView(GetParam().text).toString());
    EXPECT_EQ(encoding, QString::fromUtf8(GetParam().encoding));
}

// A byte-order mark decides, and only the first one is removed. Without one, text that is valid
// UTF-8 throughout reads as UTF-8; a single invalid byte makes the whole file Windows-1252, which
// is also the choice for empty input. Zeros in alternate places, with a ";" in the first non-empty
// line, mean UTF-16 without a mark. Trailing NULs, possibly among line ends, are dropped as
// padding, even an odd half unit after UTF-16.
INSTANTIATE_TEST_SUITE_P(
    Encodings, DecodeTest,
    ::testing::Values(
        DecodeCase{"Empty", QByteArray(), u"", "Windows-1252"},
        DecodeCase{"Ascii", QByteArray("JOAO;1\r\n"), u"JOAO;1\r\n", "Windows-1252"},
        DecodeCase{"Windows1252", QByteArray("S\xe3o \x80"), u"São €", "Windows-1252"},
        DecodeCase{"Utf8Bom", QByteArray("\xef\xbb\xbfS\xc3\xa3o \xe2\x82\xac"), u"São €",
                   "UTF-8 com BOM"},
        DecodeCase{"Utf8BomOnly", QByteArray("\xef\xbb\xbf"), u"", "UTF-8 com BOM"},
        DecodeCase{"Utf16LeBom", QByteArray("\xff\xfeS\0\xe3\0o\0", 8), u"São", "UTF-16 LE"},
        DecodeCase{"Utf16BeBom", QByteArray("\xfe\xff\0S\0\xe3\0o", 8), u"São", "UTF-16 BE"},
        DecodeCase{"Utf8WithoutBom", QByteArray("JO\xc3\x83O DA CONCEI\xc3\x87\xc3\x83O"),
                   u"JOÃO DA CONCEIÇÃO", "UTF-8"},
        DecodeCase{"Utf8BeyondWindows1252",
                   QByteArray("\xc5\x81\xc3\xb3"
                              "d\xc5\xba \xf0\x9f\x90\x84"),
                   u"Łódź \U0001F404", "UTF-8"},
        // "JOÃO" in Windows-1252: the accent is followed by a plain letter.
        DecodeCase{"Windows1252ThatStartsLikeUtf8", QByteArray("JO\xc3O"), u"JOÃO", "Windows-1252"},
        // One byte that is not UTF-8 after many that are: the whole file is Windows-1252.
        DecodeCase{"MostlyUtf8", QByteArray("S\xc3\xa3o\r\nJos\xe9"), u"SÃ£o\r\nJosé",
                   "Windows-1252"},
        DecodeCase{"SecondBomIsText",
                   QByteArray("\xef\xbb\xbf\xef\xbb\xbf"
                              "a"),
                   u"\ufeffa", "UTF-8 com BOM"},
        // Padding: nothing but NULs, and perhaps line ends, after the last character of text.
        DecodeCase{"NulPadding", QByteArray("a;b\r\n\0\0\0", 8), u"a;b\r\n", "Windows-1252"},
        DecodeCase{"NulPaddingAmongLineEnds", QByteArray("a;b\0\0\r\n\0\r\n", 10), u"a;b\r\n\r\n",
                   "Windows-1252"},
        DecodeCase{"OnlyNuls", QByteArray(5, '\0'), u"", "Windows-1252"},
        DecodeCase{"Utf8WithNulPadding", QByteArray("S\xc3\xa3o\0\0", 6), u"São", "UTF-8"},
        DecodeCase{"Utf16BomWithPaddingOfOddLength",
                   QByteArray("\xff\xfe"
                              "a\0;\0\0\0\0",
                              9),
                   u"a;", "UTF-16 LE"},
        DecodeCase{"Utf16LeWithoutBom",
                   QByteArray("P\0R\0"
                              "1\0;\0S\0\xe3\0o\0\r\0\n\0",
                              18),
                   u"PR1;São\r\n", "UTF-16 LE sem BOM"},
        DecodeCase{"Utf16BeWithoutBom",
                   QByteArray("\0P\0R\0"
                              "1\0;\0S\0\xe3\0o\0\r\0\n",
                              18),
                   u"PR1;São\r\n", "UTF-16 BE sem BOM"},
        // A character outside Latin-1 here and there does not hide the pattern.
        DecodeCase{"Utf16LeWithoutBomAndAnEuro",
                   QByteArray("\xac P\0R\0;\0"
                              "1\0",
                              10),
                   u"€PR;1", "UTF-16 LE sem BOM"},
        DecodeCase{"Utf16BeWithoutBomPadded", QByteArray("\0a\0;\0\0\0", 7), u"a;",
                   "UTF-16 BE sem BOM"},
        // Empty lines before the first one that holds a ";".
        DecodeCase{"Utf16LeWithoutBomAfterEmptyLines",
                   QByteArray("\r\0\n\0\r\0\n\0"
                              "a\0;\0",
                              12),
                   u"\r\n\r\na;", "UTF-16 LE sem BOM"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DamagedCase {
    const char* name;
    QByteArray bytes;
    // Counted in lines of the decoded text, so in UTF-16 a NUL is a whole zero unit, not a single
    // zero byte.
    int line;  // where the first NUL stands, counted from 1
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedFileTest : public ::testing::TestWithParam<DamagedCase> {};

// A NUL before the end of the text would cut the file short: the whole file is refused, saying
// where the damage starts.
TEST_P(DamagedFileTest, IsRefusedNamingTheLineOfTheFirstNul) {
    // Set beforehand so the test can show a refused file leaves the out-parameter untouched.
    QString encoding = "unchanged";
    try {
        const QString text = decodeProducerFile(GetParam().bytes, &encoding);
        ADD_FAILURE() << "read as " << encoding.toStdString() << ": " << text.toStdString();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QString("Arquivo inválido: caractere nulo na linha %1. "
                                       "Importação cancelada")
                                   .arg(GetParam().line));
        EXPECT_EQ(encoding, "unchanged");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Nuls, DamagedFileTest,
    ::testing::Values(
        DamagedCase{"NulsAfterTheThirdLine", QByteArray("a\r\nb\r\nc\r\n\0\0\0d\r\n", 15), 4},
        DamagedCase{"NulInsideTheLastLine", QByteArray("a\r\nb\0c\r\n", 8), 2},
        DamagedCase{"NulAtTheStart", QByteArray("\0a;b", 4), 1},
        DamagedCase{"SingleNulInWindows1252", QByteArray("S\xe3o;Jo\0o;x\r\n", 12), 1},
        DamagedCase{"LoneCrAndLfBreakLines", QByteArray("a\rb\nc\r\0x", 8), 4},
        DamagedCase{"CrLfIsOneBreak", QByteArray("a\r\n\r\n\0x", 7), 3},
        DamagedCase{"NulAfterUtf8", QByteArray("S\xc3\xa3o\r\n\0x", 8), 2},
        // In UTF-16 a NUL is a whole unit of zeros.
        DamagedCase{"NulCharacterInUtf16WithBom",
                    QByteArray("\xff\xfe"
                               "a\0\r\0\n\0\0\0b\0",
                               12),
                    2},
        DamagedCase{"NulCharacterInUtf16WithoutBom", QByteArray("a\0;\0\n\0\0\0b\0", 10), 2},
        // Zeros in every other place, but no ";" in the first line: not UTF-16 beyond doubt.
        DamagedCase{"AlternateNulsWithoutSemicolon", QByteArray("a\0b\0c\0", 6), 1},
        // Half a unit at the end that is no padding.
        DamagedCase{"Utf16PatternOfOddLength", QByteArray("a\0;\0b", 5), 1},
        // Zeros in both places: a run of NULs in Windows-1252 text.
        DamagedCase{"RunOfNulsInTheMiddle", QByteArray("PR1;a\0\0\0\0\0\0;b", 13), 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the values the database cannot hold are reported and changed; each character beyond
// Windows-1252 becomes one "?", a character outside the BMP included.
TEST(FitToWindows1252, ReportsAndReplacesOnlyWhatTheDatabaseCannotHold) {
    LinhaProdutor l;
    l.id_outrosistema = "PR15";
    l.cli_razao = QString::fromUtf16(u"\u0141UKASZ SZ\u0150KE");
    l.cli_fantasia = QString::fromUtf16(u"S\u00CDTIO \u20AC");  // Windows-1252 has both
    l.cid_nome = QString::fromUtf16(u"S\u00C3O JOS\u00C9");
    l.arq_linhaleite = QString::fromUtf16(u"Rota \U0001F404 Sul");
    // Each entry carries the field label, the value before and the value stored, in field order;
    // values Windows-1252 can hold are left out and untouched.
    const QList<UnheldValue> unheld = fitToWindows1252(l);
    ASSERT_EQ(unheld.size(), 2);
    EXPECT_EQ(unheld[0].field, "Nome");
    EXPECT_EQ(unheld[0].original, QString::fromUtf16(u"\u0141UKASZ SZ\u0150KE"));
    EXPECT_EQ(unheld[0].stored, "?UKASZ SZ?KE");
    EXPECT_EQ(unheld[1].field, "Linha do Leite");
    EXPECT_EQ(unheld[1].stored, "Rota ? Sul");
    EXPECT_EQ(l.cli_razao, "?UKASZ SZ?KE");
    EXPECT_EQ(l.arq_linhaleite, "Rota ? Sul");
    EXPECT_EQ(l.cli_fantasia, QString::fromUtf16(u"S\u00CDTIO \u20AC"));
    EXPECT_EQ(l.cid_nome, QString::fromUtf16(u"S\u00C3O JOS\u00C9"));
    // A second pass finds nothing because the first rewrote the fields in place.
    EXPECT_TRUE(fitToWindows1252(l).isEmpty());
}

struct LinesCase {
    const char* name;
    const char16_t* text;
    QStringList lines;
};

class SplitLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(SplitLinesTest, Lines) {
    EXPECT_EQ(splitProducerLines(QStringView(GetParam().text).toString()), GetParam().lines);
}

// Each of CR, LF and CRLF is one break and a final break adds no empty line, so "\r\n" alone gives
// one empty line; "\n\r" is two breaks and "\r\r\n" is a CR followed by a CRLF.
INSTANTIATE_TEST_SUITE_P(
    Breaks, SplitLinesTest,
    ::testing::Values(LinesCase{"Empty", u"", {}}, LinesCase{"OnlyBreak", u"\r\n", L({u""})},
                      LinesCase{"LoneCr", u"\r", L({u""})},
                      LinesCase{"NoFinalBreak", u"a\r\nb", L({u"a", u"b"})},
                      LinesCase{"MixedBreaks", u"a\nb\rc\r\n", L({u"a", u"b", u"c"})},
                      LinesCase{"EmptyLinesInside", u"a\r\n\r\nb\n", L({u"a", u"", u"b"})},
                      LinesCase{"LfThenCrAreTwoBreaks", u"a\n\rb", L({u"a", u"", u"b"})},
                      LinesCase{"CrCrLf", u"a\r\r\nb", L({u"a", u"", u"b"})}),
    [](const auto& info) { return std::string(info.param.name); });

// readProducerFile decodes the file and splits it into lines: the mark is dropped, the accented
// text comes out as UTF-8, and the final break leaves no empty last line.
TEST(ReadProducerFile, ReadsTheWholeFile) {
    QTemporaryDir dir;
    QFile file(dir.filePath("produtores.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "\xef\xbb\xbf"
        "A;B\r\nS\xc3\xa3o\r\n");
    file.close();
    QString encoding;
    EXPECT_EQ(readProducerFile(file.fileName(), &encoding), L({u"A;B", u"São"}));
    EXPECT_EQ(encoding, "UTF-8 com BOM");
}

TEST(ReadProducerFile, UnreadablePathsThrowNamingTheFile) {
    QTemporaryDir dir;
    // An empty regular file, so the third path below goes through a file rather than a folder.
    QFile plain(dir.filePath("plain.csv"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Missing, a folder, and a path through a regular file: none of them opens, even as root.
    for (const QString& path :
         {dir.filePath("missing.csv"), dir.path(), dir.filePath("plain.csv/inner.csv")}) {
        try {
            readProducerFile(path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const Error& e) {
            // Besides the fixed opening, the message must hold the path in native separators, so
            // the user sees which file failed.
            EXPECT_TRUE(e.message().startsWith("Não foi possível ")) << e.what();
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.what();
        }
    }
}

}  // namespace
