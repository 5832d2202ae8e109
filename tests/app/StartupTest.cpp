/*
 * Checks what the main window reaches on its first show and each time "Gravar Configuração" runs
 * the start-up again. Each test gets its own WindowHarness folder, writes the configuration there,
 * shows the window, and then compares several things: the recorded dialogs, the visible tabs, the
 * shown page, both status bar panels, both connections, the edits and the bytes of the
 * configuration file. StartupTable covers every pairing of collection and administrative
 * locations. StartupRerun first shows the window, clears its dialogs, edits the fields and saves
 * from page 4. The remaining tests cover file encodings, a configuration that cannot be written,
 * and what the save does to an open administrative transaction.
 */
#include <gtest/gtest.h>
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include "AppTestSupport.h"
#ifndef _WIN32
#include "SmallFileSystem.h"
#endif
#include "TestDatabases.h"
#include "app/DateEdit.h"
#include "app/DirectoryEdit.h"
#include "config/IniFile.h"
#include "text/Cp1252.h"
#ifdef _WIN32
#include <windows.h>

#include "text/WindowsError.h"
#endif

namespace {

using Kind = DialogRecorder::Kind;
using Record = DialogRecorder::Record;

// How a case prepares a location: no text, a freshly created database, a path to a file that does
// not exist, or a path built by pathThroughFile, which fails like a missing one.
enum class Loc { Empty, Opens, Missing, ThroughFile };

// name becomes the test's suffix and its printed form; tabs and page are what the window must show
// once started.
struct StartupCase {
    const char* name;
    Loc collection;
    Loc admin;
    QStringList tabs;
    QString page;
};

// Without this overload gtest would print the struct's raw bytes in failure messages.
void PrintTo(const StartupCase& c, std::ostream* os) {
    *os << c.name;
}

class StartupTable : public ::testing::TestWithParam<StartupCase> {
  protected:
    // Opens creates a new database in the harness folder on each call. The admin flag picks the
    // creator and the file name, so the two locations of one case never share a file. Empty yields
    // an empty QString.
    QString location(Loc loc, bool admin) {
        switch (loc) {
            case Loc::Empty:
                return {};
            case Loc::Opens:
                return admin ? testdb::createAdminDatabase(h.dir())
                             : testdb::createCollectionDatabase(h.dir());
            case Loc::Missing:
                return h.path(admin ? "missing-orvalen.fdb" : "missing-coleta.fdb");
            case Loc::ThroughFile:
                return pathThroughFile(h, admin ? "orvalen.fdb" : "coleta.fdb");
        }
        // Reached only by a value outside the four enumerators; it answers as Loc::Empty does.
        return {};
    }

