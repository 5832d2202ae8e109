#pragma once

// A producers' file and an administrative database that the runs without the window share:
// the in-process ones and the command line's.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "text/Cp1252.h"

// One line of the producers' file: code, name, route, blocked flag and CPF; the rest fixed, as
// the stored clients of kStoredProducers have it.
inline QString producerFileLine(const QString& code, const QString& name = "Jose",
                                const QString& route = {}, const QString& blocked = "NAO",
                                const QString& cpf = "123.456.789-01") {
    return QStringList{code,       name, "Sitio",      "Linha", "Interior",     "RS", "Sao Pedro",
                       "98700000", cpf,  "1234567890", blocked, "-27.5,-53.25", route}
        .join(u';');
}

// Client 1 as producerFileLine("PR1", "Jose", "LINHA 1") has it, with its producer on route 1;
// client 2 and its producer under another name.
inline const char* const kStoredProducers = R"sql(
INSERT INTO CIDADES VALUES (1, 'SAO PEDRO', 'RS');
INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) VALUES (1, 'LINHA 1', 0);
INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, CLI_FANTASIA, CLI_CPF, CLI_CDPRODUTOR,
  CLI_ENDERECO, CLI_BAIRRO, CLI_CIDADE, CLI_CEP, DIG_ALTERACAO) VALUES (1, 'JOSE', 'SITIO',
  '12345678901', '1234567890', 'LINHA', 'INTERIOR', 1, '98700000', 0);
INSERT INTO PRODUTORES (PRO_CLIFOR, PRO_CDPRODUTOR, CLI_RAZAO, PRO_TRANSPORTADOR,
  PRO_LATITUDE, PRO_LONGITUDE, PRO_ATIVO, DIG_ALTERACAO)
  VALUES (1, '1234567890', 'JOSE', 1, -27.5, -53.25, '0', 0);
INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, CLI_FANTASIA, CLI_CPF, CLI_CDPRODUTOR,
  CLI_ENDERECO, CLI_BAIRRO, CLI_CIDADE, CLI_CEP, DIG_ALTERACAO) VALUES (2, 'ANTIGO', 'SITIO',
  '12345678901', '1234567890', 'LINHA', 'INTERIOR', 1, '98700000', 0);
INSERT INTO PRODUTORES (PRO_CLIFOR, PRO_CDPRODUTOR, CLI_RAZAO, PRO_TRANSPORTADOR,
  PRO_LATITUDE, PRO_LONGITUDE, PRO_ATIVO, DIG_ALTERACAO)
  VALUES (2, '1234567890', 'ANTIGO', 1, -27.5, -53.25, '0', 0);
COMMIT;
)sql";

// Every row of the tables the import writes, as isql-fb prints them.
inline const char* const kImportedTables = R"sql(
SELECT * FROM CLI_FOR ORDER BY CLI_CODIGO;
SELECT * FROM ROTAS ORDER BY ROT_CODIGO;
SELECT * FROM PRODUTORES ORDER BY PRO_CLIFOR;
)sql";

// One small producers' file over kStoredProducers: client 1 unchanged, client 2 renamed, two
// new producers on a new route with an accent, one blocked line.
inline QString smallProducerFile() {
    return QStringList{producerFileLine("PR1", "Jose", "LINHA 1"),
                       producerFileLine("PR2", "Novo Nome", "LINHA 1"),
                       producerFileLine("PR3", "João", "ROTA ÁGUA"),
                       producerFileLine("PR4", "Bia", "ROTA ÁGUA"),
                       producerFileLine("PR5", "Eva", {}, "SIM")}
               .join("\r\n") +
           "\r\n";
}

