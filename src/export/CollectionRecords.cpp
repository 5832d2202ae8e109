#include "export/CollectionRecords.h"

#include "db/DataSet.h"
#include "text/TextHelpers.h"

namespace {

// A record line being built: the quoted type letter, then ;'<text>' for every further field.
// It is built in a buffer kept from line to line, so appending never reallocates once the
// buffer has grown to a long line, and each finished line is copied out at its exact size
// (the memo keeps every line until the file is saved).
class RecordLine {
  public:
    RecordLine(QString& buffer, char type) : m_line(buffer) {
        m_line.resize(0);
        m_line += u'\'';
        m_line += QLatin1Char(type);
        m_line += u'\'';
    }

    // The column's text with ";", "'" and CR removed.
    RecordLine& cleaned(const Field& field) { return text(limpastring(field.AsString())); }

    RecordLine& text(QStringView value) {
        m_line += u";'";
        m_line += value;
        m_line += u'\'';
        return *this;
    }

    // Two texts in one field, joined by one blank.
    RecordLine& joined(QStringView first, QStringView second) {
        m_line += u";'";
        m_line += first;
        m_line += u' ';
        m_line += second;
        m_line += u'\'';
        return *this;
    }

    QString take() const { return QString(m_line.constData(), m_line.size()); }

  private:
    QString& m_line;
};

// The test flags are decided on the column's own text, before any cleaning, and exactly: only
// "0" is a positive test, anything else (NULL and "1" included) is negative.
QStringView testResult(const Field& field) {
    return field.AsString() == u"0" ? u"POSITIVO" : u"NEGATIVO";
}

QString paddedProducerKey(const QString& cleanedCode) {
    return QLatin1StringView("PR") + Lpad(cleanedCode, 4, QStringLiteral("0"));
}

}  // namespace

CollectionRecords::CollectionRecords(DataSet& query, ExportSource source) : m_source(source) {
    m_buffer.reserve(512);
    auto field = [&query](const char* name) { return &query.FieldByName(QLatin1String(name)); };
    if (source == ExportSource::Administrative) {
        m_codigo = field("DES_CODIGO");
        m_data = field("DES_DATA");
        m_descargaHoraInicio = field("DES_HORAINICIO");
        m_descargaHoraFim = field("DES_HORAFIM");
        m_totalCarga = field("DES_TOTALCARGA");
        m_rotDescricao = field("ROT_DESCRICAO");
        m_gordura = field("DES_GORDURA");
        m_acidez = field("DES_ACIDEZ");
        m_densidade = field("DES_DENSIDADE");
        m_seco = field("DES_SECO");
        m_temperatura = field("DES_TEMPERATURA");
        m_crioscopia = field("DES_CRIOSCOPIA");
        m_alizarol = field("DES_ALIZAROL");
        m_antibiotico = field("DES_ANTIBIOTICO");
        m_alcool = field("DES_ALCOOL");
        m_placa = field("DES_PLACA");
        m_observacao = field("DES_OBSERVACAO");
        // DIG_DATAHORA unsuffixed is the unloading's own; the collection's is DIG_DATAHORA1.
        m_dataHoraConfirmacao = field("DIG_DATAHORA");

        m_produtor = field("CLI_CODIGO");
        m_cliRazao = field("CLI_RAZAO");
        m_colSequ = field("COL_SEQU");
        m_colDataHora = field("COL_DATA");
        m_colQtde = field("COL_QTDE");
    } else {
        m_codigo = field("CAR_CODIGO");
        m_data = field("CAR_DATA");
        m_dataHoraInicio = field("CAR_DATAHORAINICIO");
        m_dataHoraFim = field("CAR_DATAHORAFIM");
        m_totalCarga = field("CAR_TOTALCARGA");
        m_rotDescricao = field("ROT_DESCRICAO");
        m_numeroColetas = field("CAR_NUMEROCOLETAS");
        m_descargaHoraInicio = field("CAR_DESCARGAHORAINICIO");
        m_descargaHoraFim = field("CAR_DESCARGAHORAFIM");
        m_gordura = field("CAR_GORDURA");
        m_acidez = field("CAR_ACIDEZ");
        m_densidade = field("CAR_DENSIDADE");
        m_seco = field("CAR_SECO");
        m_temperatura = field("CAR_TEMPERATURA");
        m_crioscopia = field("CAR_CRIOSCOPIA");
        m_alizarol = field("CAR_ALIZAROL");
        m_antibiotico = field("CAR_ANTIBIOTICO");
        m_alcool = field("CAR_ALCOOL");
        m_totalDescarregado = field("CAR_TOTALDESCARREGADO");
        m_placa = field("CAR_PLACA");
        m_observacao = field("CAR_OBSERVACAO");
        m_freteiro = field("CAR_FRETEIRO");
        m_dataHoraConfirmacao = field("CAR_DATAHORACONFIRMACAO");
        m_kmInicial = field("CAR_KMINICIAL");
        m_kmFinal = field("CAR_KMFINAL");

        m_produtor = field("COL_PRODUTOR");
        m_idOutroSistema = field("ID_OUTROSISTEMA");
        m_cliRazao = field("CLI_RAZAO");
        m_colSequ = field("COL_SEQU");
        m_colDataHora = field("COL_DATAHORA");
        m_colQtde = field("COL_QTDE");
        m_colTanque = field("COL_TANQUE");
        m_colAmostra = field("COL_AMOSTRA");
        // PRO_LATITUDE1/PRO_LONGITUDE1 are the producer's registered position; the record
        // carries the position taken at the collection.
        m_colLatitude = field("COL_LATITUDE");
        m_colLongitude = field("COL_LONGITUDE");
        m_colTesteAcidez = field("COL_TESTEACIDEZ");
        m_colTemperatura = field("COL_TEMPERATURA");
    }
}

