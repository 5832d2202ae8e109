#include "app/UPrincipal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <array>
#include <exception>

#include "app/DateEdit.h"
#include "app/Dialogs.h"
#include "app/DirectoryEdit.h"
#include "app/Memo.h"
#include "app/OperatorGuide.h"
#include "app/PageControl.h"
#include "app/StatusBar.h"
#include "config/LoginFile.h"
#include "export/CollectionsExport.h"
#include "export/CollectionsFile.h"
#include "import/ProducerImport.h"
#include "text/Error.h"
#include "ui_UPrincipal.h"

namespace {

const QString kProducerFileFilter = QStringLiteral("Arquivo Cadastros Produtores|*.csv");

// How long each of the window's waits for a held row lasts on the server, in seconds: the
// window handles its events between two of them.
constexpr int kHeldRowWaitSeconds = 1;

// The import's panel of sStatusBar1 that tells what it waits for.
constexpr int kWaitPanel = 2;

// Thrown out of a wait for a held row when the window was closed during it: the run ends as
// a failure does, and no box follows, as the window is going away.
struct ClosedDuringRun {};

enum Page { Coletas = 0, Faturamentos = 1, Cadastros = 2, Rastreamentos = 3, Conexao = 4 };

// A connection as the window shows it: its location's edit, its panel of sStatusBar2 and the
// message of a failed open.
struct Target {
    Connection& connection;
    QLineEdit* location;
    int panel;
    QString panelPrefix;
    QString failure;
    QString section;  // of the configuration and of the login file

    QString noConnection(const QString& error) const {
        return failure + "\r" + "A mensagem de erro é: " + error;
    }
    // The panel's text once the connection went away under a run, and once it came back.
    QString lostPanel() const {
        return panelPrefix + connection.DatabaseName() + QStringLiteral(" (conexão perdida)");
    }
    QString reopenedPanel() const {
        return panelPrefix + connection.DatabaseName() +
               QStringLiteral(" (reconectada após perda da conexão)");
    }
};

std::array<Target, 2> targetsOf(Ui::TForm1& ui, DataModule& db) {
    return {{
        {db.BaseDadosColeta, ui.edtBaseDados, 0, QStringLiteral("Base de dados: "),
         QStringLiteral("Sem conexão com a base de dados."), QStringLiteral("BaseDados")},
        {db.BaseOrvalen, ui.edtBaseOrvalen, 1, QStringLiteral("Base de dados Adm: "),
         QStringLiteral("Sem conexão com a base de dados Orvalen."),
         QStringLiteral("BaseDadosOrvalen")},
    }};
}

}  // namespace

TForm1::TForm1(QString configPath, QWidget* parent)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::TForm1>()),
      m_configPath(std::move(configPath)),
      m_operatorGuide(operatorGuidePath(QCoreApplication::applicationDirPath())) {
    m_ui->setupUi(this);

    // Tahoma where it is installed, otherwise the closest sans face at the same size: the
    // faces with Arial's widths first, then the narrow DejaVu, the plain one last.
    QFont::insertSubstitutions(
        QStringLiteral("Tahoma"),
        {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
         QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    QFont face = font();
    face.setStyleHint(QFont::SansSerif);
    setFont(face);
    // Labels are sized to their text, whatever face the machine gave us.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (!qobject_cast<StatusBar*>(label->parentWidget())) {
            label->adjustSize();
        }
    }

    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(790, 416);
    if (const QScreen* where = screen()) {
        move(where->availableGeometry().center() - rect().center());
    }

    m_ui->sPageControl1->setTabVisible(Rastreamentos, false);

    // An import waits for a row that another connection holds in short waits, so that the
    // window keeps answering however long the row stays held.
    m_db.TROrvalen.setLockTimeout(kHeldRowWaitSeconds);

    connect(m_ui->sBitBtn1, &QPushButton::clicked, this, [this] { sBitBtn1Click(m_ui->sBitBtn1); });
    connect(m_ui->sBitBtn2, &QPushButton::clicked, this, [this] { sBitBtn2Click(m_ui->sBitBtn2); });
    connect(m_ui->sButton1, &QPushButton::clicked, this, [this] { sButton1Click(m_ui->sButton1); });
    connect(m_ui->Exportar, &QPushButton::clicked, this, [this] { ExportarClick(m_ui->Exportar); });
    // A key and no control, so the window keeps its layout.
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { HelpKey(this); });

    // Key preview: the window sees every key typed in any of its controls first.
    qApp->installEventFilter(this);

    // A connection lost in an earlier run is opened again by the next run that needs it; the
    // operator sees how that went where the start-up shows the connection.
    const auto targets = targetsOf(*m_ui, m_db);
    for (size_t i = 0; i < targets.size(); ++i) {
        targets[i].connection.setReopenReport([this, i](const Error* failure) {
            const Target t = targetsOf(*m_ui, m_db)[i];
            if (failure) {
                showMessage(t.noConnection(failure->message()));
            } else {
                m_ui->sStatusBar2->setPanelText(t.panel, t.reopenedPanel());
            }
        });
    }
}

