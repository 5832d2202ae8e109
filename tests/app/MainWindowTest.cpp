/*
 * Checks the main window, TForm1, through a WindowHarness: each control's class, page, text and
 * geometry against kPlacements, accessible names, Tab and Enter navigation, error-box text, and
 * how the window behaves while an import or export runs. Each test builds its own harness, sets
 * database locations or config before show(), then drives the window by clicks and key presses. It
 * reads back the dialogs the DialogRecorder captured in place of real ones. A click on an import
 * or export button returns only when the job has ended, so the busy tests arm a timer before the
 * click; the timer's callback is the only code that sees busy() true.
 */
#include <gtest/gtest.h>
#include <QAccessible>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>

#include "Accessibility.h"
#include "AppTestSupport.h"
#include "EventWatch.h"
#include "TestDatabases.h"
#include "app/DateEdit.h"
#include "app/Dialogs.h"
#include "app/DirectoryEdit.h"
#include "app/LinesMemo.h"
#include "app/StatusBar.h"
#include "config/IniFile.h"

namespace {

using Kind = DialogRecorder::Kind;
using Record = DialogRecorder::Record;

// One expected control. It holds the object name it is looked up by and the object name of an
// ancestor it must sit under. It also holds the class name passed to inherits(), the text to
// compare (a null QString skips the comparison, "" demands empty text) and a rectangle, of which
// only the corner counts for labels.
struct Placement {
    const char* name;
    const char* page;  // object name of the page, or the window
    const char* kind;  // class name
    QString text;
    QRect geometry;
};

// Every control where the window description puts it. Labels are sized to their text, so
// only their corner is fixed.
const Placement kPlacements[] = {
    {"sPageControl1", "TForm1", "PageControl", {}, {0, 0, 790, 397}},
    {"sStatusBar2", "TForm1", "StatusBar", {}, {0, 397, 790, 19}},
    {"sLabel2", "sTabSheet1", "QLabel", "Data Inicial", {32, 37, 53, 13}},
    {"sLabel3", "sTabSheet1", "QLabel", "Data Final", {160, 37, 48, 13}},
    {"sLabel4", "sTabSheet1", "QLabel", "Local para geração do arquivo", {32, 83, 145, 13}},
    {"sDateEdit1", "sTabSheet1", "DateEdit", {}, {32, 56, 86, 21}},
    {"sDateEdit2", "sTabSheet1", "DateEdit", {}, {160, 56, 86, 21}},
    {"pastaArquivoColetas", "sTabSheet1", "DirectoryEdit", {}, {32, 104, 377, 21}},
    {"sBitBtn2", "sTabSheet1", "QPushButton", "Gerar", {160, 144, 75, 25}},
    {"sMemo2", "sTabSheet1", "LinesMemo", "", {32, 175, 721, 186}},
    {"sLabel6", "sTabSheet5", "QLabel", "Data Inicial", {32, 29, 53, 13}},
    {"sLabel7", "sTabSheet5", "QLabel", "Data Final", {160, 29, 48, 13}},
    {"sLabel8", "sTabSheet5", "QLabel", "Local para geração do arquivo", {32, 77, 145, 13}},
    {"sDirectoryEdit1", "sTabSheet5", "DirectoryEdit", "", {32, 96, 377, 21}},
    {"sDateEdit3", "sTabSheet5", "DateEdit", {}, {160, 48, 86, 21}},
    {"sDateEdit4", "sTabSheet5", "DateEdit", {}, {32, 48, 86, 21}},
    {"Exportar", "sTabSheet5", "QPushButton", "Exportar", {248, 123, 75, 25}},
    {"sBitBtn1", "sTabSheet2", "QPushButton", "Importar Arquivo", {16, 16, 106, 25}},
    {"sProgressBar1", "sTabSheet2", "QProgressBar", {}, {128, 16, 601, 17}},
    {"Memo3", "sTabSheet2", "QPlainTextEdit", "Memo3", {16, 208, 747, 113}},
    {"sLabel1", "sTabSheet4", "QLabel", "Base de Dados Coleta", {16, 16, 105, 13}},
    {"sLabel5", "sTabSheet4", "QLabel", "Base de Dados Orvalen", {16, 64, 111, 13}},
    {"edtBaseDados", "sTabSheet4", "QLineEdit", "", {16, 35, 481, 21}},
    {"sButton1", "sTabSheet4", "QPushButton", "Gravar Configuração", {80, 128, 129, 25}},
    {"edtBaseOrvalen", "sTabSheet4", "QLineEdit", "", {16, 83, 481, 21}},
};

// Tries QLabel, then any QAbstractButton, then QLineEdit and QPlainTextEdit; any other widget
// yields a null QString, which compares equal only to a null or empty expected text.
QString textOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        return button->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        return edit->text();
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        return memo->toPlainText();
    }
    return {};
}

