#include "import/LineLookup.h"

#include "db/DataModule.h"
#include "import/ImportContext.h"
#include "import/ProducerFile.h"

namespace {

// The subselects run in the order written: the highest route code is read before the route is
// looked for, so a route that another station commits in between is found rather than created
// again under the next code.
const QStringList kLineLookup{
    QStringLiteral("SELECT"),
    QStringLiteral("A.CLI_CODIGO, A.CLI_RAZAO, A.CLI_FANTASIA, A.CLI_CPF, A.CLI_CDPRODUTOR, "
                   "A.CLI_ENDERECO, A.CLI_BAIRRO,"),
    QStringLiteral("B.CID_NOME, B.CID_UF, A.CLI_CEP,"),
    QStringLiteral("(SELECT FIRST 1 CID_CODIGO FROM CIDADES WHERE CID_NOME = :CID_NOME AND "
                   "CID_UF = :CID_UF) AS CIDADE_DA_LINHA,"),
    QStringLiteral("(SELECT MAX(ROT_CODIGO) FROM ROTAS) AS ULTIMAROTA,"),
    QStringLiteral("(SELECT FIRST 1 ROT_CODIGO FROM ROTAS WHERE ROT_DESCRICAO = :ROT_DESCRICAO) "
                   "AS ROTA_DA_LINHA,"),
    QStringLiteral("P.PRO_CLIFOR, P.PRO_CDPRODUTOR, P.CLI_RAZAO AS PRO_CLI_RAZAO, "
                   "P.PRO_TRANSPORTADOR, P.PRO_LATITUDE, P.PRO_LONGITUDE, P.PRO_ATIVO"),
    QStringLiteral("FROM RDB$DATABASE"),
    QStringLiteral("LEFT OUTER JOIN CLI_FOR A ON A.CLI_CODIGO = :CODIGO"),
    QStringLiteral("LEFT OUTER JOIN CIDADES B ON A.CLI_CIDADE = B.CID_CODIGO"),
    QStringLiteral("LEFT OUTER JOIN PRODUTORES P ON P.PRO_CLIFOR = :CODIGO"),
};

const QStringList kProducerLookup{
    QStringLiteral("SELECT"),
    QStringLiteral(
        "PRO_CDPRODUTOR, CLI_RAZAO, PRO_TRANSPORTADOR, PRO_LATITUDE, PRO_LONGITUDE, PRO_ATIVO"),
    QStringLiteral("FROM PRODUTORES"),
    QStringLiteral("WHERE PRO_CLIFOR = :CODIGO"),
};

// QConsulta closed and given the lines of a lookup by key. The text is the same from line to
// line, the values go in as parameters: its statement is prepared once.
Query& consulta(const QStringList& lines, ImportContext& ctx) {
    Query& q = ctx.db.QConsulta;
    q.Close();
    q.SQL().Clear();
    for (const QString& line : lines) {
        q.SQL().Add(line);
    }
    q.setAtMostOneRow(true);
    return q;
}

StoredProducer storedProducer(Query& q, const QString& razaoColumn) {
    return StoredProducer{
        q.FieldByName(QStringLiteral("PRO_CDPRODUTOR")).AsString(),
        q.FieldByName(razaoColumn).AsString(),
        q.FieldByName(QStringLiteral("PRO_TRANSPORTADOR")).AsInteger(),
        q.FieldByName(QStringLiteral("PRO_LATITUDE")).AsFloat(),
        q.FieldByName(QStringLiteral("PRO_LONGITUDE")).AsFloat(),
        q.FieldByName(QStringLiteral("PRO_ATIVO")).AsString(),
    };
}

}  // namespace

DataSet& lookUpLine(const LinhaProdutor& l, ImportContext& ctx) {
    Query& q = consulta(kLineLookup, ctx);
    q.ParamByName(QStringLiteral("CODIGO")).setAsString(QString::number(l.pro_clifor));
    // The names go in as the file has them, compared as the column's collation compares them.
    q.ParamByName(QStringLiteral("CID_NOME")).setAsComparedString(l.cid_nome);
    q.ParamByName(QStringLiteral("CID_UF")).setAsComparedString(l.cid_uf);
    Param& rota = q.ParamByName(QStringLiteral("ROT_DESCRICAO"));
    if (l.arq_linhaleite.isEmpty()) {
        rota.Clear();
    } else {
        rota.setAsComparedString(l.arq_linhaleite);
    }
    q.Open();

    LineAnswers& answers = ctx.answers;
    answers.routeKnown = true;
    answers.rot_codigo = q.FieldByName(QStringLiteral("ROTA_DA_LINHA")).AsString();
    answers.ultimarota = q.FieldByName(QStringLiteral("ULTIMAROTA")).AsString();
    answers.producerKnown = true;
    answers.producer.reset();
    if (!q.FieldByName(QStringLiteral("PRO_CLIFOR")).IsNull()) {
        answers.producer = storedProducer(q, QStringLiteral("PRO_CLI_RAZAO"));
    }
    return q;
}

std::optional<StoredProducer> lookUpProducer(int pro_clifor, ImportContext& ctx) {
    Query& q = consulta(kProducerLookup, ctx);
    q.ParamByName(QStringLiteral("CODIGO")).setAsString(QString::number(pro_clifor));
    q.Open();
    if (q.Eof()) {
        return std::nullopt;
    }
    return storedProducer(q, QStringLiteral("CLI_RAZAO"));
}