    // Constructed anew for each test, so location() and the test body share one folder and one
    // configuration path.
    WindowHarness h;
};

TEST_P(StartupTable, FirstShowReachesTheStateOfItsOutcome) {
    const StartupCase& c = GetParam();
    const QString collection = location(c.collection, false);
    const QString admin = location(c.admin, true);
    // With both locations empty nothing is written, so the start-up reads an absent file. The last
    // check proves that reading left it absent.
    const bool noConfig = c.collection == Loc::Empty && c.admin == Loc::Empty;
    if (!noConfig) {
        h.setLocations(collection, admin);
        // The export folder is only configured together with the locations, which is why
        // pastaArquivoColetas is expected empty exactly when noConfig holds.
        h.setConfig("Exportacao", "enderecocoletas", h.dir());
    }
    // Failures are reported collection first, then admin; Opens and Empty add no dialog. For
    // BothFail this gives two Message records: collectionFailure(missing path), then
    // adminFailure(path through a file).
    QList<Record> expected;
    if (c.collection == Loc::Missing || c.collection == Loc::ThroughFile) {
        expected << Record{Kind::Message, collectionFailure(collection)};
    }
    if (c.admin == Loc::Missing || c.admin == Loc::ThroughFile) {
        expected << Record{Kind::Message, adminFailure(admin)};
    }

    TForm1& w = h.show();

    EXPECT_EQ(h.dialogs().records(), expected);
    EXPECT_EQ(visibleTabs(h), c.tabs);
    EXPECT_EQ(shownPage(h), c.page);
    // Panel 0 falls back to kNotConnected, while panel 1 stays empty unless the administrative
    // database opened.
    EXPECT_EQ(h.panel("sStatusBar2", 0),
              c.collection == Loc::Opens ? "Base de dados: " + collection : kNotConnected);
    EXPECT_EQ(h.panel("sStatusBar2", 1),
              c.admin == Loc::Opens ? "Base de dados Adm: " + admin : QString());
    EXPECT_EQ(w.dataModule().BaseDadosColeta.Connected(), c.collection == Loc::Opens);
    EXPECT_EQ(w.dataModule().BaseOrvalen.Connected(), c.admin == Loc::Opens);

    // The edits show the configured text even when that location failed to open.
    EXPECT_EQ(h.find<QLineEdit>("edtBaseDados")->text(), collection);
    EXPECT_EQ(h.find<QLineEdit>("edtBaseOrvalen")->text(), admin);
    EXPECT_EQ(h.find<DirectoryEdit>("pastaArquivoColetas")->text(), noConfig ? QString() : h.dir());
    EXPECT_EQ(h.find<DateEdit>("sDateEdit1")->date(), QDate::currentDate());
    EXPECT_EQ(h.find<DateEdit>("sDateEdit2")->date(), QDate::currentDate());
    // Reading never creates the file.
    EXPECT_EQ(QFileInfo::exists(h.configPath()), !noConfig);
}

// The tabs left when neither database is connected.
const QStringList kReduced{kFaturamentos, kConexao};

// Per the table, an open administrative database alone gives every tab and the Coletas page, even
// beside a failed collection. An open collection alone drops to four tabs. With neither open only
// kReduced shows, on Conexao.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, StartupTable,
    ::testing::Values(
        StartupCase{"NoConfiguration", Loc::Empty, Loc::Empty, kReduced, kConexao},
        StartupCase{"CollectionOpens",
                    Loc::Opens,
                    Loc::Empty,
                    {kColetas, kFaturamentos, kCadastros, kConexao},
                    kColetas},
        StartupCase{"CollectionFails", Loc::Missing, Loc::Empty, kReduced, kConexao},
        StartupCase{"AdminOpens", Loc::Empty, Loc::Opens, kAllTabs, kColetas},
        StartupCase{"BothOpen", Loc::Opens, Loc::Opens, kAllTabs, kColetas},
        StartupCase{"CollectionFailsAdminOpens", Loc::ThroughFile, Loc::Opens, kAllTabs, kColetas},
        StartupCase{"CollectionOpensAdminFails", Loc::Opens, Loc::Missing, kAllTabs, kColetas},
        StartupCase{"BothFail", Loc::Missing, Loc::ThroughFile, kReduced, kConexao}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs of the sequence started by "Gravar Configuração" after a first start.
class StartupRerun : public ::testing::Test {
  protected:
    // Clearing after show leaves each test's expected records covering the save alone.
    void startWith(const QString& collection, const QString& admin) {
        h.setLocations(collection, admin);
        h.show();
        h.dialogs().clear();
    }

    // Page 4 is shown before the click so that sButton1 is reached as a user would reach it.
    void save() {
        h.showPage(4);
        h.click("sButton1");
    }

    DataModule& db() { return h.window().dataModule(); }

    WindowHarness h;
};

// A failed administrative reopen still closes the old connection, but panel 1 keeps its former
// text. The broken path is written to the file anyway, and kSaved comes before the failure
// message.
TEST_F(StartupRerun, AdminLocationThatNowFailsKeepsPanelOneAndClosesTheConnection) {
    const QString collection = testdb::createCollectionDatabase(h.dir());
    const QString admin = testdb::createAdminDatabase(h.dir());
    startWith(collection, admin);
    // The folder "gone" is never created, so this location cannot open.
    const QString broken = h.path("gone/orvalen.fdb");
    h.find<QLineEdit>("edtBaseOrvalen")->setText(broken);

    save();

    EXPECT_EQ(h.dialogs().records(),
              (QList<Record>{{Kind::Message, kSaved}, {Kind::Message, adminFailure(broken)}}));
    EXPECT_EQ(h.panel("sStatusBar2", 1), "Base de dados Adm: " + admin);
    EXPECT_EQ(h.panel("sStatusBar2", 0), "Base de dados: " + collection);
    EXPECT_FALSE(db().BaseOrvalen.Connected());
    EXPECT_TRUE(db().BaseDadosColeta.Connected());
    EXPECT_EQ(visibleTabs(h), kAllTabs);
    EXPECT_EQ(shownPage(h), kColetas);
    EXPECT_EQ(IniFile(h.configPath()).ReadString("BaseDadosOrvalen", "endereco", {}), broken);
}

// Unlike the administrative panel, a failed collection reopen resets panel 0 to kNotConnected.
TEST_F(StartupRerun, CollectionLocationThatNowFailsResetsPanelZero) {
    const QString collection = testdb::createCollectionDatabase(h.dir());
    const QString admin = testdb::createAdminDatabase(h.dir());
    startWith(collection, admin);
    const QString broken = pathThroughFile(h, "coleta.fdb");
    h.find<QLineEdit>("edtBaseDados")->setText(broken);

    save();

    EXPECT_EQ(h.dialogs().records(),
              (QList<Record>{{Kind::Message, kSaved}, {Kind::Message, collectionFailure(broken)}}));
    EXPECT_EQ(h.panel("sStatusBar2", 0), kNotConnected);
    EXPECT_EQ(h.panel("sStatusBar2", 1), "Base de dados Adm: " + admin);
    EXPECT_FALSE(db().BaseDadosColeta.Connected());
    EXPECT_TRUE(db().BaseOrvalen.Connected());
    EXPECT_EQ(visibleTabs(h), kAllTabs);
}

// An emptied collection location keeps the old connection open on its former file. Even so, the
// pages and panel behave as though nothing were connected.
TEST_F(StartupRerun, EmptiedCollectionLocationLeavesItsConnectionOpenButHidesThePages) {
    const QString collection = testdb::createCollectionDatabase(h.dir());
    startWith(collection, {});
    h.find<QLineEdit>("edtBaseDados")->clear();

    save();

    EXPECT_EQ(h.dialogs().records(), (QList<Record>{{Kind::Message, kSaved}}));
    EXPECT_TRUE(db().BaseDadosColeta.Connected());
    EXPECT_EQ(db().BaseDadosColeta.DatabaseName(), collection);
    EXPECT_EQ(h.panel("sStatusBar2", 0), kNotConnected);
    EXPECT_EQ(visibleTabs(h), (QStringList{kFaturamentos, kConexao}));
    EXPECT_EQ(shownPage(h), kConexao);
    EXPECT_TRUE(QFileInfo::exists(h.configPath()));
    // The default "unset" tells an empty written value apart from a key that was never written.
    EXPECT_EQ(IniFile(h.configPath()).ReadString("BaseDados", "endereco", "unset"), "");
}

TEST_F(StartupRerun, ReconnectionMovesFromConexaoToColetas) {
    // not-yet.fdb does not exist at the first show, so the start lands on Conexao; the database is
    // created only afterwards.
    startWith(h.path("not-yet.fdb"), {});
    ASSERT_EQ(shownPage(h), kConexao);
    const QString collection = testdb::createCollectionDatabase(h.dir());
    h.type("edtBaseDados", collection);

    save();

    EXPECT_EQ(h.dialogs().records(), (QList<Record>{{Kind::Message, kSaved}}));
    EXPECT_EQ(shownPage(h), kColetas);
    EXPECT_EQ(visibleTabs(h), (QStringList{kColetas, kFaturamentos, kCadastros, kConexao}));
    EXPECT_EQ(h.panel("sStatusBar2", 0), "Base de dados: " + collection);
    EXPECT_EQ(h.panel("sStatusBar2", 1), "");
}

// The save puts both dates back to today and reloads the folder edit from the file, dropping what
// was typed there.
TEST_F(StartupRerun, SaveResetsTheDatesAndReloadsTheExportFolder) {
    const QString admin = testdb::createAdminDatabase(h.dir());
    h.setConfig("Exportacao", "enderecocoletas", h.dir());
    startWith({}, admin);
    // A date far from today, and a cleared one, make the reset visible.
    h.find<DateEdit>("sDateEdit1")->setDate(QDate(2020, 1, 31));
    h.find<DateEdit>("sDateEdit2")->clearDate();
    h.find<DirectoryEdit>("pastaArquivoColetas")->setText(h.path("typed but never used"));

    save();

    EXPECT_EQ(h.find<DateEdit>("sDateEdit1")->date(), QDate::currentDate());
    EXPECT_EQ(h.find<DateEdit>("sDateEdit2")->date(), QDate::currentDate());
    EXPECT_EQ(h.find<DirectoryEdit>("pastaArquivoColetas")->text(), h.dir());
    // Saving unchanged values still reconnects.
    EXPECT_TRUE(db().BaseOrvalen.Connected());
    EXPECT_EQ(IniFile(h.configPath()).ReadString("Exportacao", "enderecocoletas", {}), h.dir());
}

// A location under a folder with accents, typed and saved, is in the file as UTF-8, the
// station's own encoding, and the start-up that the save runs opens it again from there.
TEST_F(StartupRerun, AnAccentedLocationSavedOpensAgainFromTheFile) {
    // Starts with no locations; the accented folder and its databases are created only after the
    // first show.
    startWith({}, {});
    const QString folder = h.path(QString::fromUtf8("Coleções/ROTA ÁGUA"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString admin = testdb::createAdminDatabase(folder, QString::fromUtf8("adm ção.fdb"));
    const QString collection = testdb::createCollectionDatabase(folder);
    h.find<QLineEdit>("edtBaseOrvalen")->setText(admin);
    h.find<QLineEdit>("edtBaseDados")->setText(collection);

    save();

    EXPECT_EQ(h.dialogs().records(), (QList<Record>{{Kind::Message, kSaved}}));
    EXPECT_TRUE(db().BaseOrvalen.Connected());
    EXPECT_TRUE(db().BaseDadosColeta.Connected());
    EXPECT_EQ(h.find<QLineEdit>("edtBaseOrvalen")->text(), admin);
    EXPECT_EQ(h.panel("sStatusBar2", 1), "Base de dados Adm: " + admin);
    QFile config(h.configPath());
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    // The whole file is compared, so the order BaseDados then BaseDadosOrvalen, the CR LF endings
    // and the absence of any other key all matter.
    EXPECT_EQ(config.readAll(), "[BaseDados]\r\nendereco=" + collection.toUtf8() +
                                    "\r\n[BaseDadosOrvalen]\r\nendereco=" + admin.toUtf8() +
                                    "\r\n");
}

// A configuration written by hand, with a Linux editor (UTF-8, LF) or on a Windows station
// (Windows-1252, CR LF): the accented location reads as it was written and opens.
TEST(StartupAccents, AHandWrittenLocationOpensInEitherEncoding) {
    // Each pass has its own harness, hence its own folder and configuration file.
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "Windows-1252");
        WindowHarness h;
        const QString folder = h.path(QString::fromUtf8("Coleções"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString admin = testdb::createAdminDatabase(folder, QString::fromUtf8("adm ção.fdb"));
        QFile config(h.configPath());
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // UTF-8 is written with LF and Windows-1252 with CR LF, the two forms the comment above
        // names.
        config.write(utf8 ? "[BaseDadosOrvalen]\nendereco=" + admin.toUtf8() + "\n"
                          : "[BaseDadosOrvalen]\r\nendereco=" + cp1252::encode(admin) + "\r\n");
        config.close();

        h.show();

        EXPECT_TRUE(h.dialogs().records().isEmpty());
        EXPECT_EQ(h.find<QLineEdit>("edtBaseOrvalen")->text(), admin);
        EXPECT_TRUE(h.window().dataModule().BaseOrvalen.Connected());
    }
}

// The save cannot write its file: the standard error box, no confirmation, no reconnection,
// the typed texts stay.
TEST_F(StartupRerun, ConfigurationPathTakenByAFolder) {
    const QString collection = testdb::createCollectionDatabase(h.dir());
    startWith(collection, {});
    // A folder now holds the configuration's path, so the save cannot open it for writing.
    ASSERT_TRUE(QFile::remove(h.configPath()));
    ASSERT_TRUE(QDir().mkdir(h.configPath()));
    h.find<QLineEdit>("edtBaseDados")->setText(h.path("other.fdb"));
    h.find<QLineEdit>("edtBaseOrvalen")->setText(h.path("adm.fdb"));

    save();

    EXPECT_EQ(h.dialogs().records(),
              (QList<Record>{{Kind::Error, "Unable to write to " + h.configPath() + "."}}));
    EXPECT_TRUE(db().BaseDadosColeta.Connected());
    EXPECT_EQ(db().BaseDadosColeta.DatabaseName(), collection);
    // The administrative database was never configured by startWith, and the failed save must not
    // connect it.
    EXPECT_FALSE(db().BaseOrvalen.Connected());
    EXPECT_EQ(h.panel("sStatusBar2", 0), "Base de dados: " + collection);
    EXPECT_EQ(h.find<QLineEdit>("edtBaseDados")->text(), h.path("other.fdb"));
    EXPECT_EQ(h.find<QLineEdit>("edtBaseOrvalen")->text(), h.path("adm.fdb"));
}

TEST(StartupSave, ConfigurationPathThroughARegularFile) {
    // The configuration path lies under plain.txt, which the test treats as a regular file.
    WindowHarness h("plain.txt/rezeziruvi.ini");
    // The returned path is discarded; only the call's effect before show is wanted.
    pathThroughFile(h, "x");
    h.show();
    ASSERT_TRUE(h.dialogs().records().isEmpty());
    h.find<QLineEdit>("edtBaseDados")->setText(h.path("coleta.fdb"));

    h.click("sButton1");

#ifdef _WIN32
    // The reason differs by platform: Windows' text for ERROR_PATH_NOT_FOUND, elsewhere
    // strerror(ENOTDIR).
    const QString reason = windowsErrorText(ERROR_PATH_NOT_FOUND);
#else
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOTDIR));
#endif
    // The error box ends the text with a full stop, where Windows' own text has none.
    const QString text = "Unable to write to " + h.configPath() + ". " + reason;
    // A full stop is appended only when the reason lacks one, so both platforms expect exactly
    // one.
    EXPECT_EQ(h.dialogs().records(),
              (QList<Record>{{Kind::Error, text.endsWith(u'.') ? text : text + "."}}));
    EXPECT_EQ(h.panel("sStatusBar2", 0), kNotConnected);
    EXPECT_FALSE(h.window().dataModule().BaseDadosColeta.Connected());
    EXPECT_EQ(h.find<QLineEdit>("edtBaseDados")->text(), h.path("coleta.fdb"));
}

#ifndef _WIN32
// A small disk of its own needs a Linux mount namespace.
QByteArray readFile(const QString& path) {
    // A fixed marker stands for an unreadable file, so comparing before and after also holds when
    // the file is absent both times.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// The station's configuration, through a link as an installed station keeps it, on a disk that
// filled up: the save says why, nothing is confirmed or reconnected, the typed texts stay, and
// the file stays byte for byte as it was, or absent.
TEST(StartupSave, ConfigurationOnAFullDisk) {
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "file present" : "file absent");
        SmallFileSystem disk;
        REQUIRE_SMALL_FILE_SYSTEM(disk);
        WindowHarness h;
        const QString onDisk = disk.filePath("rezeziruvi.ini");
        if (present) {
            // Writing one key creates the file on the small disk while it still has room.
            IniFile(onDisk).WriteString("Exportacao", "enderecocoletas", h.dir());
        }
        // The harness path becomes a link to the small disk. The final check proves that the
        // failed save left it a link and did not replace it.
        ASSERT_TRUE(QFile::link(onDisk, h.configPath()));
        h.show();
        ASSERT_TRUE(h.dialogs().records().isEmpty());
        // Filled only after the first show, so the start-up reads normally; the bytes are captured
        // after filling.
        disk.fill();
        const QByteArray before = readFile(onDisk);
        h.find<QLineEdit>("edtBaseDados")->setText(h.path("coleta.fdb"));

        h.click("sButton1");

        EXPECT_EQ(h.dialogs().records(),
                  (QList<Record>{{Kind::Error, "Unable to write to " + h.configPath() + ". " +
                                                   QString::fromLocal8Bit(std::strerror(ENOSPC)) +
                                                   "."}}));
        EXPECT_EQ(h.panel("sStatusBar2", 0), kNotConnected);
        EXPECT_EQ(h.find<QLineEdit>("edtBaseDados")->text(), h.path("coleta.fdb"));
        EXPECT_EQ(readFile(onDisk), before);
        EXPECT_EQ(QFileInfo::exists(onDisk), present);
        EXPECT_TRUE(QFileInfo(h.configPath()).isSymLink());
    }
}

#endif

}  // namespace

