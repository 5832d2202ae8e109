#pragma once

#include <QString>
#include <optional>

class DataSet;
struct ImportContext;
struct LinhaProdutor;

// The producer row's values that the import compares with the line.
struct StoredProducer {
    QString pro_cdprodutor;
    QString cli_razao;
    int pro_transportador = 0;
    double pro_latitude = 0;
    double pro_longitude = 0;
    QString pro_ativo;
};

// What the database held for a line when its client step began, asked in one statement so
// that a line costs one exchange with the server for all of its lookups. The route and
// producer steps take their part once; when they run again (another station took a key first)
// they ask on their own, as the database stands then.
struct LineAnswers {
    bool routeKnown = false;
    QString rot_codigo;  // the route of the line's description; empty when there is none
    QString ultimarota;  // the highest route code, read before rot_codigo
    bool producerKnown = false;
    std::optional<StoredProducer> producer;
};

// Opens QConsulta on the line's lookup: the client's row under the columns of the client
// lookup (CLI_CODIGO, CLI_RAZAO, ... CID_NOME, CID_UF, CLI_CEP; all NULL when there is no
// client) and CIDADE_DA_LINHA, the city code of the line's municipality and state (NULL when
// none). The route's and the producer's answers go to ctx.answers.
DataSet& lookUpLine(const LinhaProdutor& linha, ImportContext& ctx);

// The producer's compared values as stored now; none when there is no producer row.
std::optional<StoredProducer> lookUpProducer(int pro_clifor, ImportContext& ctx);