// The rows the small file leaves, as testdb::readRows gives them: each query with its rows.
inline QList<std::pair<QString, QList<QMap<QString, QString>>>> smallProducerFileRows() {
    using Row = QMap<QString, QString>;
    return {
        {"SELECT CLI_CODIGO, CLI_RAZAO FROM CLI_FOR ORDER BY CLI_CODIGO",
         {Row{{"CLI_CODIGO", "1"}, {"CLI_RAZAO", "JOSE"}},
          Row{{"CLI_CODIGO", "2"}, {"CLI_RAZAO", "NOVO NOME"}},
          Row{{"CLI_CODIGO", "3"}, {"CLI_RAZAO", "JOãO"}},
          Row{{"CLI_CODIGO", "4"}, {"CLI_RAZAO", "BIA"}}}},
        {"SELECT ROT_CODIGO, ROT_DESCRICAO FROM ROTAS ORDER BY ROT_CODIGO",
         {Row{{"ROT_CODIGO", "1"}, {"ROT_DESCRICAO", "LINHA 1"}},
          Row{{"ROT_CODIGO", "2"}, {"ROT_DESCRICAO", "ROTA ÁGUA"}}}},
        {"SELECT PRO_CLIFOR, CLI_RAZAO, PRO_TRANSPORTADOR FROM PRODUTORES ORDER BY PRO_CLIFOR",
         {Row{{"PRO_CLIFOR", "1"}, {"CLI_RAZAO", "JOSE"}, {"PRO_TRANSPORTADOR", "1"}},
          Row{{"PRO_CLIFOR", "2"}, {"CLI_RAZAO", "NOVO NOME"}, {"PRO_TRANSPORTADOR", "1"}},
          Row{{"PRO_CLIFOR", "3"}, {"CLI_RAZAO", "JOãO"}, {"PRO_TRANSPORTADOR", "2"}},
          Row{{"PRO_CLIFOR", "4"}, {"CLI_RAZAO", "BIA"}, {"PRO_TRANSPORTADOR", "2"}}}},
    };
}

// The ways the small file may arrive: in each encoding, padded with NULs, or damaged by a NUL
// before its end, which refuses the whole file.
struct ArrivedFile {
    const char* name;
    QByteArray bytes;
    // The status bar's encoding panel while the file is read; empty when it is refused.
    QString encoding;
    // The line of the first NUL when the file is refused; 0 when it is read.
    int nulLine = 0;

    bool refused() const { return nulLine > 0; }
    QString refusal() const {
        return QString("Arquivo inválido: caractere nulo na linha %1. Importação cancelada")
            .arg(nulLine);
    }
};

inline void PrintTo(const ArrivedFile& file, std::ostream* os) {
    *os << file.name;
}

inline QByteArray utf16(const QString& text, QStringConverter::Encoding order, bool mark) {
    return QStringEncoder(order,
                          mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default)
        .encode(text);
}

inline QList<ArrivedFile> arrivedFiles() {
    const QString text = smallProducerFile();
    const QByteArray windows = cp1252::encode(text);
    const qsizetype afterThirdLine = windows.indexOf("PR4");
    const qsizetype inLastLine = windows.indexOf("Eva");
    const qsizetype inThirdLine = windows.indexOf("Jo\xe3o") + 2;
    return {
        {"Windows1252", windows, "Windows-1252"},
        {"NulsAfterTheThirdLine",
         windows.first(afterThirdLine) + QByteArray(6, '\0') + windows.sliced(afterThirdLine),
         {},
         4},
        {"NulInsideTheLastLine", QByteArray(windows).insert(inLastLine, '\0'), {}, 5},
        // A byte of a name turned to zero.
        {"OneNulInWindows1252",
         QByteArray(windows).replace(inThirdLine, 1, QByteArray(1, '\0')),
         {},
         3},
        // A copy filled out to its size.
        {"NulsAsPadding", windows + QByteArray(300, '\0'), "Windows-1252"},
        {"Utf16LeWithMark", utf16(text, QStringConverter::Utf16LE, true), "UTF-16 LE"},
        {"Utf16BeWithMark", utf16(text, QStringConverter::Utf16BE, true), "UTF-16 BE"},
        {"Utf16LeWithoutMark", utf16(text, QStringConverter::Utf16LE, false), "UTF-16 LE sem BOM"},
        {"Utf16BeWithoutMark", utf16(text, QStringConverter::Utf16BE, false), "UTF-16 BE sem BOM"},
    };
}

// A column of CLI_FOR or PRODUTORES that the file does not carry, and a value the dairy may have
// entered there (none is what a new row gets), as SQL and as read back.
struct KeptColumn {
    const char* table;
    const char* column;
    const char* sql;
    const char* read;
};

