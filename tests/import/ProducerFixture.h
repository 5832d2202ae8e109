#pragma once

// A producers' file and an administrative database that the runs without the window share:
// the in-process ones and the command line's.

#include <QFile>
#include <QString>
#include <QStringList>
#include <stdexcept>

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