// For each row, walks up parentWidget() until an ancestor carries the page's object name; running
// out of parents leaves owner null and fails the row. Labels pass if their corner matches and
// their width covers the advance of their text, so a wider font still passes; other controls must
// match the rectangle exactly.
TEST(MainWindow, EveryControlHasItsKindTextAndPlace) {
    WindowHarness h;
    TForm1& w = h.window();
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.name);
        auto* control = h.find<QWidget>(p.name);
        EXPECT_TRUE(control->inherits(p.kind));
        QWidget* owner = control->parentWidget();
        while (owner && owner->objectName() != p.page) {
            owner = owner->parentWidget();
        }
        EXPECT_NE(owner, nullptr) << "not on " << p.page;
        if (!p.text.isNull()) {
            EXPECT_EQ(textOf(control), p.text);
        }
        if (auto* label = qobject_cast<QLabel*>(control)) {
            EXPECT_EQ(label->pos(), p.geometry.topLeft());
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        } else {
            EXPECT_EQ(control->geometry(), p.geometry);
        }
    }
    EXPECT_EQ(w.windowTitle(), "Integração Produtores / Coletas ZAL");
    EXPECT_EQ(w.size(), QSize(790, 416));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w.font().pointSize(), 8);

    EXPECT_TRUE(h.find<LinesMemo>("sMemo2")->isReadOnly());
    EXPECT_FALSE(h.find<QPlainTextEdit>("Memo3")->isReadOnly());
    EXPECT_EQ(h.find<StatusBar>("sStatusBar2")->panelCount(), 2);
    // sStatusBar1 has no row in kPlacements, so only its panel count is checked.
    EXPECT_EQ(h.find<StatusBar>("sStatusBar1")->panelCount(), 3);
    for (const char* button : {"sBitBtn1", "sBitBtn2", "sButton1", "Exportar"}) {
        EXPECT_FALSE(h.find<QPushButton>(button)->isDefault()) << button;
    }

    auto* pages = h.find<PageControl>("sPageControl1");
    // ASSERT rather than EXPECT, so the loop below never asks for a page index past the count.
    ASSERT_EQ(pages->count(), 5);
    const char* sheets[] = {"sTabSheet1", "sTabSheet5", "sTabSheet2", "sTabSheet3", "sTabSheet4"};
    const QString captions[] = {kColetas, kFaturamentos, kCadastros, "Exportação dos Rastreamentos",
                                kConexao};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pages->widget(i)->objectName(), sheets[i]);
        EXPECT_EQ(pages->tabText(i), captions[i]);
    }
    // Before the start-up sequence: the page of the description, the tracking tab never shown.
    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_FALSE(pages->isTabVisible(3));
    // An empty child list shows the tracking page holds no controls at all, not merely hidden
    // ones.
    EXPECT_TRUE(pages->widget(3)->findChildren<QWidget*>().isEmpty());
    EXPECT_FALSE(h.find<DateEdit>("sDateEdit3")->hasDate());
    EXPECT_FALSE(h.find<DateEdit>("sDateEdit4")->hasDate());
}

