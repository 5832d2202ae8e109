// Whole export runs through the real window: "Gerar" is clicked with both kinds of database
// behind it, and the file it leaves is compared byte for byte.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include "Accessibility.h"
#ifndef _WIN32
#include "SmallFileSystem.h"
#endif
#include "TestDatabases.h"
#include "WindowHarness.h"
#include "app/DateEdit.h"
#include "app/LinesMemo.h"
#include "config/IniFile.h"
#include "text/Cp1252.h"

namespace {

enum class Source { Collection, Administrative };

// Loads of the collection database. In the range 05/03/2024 - 06/03/2024: load 10 with every
// kind of column filled, one cancelled collection (4) and one whose flag is NULL (7), producers
// with and without a key of another system, one without a PRODUTORES row (99); load 20 with
// nothing but its date and a route that does not exist. Outside it or without a counting
// collection: loads 5, 30, 40, 50.
const char* const kCollectionLoads = R"sql(
INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO) VALUES (1, 'LINHA NORTE');
INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO) VALUES (2, 'ROTA;SUL''S');
INSERT INTO PRODUTORES (PRO_CLIFOR, CLI_RAZAO, PRO_LATITUDE, PRO_LONGITUDE)
  VALUES (7, 'JOSE DA SILVA', -10.5, -20.25);
-- MARIA JOÃO, in the code page's bytes
INSERT INTO PRODUTORES (PRO_CLIFOR, CLI_RAZAO) VALUES (12345, x'4D41524941204A4FC34F');
INSERT INTO PRODUTORES (PRO_CLIFOR, CLI_RAZAO, ID_OUTROSISTEMA) VALUES (55, 'PEDRO', 'XK;55');
INSERT INTO PRODUTORES (PRO_CLIFOR, CLI_RAZAO, ID_OUTROSISTEMA) VALUES (56, 'ANA', ';''');

-- The note is binary: a;b CR LF c'd é
INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA, CAR_DATAHORAINICIO, CAR_DATAHORAFIM, CAR_TOTALCARGA,
  CAR_ROTA, CAR_NUMEROCOLETAS, CAR_DESCARGAHORAINICIO, CAR_DESCARGAHORAFIM, CAR_GORDURA,
  CAR_ACIDEZ, CAR_DENSIDADE, CAR_SECO, CAR_TEMPERATURA, CAR_CRIOSCOPIA, CAR_TOTALDESCARREGADO,
  CAR_PLACA, CAR_ANTIBIOTICO, CAR_ALIZAROL, CAR_OBSERVACAO, CAR_FRETEIRO,
  CAR_DATAHORACONFIRMACAO, CAR_KMINICIAL, CAR_KMFINAL, CAR_ALCOOL)
  VALUES (10, '2024-03-05', '2024-03-05 06:30:15', '2024-03-06 00:00:00', 1234.5,
  2, 3, '07:00:00', '07:45:30', 3.85,
  0.16, 1.031, 12.5, 4.5, '-0,530', 1230,
  'ABC-1234', '1', '0', x'613B620D0A63276420E9', 'TRANSP X',
  '2024-03-05 00:00:00.5000', 1000, 1234, 78);
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_LATITUDE, COL_LONGITUDE,
  COL_DATAHORA, COL_QTDE, COL_CANCELADA, PRO_LATITUDE, PRO_LONGITUDE, COL_TANQUE,
  COL_TESTEACIDEZ, COL_TEMPERATURA, COL_AMOSTRA)
  VALUES (10, 1, 7, -23.5, -46.625, '2024-03-05 06:45:00', 150.5, 'N', 1.5, 2.5, 1,
  'S', 4.2, 'A1');
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_LATITUDE, COL_LONGITUDE,
  COL_DATAHORA, COL_QTDE, COL_CANCELADA, COL_TESTEACIDEZ, COL_AMOSTRA)
  VALUES (10, 2, 12345, 1e-5, 1.5e20, '2024-03-05 07:00:00', 1e-1 + 2e-1, 'N', 's', 'X;Y''Z');
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_LATITUDE, COL_LONGITUDE,
  COL_DATAHORA, COL_QTDE, COL_CANCELADA, COL_TANQUE, COL_TEMPERATURA)
  VALUES (10, 3, 99, 0, 0, '2024-03-05 00:00:00', 10, 'N', 2, 3);
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_QTDE, COL_CANCELADA)
  VALUES (10, 4, 7, 99, 'S');
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_DATAHORA, COL_QTDE, COL_CANCELADA,
  COL_TESTEACIDEZ)
  VALUES (10, 5, 55, '2024-03-05 08:00:00', 20, 'N', 'N');
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_DATAHORA, COL_QTDE, COL_CANCELADA)
  VALUES (10, 6, 56, '2024-03-05 08:30:00', 25, 'N');
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_QTDE) VALUES (10, 7, 7, 98);

INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA, CAR_ROTA) VALUES (20, '2024-03-06', 77);
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_CANCELADA) VALUES (20, 8, 7, 'N');

INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA) VALUES (30, '2024-03-06');
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_CANCELADA) VALUES (30, 9, 7, 'S');
INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA) VALUES (40, '2024-03-05');
INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA, CAR_ROTA) VALUES (50, '2024-03-07', 1);
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_CANCELADA) VALUES (50, 10, 7, 'N');
INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA, CAR_ROTA) VALUES (5, '2024-03-04', 1);
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_QTDE, COL_CANCELADA)
  VALUES (5, 11, 12345, 1, 'N');
COMMIT;
)sql";

// Lines of kCollectionLoads for 05/03/2024 - 06/03/2024, in Windows-1252.
const QByteArray kLoad10 =
    "'A';'10';'05/03/2024';'05/03/2024 06:30:15';'06/03/2024';'1234,5';'ROTASULS';'3';"
    "'07:00:00';'07:45:30';'3,85';'0,16';'1,031';'12,5';'4,5';'-0,530';'POSITIVO';'NEGATIVO';"
    "'78';'1230';'ABC-1234';'ab\ncd \xE9';'TRANSP X';'05/03/2024 00:00:00';'1000';'1234'";
const QByteArray kLoad10Collections[] = {
    "'B';'7';'PR0007';'JOSE DA SILVA';'1';'05/03/2024 06:45:00';'150,5';'1';'A1';'-23,5';"
    "'-46,625';'1';'4,2'",
    "'B';'12345';'PR12345';'MARIA JO\xC3O';'2';'05/03/2024 07:00:00';'0,3';'';'XYZ';'1E-5';"
    "'1,5E20';'0';''",
    "'B';'99';'PR0099';'';'3';'05/03/2024';'10';'2';'';'0';'0';'0';'3'",
    "'B';'55';'XK55';'PEDRO';'5';'05/03/2024 08:00:00';'20';'';'';'';'';'0';''",
    "'B';'56';'PR0056';'ANA';'6';'05/03/2024 08:30:00';'25';'';'';'';'';'0';''",
};
const QByteArray kLoad20 =
    "'A';'20';'06/03/2024';'';'';'';'';'';'';'';'';'';'';'';'';'';'NEGATIVO';'NEGATIVO';'';'';"
    "'';'';'';'';'';''";
const QByteArray kLoad20Collection =
    "'B';'7';'PR0007';'JOSE DA SILVA';'8';'';'';'';'';'';'';'0';''";
const QByteArray kLoad5 =
    "'A';'5';'04/03/2024';'';'';'';'LINHA NORTE';'';'';'';'';'';'';'';'';'';'NEGATIVO';"
    "'NEGATIVO';'';'';'';'';'';'';'';''";
const QByteArray kLoad5Collection =
    "'B';'12345';'PR12345';'MARIA JO\xC3O';'11';'';'1';'';'';'';'';'0';''";

// Unloadings of the administrative database. In range: unloading 10 with four collections
// (a client with ";" and "'" in its name, codes 7 and 12345, a producer without a client,
// a collection without a date), unloading 20 without collections, an empty end time, no start
// time and a route that does not exist. Unloading 30 is outside the range.
const char* const kAdminUnloadings = R"sql(
-- JOSÉ D'AVILA;FILHO
INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, DIG_ALTERACAO)
  VALUES (7, x'4A4F53C92044274156494C413B46494C484F', 0);
INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, DIG_ALTERACAO) VALUES (12345, 'MARIA', 0);
INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) VALUES (1, 'LINHA NORTE', 0);
INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DES_HORAINICIO, DES_HORAFIM, DES_GORDURA,
  DES_ACIDEZ, DES_ALCOOL, DES_DENSIDADE, DES_SECO, DES_TEMPERATURA, DES_CRIOSCOPIA,
  DES_TOTALCARGA, DES_FILIAL, DES_PLACA, DES_OBSERVACAO, DES_ANTIBIOTICO, DES_ALIZAROL,
  DES_ROTA, DIG_ALTERACAO, DIG_DATAHORA)
  VALUES (10, '2024-03-05', '06:30', '08:15', 3.85,
  0.16, 78, 1.031, 12.5, 4.5, '-0,530',
  1234.5, 1, 'ABC;1234', 'linha 1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'linha ''2''', '0', '1',
  1, 0, '2024-03-05 10:11:12');
INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR, COL_QTDE, COL_DESCARGA)
  VALUES (1, 1, '2024-03-05', 7, 1500.000, 10);
INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR, COL_QTDE, COL_DESCARGA)
  VALUES (1, 2, '2024-03-05', 12345, 1500.5, 10);
INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR, COL_QTDE, COL_DESCARGA)
  VALUES (1, 3, '2024-03-05', 888, 0.125, 10);
INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR, COL_QTDE, COL_DESCARGA)
  VALUES (1, 4, NULL, 7, -0.05, 10);
INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DES_HORAFIM, DES_ANTIBIOTICO, DES_ROTA,
  DIG_ALTERACAO, DIG_DATAHORA)
  VALUES (20, '2024-03-06', '', 'N', 99, 0, '2024-03-06 00:00:00');
INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DIG_ALTERACAO) VALUES (30, '2024-03-07', 0);
INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR, COL_QTDE, COL_DESCARGA)
  VALUES (1, 5, '2024-03-07', 7, 1, 30);
COMMIT;
)sql";

const QList<QByteArray> kAdminLines = {
    "'A';'10';'05/03/2024';'05/03/2024 06:30';'05/03/2024 08:15';'1234,5';'LINHA NORTE';'0';"
    "'06:30';'08:15';'3,85';'0,16';'1,031';'12,5';'4,5';'-0,530';'NEGATIVO';'POSITIVO';'78';"
    "'1234,5';'ABC1234';'linha 1\nlinha 2';'';'05/03/2024 10:11:12';'0';'0'",
    "'B';'7';'PR0007';'JOS\xC9 DAVILAFILHO';'1';'05/03/2024 00:00:00';'1500';'0';'0';'0';'0';"
    "'0';''",
    "'B';'12345';'PR12345';'MARIA';'2';'05/03/2024 00:00:00';'1500,5';'0';'0';'0';'0';'0';''",
    "'B';'';'PR0000';'';'3';'05/03/2024 00:00:00';'0,125';'0';'0';'0';'0';'0';''",
    "'B';'7';'PR0007';'JOS\xC9 DAVILAFILHO';'4';' 00:00:00';'-0,05';'0';'0';'0';'0';'0';''",
    "'A';'20';'06/03/2024';'06/03/2024 ';'06/03/2024 ';'';'';'0';'';'';'';'';'';'';'';'';"
    "'NEGATIVO';'NEGATIVO';'';'';'';'';'';'06/03/2024';'0';'0'",
    "'B';'';'PR0000';'';'';' 00:00:00';'';'0';'0';'0';'0';'0';''",
    "'Z';'2';'5'",
};

// Load codes 0 and below: a first load with code 0 gets no load record and is not counted;
// code 0 after another load is an ordinary change of load.
const char* const kZeroCodeFirst = R"sql(
INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA) VALUES (0, '2024-03-05');
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_CANCELADA) VALUES (0, 1, 7, 'N');
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_CANCELADA) VALUES (0, 2, 8, 'N');
INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA) VALUES (3, '2024-03-05');
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_CANCELADA) VALUES (3, 3, 9, 'N');
COMMIT;
)sql";
const char* const kZeroCodeAfterAnother = R"sql(
INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA) VALUES (-1, '2024-03-05');
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_CANCELADA) VALUES (-1, 1, 7, 'N');
INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA) VALUES (0, '2024-03-05');
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_CANCELADA) VALUES (0, 2, 8, 'N');
COMMIT;
)sql";

QByteArray emptyLoad(const char* code) {
    return "'A';'" + QByteArray(code) +
           "';'05/03/2024';'';'';'';'';'';'';'';'';'';'';'';'';'';'NEGATIVO';'NEGATIVO';'';'';'';"
           "'';'';'';'';''";
}
QByteArray bareCollection(const char* producer, const char* sequ) {
    return "'B';'" + QByteArray(producer) + "';'PR" + QByteArray(producer).rightJustified(4, '0') +
           "';'';'" + sequ + "';'';'';'';'';'';'';'0';''";
}

struct Scenario {
    const char* name;
    Source source;
    const char* collectionSql;
    const char* adminSql;
    // Typed into the date edits; empty text leaves an edit without a date.
    const char* startDate;
    const char* endDate;
    QList<QByteArray> expected;
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

QList<QByteArray> collectionLoadsLines() {
    QList<QByteArray> lines{kLoad10};
    for (const QByteArray& b : kLoad10Collections) {
        lines << b;
    }
    lines << kLoad20 << kLoad20Collection << "'Z';'2';'6'";
    return lines;
}

// The file those lines make.
QByteArray collectionLoadsFile() {
    QByteArray bytes;
    for (const QByteArray& line : collectionLoadsLines()) {
        bytes += line + "\r\n";
    }
    return bytes;
}

QList<QByteArray> fromEmptyStartLines() {
    QList<QByteArray> lines{kLoad5, kLoad5Collection};
    QList<QByteArray> rest = collectionLoadsLines();
    rest.removeLast();
    return lines + rest + QList<QByteArray>{"'Z';'3';'7'"};
}

std::vector<Scenario> scenarios() {
    return {
        {"CollectionLoads", Source::Collection, kCollectionLoads, "", "05/03/2024", "06/03/2024",
         collectionLoadsLines()},
        {"AdministrativeUnloadings", Source::Administrative, kCollectionLoads, kAdminUnloadings,
         "05/03/2024", "06/03/2024", kAdminLines},
        {"CollectionNoRow",
         Source::Collection,
         "",
         "",
         "05/03/2024",
         "06/03/2024",
         {"'Z';'0';'0'"}},
        {"AdministrativeNoRow",
         Source::Administrative,
         kCollectionLoads,
         "",
         "05/03/2024",
         "06/03/2024",
         {"'Z';'0';'0'"}},
        {"StartAfterEnd",
         Source::Collection,
         kCollectionLoads,
         "",
         "06/03/2024",
         "05/03/2024",
         {"'Z';'0';'0'"}},
        {"AdministrativeStartAfterEnd",
         Source::Administrative,
         "",
         kAdminUnloadings,
         "06/03/2024",
         "05/03/2024",
         {"'Z';'0';'0'"}},
        {"EmptyStartDateSelectsUpToTheEnd", Source::Collection, kCollectionLoads, "", "",
         "06/03/2024", fromEmptyStartLines()},
        {"EmptyEndDateSelectsNothing",
         Source::Collection,
         kCollectionLoads,
         "",
         "05/03/2024",
         "",
         {"'Z';'0';'0'"}},
        {"FirstLoadWithCodeZero",
         Source::Collection,
         kZeroCodeFirst,
         "",
         "05/03/2024",
         "05/03/2024",
         {bareCollection("7", "1"), bareCollection("8", "2"), emptyLoad("3"),
          bareCollection("9", "3"), "'Z';'1';'3'"}},
        {"CodeZeroAfterAnotherLoad",
         Source::Collection,
         kZeroCodeAfterAnother,
         "",
         "05/03/2024",
         "05/03/2024",
         {emptyLoad("-1"), bareCollection("7", "1"), emptyLoad("0"), bareCollection("8", "2"),
          "'Z';'2';'2'"}},
    };
}

// Readable forms for failures: bytes as text with the line ends shown, memo lines one per line.
std::string shown(const QByteArray& bytes) {
    return QString::fromLatin1(bytes).replace("\r", "<CR>").replace("\n", "<LF>\n").toStdString();
}
std::string shown(const QStringList& lines) {
    QStringList marked;
    for (const QString& line : lines) {
        marked << QString(line).replace("\n", "<LF>");
    }
    return marked.join("\n").toStdString();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot read>");
}

QStringList folderEntries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The names a run started between two moments can give its file.
QStringList possibleNames(const QDateTime& from, const QDateTime& to) {
    QStringList names;
    for (QDateTime t = from.addMSecs(-from.time().msec()); t <= to; t = t.addSecs(1)) {
        names << "coletas" + t.toString("ddMMyyyy_HHmmss") + ".csv";
    }
    return names;
}

// One window on fresh databases of both kinds, an empty output folder and its own
// configuration file.
class ExportWindow {
  public:
    ExportWindow(Source source, const char* collectionSql, const char* adminSql) {
        m_folder = h.path("saida");
        QDir().mkpath(m_folder);
        const QString collection = testdb::createCollectionDatabase(h.dir());
        if (*collectionSql) {
            testdb::runIsql(collection, collectionSql);
        }
        QString admin;
        if (source == Source::Administrative) {
            admin = testdb::createAdminDatabase(h.dir());
            if (*adminSql) {
                testdb::runIsql(admin, adminSql);
            }
        }
        h.setLocations(collection, admin);
        h.setConfig("Exportacao", "enderecocoletas", m_folder);
        h.show();
        h.dialogs().clear();
    }

    void setDates(const QString& start, const QString& end) {
        setDate("sDateEdit1", start);
        setDate("sDateEdit2", end);
    }
    void setDate(const QString& edit, const QString& text) {
        h.type(edit, QString(text).remove(u'/'));
        auto* dateEdit = h.find<DateEdit>(edit);
        dateEdit->checkText();
        if (text.isEmpty()) {
            ASSERT_FALSE(dateEdit->hasDate()) << edit.toStdString();
        } else {
            ASSERT_EQ(dateEdit->date(), QDate::fromString(text, "dd/MM/yyyy"))
                << edit.toStdString();
        }
    }

    // Clicks "Gerar"; returns the path of the file the run made (empty when it made none).
    QString gerar() {
        m_before = QDateTime::currentDateTime();
        h.click("sBitBtn2");
        m_after = QDateTime::currentDateTime();
        const QStringList made = folderEntries(m_folder);
        return made.size() == 1 ? QDir(m_folder).filePath(made.front()) : QString();
    }

    // Clicks "Gerar"; returns the file that the one success message names, or empty (a failure
    // of the test) when the run gave no such message.
    QString gerarNamed() {
        gerar();
        const QStringList messages = h.dialogs().messages();
        const QRegularExpressionMatch done =
            QRegularExpression("^Arquivo (.*)\rgerado com sucesso!$").match(messages.value(0));
        if (messages.size() != 1 || !done.hasMatch()) {
            ADD_FAILURE() << "messages: " << messages.join(" | ").toStdString()
                          << "; errors: " << h.dialogs().errors().join(" | ").toStdString();
            return QString();
        }
        return done.captured(1);
    }

    QString folder() const { return m_folder; }
    QStringList memo() { return h.memoLines("sMemo2"); }
    QString configuredFolder() {
        return IniFile(h.configPath()).ReadString("Exportacao", "enderecocoletas", "<none>");
    }
    // The configuration file's own line, for folders longer than a read returns.
    bool configHoldsFolderLine(const QString& folder) {
        return readFile(h.configPath()).contains("enderecocoletas=" + folder.toLatin1() + "\r\n");
    }
    QStringList possibleFileNames() const { return possibleNames(m_before, m_after); }

    WindowHarness h;

  private:
    QString m_folder;
    QDateTime m_before, m_after;
};

class ExportScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(ExportScenario, FileAndMemoHoldExactlyTheRecords) {
    const Scenario& s = GetParam();
    ExportWindow w(s.source, s.collectionSql, s.adminSql);
    w.setDates(s.startDate, s.endDate);
    if (HasFatalFailure()) {
        return;
    }

    const QString file = w.gerar();
    ASSERT_FALSE(file.isEmpty()) << "folder holds: "
                                 << folderEntries(w.folder()).join(", ").toStdString()
                                 << "; boxes: " << w.h.dialogs().errors().join(" | ").toStdString();
    EXPECT_TRUE(w.possibleFileNames().contains(QFileInfo(file).fileName())) << file.toStdString();

    QByteArray expected;
    QStringList expectedMemo;
    for (const QByteArray& line : s.expected) {
        expected += line + "\r\n";
        expectedMemo << QString::fromLatin1(line);
    }
    EXPECT_EQ(shown(readFile(file)), shown(expected));
    EXPECT_EQ(shown(w.memo()), shown(expectedMemo));
    EXPECT_EQ(accessibleText(w.h.find<LinesMemo>("sMemo2")), expectedMemo.join(u'\n'));
    // The folder as configured, then the system's separator.
    const QString shownFile = w.folder() + QDir::separator() + QFileInfo(file).fileName();
    EXPECT_EQ(w.h.dialogs().boxes(),
              (QList<DialogRecorder::Record>{{DialogRecorder::Kind::Message,
                                              "Arquivo " + shownFile + "\rgerado com sucesso!"}}));
    EXPECT_EQ(w.configuredFolder(), w.folder());
    if (s.source == Source::Administrative) {
        EXPECT_FALSE(w.h.window().dataModule().QExportaColetasADM.Active());
    }
}

INSTANTIATE_TEST_SUITE_P(Export, ExportScenario, ::testing::ValuesIn(scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

// The file's lines as a screen reader gets them: joined by line feeds, in Unicode.
QString fileAsRead(const QString& path) {
    QByteArray content = readFile(path);
    content.chop(2);  // the last line's CR LF ends it; nothing follows
    return cp1252::decode(content.replace("\r\n", "\n"));
}

// With a screen reader listening, the memo reads as the file's lines after each run: the one
// that cleared a longer export, and the one after a refusal added a line.
TEST(ExportForAScreenReader, MemoReadsAsTheFileAfterEveryRun) {
    ExportWindow w(Source::Collection, kCollectionLoads, "");
    AssistiveTechnologyOn reader;
    auto* memo = w.h.find<LinesMemo>("sMemo2");
    const struct {
        const char* start;
        const char* end;
    } ranges[] = {{"04/03/2024", "06/03/2024"}, {"06/03/2024", "06/03/2024"}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.start);
        w.setDates(r.start, r.end);
        const QString file = w.gerar();
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(accessibleText(memo), fileAsRead(file));
        QFile::remove(file);
    }
    w.h.find<QLineEdit>("pastaArquivoColetas")->setText(w.h.path("nao-existe"));
    w.gerar();
    EXPECT_EQ(accessibleText(memo), w.memo().join(u'\n'));
    EXPECT_EQ(w.memo().size(), 4);
}

const QString kNoConnection = QStringLiteral("Sem conexão a base de dados");
const QString kNoFolder =
    QStringLiteral("Diretório informado não existe.") + "\r" + "Exportação não será realizada.";

// A run whose connection is closed touches nothing: no memo line, no configuration write, no
// file; and a configured administrative database is never replaced by the collection one.
TEST(ExportRefusal, ChosenConnectionClosed) {
    for (Source source : {Source::Collection, Source::Administrative}) {
        SCOPED_TRACE(source == Source::Collection ? "collection" : "administrative");
        ExportWindow w(source, kCollectionLoads, kAdminUnloadings);
        w.setDates("05/03/2024", "06/03/2024");
        ASSERT_FALSE(w.gerar().isEmpty());
        const QStringList before = w.memo();
        QFile::remove(QDir(w.folder()).filePath(folderEntries(w.folder()).front()));
        w.h.dialogs().clear();

        DataModule& db = w.h.window().dataModule();
        (source == Source::Collection ? db.BaseDadosColeta : db.BaseOrvalen).Close();
        ASSERT_EQ(db.BaseDadosColeta.Connected(), source == Source::Administrative);
        const QString other = w.h.path("outra");
        QDir().mkpath(other);
        w.h.find<QLineEdit>("pastaArquivoColetas")->setText(other);

        w.gerar();
        w.gerar();
        EXPECT_EQ(w.h.dialogs().messages(), (QStringList{kNoConnection, kNoConnection}));
        EXPECT_TRUE(w.h.dialogs().errors().isEmpty());
        EXPECT_EQ(w.memo(), before);
        EXPECT_EQ(w.configuredFolder(), w.folder());
        EXPECT_TRUE(folderEntries(w.folder()).isEmpty());
        EXPECT_TRUE(folderEntries(other).isEmpty());
    }
}

// Each refusal adds the file name it would have used to what the memo held, and nothing else
// happens: no configuration write, no file.
TEST(ExportRefusal, FolderMissingEmptyOrARegularFile) {
    ExportWindow w(Source::Collection, kCollectionLoads, "");
    w.setDates("05/03/2024", "06/03/2024");
    ASSERT_FALSE(w.gerar().isEmpty());
    const QStringList before = w.memo();
    w.h.dialogs().clear();
    QFile plain(w.h.path("arquivo.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    QStringList expectedMemo = before;
    const QStringList folders{"", w.h.path("nao-existe"), plain.fileName(), plain.fileName()};
    for (const QString& folder : folders) {
        w.h.find<QLineEdit>("pastaArquivoColetas")->setText(folder);
        const QDateTime from = QDateTime::currentDateTime();
        w.gerar();
        const QStringList memo = w.memo();
        ASSERT_EQ(memo.size(), expectedMemo.size() + 1) << folder.toStdString();
        const QString added = memo.back() + ".csv";
        EXPECT_TRUE(possibleNames(from, QDateTime::currentDateTime()).contains(added))
            << added.toStdString();
        expectedMemo << memo.back();
        EXPECT_EQ(memo, expectedMemo);
    }
    EXPECT_EQ(w.h.dialogs().messages(), QStringList(folders.size(), kNoFolder));
    EXPECT_TRUE(w.h.dialogs().errors().isEmpty());
    EXPECT_EQ(w.configuredFolder(), w.folder());
    EXPECT_EQ(folderEntries(w.folder()).size(), 1);

    // The next run that gets through clears all of that: the memo is the new file again.
    w.setDates("06/03/2024", "06/03/2024");
    w.h.find<QLineEdit>("pastaArquivoColetas")->setText(w.h.path("nova"));
    QDir().mkpath(w.h.path("nova"));
    w.gerar();
    EXPECT_EQ(w.memo(), (QStringList{QString::fromLatin1(kLoad20),
                                     QString::fromLatin1(kLoad20Collection), "'Z';'1';'1'"}));
    EXPECT_EQ(w.configuredFolder(), w.h.path("nova"));
}

#ifndef _WIN32
// Links are Linux's own.
// A folder reached through a symbolic link is a folder; one typed with its separator at the
// end gets no second one.
TEST(ExportFolder, SymbolicLinkAndTrailingSeparator) {
    ExportWindow w(Source::Collection, "", "");
    w.setDates("05/03/2024", "06/03/2024");
    const QString link = w.h.path("atalho");
    ASSERT_TRUE(QFile::link(w.folder(), link));
    w.h.find<QLineEdit>("pastaArquivoColetas")->setText(link + "/");

    const QString file = w.gerar();
    ASSERT_FALSE(file.isEmpty());
    const QString shownPath = link + "/" + QFileInfo(file).fileName();
    EXPECT_EQ(w.h.dialogs().messages(),
              QStringList{"Arquivo " + shownPath + "\rgerado com sucesso!"});
    EXPECT_EQ(readFile(file), QByteArray("'Z';'0';'0'\r\n"));
    EXPECT_EQ(w.configuredFolder(), link + "/");
}

#endif

// Another program's files hold the names of the run's second and of the seconds after it: they
// stay byte for byte, the run writes its whole file under the first free second's name, and the
// message names that file.
TEST(ExportFileName, ANameThatIsTakenGivesTheNextFreeSecond) {
    ExportWindow w(Source::Collection, kCollectionLoads, "");
    w.setDates("05/03/2024", "06/03/2024");
    const QByteArray others = "another program's\r\n";
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList taken = possibleNames(now.addSecs(-1), now.addSecs(20));
    for (const QString& name : taken) {
        QFile file(QDir(w.folder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(others), others.size());
    }

    const QString written = w.gerarNamed();
    EXPECT_EQ(QFileInfo(written).fileName(),
              possibleNames(now.addSecs(21), now.addSecs(21)).front());
    EXPECT_EQ(QFileInfo(written).path(), w.folder());
    EXPECT_EQ(shown(readFile(written)), shown(collectionLoadsFile()));
    for (const QString& name : taken) {
        EXPECT_EQ(readFile(QDir(w.folder()).filePath(name)), others) << name.toStdString();
    }
    EXPECT_EQ(folderEntries(w.folder()).size(), taken.size() + 1);
}

// A folder that exists but cannot take the file: the error box, every line in the memo, the
// folder already in the configuration, and no file of any name left in it.
TEST(ExportFailure, FolderThatCannotTakeTheFile) {
    enum Kind { NameTakenByFolders, PathTooLong };
#ifdef _WIN32
    // The limit of 4096 bytes for a path is Linux's.
    const Kind kinds[] = {NameTakenByFolders};
#else
    const Kind kinds[] = {NameTakenByFolders, PathTooLong};
#endif
    for (Kind kind : kinds) {
        SCOPED_TRACE(kind == NameTakenByFolders ? "name taken" : "path too long");
        ExportWindow w(Source::Collection, kCollectionLoads, "");
        w.setDates("05/03/2024", "06/03/2024");
        QString folder = w.folder();
        if (kind == NameTakenByFolders) {
            // Every name the run can choose in the next minute is already a folder.
            const QDateTime now = QDateTime::currentDateTime();
            for (const QString& name : possibleNames(now.addSecs(-1), now.addSecs(60))) {
                ASSERT_TRUE(QDir(folder).mkdir(name));
            }
        } else {
            // The folder itself is within the system's limit of 4096 bytes for a path; the
            // file's path inside it is not.
            constexpr qsizetype kLength = 4080;
            while (folder.size() < kLength) {
                const qsizetype part = std::min<qsizetype>(200, kLength - folder.size() - 1);
                folder += "/" + QString(part, u'p');
                ASSERT_TRUE(QDir().mkdir(folder)) << folder.size();
            }
            w.h.find<QLineEdit>("pastaArquivoColetas")->setText(folder);
        }
        const QStringList entriesBefore = folderEntries(folder);

        w.gerar();
        const QStringList errors = w.h.dialogs().errors();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().contains(QDir::toNativeSeparators(folder)))
            << errors.front().left(200).toStdString();
        EXPECT_TRUE(w.h.dialogs().messages().isEmpty());
        EXPECT_EQ(folderEntries(folder), entriesBefore);
        EXPECT_TRUE(w.configHoldsFolderLine(folder));
        QStringList expectedMemo;
        for (const QByteArray& line : collectionLoadsLines()) {
            expectedMemo << QString::fromLatin1(line);
        }
        EXPECT_EQ(shown(w.memo()), shown(expectedMemo));
    }
}

#ifndef _WIN32
// A small disk of its own needs a Linux mount namespace.
QString systemReason(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// The file that the window's configuration path now links to, on the small disk, as an
// installed station keeps its configuration.
QString configurationOn(const SmallFileSystem& disk, WindowHarness& h) {
    const QString onDisk = disk.filePath("rezeziruvi.ini");
    EXPECT_TRUE(QFile::copy(h.configPath(), onDisk));
    EXPECT_TRUE(QFile::remove(h.configPath()));
    EXPECT_TRUE(QFile::link(onDisk, h.configPath()));
    return onDisk;
}

// The folder is remembered before any data is read; when that write fails the run ends there
// with the error, and no data is read and no file made.
TEST(ExportFailure, ConfigurationCannotBeWritten) {
    ExportWindow w(Source::Collection, kCollectionLoads, "");
    w.setDates("05/03/2024", "06/03/2024");
    ASSERT_TRUE(QFile::remove(w.h.configPath()));
    ASSERT_TRUE(QDir().mkdir(w.h.configPath()));

    w.gerar();
    EXPECT_EQ(
        w.h.dialogs().errors(),
        QStringList{"Unable to write to " + QDir::toNativeSeparators(w.h.configPath()) + "."});
    EXPECT_TRUE(w.h.dialogs().messages().isEmpty());
    const QStringList memo = w.memo();
    ASSERT_EQ(memo.size(), 1);
    EXPECT_TRUE(memo.front().startsWith("coletas"));
    EXPECT_TRUE(folderEntries(w.folder()).isEmpty());
    EXPECT_FALSE(w.h.window().dataModule().QExportaColetas.Active());
}

// The configuration on a full disk, as an operator meets one that is not theirs to change: the
// stored folder needs no write, so "Gerar" exports as always; another folder is a change of the
// station's settings and ends with the error, with no data read and no file made. Either way the
// configuration stays byte for byte as it was.
TEST(ExportFailure, OnlyAChangedFolderNeedsAWritableConfiguration) {
    for (const bool storedFolder : {true, false}) {
        SCOPED_TRACE(storedFolder ? "stored folder" : "another folder");
        SmallFileSystem disk;
        REQUIRE_SMALL_FILE_SYSTEM(disk);
        ExportWindow w(Source::Collection, kCollectionLoads, "");
        w.setDates("05/03/2024", "06/03/2024");
        const QString onDisk = configurationOn(disk, w.h);
        const QByteArray configBefore = readFile(onDisk);
        const QDateTime configTime = QFileInfo(onDisk).lastModified();
        disk.fill();
        const QString other = w.h.path("outra");
        ASSERT_TRUE(QDir().mkdir(other));
        if (!storedFolder) {
            w.h.find<QLineEdit>("pastaArquivoColetas")->setText(other);
        }

        const QString file = w.gerar();
        if (storedFolder) {
            ASSERT_FALSE(file.isEmpty()) << w.h.dialogs().errors().join(" | ").toStdString();
            EXPECT_EQ(shown(readFile(file)), shown(collectionLoadsFile()));
            EXPECT_EQ(
                w.h.dialogs().boxes(),
                (QList<DialogRecorder::Record>{
                    {DialogRecorder::Kind::Message, "Arquivo " + file + "\rgerado com sucesso!"}}));
        } else {
            EXPECT_EQ(
                w.h.dialogs().errors(),
                QStringList{"Unable to write to " + QDir::toNativeSeparators(w.h.configPath()) +
                            ". " + systemReason(ENOSPC) + "."});
            EXPECT_TRUE(w.h.dialogs().messages().isEmpty());
            EXPECT_EQ(w.memo().size(), 1);
            EXPECT_FALSE(w.h.window().dataModule().QExportaColetas.Active());
            EXPECT_TRUE(folderEntries(w.folder()).isEmpty());
        }
        EXPECT_TRUE(folderEntries(other).isEmpty());
        EXPECT_EQ(readFile(onDisk), configBefore);
        EXPECT_EQ(QFileInfo(onDisk).lastModified(), configTime);
        EXPECT_EQ(folderEntries(disk.path()), (QStringList{"filler", "rezeziruvi.ini"}));
    }
}

// The export folder is on a disk that filled up: the error box gives the system's reason and
// nothing is reported done; a file of the run's name that was there stays byte for byte, and
// none is left where there was none. Once space is freed the next "Gerar" writes the whole file.
TEST(ExportFailure, AFullDiskCostsNoFile) {
    const QByteArray earlier = "'Z';'0';'0'\r\n";
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "file present" : "file absent");
        SmallFileSystem disk;
        REQUIRE_SMALL_FILE_SYSTEM(disk);
        ExportWindow w(Source::Collection, kCollectionLoads, "");
        w.setDates("05/03/2024", "06/03/2024");
        w.h.find<QLineEdit>("pastaArquivoColetas")->setText(disk.path());
        if (present) {
            // Every name the run can choose in the next minute.
            const QDateTime now = QDateTime::currentDateTime();
            for (const QString& name : possibleNames(now.addSecs(-1), now.addSecs(60))) {
                QFile file(disk.filePath(name));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                ASSERT_EQ(file.write(earlier), earlier.size());
            }
        }
        disk.fill();
        const QStringList before = folderEntries(disk.path());

        w.gerar();
        const QStringList errors = w.h.dialogs().errors();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().startsWith("Cannot write file \"" + disk.path() + "/coletas"))
            << errors.front().toStdString();
        EXPECT_TRUE(errors.front().endsWith(". " + systemReason(ENOSPC) + "."))
            << errors.front().toStdString();
        EXPECT_TRUE(w.h.dialogs().messages().isEmpty());
        EXPECT_EQ(folderEntries(disk.path()), before);
        for (const QString& name : before) {
            if (name != "filler") {
                EXPECT_EQ(readFile(disk.filePath(name)), earlier) << name.toStdString();
            }
        }

        // The earlier files keep their names; the run after them writes under a free one.
        disk.freeSpace();
        for (const QString& name : before) {
            QFile::remove(disk.filePath(name));
        }
        w.h.dialogs().clear();
        EXPECT_EQ(shown(readFile(w.gerarNamed())), shown(collectionLoadsFile()));
        EXPECT_FALSE(folderEntries(disk.path()).contains("filler"));
    }
}

#endif

}  // namespace
