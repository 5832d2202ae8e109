#include <gtest/gtest.h>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QList>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include "AppTestSupport.h"
#include "app/OperatorGuide.h"

namespace {

// Takes what the window hands to the system's browser for file: addresses, through Qt's own
// hook for a scheme, so no browser opens while the tests run.
class BrowserStandIn : public QObject {
    Q_OBJECT

  public:
    BrowserStandIn() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~BrowserStandIn() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QList<QUrl> opened;

  public slots:
    void open(const QUrl& url) { opened << url; }
};

void writeFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE html><title>Guia do operador</title>\n");
}

// Every widget's place, size and visibility, to show that the key leaves the window as it was.
QMap<const QWidget*, QPair<QRect, bool>> layoutOf(QWidget& window) {
    QMap<const QWidget*, QPair<QRect, bool>> layout;
    layout.insert(&window, {window.geometry(), window.isVisible()});
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        layout.insert(w, {w->geometry(), w->isVisible()});
    }
    return layout;
}

// The page a development run makes and the places the package and the installer put it.
TEST(OperatorGuide, LookedForWhereTheBuildOrTheInstallationPutsIt) {
    // This build's own program, run from its build folder.
    EXPECT_EQ(
        operatorGuidePath(QStringLiteral(INTEGRACAO_PROGRAM_DIR)),
        QDir::cleanPath(QStringLiteral(INTEGRACAO_BUILD_DIR "/docs/html/guia-do-operador.html")));
#ifdef INTEGRACAO_GUIDES_BUILT
    EXPECT_TRUE(QFileInfo(operatorGuidePath(QStringLiteral(INTEGRACAO_PROGRAM_DIR))).isFile())
        << "the build makes the page (target guides)";
#endif

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const struct {
        const char* program;
        const char* guide;
    } installed[] = {
#ifdef _WIN32
        // The installer's folder and an unpacked zip: the guide beside the program.
        {"IntegracaoColetas", "IntegracaoColetas/guia-do-operador.html"},
        {"Coletas/integracao-coletas-1.1.0-win64",
         "Coletas/integracao-coletas-1.1.0-win64/guia-do-operador.html"},
#else
        // The package, and the same tree under another prefix.
        {"usr/lib/integracao-coletas", "usr/share/doc/integracao-coletas/guia-do-operador.html"},
        {"opt/coletas/lib/integracao-coletas",
         "opt/coletas/share/doc/integracao-coletas/guia-do-operador.html"},
#endif
    };
    for (const auto& c : installed) {
        SCOPED_TRACE(c.program);
        const QString program = QDir(root.path()).filePath(QString::fromUtf8(c.program));
        QDir().mkpath(program);
        EXPECT_EQ(operatorGuidePath(program),
                  QDir::cleanPath(QDir(root.path()).filePath(QString::fromUtf8(c.guide))));
    }
}

// F1 wherever the focus is: the guide's page goes to the browser, no box comes up, and the
// window keeps every control where it was, the edit with the focus unchanged.
TEST(HelpKey, OpensTheOperatorsGuideFromAnyControl) {
    WindowHarness h;
    const QString guide = h.path(QStringLiteral("guias/guia-do-operador.html"));
    writeFile(guide);
    h.setLocations(QString(), QString());
    h.window().setOperatorGuide(guide);
    TForm1& w = h.show();
    h.type(QStringLiteral("edtBaseDados"), QStringLiteral("servidor:/dados/coleta.fdb"));

    const struct {
        int page;
        const char* focus;
    } cases[] = {{4, "edtBaseDados"}, {4, "sButton1"}, {1, "sDirectoryEdit1"}, {1, "Exportar"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        BrowserStandIn browser;
        h.showPage(c.page);
        QWidget* target = h.find<QWidget>(QString::fromUtf8(c.focus));
        target->setFocus();
        const auto before = layoutOf(w);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        EXPECT_EQ(browser.opened, QList<QUrl>{QUrl::fromLocalFile(guide)});
        EXPECT_TRUE(layoutOf(w) == before);
        EXPECT_EQ(QApplication::focusWidget(), target);
    }
    EXPECT_EQ(h.dialogs().records(), QList<DialogRecorder::Record>{});
    EXPECT_EQ(h.find<QLineEdit>(QStringLiteral("edtBaseDados"))->text(),
              "servidor:/dados/coleta.fdb");
}

// A guide that is not there: F1 says where it was looked for, and nothing goes to the browser.
TEST(HelpKey, AMissingGuideIsNamedWithTheFolderLookedIn) {
    const struct {
        const char* name;
        bool folderInItsPlace;
    } cases[] = {{"nao-instalado/guia-do-operador.html", false},
                 {"pasta/guia-do-operador.html", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowHarness h;
        const QString guide = h.path(QString::fromUtf8(c.name));
        if (c.folderInItsPlace) {
            QDir().mkpath(guide);
        }
        h.window().setOperatorGuide(guide);
        h.show();
        BrowserStandIn browser;
        h.showPage(4);
        h.find<QWidget>(QStringLiteral("edtBaseOrvalen"))->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        EXPECT_EQ(browser.opened, QList<QUrl>{});
        EXPECT_EQ(h.dialogs().records(),
                  (QList<DialogRecorder::Record>{
                      {DialogRecorder::Kind::Message,
                       "O guia do operador não foi encontrado.\rO programa procurou em: " +
                           QDir::toNativeSeparators(guide)}}));
    }
}

}  // namespace

#include "OperatorGuideTest.moc"