TForm1::~TForm1() {
    qApp->removeEventFilter(this);
}

template <class Action>
void TForm1::guarded(Action&& action) {
    try {
        action();
    } catch (const ClosedDuringRun&) {
        m_closeAfterRun = true;
    } catch (const Error& e) {
        reportError(this, e.message());
    } catch (const std::exception& e) {
        reportError(this, QString::fromUtf8(e.what()));
    } catch (...) {
        reportError(this, QStringLiteral("Erro desconhecido"));
    }
}

template <class Run>
void TForm1::runExclusive(Run&& run) {
    // The runs let the event loop work between records, so a click can arrive in the middle
    // of one: starting another run there would share its datasets.
    if (m_busy) {
        return;
    }
    {
        struct BusyScope {
            bool& flag;
            explicit BusyScope(bool& f) : flag(f) { flag = true; }
            ~BusyScope() { flag = false; }
        } scope(m_busy);
        // The first record of a run lets the event loop in at once.
        m_sincePass.invalidate();
        guarded(std::forward<Run>(run));
        // The run is over and its error shown: a connection it lost lets go of its dead
        // handles now, and waits for the next run to open it again.
        for (const Target& t : targetsOf(*m_ui, m_db)) {
            if (t.connection.lost() && t.connection.Connected()) {
                t.connection.Close();
                m_ui->sStatusBar2->setPanelText(t.panel, t.lostPanel());
            }
        }
    }
    if (m_closeAfterRun) {
        m_closeAfterRun = false;
        close();
    }
}

// ---- handlers

void TForm1::FormShow(QObject* /*Sender*/) {
    guarded([this] { startupSequence(); });
}

void TForm1::FormKeyPress(QObject* /*Sender*/, QChar& Key) {
    if (Key == QChar('\r')) {
        Key = QChar(0);
        focusNextPrevChild(true);
    }
}

void TForm1::sBitBtn1Click(QObject* /*Sender*/) {
    runExclusive([this] { runProducerImport(*this, m_db); });
}

void TForm1::sBitBtn2Click(QObject* /*Sender*/) {
    runExclusive([this] { runCollectionsExport(*this, m_db); });
}

void TForm1::sButton1Click(QObject* /*Sender*/) {
    // Reconnecting closes the datasets a running import or export is walking.
    if (m_busy) {
        return;
    }
    guarded([this] {
        saveConfiguration();
        startupSequence();
    });
}

void TForm1::ExportarClick(QObject* /*Sender*/) {
    // The billing export was never built; the button stays for the page's layout.
    guarded([this] { (void)m_db.BaseDadosColeta.Connected(); });
}

void TForm1::HelpKey(QObject* /*Sender*/) {
    const QString failure = openOperatorGuide(m_operatorGuide);
    if (!failure.isEmpty()) {
        showMessage(failure);
    }
}

// ---- start-up and save

void TForm1::startupSequence() {
    PageControl* pages = m_ui->sPageControl1;
    pages->setTabVisible(Coletas, false);
    pages->setTabVisible(Cadastros, false);
    pages->setTabVisible(Rastreamentos, false);
    m_ui->sStatusBar2->setPanelText(0, QStringLiteral("Não conectado a base de dados."));

    {
        const IniFile ini(m_configPath);
        m_ui->edtBaseDados->setText(ini.ReadString("BaseDados", "endereco", QString()));
        m_ui->edtBaseOrvalen->setText(ini.ReadString("BaseDadosOrvalen", "endereco", QString()));
        m_ui->pastaArquivoColetas->setText(
            ini.ReadString("Exportacao", "enderecocoletas", QString()));
    }

    const QDate today = QDate::currentDate();
    m_ui->sDateEdit1->setDate(today);
    m_ui->sDateEdit2->setDate(today);

    for (const Target& t : targetsOf(*m_ui, m_db)) {
        const QString location = t.location->text();
        if (location.isEmpty()) {
            continue;
        }
        t.connection.Close();
        t.connection.setDatabaseName(location);
        // A login file that must not be used leaves this database unconnected: the built-in
        // login in its place would be one the administrator did not choose.
        try {
            const DatabaseLogin login = databaseLogin(m_configPath, t.section);
            t.connection.setLogin(login.user, login.password);
        } catch (const Error& e) {
            t.connection.refuseLogin(e.message());
            reportError(this, e.message());
            continue;
        }
        QString failure;
        try {
            t.connection.Open();
        } catch (const Error& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!t.connection.Connected()) {
            showMessage(t.noConnection(failure));
            continue;
        }
        pages->setTabVisible(Coletas, true);
        pages->setTabVisible(Cadastros, true);
        pages->showPage(Coletas);
        m_ui->sStatusBar2->setPanelText(t.panel, t.panelPrefix + location);
    }
}