namespace {

// Rows the import sent but did not commit yet, as a failed line leaves them.
void insertUncommittedRoute(DataModule& db) {
    // ApplyUpdates sends the posted row to the database inside the administrative transaction
    // without committing it. Code 77 is the key routeCommitted looks for.
    EditableDataSet& rotas = db.DTRotas;
    rotas.Open();
    rotas.Insert();
    rotas.FieldByName("ROT_CODIGO").setAsInteger(77);
    rotas.FieldByName("ROT_DESCRICAO").setAsString("PENDENTE");
    rotas.FieldByName("DIG_ALTERACAO").setAsInteger(0);
    rotas.Post();
    rotas.ApplyUpdates();
}

// Whether another attachment sees the route, i.e. whether it was committed.
bool routeCommitted(const QString& admin) {
    // A separate DataModule with its own attachment, so only committed rows of ROTAS are counted.
    DataModule other;
    other.BaseOrvalen.setDatabaseName(admin);
    other.QConsulta.SQL().Add("SELECT COUNT(*) FROM ROTAS WHERE ROT_CODIGO = 77");
    other.QConsulta.Open();
    // Field 0 is COUNT(*); exactly one row with code 77 means the route is visible.
    return other.QConsulta.Fields(0).AsInteger() == 1;
}

// Saving with a missing administrative location commits the pending route, even though the reopen
// that follows fails.
TEST_F(StartupRerun, ReconnectingCommitsWhatTheAdminTransactionHoldsEvenWhenTheReopenFails) {
    const QString admin = testdb::createAdminDatabase(h.dir());
    startWith({}, admin);
    insertUncommittedRoute(db());
    ASSERT_FALSE(routeCommitted(admin));
    h.find<QLineEdit>("edtBaseOrvalen")->setText(h.path("missing.fdb"));

    save();

    EXPECT_FALSE(db().BaseOrvalen.Connected());
    EXPECT_TRUE(routeCommitted(admin));
}

// With the administrative location emptied, the save leaves the connection and its transaction
// active, so the route stays uncommitted until h.close() commits it.
TEST_F(StartupRerun, AnEmptiedAdminLocationLeavesItsTransactionAlone) {
    const QString admin = testdb::createAdminDatabase(h.dir());
    startWith({}, admin);
    insertUncommittedRoute(db());
    h.find<QLineEdit>("edtBaseOrvalen")->clear();

    save();

    EXPECT_TRUE(db().BaseOrvalen.Connected());
    EXPECT_TRUE(db().TROrvalen.Active());
    EXPECT_FALSE(routeCommitted(admin));
    h.close();
    EXPECT_TRUE(routeCommitted(admin));
}

}  // namespace
