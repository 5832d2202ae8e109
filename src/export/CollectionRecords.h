#pragma once

#include <QDateTime>
#include <QString>

class DataSet;
class Field;

// Where the collections come from: the unloadings of the administrative database
// (QExportaColetasADM) or the loads of the collection database (QExportaColetas).
enum class ExportSource { Administrative, Collection };

// Turns the current row of an open export query into the load ('A') and collection ('B')
// record lines. The columns are found once, when this is made, so an export of many rows never
// looks a field up by name again; make a new one whenever the query is opened again.
class CollectionRecords {
  public:
    // The query must be open. A column the source needs that the result lacks is an Error.
    CollectionRecords(DataSet& query, ExportSource source);

    ExportSource source() const { return m_source; }

    // Code of the row's load (DES_CODIGO or CAR_CODIGO); NULL reads as 0.
    int loadCode() const;

    QString loadRecord() const;
    QString collectionRecord() const;

  private:
    QString adminLoadRecord() const;
    QString adminCollectionRecord() const;
    QString collectionLoadRecord() const;
    QString collectionCollectionRecord() const;

    ExportSource m_source;
    // Where each line is put together before it is copied out at its own size.
    mutable QString m_buffer;

    // Load columns, named after the collection source; in the administrative source they hold
    // the DES_ column of the same meaning.
    Field* m_codigo = nullptr;
    Field* m_data = nullptr;
    Field* m_dataHoraInicio = nullptr;
    Field* m_dataHoraFim = nullptr;
    Field* m_totalCarga = nullptr;
    Field* m_rotDescricao = nullptr;
    Field* m_numeroColetas = nullptr;
    Field* m_descargaHoraInicio = nullptr;
    Field* m_descargaHoraFim = nullptr;
    Field* m_gordura = nullptr;
    Field* m_acidez = nullptr;
    Field* m_densidade = nullptr;
    Field* m_seco = nullptr;
    Field* m_temperatura = nullptr;
    Field* m_crioscopia = nullptr;
    Field* m_alizarol = nullptr;
    Field* m_antibiotico = nullptr;
    Field* m_alcool = nullptr;
    Field* m_totalDescarregado = nullptr;
    Field* m_placa = nullptr;
    Field* m_observacao = nullptr;
    Field* m_freteiro = nullptr;
    Field* m_dataHoraConfirmacao = nullptr;
    Field* m_kmInicial = nullptr;
    Field* m_kmFinal = nullptr;

    // Collection columns.
    Field* m_produtor = nullptr;
    Field* m_idOutroSistema = nullptr;
    Field* m_cliRazao = nullptr;
    Field* m_colSequ = nullptr;
    Field* m_colDataHora = nullptr;
    Field* m_colQtde = nullptr;
    Field* m_colTanque = nullptr;
    Field* m_colAmostra = nullptr;
    Field* m_colLatitude = nullptr;
    Field* m_colLongitude = nullptr;
    Field* m_colTesteAcidez = nullptr;
    Field* m_colTemperatura = nullptr;
};

// 'Z';'<load records>';'<collection records>'
QString closingRecord(int cargas, int coletas);

// "coletas" followed by the moment as ddmmyyyy_hhmmss (coletas05032016_140709); no folder and
// no extension.
QString collectionsFileName(const QDateTime& moment);