int CollectionRecords::loadCode() const {
    return m_codigo->AsInteger();
}

QString CollectionRecords::loadRecord() const {
    return m_source == ExportSource::Administrative ? adminLoadRecord() : collectionLoadRecord();
}

QString CollectionRecords::collectionRecord() const {
    return m_source == ExportSource::Administrative ? adminCollectionRecord()
                                                    : collectionCollectionRecord();
}

QString CollectionRecords::adminLoadRecord() const {
    const QStringView zero(u"0");
    // The unloading has a date and two time texts; start and end are put together from them,
    // each part cleaned on its own.
    const QString data = limpastring(m_data->AsString());
    const QString horaInicio = limpastring(m_descargaHoraInicio->AsString());
    const QString horaFim = limpastring(m_descargaHoraFim->AsString());
    RecordLine line(m_buffer, 'A');
    line.cleaned(*m_codigo)
        .text(data)
        .joined(data, horaInicio)
        .joined(data, horaFim)
        .cleaned(*m_totalCarga)
        .cleaned(*m_rotDescricao)
        .text(zero)
        .text(horaInicio)
        .text(horaFim)
        .cleaned(*m_gordura)
        .cleaned(*m_acidez)
        .cleaned(*m_densidade)
        .cleaned(*m_seco)
        .cleaned(*m_temperatura)
        .cleaned(*m_crioscopia)
        .text(testResult(*m_alizarol))
        .text(testResult(*m_antibiotico))
        .cleaned(*m_alcool)
        .cleaned(*m_totalCarga)
        .cleaned(*m_placa)
        .cleaned(*m_observacao)
        .text(QStringView())
        .cleaned(*m_dataHoraConfirmacao)
        .text(zero)
        .text(zero);
    return line.take();
}

QString CollectionRecords::collectionLoadRecord() const {
    RecordLine line(m_buffer, 'A');
    line.cleaned(*m_codigo)
        .cleaned(*m_data)
        .cleaned(*m_dataHoraInicio)
        .cleaned(*m_dataHoraFim)
        .cleaned(*m_totalCarga)
        .cleaned(*m_rotDescricao)
        .cleaned(*m_numeroColetas)
        .cleaned(*m_descargaHoraInicio)
        .cleaned(*m_descargaHoraFim)
        .cleaned(*m_gordura)
        .cleaned(*m_acidez)
        .cleaned(*m_densidade)
        .cleaned(*m_seco)
        .cleaned(*m_temperatura)
        .cleaned(*m_crioscopia)
        .text(testResult(*m_alizarol))
        .text(testResult(*m_antibiotico))
        .cleaned(*m_alcool)
        .cleaned(*m_totalDescarregado)
        .cleaned(*m_placa)
        .cleaned(*m_observacao)
        .cleaned(*m_freteiro)
        .cleaned(*m_dataHoraConfirmacao)
        .cleaned(*m_kmInicial)
        .cleaned(*m_kmFinal);
    return line.take();
}

QString CollectionRecords::adminCollectionRecord() const {
    const QStringView zero(u"0");
    const QString codigo = limpastring(m_produtor->AsString());
    RecordLine line(m_buffer, 'B');
    // The unloading's collections carry a date only.
    line.text(codigo)
        .text(paddedProducerKey(codigo))
        .cleaned(*m_cliRazao)
        .cleaned(*m_colSequ)
        .joined(limpastring(m_colDataHora->AsString()), u"00:00:00")
        .cleaned(*m_colQtde)
        .text(zero)
        .text(zero)
        .text(zero)
        .text(zero)
        .text(zero)
        .text(QStringView());
    return line.take();
}

QString CollectionRecords::collectionCollectionRecord() const {
    const QString codigo = limpastring(m_produtor->AsString());
    // A producer known to another system is sent under that system's key.
    QString chave = limpastring(m_idOutroSistema->AsString());
    if (chave.isEmpty()) {
        chave = paddedProducerKey(codigo);
    }
    const bool testeAcidez = m_colTesteAcidez->AsString() == u"S";
    RecordLine line(m_buffer, 'B');
    line.text(codigo)
        .text(chave)
        .cleaned(*m_cliRazao)
        .cleaned(*m_colSequ)
        .cleaned(*m_colDataHora)
        .cleaned(*m_colQtde)
        .cleaned(*m_colTanque)
        .cleaned(*m_colAmostra)
        .cleaned(*m_colLatitude)
        .cleaned(*m_colLongitude)
        .text(testeAcidez ? u"1" : u"0")
        .cleaned(*m_colTemperatura);
    return line.take();
}

QString closingRecord(int cargas, int coletas) {
    return QStringLiteral("'Z';'%1';'%2'").arg(cargas).arg(coletas);
}

QString collectionsFileName(const QDateTime& moment) {
    // Fixed digits, no regional separators: the name must not change with the machine's
    // settings.
    return QLatin1StringView("coletas") + moment.toString(QStringLiteral("ddMMyyyy_HHmmss"));
}
