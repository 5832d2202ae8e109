#include "import/RouteProducerSync.h"

#include "db/DataModule.h"
#include "import/ImportContext.h"
#include "import/ProducerFile.h"
#include "text/BrFormat.h"

namespace {

const QString importUser = QStringLiteral("IMPORTAÇÃO");

// Inserts a route with the given code and returns the code.
int createRoute(const QString& descricao, int rot_codigo, ImportContext& ctx) {
    EditableDataSet& dt = ctx.db.DTRotas;
    dt.Open();
    dt.Insert();
    int row = -1;  // the route's row in DTRotas once posted
    try {
        dt.FieldByName(QStringLiteral("ROT_CODIGO")).setAsInteger(rot_codigo);
        dt.FieldByName(QStringLiteral("ROT_DESCRICAO")).setAsString(descricao);
        dt.FieldByName(QStringLiteral("ROT_TRANSPORTADOR")).setAsInteger(0);
        dt.FieldByName(QStringLiteral("ROT_DIGFL")).setAsInteger(1);
        ctx.stampAudit(dt, importUser);
        const int codigo = dt.FieldByName(QStringLiteral("ROT_CODIGO")).AsInteger();
        dt.Post();
        row = dt.RecNo();
        dt.ApplyUpdates();
        ++ctx.counts.routesCreated;
        return codigo;
    } catch (...) {
        // DTRotas stays open for the whole program run: a route that could not be written must
        // not stay in its cache, or every later route insert would send it again and fail.
        if (row < 0) {
            dt.Cancel();
        } else {
            dt.discardCachedChange(row);
        }
        throw;
    }
}

QString lookUpRoute(const QString& arq_linhaleite, ImportContext& ctx) {
    return ctx.ptab(QStringLiteral("ROTAS"), QStringLiteral("ROT_CODIGO"),
                    QStringLiteral("ROT_DESCRICAO = ") + sqlLiteral(arq_linhaleite));
}

// The route code for the producer, the route created when missing.
int findOrCreateRoute(const QString& arq_linhaleite, ImportContext& ctx) {
    return retryWhenKeyTaken([&] {
        QString rot_codigo = lookUpRoute(arq_linhaleite, ctx);
        if (!rot_codigo.isEmpty()) {
            return br::strToInt(rot_codigo);
        }
        QString ultimarota =
            ctx.ptab(QStringLiteral("ROTAS"), QStringLiteral("MAX(ROT_CODIGO)"), {});
        if (ultimarota.isEmpty()) {
            ultimarota = QStringLiteral("0");
        }
        // Looked up once more after the highest code is read: another station that created
        // this route after our first look has either committed it by then, and we find it, or
        // takes the same new code as we do, and one of the two inserts fails on the key.
        rot_codigo = lookUpRoute(arq_linhaleite, ctx);
        if (!rot_codigo.isEmpty()) {
            return br::strToInt(rot_codigo);
        }
        return createRoute(arq_linhaleite, br::strToInt(ultimarota) + 1, ctx);
    });
}

void openProducerRow(EditableDataSet& dt, int codigo) {
    dt.Close();
    dt.SelectSQL().Clear();
    dt.SelectSQL().Add(QStringLiteral("SELECT * FROM PRODUTORES WHERE PRO_CLIFOR = ") +
                       QString::number(codigo));
    dt.Open();
}

void writeProducerRow(EditableDataSet& dt, const LinhaProdutor& l, int pro_rota,
                      const QString& pro_ativo, ImportContext& ctx) {
    const auto field = [&dt](const char* name) -> Field& {
        return dt.FieldByName(QLatin1String(name));
    };
    field("PRO_CLIFOR").setAsInteger(l.pro_clifor);
    field("PRO_CDPRODUTOR").setAsString(l.cli_cdprodutor);
    field("CLI_RAZAO").setAsString(l.cli_razao);
    field("PRO_TANQUE").setAsInteger(1);
    field("PRO_CAPACIDADE").setAsInteger(0);
    field("PRO_INCENTIVO1").setAsInteger(0);
    field("PRO_INCENTIVO2").setAsInteger(0);
    field("PRO_INCENTIVO3").setAsInteger(0);
    field("PRO_INCENTIVO4").setAsInteger(0);
    field("PRO_FRETE").setAsInteger(0);
    field("PRO_VALOR").setAsInteger(0);
    field("PRO_TRANSPORTADOR").setAsInteger(pro_rota);
    field("PRO_BANCO").setAsInteger(0);
    field("PRO_AGENCIA").setAsString(QString());
    field("PRO_CONTABANCO").setAsString(QString());
    field("PRO_ORDEM").setAsInteger(0);
    field("PRO_LATITUDE").setAsFloat(l.pro_latitude);
    field("PRO_LONGITUDE").setAsFloat(l.pro_longitude);
    field("PRO_ISENTOFUNRURAL").setAsInteger(1);
    field("PRO_TITULAR").setAsInteger(0);
    field("PRO_ATIVO").setAsString(pro_ativo);
    field("PRO_DIGFL").setAsInteger(1);
    ctx.stampAudit(dt, importUser);
    const bool inserting = dt.State() == DataSetState::Insert;
    dt.Post();
    dt.ApplyUpdates();
    ++(inserting ? ctx.counts.producersCreated : ctx.counts.producersRewritten);
}

void syncProducer(const LinhaProdutor& l, int pro_rota, const QString& pro_ativo,
                  ImportContext& ctx) {
    DataModule& db = ctx.db;
    const QString codigo = QString::number(l.pro_clifor);
    Query& q = db.QConsulta;
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("SELECT"));
    q.SQL().Add(QStringLiteral(
        "PRO_CDPRODUTOR, CLI_RAZAO, PRO_TRANSPORTADOR, PRO_LATITUDE, PRO_LONGITUDE, PRO_ATIVO"));
    q.SQL().Add(QStringLiteral("FROM PRODUTORES"));
    q.SQL().Add(QStringLiteral("WHERE PRO_CLIFOR = ") + codigo);
    q.Open();
    q.FetchAll();