// A screen reader names every edit by the caption above it, and the edits' buttons by what
// they do; the captions stay as the operator reads them, without a mnemonic.
TEST(MainWindow, EditsAndTheirButtonsAreNamedForAScreenReader) {
    WindowHarness h;
    // The window is built but never shown; the accessible tree is read from it as it is.
    h.window();
    const struct {
        const char* edit;
        const char* caption;
        const char* button;
    } cases[] = {
        {"sDateEdit1", "Data Inicial", "Calendário"},
        {"sDateEdit2", "Data Final", "Calendário"},
        {"pastaArquivoColetas", "Local para geração do arquivo", "Escolher pasta"},
        {"sDateEdit4", "Data Inicial", "Calendário"},
        {"sDateEdit3", "Data Final", "Calendário"},
        {"sDirectoryEdit1", "Local para geração do arquivo", "Escolher pasta"},
        {"edtBaseDados", "Base de Dados Coleta", nullptr},
        {"edtBaseOrvalen", "Base de Dados Orvalen", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        auto* edit = h.find<QLineEdit>(c.edit);
        EXPECT_EQ(accessibleName(edit), c.caption);
        // Only accessible children with the Button role are collected, so each edit must expose
        // exactly the one named button of its row, or none when the row has nullptr.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit);
        ASSERT_NE(iface, nullptr);
        QStringList buttons;
        for (int i = 0; i < iface->childCount(); ++i) {
            if (iface->child(i)->role() == QAccessible::Button) {
                buttons << iface->child(i)->text(QAccessible::Name);
            }
        }
        EXPECT_EQ(buttons, c.button ? QStringList{c.button} : QStringList{});
    }
    // Every QLabel of the window is checked, not only the captions listed above.
    for (QLabel* label : h.window().findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains(u'&')) << label->objectName().toStdString();
    }
}

// As the rows show, a full stop is added when the last character sorts after '.' in code order:
// '/', a digit, a letter (the 'o' of "ação"). Text ending in '.' or in something that sorts before
// it, such as '!', ',', ')' or '-', is left as it is, and empty text stays empty.
TEST(MainWindow, ErrorBoxAddsAFullStopAfterCharactersPastTheFullStop) {
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"Unable to write to /x/rezeziruvi.ini", "Unable to write to /x/rezeziruvi.ini."},
        {"already ends.", "already ends."},
        {"number 7", "number 7."},
        {"slash /", "slash /."},
        {"bang!", "bang!"},
        {"comma,", "comma,"},
        {"paren)", "paren)"},
        {"dash-", "dash-"},
        {"ação", "ação."},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorBoxText(c.text), c.shown) << c.text.toStdString();
    }
}

TEST(MainWindow, TitleIsTheProgramNameUpToItsFirstFullStop) {
    // Whether or not the file name carries an extension such as .exe, the part before its first
    // full stop is app_tests.
    EXPECT_EQ(applicationTitle(), "app_tests");
}

#ifndef _WIN32
// Linux only: under Wine every face measures wider than on Linux, the tabs do not fit and the
// strip's scroll buttons take the focus after it; a real Windows machine is left to tell.
// Tab order per page, starting at the tab strip and wrapping back to it.
TEST(MainWindow, TabOrderOfEveryPage) {
    WindowHarness h;
    h.setLocations({}, testdb::createAdminDatabase(h.dir()));
    h.show();
    const struct {
        int page;
        QStringList order;
    } cases[] = {
        {0, {"sDateEdit1", "sDateEdit2", "pastaArquivoColetas", "sBitBtn2", "sMemo2"}},
        {1, {"sDirectoryEdit1", "sDateEdit3", "sDateEdit4", "Exportar"}},
        {2, {"sBitBtn1", "Memo3"}},
        {4, {"edtBaseDados", "sButton1", "edtBaseOrvalen"}},
    };
    QTabBar* strip = h.find<PageControl>("sPageControl1")->tabBar();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        h.showPage(c.page);
        // Each page starts from the tab strip; the ASSERT stops the case if the strip cannot take
        // the focus, since every Tab after it would start elsewhere.
        strip->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), strip);
        QStringList seen;
        // One Tab per expected control; a further Tab afterwards must return to the strip, which
        // proves no other control sits in the chain.
        for (qsizetype i = 0; i < c.order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(seen, c.order);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), strip);
    }
    // Moving focus and switching pages must not have brought up any box.
    EXPECT_TRUE(h.dialogs().records().isEmpty());
}
#endif

TEST(MainWindow, EnterMovesToGravarAndASecondEnterPressesIt) {
    // Both the main Return key and the keypad Enter, each in its own harness.
    for (Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        WindowHarness h;
        h.show();
        auto* edit = h.find<QLineEdit>("edtBaseDados");
        edit->setFocus();
        // The first Enter only moves the focus and shows nothing; the second, on the button,
        // saves: the kSaved message is recorded and the config file exists.
        QTest::keyClick(edit, enter);
        EXPECT_EQ(QApplication::focusWidget(), h.find<QPushButton>("sButton1"));
        EXPECT_TRUE(h.dialogs().records().isEmpty());

        QTest::keyClick(QApplication::focusWidget(), enter);
        EXPECT_EQ(h.dialogs().records(), (QList<Record>{{Kind::Message, kSaved}}));
        EXPECT_TRUE(QFile::exists(h.configPath()));
    }
}

