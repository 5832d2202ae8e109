#include "import/ProducerImport.h"

#include "db/DataModule.h"
#include "import/ClientSync.h"
#include "import/ImportContext.h"
#include "import/ImportView.h"
#include "import/ProducerFile.h"
#include "import/RouteProducerSync.h"
#include "text/TextHelpers.h"

namespace {

// A simulation from its start to its end, whichever way it ends: the administrative
// transaction refuses commits (a commit left on some path fails instead of writing) and the
// close at the end drops the datasets and rolls the transaction back. The connection closes
// even when it was lost: the server then rolls back on its own.
class SimulationScope {
  public:
    // Does nothing when the run writes for real.
    SimulationScope(DataModule& db, bool simulation) : m_db(simulation ? &db : nullptr) {
        if (m_db) {
            m_db->TROrvalen.setRollbackOnly(true);
        }
    }
    ~SimulationScope() { end(); }
    SimulationScope(const SimulationScope&) = delete;
    SimulationScope& operator=(const SimulationScope&) = delete;

    void end() noexcept {
        if (!m_db) {
            return;
        }
        m_db->BaseOrvalen.Close();
        if (!m_db->TROrvalen.Active()) {
            m_db->TROrvalen.setRollbackOnly(false);
        }
        m_db = nullptr;
    }

  private:
    DataModule* m_db;
};

// Hands the administrative transaction's waits for held rows to the view for the run's length.
class HeldRowWaitScope : public HeldRowWait {
  public:
    HeldRowWaitScope(ImportView& view, Transaction& tr) : m_view(view), m_tr(tr) {
        m_tr.setHeldRowWait(this);
    }
    ~HeldRowWaitScope() override { m_tr.setHeldRowWait(nullptr); }
    HeldRowWaitScope(const HeldRowWaitScope&) = delete;
    HeldRowWaitScope& operator=(const HeldRowWaitScope&) = delete;

    bool waitAgain(const DbError& held) override {
        return m_view.waitForHeldRow(held.table() + u' ' + held.key());
    }
    void rowFree() override { m_view.heldRowFree(); }

  private:
    ImportView& m_view;
    Transaction& m_tr;
};

// The error that ends a run on a row that another connection would not let go of in time.
DbError heldRowError(const QString& arq_codprodutor, const DbError& e) {
    return DbError(QStringLiteral("Cod Produtor:%1 - o registro de %2 está em uso por outra "
                                  "conexão.")
                           .arg(arq_codprodutor, e.table()) +
                       u'\r' + QStringLiteral("A mensagem de erro é: ") + e.message(),
                   e.sqlCode(), e.statement(), e.codes());
}

// One line of the file: skipped by the first rule it fails, otherwise written and committed.
void importLine(const QString& linha, int cont, ImportContext& ctx) {
    ImportView& view = ctx.view;
    const QStringList registrolinha = splitProducerLine(linha);
    view.setImportStatus(0, QStringLiteral("Linha ") + QString::number(cont));
    view.processEvents();

    ImportCounts& counts = ctx.counts;
    if (registrolinha.size() != 13) {
        ++counts.notThirteenFields;
        return;
    }
    if (view.adminDatabaseLocation().isEmpty()) {
        view.showMessage(QStringLiteral("Arquivo não tratado"));
        return;
    }
    const ProducerFields fields = normaliseFields(registrolinha);
    view.appendImportLog(QStringLiteral("Cod Produtor:") + fields.arq_codprodutor +
                         QStringLiteral(" - Bloqueado:") + fields.arq_bloqueado);
    if (!hasProducerCode(fields)) {
        ++counts.codeNotPr;
        return;
    }
    if (isBlocked(fields)) {
        ++counts.blocked;
        return;
    }
    // The code's number and the location are read (and may end the run) before the CPF test.
    LinhaProdutor l = linhaprodutor(fields);
    if (l.lacksCpf()) {
        ++counts.cpfAllZeros;
        return;
    }
    // Never a different letter without a word: the log says which value changed and how.
    for (const UnheldValue& u : fitToWindows1252(l)) {
        view.appendImportLog(QStringLiteral("Cod Produtor:%1 - %2: \"%3\" tem caracteres que a "
                                            "base de dados não guarda; gravado como \"%4\"")
                                 .arg(fields.arq_codprodutor, u.field, u.original, u.stored));
    }
    try {
        syncClient(l, ctx);
        syncRouteAndProducer(l, ctx);
    } catch (const DbError& e) {
        if (!e.rowHeld()) {
            throw;
        }
        throw heldRowError(fields.arq_codprodutor, e);
    }
}

}  // namespace

void runProducerImport(ImportView& view, DataModule& db, ImportMode mode) {
    const bool simulation = mode == ImportMode::Simulation;
    SimulationScope simulationScope(db, simulation);
    if (!view.adminDatabaseLocation().isEmpty() && !db.BaseOrvalen.reopenIfLost()) {
        return;
    }
    const QString arquivo = view.chooseProducerFile();
    if (arquivo.isEmpty()) {
        view.showMessage(QStringLiteral("Nenhum arquivo selecionado"));
        return;
    }
    QString encoding;
    const QStringList arquivolido = readProducerFile(arquivo, &encoding);
    const int totlinhas = static_cast<int>(arquivolido.size());
    // How a file without a byte-order mark was read is a guess the operator can check here.
    view.setImportStatus(1, QStringLiteral("Codificação: ") + encoding);
    view.setImportProgressPosition(0);
    view.setImportProgressRange(0, totlinhas);

    ImportContext ctx{view, db, Func_getComputerName(), simulation};
    const HeldRowWaitScope heldRowWait(view, db.TROrvalen);
    bool arquivovalido = false;
    try {
        for (int cont = 0; cont < totlinhas; ++cont) {
            arquivovalido = true;
            ++ctx.counts.linesRead;
            importLine(arquivolido.at(cont), cont, ctx);
            view.setImportProgressPosition(cont + 1);
            view.processEvents();
        }
    } catch (...) {
        // What the failed line applied would become permanent with the next commit anyway;
        // committed now, its rows are not held for other stations while nobody imports.
        try {
            ctx.commitLine();
        } catch (const std::exception&) {
            // The line's own error is the one to report; a lost connection gave up its rows.
        }
        // A line that fails, a stop or a lost connection: the summary says how far it got.
        view.showImportSummary(ctx.counts);
        throw;
    }

    // Rolled back before anything says the run is over.
    simulationScope.end();
    view.showImportSummary(ctx.counts);
    if (arquivovalido) {
        view.showMessage(kArquivoProcessado);
        for (int panel = 0; panel < 3; ++panel) {
            view.setImportStatus(panel, QString());
        }
    } else {
        view.showMessage(QStringLiteral("Arquivo inválido. Importação cancelada"));
    }
}
