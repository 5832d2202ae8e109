#include <gtest/gtest.h>
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "AppTestSupport.h"
#include "text/WindowsError.h"

// The real window under Windows (Wine in CI) with no Firebird client at hand: the start-up
// names the library it could not load, and "Gravar Configuração" writes the file whole through
// the system's own calls.

namespace {

using Kind = DialogRecorder::Kind;
using Record = DialogRecorder::Record;

const QStringList kReduced{kFaturamentos, kConexao};

QString withoutClientLibrary(const QString& failure) {
    return failure +
           QStringLiteral(
               "\rA mensagem de erro é: Não foi possível carregar a biblioteca cliente "
               "do Firebird (fbclient.dll): ") +
           windowsErrorText(ERROR_MOD_NOT_FOUND);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

TEST(WindowOnWindows, TheStartUpNamesTheMissingClientLibrary) {
    WindowHarness h;
    h.setLocations(QStringLiteral("C:\\dados\\coleta.fdb"),
                   QStringLiteral("servidor:C:\\dados\\adm.fdb"));

    h.show();

    EXPECT_EQ(h.dialogs().records(),
              (QList<Record>{
                  {Kind::Message, withoutClientLibrary("Sem conexão com a base de dados.")},
                  {Kind::Message, withoutClientLibrary("Sem conexão com a base de dados Orvalen.")},
              }));
    EXPECT_EQ(visibleTabs(h), kReduced);
    EXPECT_EQ(shownPage(h), kConexao);
    EXPECT_EQ(h.panel("sStatusBar2", 0), kNotConnected);
}

// Under a name beyond ASCII, which only the wide-character calls keep.
TEST(WindowOnWindows, GravarConfiguracaoWritesTheFileWhole) {
    WindowHarness h(QStringLiteral("configuração.ini"));
    h.show();
    ASSERT_TRUE(h.dialogs().records().isEmpty());
    h.showPage(4);
    h.type("edtBaseDados", QStringLiteral("C:\\dados\\coleta.fdb"));
    // Typed keys are ASCII only in QTest.
    h.find<QLineEdit>("edtBaseOrvalen")
        ->setText(QStringLiteral("servidor:C:\\dados\\São José.fdb"));

    h.click("sButton1");

    EXPECT_EQ(h.dialogs().records(),
              (QList<Record>{
                  {Kind::Message, kSaved},
                  {Kind::Message, withoutClientLibrary("Sem conexão com a base de dados.")},
                  {Kind::Message, withoutClientLibrary("Sem conexão com a base de dados Orvalen.")},
              }));
    // A new configuration is UTF-8 here too, so the accented location opens again as typed.
    EXPECT_EQ(readFile(h.configPath()),
              QByteArray("[BaseDados]\r\n"
                         "endereco=C:\\dados\\coleta.fdb\r\n"
                         "[BaseDadosOrvalen]\r\n"
                         "endereco=servidor:C:\\dados\\S\xC3\xA3o Jos\xC3\xA9.fdb\r\n"));
    EXPECT_EQ(QDir(h.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("configuração.ini")});
}

}  // namespace
