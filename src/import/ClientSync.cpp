#include "import/ClientSync.h"

#include "db/DataModule.h"
#include "import/ImportContext.h"
#include "import/ImportView.h"
#include "import/ProducerFile.h"

namespace {

// Loads the client's row into DTClifor for editing, or opens it empty for a new row.
void openClientRow(EditableDataSet& dt, int codigo) {
    dt.Close();
    dt.SelectSQL().Clear();
    dt.SelectSQL().Add(QStringLiteral("SELECT * FROM CLI_FOR WHERE CLI_CODIGO = ") +
                       QString::number(codigo));
    dt.Open();
}

void writeClientRow(EditableDataSet& dt, const LinhaProdutor& l, ImportContext& ctx) {
    const auto field = [&dt](const char* name) -> Field& {
        return dt.FieldByName(QLatin1String(name));
    };
    field("CLI_CODIGO").setAsInteger(l.pro_clifor);
    field("CLI_RAZAO").setAsString(l.cli_razao);
    field("CLI_FANTASIA").setAsString(l.cli_fantasia);
    field("CLI_TPPESSOA").setAsString(QStringLiteral("F"));
    field("CLI_FJ").setAsString(QStringLiteral("F"));
    field("CLI_CPF").setAsString(l.cli_cpf);
    field("CLI_RG_INSC").setAsString(QString());
    field("CLI_CDPRODUTOR").setAsString(l.cli_cdprodutor);
    field("CLI_CATEGORIA").setAsString(QStringLiteral("V"));
    field("CLI_ENDERECO").setAsString(l.cli_endereco);
    field("CLI_BAIRRO").setAsString(l.cli_bairro);
    field("CLI_TELEFONE").setAsString(QString());
    field("CLI_FAX").setAsString(QString());
    field("CLI_CELULAR").setAsString(QString());
    field("CLI_ENQUADRAMENTO").setAsInteger(1);

    Field& cidade = field("CLI_CIDADE");
    cidade.setAsString(ctx.ptab(QStringLiteral("CIDADES"), QStringLiteral("CID_CODIGO"),
                                QStringLiteral("CID_NOME = ") + sqlLiteral(l.cid_nome) +
                                    QStringLiteral(" AND CID_UF = ") + sqlLiteral(l.cid_uf) +
                                    QStringLiteral(" ")));
    if (cidade.IsNull()) {
        ctx.view.appendImportLog(QStringLiteral("Nome da Cidade Errada: ") + l.cid_nome);
    }

    field("CLI_UF").setAsString(l.cid_uf);
    field("CLI_CEP").setAsString(l.cli_cep);
    field("CLI_VENDEDOR").setAsInteger(0);
    field("CLI_HOMEPAGE").setAsString(QString());
    field("CLI_VENCIMENTOPROGRAMADO").setAsInteger(1);
    field("CLI_EMITEBOLETO").setAsInteger(1);
    field("CLI_CONDPGTO").setAsInteger(0);
    field("CLI_FONE_CONTATO").setAsString(QString());
    field("CLI_OBSERVACAO").setAsString(l.id_outrosistema);
    field("CLI_OBSNF").Clear();
    field("CLI_PTO_REFERENCIA").setAsInteger(1);
    field("CLI_VLR_LIMITE").setAsInteger(0);
    field("CLI_LIMITEATUAL").setAsInteger(0);
    field("CLI_DESC_ESP").setAsInteger(0);
    field("CLI_LISTAPRECO").setAsInteger(0);
    field("CLI_DIGFL").setAsInteger(1);
    ctx.stampAudit(dt, QStringLiteral("IMPORTACAO"));

    dt.Post();
    dt.ApplyUpdates();
}

void syncClientOnce(const LinhaProdutor& l, ImportContext& ctx) {
    DataModule& db = ctx.db;
    ImportView& view = ctx.view;
    const QString codigo = QString::number(l.pro_clifor);

    Query& q = db.QConsulta;
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("SELECT"));
    q.SQL().Add(
        QStringLiteral("CLI_CODIGO, CLI_RAZAO, CLI_FANTASIA, CLI_CPF,  CLI_CDPRODUTOR, "
                       "CLI_ENDERECO, CLI_BAIRRO, "));
    q.SQL().Add(QStringLiteral("CID_NOME, CID_UF, CLI_CEP"));
    q.SQL().Add(
        QStringLiteral("FROM CLI_FOR A LEFT OUTER JOIN CIDADES B ON A.CLI_CIDADE = B.CID_CODIGO"));
    q.SQL().Add(QStringLiteral("WHERE CLI_CODIGO = ") + codigo);
    q.Open();
    q.FetchAll();

    EditableDataSet& dt = db.DTClifor;
    const bool existing = q.RecordCount() > 0;
    bool differencesLogged = false;
    if (existing) {
        q.First();
        const struct {
            const char* column;
            const QString& value;
        } compared[] = {
            {"CLI_RAZAO", l.cli_razao},       {"CLI_FANTASIA", l.cli_fantasia},
            {"CLI_CPF", l.cli_cpf},           {"CLI_CDPRODUTOR", l.cli_cdprodutor},
            {"CLI_ENDERECO", l.cli_endereco}, {"CLI_BAIRRO", l.cli_bairro},
            {"CID_NOME", l.cid_nome},         {"CID_UF", l.cid_uf},
            {"CLI_CEP", l.cli_cep},
        };
        bool incluir = false;
        for (const auto& c : compared) {
            const QString stored = q.FieldByName(QLatin1String(c.column)).AsString();
            if (stored != c.value) {
                incluir = true;
                view.appendImportLog(QLatin1String(c.column));
                view.appendImportLog(stored + u'|' + c.value);
            }
        }
        if (!incluir) {
            return;
        }
        differencesLogged = true;
        view.appendImportLog(
            QStringLiteral("TEVE ALTERAÇÃO ") + l.cli_cpf + QStringLiteral("Campo 131: ") + codigo +
            QStringLiteral("Cli_código:") + q.FieldByName(QStringLiteral("CLI_CODIGO")).AsString());
        openClientRow(dt, l.pro_clifor);
        dt.Edit();
    } else {
        view.appendImportLog(QStringLiteral("Cadastro não existe - CPF: ") + l.cli_cpf +
                             QStringLiteral(" Código: ") + codigo);
        openClientRow(dt, 0);
        dt.Insert();
    }
    writeClientRow(dt, l, ctx);

    ImportCounts& counts = ctx.counts;
    if (!existing) {
        ++counts.clientsCreated;
    } else {
        ++counts.clientsRewritten;
        if (differencesLogged) {
            ++counts.clientsRewrittenWithDifferencesLogged;
        }
    }
}

}  // namespace

void syncClient(const LinhaProdutor& l, ImportContext& ctx) {
    // A client another station inserted after our lookup is rewritten like any stored one.
    retryWhenKeyTaken([&] { syncClientOnce(l, ctx); });
}