inline const KeptColumn kKeptColumns[] = {
    {"CLI_FOR", "CLI_TPPESSOA", "'J'", "J"},
    {"CLI_FOR", "CLI_FJ", "'J'", "J"},
    {"CLI_FOR", "CLI_RG_INSC", "'55'", "55"},
    {"CLI_FOR", "CLI_CATEGORIA", "'C'", "C"},
    {"CLI_FOR", "CLI_TELEFONE", "'5555'", "5555"},
    {"CLI_FOR", "CLI_FAX", "'5556'", "5556"},
    {"CLI_FOR", "CLI_CELULAR", "'5557'", "5557"},
    {"CLI_FOR", "CLI_ENQUADRAMENTO", "2", "2"},
    {"CLI_FOR", "CLI_VENDEDOR", "4", "4"},
    {"CLI_FOR", "CLI_HOMEPAGE", "'www'", "www"},
    {"CLI_FOR", "CLI_VENCIMENTOPROGRAMADO", "'0'", "0"},
    {"CLI_FOR", "CLI_EMITEBOLETO", "'0'", "0"},
    {"CLI_FOR", "CLI_CONDPGTO", "3", "3"},
    {"CLI_FOR", "CLI_FONE_CONTATO", "'5558'", "5558"},
    {"CLI_FOR", "CLI_OBSNF", "9", "9"},
    {"CLI_FOR", "CLI_PTO_REFERENCIA", "6", "6"},
    {"CLI_FOR", "CLI_VLR_LIMITE", "100.5", "100,5"},
    {"CLI_FOR", "CLI_LIMITEATUAL", "50", "50"},
    {"CLI_FOR", "CLI_DESC_ESP", "2.5", "2,5"},
    {"CLI_FOR", "CLI_LISTAPRECO", "7", "7"},
    {"PRODUTORES", "PRO_TANQUE", "'0'", "0"},
    {"PRODUTORES", "PRO_CAPACIDADE", "2000", "2000"},
    {"PRODUTORES", "PRO_INCENTIVO1", "0.01", "0,01"},
    {"PRODUTORES", "PRO_INCENTIVO2", "0.02", "0,02"},
    {"PRODUTORES", "PRO_INCENTIVO3", "0.03", "0,03"},
    {"PRODUTORES", "PRO_INCENTIVO4", "0.04", "0,04"},
    {"PRODUTORES", "PRO_FRETE", "0.15", "0,15"},
    {"PRODUTORES", "PRO_VALOR", "1.95", "1,95"},
    {"PRODUTORES", "PRO_BANCO", "1", "1"},
    {"PRODUTORES", "PRO_AGENCIA", "'0001'", "0001"},
    {"PRODUTORES", "PRO_CONTABANCO", "'12345-6'", "12345-6"},
    {"PRODUTORES", "PRO_ORDEM", "12", "12"},
    {"PRODUTORES", "PRO_ISENTOFUNRURAL", "'0'", "0"},
    {"PRODUTORES", "PRO_TITULAR", "'1'", "1"},
};

// The statements that give client and producer `code` the values of kKeptColumns, or NULL in
// each of those columns (some have a default that an insert which leaves them out stores).
inline QString setKeptColumns(int code, bool filled = true) {
    QString sql;
    for (const char* table : {"CLI_FOR", "PRODUTORES"}) {
        QStringList sets;
        for (const KeptColumn& k : kKeptColumns) {
            if (QLatin1String(k.table) == QLatin1String(table)) {
                sets << QString("%1 = %2").arg(k.column, filled ? k.sql : "NULL");
            }
        }
        sql +=
            QString("UPDATE %1 SET %2 WHERE %3 = %4;\n")
                .arg(table, sets.join(", "),
                     QLatin1String(table) == QLatin1String("CLI_FOR") ? "CLI_CODIGO" : "PRO_CLIFOR")
                .arg(code);
    }
    return sql;
}

// The kept columns of one table as setKeptColumns leaves them, by name.
inline QMap<QString, QString> keptColumnsRead(const char* table) {
    QMap<QString, QString> read;
    for (const KeptColumn& k : kKeptColumns) {
        if (QLatin1String(k.table) == QLatin1String(table)) {
            read.insert(k.column, k.read);
        }
    }
    return read;
}

// A line of producer `code` on `route`, every field its own (name, CPF, state registration).
inline QString numberedProducerLine(int code, const QString& route) {
    return QStringLiteral(
               "PR%1;Produtor %1;Sitio %1;Linha %1;Interior;rs;Sao Pedro;98.700-000;"
               "%2;%1;nao;-27.5,-53.25;%3")
        .arg(code)
        .arg(10000000000LL + code)
        .arg(route);
}

// The lines as a producers' file in Windows-1252 with CR LF.
inline void writeProducerFile(const QString& path, const QStringList& lines) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    f.write(cp1252::encode(lines.join("\r\n") + "\r\n"));
}
