#include "export/CollectionsExport.h"

#include <QDateTime>
#include <QFileInfo>

#include "db/DataModule.h"
#include "export/CollectionRecords.h"
#include "export/CollectionsFile.h"
#include "export/ExportView.h"
#include "text/BrFormat.h"

namespace {

// The query compares the parameter with a DATE column; it takes the date as dd/mm/yyyy text.
QString dateParameter(const QDate& date) {
    return br::formatDate(date.isValid() ? date : br::zeroDate());
}

}  // namespace

void runCollectionsExport(ExportView& view, DataModule& db) {
    // A configured administrative database is the source, connected or not: falling back to
    // the collection database would silently export other data.
    const ExportSource source = view.adminDatabaseLocation().isEmpty()
                                    ? ExportSource::Collection
                                    : ExportSource::Administrative;
    const bool administrative = source == ExportSource::Administrative;
    Connection& conexao = administrative ? db.BaseOrvalen : db.BaseDadosColeta;
    Query& query = administrative ? db.QExportaColetasADM : db.QExportaColetas;

    if (!conexao.reopenIfLost()) {
        return;
    }
    if (!conexao.Connected()) {
        view.showMessage(QStringLiteral("Sem conexão a base de dados"));
        return;
    }

    QString nomearquivo = collectionsFileName(QDateTime::currentDateTime());
    view.appendExportLine(nomearquivo);

    const QString pasta = view.exportFolder();
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir()) {
        view.showMessage(QStringLiteral("Diretório informado não existe.") + u'\r' +
                         QStringLiteral("Exportação não será realizada."));
        return;
    }

    // Remembered before any data is read, so the folder is kept even when the export fails.
    view.rememberExportFolder(pasta);

    query.Close();
    // The run walks the rows once, forward: rows kept after their records are made would only
    // make the memory grow with the range.
    query.setUniDirectional(true);
    query.ParamByName(QStringLiteral("DATA1")).setAsString(dateParameter(view.startDate()));
    query.ParamByName(QStringLiteral("DATA2")).setAsString(dateParameter(view.endDate()));
    query.Open();
    query.First();

    const CollectionRecords registros(query, source);
    // Load codes are taken to be non-zero: 0 means no load record written yet.
    int car_id = 0;
    int cont_cargas = 0;
    int cont_coletas = 0;
    view.clearExportLines();
    nomearquivo = collectionsFilePath(pasta, nomearquivo + QStringLiteral(".csv"));
    view.beginExportFile(nomearquivo);
    while (!query.Eof()) {
        const int codigo = registros.loadCode();
        if (codigo != car_id) {
            car_id = codigo;
            view.appendExportLine(registros.loadRecord());
            ++cont_cargas;
        }
        view.appendExportLine(registros.collectionRecord());
        ++cont_coletas;
        view.processEvents();
        query.Next();
    }
    view.appendExportLine(closingRecord(cont_cargas, cont_coletas));
    // Another station may have taken this second's name: the message names the file written.
    nomearquivo = view.saveExportLines(nomearquivo);

    if (administrative) {
        query.Close();
    }
    view.showMessage(QStringLiteral("Arquivo ") + nomearquivo + u'\r' +
                     QStringLiteral("gerado com sucesso!"));
}