void TForm1::saveConfiguration() {
    IniFile ini(m_configPath);
    ini.WriteString("BaseDados", "endereco", m_ui->edtBaseDados->text());
    ini.WriteString("BaseDadosOrvalen", "endereco", m_ui->edtBaseOrvalen->text());
    showMessage(QStringLiteral("Configuração salva.") + "\r" +
                "A Conexão com o banco de dados vai ser reiniciada.");
}

// ---- Qt events

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        FormShow(this);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing ends the program, which would pull the datasets from under a running import
    // or export; the operator can close once it has finished. A wait for a held row may last
    // all night: there the close ends the run, and the window closes once it has.
    if (m_busy) {
        if (m_waitingForRow) {
            m_closeAfterRun = true;
        }
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    auto* target = static_cast<QWidget*>(watched);
    // A focused button takes Enter itself and is pressed.
    if (target->window() != this || qobject_cast<QAbstractButton*>(target)) {
        return false;
    }
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.size() != 1) {
        return false;
    }
    QChar key = text.front();
    FormKeyPress(target, key);
    return key.isNull();
}

// ---- ImportView / ExportView

QString TForm1::chooseProducerFile() {
    const QString chosen =
        Dialogs::current().openFile(this, kProducerFileFilter, m_lastProducerFile);
    if (!chosen.isEmpty()) {
        m_lastProducerFile = chosen;
    }
    return chosen;
}

QString TForm1::adminDatabaseLocation() const {
    return m_ui->edtBaseOrvalen->text();
}

void TForm1::setImportStatus(int panel, const QString& text) {
    m_ui->sStatusBar1->setPanelText(panel, text);
}

void TForm1::setImportProgressRange(int minimum, int maximum) {
    // An empty range would turn the bar into a busy indicator that runs on after an empty
    // file; a range of one step shows the same empty bar and stays still.
    m_ui->sProgressBar1->setRange(minimum, qMax(maximum, minimum + 1));
}

void TForm1::setImportProgressPosition(int position) {
    m_ui->sProgressBar1->setValue(position);
}

void TForm1::appendImportLog(const QString& line) {
    m_ui->Memo3->appendLine(line);
}

void TForm1::showMessage(const QString& text) {
    Dialogs::current().message(this, text);
}

void TForm1::processEvents() {
    // A pass of the event loop costs more than a record: between records the window gets one
    // as often as the eye and the keyboard can tell, not once per record.
    if (m_sincePass.isValid() && m_sincePass.elapsed() < kPassEveryMs) {
        return;
    }
    QCoreApplication::processEvents();
    m_sincePass.start();
}

bool TForm1::waitForHeldRow(const QString& row) {
    m_waitingForRow = true;
    setImportStatus(kWaitPanel,
                    QStringLiteral("Aguardando registro em uso por outra conexão: ") + row);
    // The server has just spent a whole wait: the window is due its events.
    m_sincePass.invalidate();
    processEvents();
    m_waitingForRow = false;
    if (m_closeAfterRun) {
        throw ClosedDuringRun{};
    }
    return true;
}

void TForm1::heldRowFree() {
    setImportStatus(kWaitPanel, QString());
}

QString TForm1::exportFolder() const {
    return m_ui->pastaArquivoColetas->text();
}

void TForm1::rememberExportFolder(const QString& folder) {
    IniFile(m_configPath).WriteString("Exportacao", "enderecocoletas", folder);
}

QDate TForm1::startDate() const {
    return m_ui->sDateEdit1->date();
}

QDate TForm1::endDate() const {
    return m_ui->sDateEdit2->date();
}

void TForm1::appendExportLine(const QString& line) {
    m_ui->sMemo2->appendLine(line);
}

void TForm1::clearExportLines() {
    m_ui->sMemo2->clearLines();
}

QString TForm1::saveExportLines(const QString& path) {
    // The memo holds the lines in the file's own bytes.
    const LinesMemo& memo = *m_ui->sMemo2;
    CollectionsFileWriter file(path);
    for (qsizetype i = 0; i < memo.lineCount(); ++i) {
        file.writeEncodedLine(memo.encodedLine(i));
    }
    return file.commit();
}