    EditableDataSet& dt = db.DTProdutores;
    bool incluir = false;
    if (q.RecordCount() == 0) {
        openProducerRow(dt, 0);
        dt.Insert();
        incluir = true;
    } else {
        q.First();
        incluir = q.FieldByName(QStringLiteral("PRO_CDPRODUTOR")).AsString() != l.cli_cdprodutor ||
                  q.FieldByName(QStringLiteral("CLI_RAZAO")).AsString() != l.cli_razao ||
                  q.FieldByName(QStringLiteral("PRO_TRANSPORTADOR")).AsInteger() != pro_rota ||
                  q.FieldByName(QStringLiteral("PRO_LATITUDE")).AsFloat() != l.pro_latitude ||
                  q.FieldByName(QStringLiteral("PRO_LONGITUDE")).AsFloat() != l.pro_longitude ||
                  q.FieldByName(QStringLiteral("PRO_ATIVO")).AsString() != pro_ativo;
        if (incluir) {
            openProducerRow(dt, l.pro_clifor);
            dt.Edit();
        }
    }
    if (incluir) {
        writeProducerRow(dt, l, pro_rota, pro_ativo, ctx);
    }
}

}  // namespace

void syncRouteAndProducer(const LinhaProdutor& l, ImportContext& ctx) {
    // A producer without a route is the active one: the flag reads the other way round.
    QString pro_ativo = QStringLiteral("0");
    int pro_rota = 0;
    if (l.arq_linhaleite.isEmpty()) {
        pro_ativo = QStringLiteral("1");
    } else {
        pro_rota = findOrCreateRoute(l.arq_linhaleite, ctx);
    }

    // A producer another station inserted after our lookup is compared and rewritten instead.
    retryWhenKeyTaken([&] { syncProducer(l, pro_rota, pro_ativo, ctx); });

    ctx.commitLine();
}