TEST(MainWindow, EnterInMemo3MovesOnWithoutALineBreak) {
    WindowHarness h;
    h.setLocations({}, testdb::createAdminDatabase(h.dir()));
    h.show();
    h.showPage(2);
    auto* memo = h.find<QPlainTextEdit>("Memo3");
    memo->setFocus();
    // The cursor goes to the end so that a line break, had Enter inserted one, would show as a
    // newline after "Memo3".
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->toPlainText(), "Memo3");

    // Other characters pass unchanged.
    memo->setFocus();
    QTest::keyClicks(memo, "ab");
    EXPECT_EQ(memo->toPlainText(), "Memo3ab");
}

TEST(MainWindow, ExportarDoesNothing) {
    // Run once without and once with a collection database. Neither run may show a box, change the
    // config file or the connection state. The visible tab count must be 4 when connected, 2 when
    // not.
    for (bool connected : {false, true}) {
        WindowHarness h;
        const QString collection =
            connected ? testdb::createCollectionDatabase(h.dir()) : QString();
        h.setLocations(collection, {});
        h.show();
        QFile file(h.configPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Read after show(), so the baseline holds whatever set-up and start-up wrote; only a
        // write by Exportar would differ.
        const QByteArray before = file.readAll();
        file.close();
        // Start-up dialogs are dropped, so the check after the click sees only what Exportar
        // brings.
        h.dialogs().clear();
        h.showPage(1);

        h.click("Exportar");

        EXPECT_TRUE(h.dialogs().records().isEmpty());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        EXPECT_EQ(h.window().dataModule().BaseDadosColeta.Connected(), connected);
        EXPECT_EQ(visibleTabs(h).size(), connected ? 4 : 2);
    }
}

// The import lets the event loop run between lines; clicks that arrive then must not start a
// second run, reconnect, or close the window under it.
class RunInProgress : public ::testing::Test {
  protected:
    // Writes a three-line produtores.csv with CRLF endings and shows the window. It then drops the
    // start-up dialogs, queues that file as the answer to the next open-file dialog and leaves the
    // import page current for sBitBtn1.
    void SetUp() override {
        h.setLocations({}, testdb::createAdminDatabase(h.dir()));
        QFile file(h.path("produtores.csv"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("short line one\r\nshort line two\r\nshort;line;three\r\n");
        file.close();
        h.show();
        h.dialogs().clear();
        h.dialogs().answerOpenFile(h.path("produtores.csv"));
        h.showPage(2);
    }

    // Runs action at the first event loop pass inside the import.
    void duringTheImport(std::function<void()> action) {
        // The zero-delay timer can fire only once the import, started by the click below, lets the
        // event loop turn, so busy() must hold there. A failed ASSERT returns from the lambda
        // alone, skipping action while the test goes on. The window as context object drops the
        // call if the window is gone first.
        QTimer::singleShot(0, &h.window(), [this, action] {
            ASSERT_TRUE(h.window().busy());
            action();
        });
        h.click("sBitBtn1");
    }

    // A member, so SetUp, the helper and each test body share one window.
    WindowHarness h;
};

TEST_F(RunInProgress, SecondImportClickIsIgnored) {
    // The nested click must add neither a second open-file dialog nor a second message; after the
    // run the button is enabled again and busy() is false.
    duringTheImport([this] { h.click("sBitBtn1"); });

    EXPECT_EQ(h.dialogs().records(),
              (QList<Record>{{Kind::OpenFile, "Arquivo Cadastros Produtores|*.csv"},
                             {Kind::Message, "Arquivo processado com suceso!"}}));
    EXPECT_TRUE(h.find<QPushButton>("sBitBtn1")->isEnabled());
    EXPECT_FALSE(h.window().busy());
}

TEST_F(RunInProgress, GerarAndGravarAreIgnoredWhileItRuns) {
    // Read before the run, so a save accepted during it would show as a changed address.
    const QString before = IniFile(h.configPath()).ReadString("BaseDadosOrvalen", "endereco", {});
    duringTheImport([this] {
        // A different address is typed, so an accepted save would have written elsewhere.fdb.
        h.find<QLineEdit>("edtBaseOrvalen")->setText(h.path("elsewhere.fdb"));
        h.showPage(4);
        h.click("sButton1");
        h.showPage(0);
        h.click("sBitBtn2");
        h.showPage(2);
    });

    // Unlike the records() check above, the expected list holds no OpenFile entry, only the
    // success message; Gerar and Gravar must add nothing.
    EXPECT_EQ(h.dialogs().boxes(),
              (QList<Record>{{Kind::Message, "Arquivo processado com suceso!"}}));
    EXPECT_EQ(IniFile(h.configPath()).ReadString("BaseDadosOrvalen", "endereco", {}), before);
    EXPECT_TRUE(h.window().dataModule().BaseOrvalen.Connected());
    // An empty sMemo2 shows the nested Gerar produced no export lines.
    EXPECT_TRUE(h.memoLines("sMemo2").isEmpty());

    // Once the run is over the save works again.
    h.dialogs().clear();
    h.showPage(4);
    h.click("sButton1");
    EXPECT_EQ(h.dialogs().records().first(), (Record{Kind::Message, kSaved}));
}

TEST_F(RunInProgress, ClosingTheWindowWaitsForTheEndOfTheRun) {
    // Starts true, so the test fails if the nested close never runs.
    bool closed = true;
    duringTheImport([this, &closed] { closed = h.window().close(); });

    EXPECT_FALSE(closed);
    EXPECT_TRUE(h.window().isVisible());
    EXPECT_EQ(h.dialogs().messages(), QStringList{"Arquivo processado com suceso!"});
    // Once the run is over the close is accepted.
    EXPECT_TRUE(h.window().close());
}

}  // namespace

namespace {

TEST(ExportInProgress, ClicksOnGerarAndImportarDuringTheExportAreIgnored) {
    WindowHarness h;
    const QString admin = testdb::createAdminDatabase(h.dir());
    // One route, one unloading (code 10) dated today and, below, three producers with one
    // collection of 100 each tied to it: three collection records for the export.
    QString script =
        "INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, DIG_ALTERACAO) VALUES (1, 'LINHA 1', 0);\n"
        "INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DES_ROTA, DIG_ALTERACAO)"
        " VALUES (10, CURRENT_DATE, 1, 0);\n";
    for (int code = 1; code <= 3; ++code) {
        script += QString(
                      "INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, DIG_ALTERACAO)"
                      " VALUES (%1, 'PRODUTOR %1', 0);\n"
                      "INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR,"
                      " COL_QTDE, COL_DESCARGA) VALUES (1, %1, CURRENT_DATE, %1, 100, 10);\n")
                      .arg(code);
    }
    // COMMIT is appended so the rows are committed before the window reads them.
    testdb::runIsql(admin, script + "COMMIT;\n");
    QDir(h.dir()).mkdir("saida");
    h.setLocations({}, admin);
    h.setConfig("Exportacao", "enderecocoletas", h.path("saida"));
    TForm1& w = h.show();
    h.showPage(0);

    int nestedClicks = 0;
    // Captures h, w and nestedClicks by reference; all outlive the timer, which fires inside the
    // click below.
    QTimer::singleShot(0, &w, [&] {
        EXPECT_TRUE(w.busy());
        h.click("sBitBtn2");
        h.showPage(2);
        h.click("sBitBtn1");
        h.showPage(0);
        ++nestedClicks;
    });
    h.click("sBitBtn2");

    // A count of 1 proves the timer fired during the run; one file and one message show the nested
    // Gerar and Importar were refused.
    EXPECT_EQ(nestedClicks, 1);
    const QStringList files = QDir(h.path("saida")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The message joins folder, native separator and file name, with "\r" before its second part.
    EXPECT_EQ(h.dialogs().records(),
              (QList<Record>{{Kind::Message, "Arquivo " + h.path("saida") + QDir::separator() +
                                                 files[0] + "\rgerado com sucesso!"}}));
    // One load record, three collection records, the closing record.
    EXPECT_EQ(h.memoLines("sMemo2").size(), 5);
}

// A long export lets the event loop in all along, not only at its start: the memo is painted
// again as the lines come, and a click on "Gerar" and a close that arrive in the middle of the
// run are refused.
TEST(ExportInProgress, TheWindowRepaintsAndAnswersThroughoutALongExport) {
    WindowHarness h;
    const QString admin = testdb::createAdminDatabase(h.dir());
    // The EXECUTE BLOCK inserts 20000 collections against unloading 10, so the run spans many
    // event loop passes. SET TERM changes the statement terminator so the block is not cut at its
    // inner semicolons.
    testdb::runIsql(admin, R"sql(
INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DIG_ALTERACAO) VALUES (10, CURRENT_DATE, 0);
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= 20000) DO BEGIN
    INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR, COL_QTDE, COL_DESCARGA)
      VALUES (1, :I, CURRENT_DATE, :I, 100, 10);
    I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
)sql");
    QDir(h.dir()).mkdir("saida");
    h.setLocations({}, admin);
    h.setConfig("Exportacao", "enderecocoletas", h.path("saida"));
    TForm1& w = h.show();
    h.showPage(0);
    auto* memo = h.find<LinesMemo>("sMemo2");

    // The first line in view each time the memo was painted during the run.
    QList<qsizetype> painted;
    // Notes the top line at each viewport paint made while busy(); paints before or after the run
    // are ignored.
    EventWatch paints(memo->viewport(), [&](QEvent* event) {
        if (event->type() == QEvent::Paint && w.busy()) {
            painted << memo->topLine();
        }
    });
    // Fires at every pass of the event loop; after the first pass it answers the run once
    // more lines have been made. Each pass takes a few milliseconds, as on a slower machine, so
    // that the run outlasts the memo's catch-up interval whatever the speed of this one.
    qsizetype linesAtFirstPass = -1;
    bool answered = false;
    bool closed = true;
    QTimer passes;
    QObject::connect(&passes, &QTimer::timeout, [&] {
        if (!w.busy()) {
            return;
        }
        QThread::msleep(5);
        if (answered) {
            return;
        }
        // The first busy pass only notes the line count; a later pass that sees more lines answers
        // once with a Gerar click and a close, so the answer lands mid-run, not at its start.
        if (linesAtFirstPass < 0) {
            linesAtFirstPass = memo->lineCount();
        } else if (memo->lineCount() > linesAtFirstPass) {
            answered = true;
            h.click("sBitBtn2");
            closed = w.close();
        }
    });
    // Interval 0 fires at every event loop pass; stopped once the click returns at the end of the
    // run.
    passes.start(0);
    h.click("sBitBtn2");
    passes.stop();

    EXPECT_TRUE(answered);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(w.isVisible());
    ASSERT_FALSE(painted.isEmpty());
    // A later top line than the first painted one shows the memo was repainted while scrolling as
    // lines came.
    EXPECT_GT(painted.back(), painted.front()) << "the memo was not painted again as lines came";
    const QStringList files = QDir(h.path("saida")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(h.dialogs().records(),
              (QList<Record>{{Kind::Message, "Arquivo " + h.path("saida") + QDir::separator() +
                                                 files[0] + "\rgerado com sucesso!"}}));
    // 20000 collection lines plus the load and closing records, as three collections gave five
    // lines above.
    EXPECT_EQ(memo->lineCount(), 20002);
}

TEST(ImportProgress, AnEmptyFileLeavesTheBarStill) {
    WindowHarness h;
    h.setLocations({}, testdb::createAdminDatabase(h.dir()));
    // Opening for writing creates the file empty; the temporary QFile closes when destroyed at the
    // end of the statement.
    QFile(h.path("vazio.csv")).open(QIODevice::WriteOnly);
    h.show();
    h.showPage(2);
    h.dialogs().answerOpenFile(h.path("vazio.csv"));

    h.click("sBitBtn1");

    EXPECT_EQ(h.dialogs().messages(), QStringList{"Arquivo inválido. Importação cancelada"});
    auto* bar = h.find<QProgressBar>("sProgressBar1");
    EXPECT_LT(bar->minimum(), bar->maximum());  // equal bounds would animate as "busy"
    // With no lines read, the bar stays at its minimum.
    EXPECT_EQ(bar->value(), bar->minimum());
}

}  // namespace
