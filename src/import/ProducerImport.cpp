#include "import/ProducerImport.h"

#include "db/DataModule.h"
#include "import/ClientSync.h"
#include "import/ImportContext.h"
#include "import/ImportView.h"
#include "import/ProducerFile.h"
#include "import/RouteProducerSync.h"
#include "text/TextHelpers.h"

namespace {

// One line of the file: skipped by the first rule it fails, otherwise written and committed.
void importLine(const QString& linha, int cont, ImportContext& ctx) {
    ImportView& view = ctx.view;
    const QStringList registrolinha = splitProducerLine(linha);
    view.setImportStatus(0, QStringLiteral("Linha ") + QString::number(cont));
    view.processEvents();

    if (registrolinha.size() != 13) {
        return;
    }
    if (view.adminDatabaseLocation().isEmpty()) {
        view.showMessage(QStringLiteral("Arquivo não tratado"));
        return;
    }
    const ProducerFields fields = normaliseFields(registrolinha);
    view.appendImportLog(QStringLiteral("Cod Produtor:") + fields.arq_codprodutor +
                         QStringLiteral(" - Bloqueado:") + fields.arq_bloqueado);
    if (!isImportable(fields)) {
        return;
    }
    // The code's number and the location are read (and may end the run) before the CPF test.
    const LinhaProdutor l = linhaprodutor(fields);
    if (l.lacksCpf()) {
        return;
    }
    syncClient(l, ctx);
    syncRouteAndProducer(l, ctx);
}

}  // namespace

void runProducerImport(ImportView& view, DataModule& db) {
    if (!view.adminDatabaseLocation().isEmpty() && !db.BaseOrvalen.reopenIfLost()) {
        return;
    }
    const QString arquivo = view.chooseProducerFile();
    if (arquivo.isEmpty()) {
        view.showMessage(QStringLiteral("Nenhum arquivo selecionado"));
        return;
    }
    const QStringList arquivolido = readProducerFile(arquivo);
    const int totlinhas = static_cast<int>(arquivolido.size());
    view.setImportProgressPosition(0);
    view.setImportProgressRange(0, totlinhas);

    ImportContext ctx{view, db, Func_getComputerName()};
    bool arquivovalido = false;
    for (int cont = 0; cont < totlinhas; ++cont) {
        arquivovalido = true;
        importLine(arquivolido.at(cont), cont, ctx);
        view.setImportProgressPosition(cont + 1);
        view.processEvents();
    }

    if (arquivovalido) {
        view.showMessage(kArquivoProcessado);
        for (int panel = 0; panel < 3; ++panel) {
            view.setImportStatus(panel, QString());
        }
    } else {
        view.showMessage(QStringLiteral("Arquivo inválido. Importação cancelada"));
    }
}
