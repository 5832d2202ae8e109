/*
 * Brings the client of one producer line into CLI_FOR. syncClientOnce looks the line up, takes the
 * line's city code and whether a client is stored from that one query row, and compares the stored
 * columns with the file's. A stored client that matches is left alone; one that differs is
 * reopened and edited, and a missing one is inserted. Both go through writeClientRow, which posts
 * and applies the row. syncClient repeats the whole step when another station took the key first.
 */
#include "import/ClientSync.h"

#include "db/DataModule.h"
#include "import/ImportContext.h"
#include "import/ImportView.h"
#include "import/LineLookup.h"
#include "import/ProducerFile.h"

namespace {

// Loads the client's row into DTClifor for editing.
void openClientRow(EditableDataSet& dt, int codigo) {
    dt.Close();
    dt.SelectSQL().Clear();
    dt.SelectSQL().Add(QStringLiteral("SELECT * FROM CLI_FOR WHERE CLI_CODIGO = :CLI_CODIGO"));
    // The code is bound as text, so the query finds at most the one client the line names.
    dt.ParamByName(QStringLiteral("CLI_CODIGO")).setAsString(QString::number(codigo));
    dt.setAtMostOneRow(true);
    dt.Open();
}

// Opens DTClifor on no row, for a new one.
void openEmptyClientRow(EditableDataSet& dt) {
    dt.Close();
    dt.SelectSQL().Clear();
    dt.SelectSQL().Add(QStringLiteral("SELECT * FROM CLI_FOR WHERE CLI_CODIGO = 0"));
    dt.OpenForInsert();
}

// cid_codigo: the city code of the line's municipality, empty when it has none.
void writeClientRow(EditableDataSet& dt, const LinhaProdutor& l, const QString& cid_codigo,
                    ImportContext& ctx) {
    const auto field = [&dt](const char* name) -> Field& {
        return dt.FieldByName(QLatin1String(name));
    };
    // The key comes from the line on an edit too, so a rewritten row keeps the code it was opened
    // with.
    field("CLI_CODIGO").setAsInteger(l.pro_clifor);
    field("CLI_RAZAO").setAsString(l.cli_razao);
    field("CLI_FANTASIA").setAsString(l.cli_fantasia);
    field("CLI_CPF").setAsString(l.cli_cpf);
    field("CLI_CDPRODUTOR").setAsString(l.cli_cdprodutor);
    field("CLI_ENDERECO").setAsString(l.cli_endereco);
    field("CLI_BAIRRO").setAsString(l.cli_bairro);

    Field& cidade = field("CLI_CIDADE");
    cidade.setAsString(cid_codigo);
    // The field is checked after the city code is set: when it still reads NULL, the wrong city
    // name is logged and the row is written anyway.
    if (cidade.IsNull()) {
        ctx.view.appendImportLog(QStringLiteral("Nome da Cidade Errada: ") + l.cid_nome);
    }

    field("CLI_UF").setAsString(l.cid_uf);
    field("CLI_CEP").setAsString(l.cli_cep);
    field("CLI_OBSERVACAO").setAsString(l.id_outrosistema);
    // A new row leaves CLI_RG_INSC, the telephones, CLI_HOMEPAGE and CLI_OBSNF NULL; a stored
    // row keeps them.
    fillNullColumns(dt, {
                            {"CLI_TPPESSOA", "F"},
                            {"CLI_FJ", "F"},
                            {"CLI_CATEGORIA", "V"},
                            {"CLI_ENQUADRAMENTO", "1"},
                            {"CLI_VENDEDOR", "0"},
                            {"CLI_VENCIMENTOPROGRAMADO", "1"},
                            {"CLI_EMITEBOLETO", "1"},
                            {"CLI_CONDPGTO", "0"},
                            {"CLI_PTO_REFERENCIA", "1"},
                            {"CLI_VLR_LIMITE", "0"},
                            {"CLI_LIMITEATUAL", "0"},
                            {"CLI_DESC_ESP", "0"},
                            {"CLI_LISTAPRECO", "0"},
                        });
    field("CLI_DIGFL").setAsInteger(1);
    ctx.stampAudit(dt, QStringLiteral("IMPORTACAO"));

    // Post puts the edit into the dataset and ApplyUpdates sends it to the database inside
    // TROrvalen; the commit is left to the end of the line.
    dt.Post();
    dt.ApplyUpdates();
}

void syncClientOnce(const LinhaProdutor& l, ImportContext& ctx) {
    DataModule& db = ctx.db;
    ImportView& view = ctx.view;
    const QString codigo = QString::number(l.pro_clifor);

    // The row this lookup leaves current serves both reads below: CIDADE_DA_LINHA for the write
    // and CLI_CODIGO, NULL when no client is stored.
    Query& q = lookUpLine(l, ctx);
    const QString cid_codigo = q.FieldByName(QStringLiteral("CIDADE_DA_LINHA")).AsString();

    EditableDataSet& dt = db.DTClifor;
    const bool existing = !q.FieldByName(QStringLiteral("CLI_CODIGO")).IsNull();
    bool differencesLogged = false;
    if (existing) {
        // The entries hold references to the line's strings, which outlive this block, so no value
        // is copied.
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
            // Values are compared as text. Each difference logs the column's name and then
            // "stored|file".
            const QString stored = q.FieldByName(QLatin1String(c.column)).AsString();
            if (stored != c.value) {
                incluir = true;
                view.appendImportLog(QLatin1String(c.column));
                view.appendImportLog(stored + u'|' + c.value);
            }
        }
        if (!incluir) {
            // Nothing differs: no row is opened, nothing is written and no count changes.
            return;
        }
        // Only a stored client with differences gets past the return above, so every rewritten
        // client here has had differences logged.
        differencesLogged = true;
        view.appendImportLog(
            QStringLiteral("TEVE ALTERAÇÃO ") + l.cli_cpf + QStringLiteral("Campo 131: ") + codigo +
            QStringLiteral("Cli_código:") + q.FieldByName(QStringLiteral("CLI_CODIGO")).AsString());
        // DTClifor is reopened on the stored row before Edit, because its earlier state may belong
        // to another line.
        openClientRow(dt, l.pro_clifor);
        dt.Edit();
    } else {
        view.appendImportLog(QStringLiteral("Cadastro não existe - CPF: ") + l.cli_cpf +
                             QStringLiteral(" Código: ") + codigo);
        openEmptyClientRow(dt);
        dt.Insert();
    }
    writeClientRow(dt, l, cid_codigo, ctx);

    // Counts change only after the write returned; a failed attempt that is retried adds nothing.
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
