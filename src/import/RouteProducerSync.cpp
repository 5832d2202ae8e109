#include "import/RouteProducerSync.h"

#include "db/DataModule.h"
#include "import/ImportContext.h"
#include "import/LineLookup.h"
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
        QString rot_codigo;
        QString ultimarota;
        if (ctx.answers.routeKnown) {
            // The line's lookup read the highest code before it looked for the route.
            ctx.answers.routeKnown = false;
            rot_codigo = ctx.answers.rot_codigo;
            ultimarota = ctx.answers.ultimarota;
        } else {
            rot_codigo = lookUpRoute(arq_linhaleite, ctx);
            if (!rot_codigo.isEmpty()) {
                return br::strToInt(rot_codigo);
            }
            ultimarota = ctx.ptab(QStringLiteral("ROTAS"), QStringLiteral("MAX(ROT_CODIGO)"), {});
            // Looked up once more after the highest code is read: another station that created
            // this route after our first look has either committed it by then, and we find it,
            // or takes the same new code as we do, and one of the two inserts fails on the key.
            rot_codigo = lookUpRoute(arq_linhaleite, ctx);
        }
        if (!rot_codigo.isEmpty()) {
            return br::strToInt(rot_codigo);
        }
        if (ultimarota.isEmpty()) {
            ultimarota = QStringLiteral("0");
        }
        return createRoute(arq_linhaleite, br::strToInt(ultimarota) + 1, ctx);
    });
}

void openProducerRow(EditableDataSet& dt, int codigo) {
    dt.Close();
    dt.SelectSQL().Clear();
    dt.SelectSQL().Add(QStringLiteral("SELECT * FROM PRODUTORES WHERE PRO_CLIFOR = :PRO_CLIFOR"));
    dt.ParamByName(QStringLiteral("PRO_CLIFOR")).setAsString(QString::number(codigo));
    dt.setAtMostOneRow(true);
    dt.Open();
}

// Opens DTProdutores on no row, for a new one.
void openEmptyProducerRow(EditableDataSet& dt) {
    dt.Close();
    dt.SelectSQL().Clear();
    dt.SelectSQL().Add(QStringLiteral("SELECT * FROM PRODUTORES WHERE PRO_CLIFOR = 0"));
    dt.OpenForInsert();
}

void writeProducerRow(EditableDataSet& dt, const LinhaProdutor& l, int pro_rota,
                      const QString& pro_ativo, ImportContext& ctx) {
    const auto field = [&dt](const char* name) -> Field& {
        return dt.FieldByName(QLatin1String(name));
    };
    field("PRO_CLIFOR").setAsInteger(l.pro_clifor);
    field("PRO_CDPRODUTOR").setAsString(l.cli_cdprodutor);
    field("CLI_RAZAO").setAsString(l.cli_razao);
    field("PRO_TRANSPORTADOR").setAsInteger(pro_rota);
    field("PRO_LATITUDE").setAsFloat(l.pro_latitude);
    field("PRO_LONGITUDE").setAsFloat(l.pro_longitude);
    field("PRO_ATIVO").setAsString(pro_ativo);
    // A new row leaves PRO_AGENCIA and PRO_CONTABANCO NULL; a stored row keeps its account.
    fillNullColumns(dt, {
                            {"PRO_TANQUE", "1"},
                            {"PRO_CAPACIDADE", "0"},
                            {"PRO_INCENTIVO1", "0"},
                            {"PRO_INCENTIVO2", "0"},
                            {"PRO_INCENTIVO3", "0"},
                            {"PRO_INCENTIVO4", "0"},
                            {"PRO_FRETE", "0"},
                            {"PRO_VALOR", "0"},
                            {"PRO_BANCO", "0"},
                            {"PRO_ORDEM", "0"},
                            {"PRO_ISENTOFUNRURAL", "1"},
                            {"PRO_TITULAR", "0"},
                        });
    field("PRO_DIGFL").setAsInteger(1);
    ctx.stampAudit(dt, importUser);
    const bool inserting = dt.State() == DataSetState::Insert;
    dt.Post();
    dt.ApplyUpdates();
    ++(inserting ? ctx.counts.producersCreated : ctx.counts.producersRewritten);
}

void syncProducer(const LinhaProdutor& l, int pro_rota, const QString& pro_ativo,
                  ImportContext& ctx) {
    std::optional<StoredProducer> stored;
    if (ctx.answers.producerKnown) {
        ctx.answers.producerKnown = false;
        stored = ctx.answers.producer;
    } else {
        stored = lookUpProducer(l.pro_clifor, ctx);
    }

    EditableDataSet& dt = ctx.db.DTProdutores;
    bool incluir = false;
    if (!stored) {
        openEmptyProducerRow(dt);
        dt.Insert();
        incluir = true;
    } else {
        incluir = stored->pro_cdprodutor != l.cli_cdprodutor || stored->cli_razao != l.cli_razao ||
                  stored->pro_transportador != pro_rota || stored->pro_latitude != l.pro_latitude ||
                  stored->pro_longitude != l.pro_longitude || stored->pro_ativo != pro_ativo;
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
