// Imports that share a Firebird server with other stations: a server that goes away in the
// middle of a run. It runs on a private server started for the test; without the test server's
// folder it fails.

#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>

#include "QtPrinters.h"
#include "TestDatabases.h"
#include "TestServer.h"
#include "WindowHarness.h"
#include "text/Cp1252.h"

namespace {

const QString kDone = QStringLiteral("Arquivo processado com suceso!");
const char* const kCity = "INSERT INTO CIDADES VALUES (1, 'SAO PEDRO', 'RS');\nCOMMIT;\n";

// A producers' file line for code `code` on route `route`.
QString line(int code, const QString& route) {
    return QStringLiteral(
               "PR%1;Produtor %1;Sitio %1;Linha %1;Interior;rs;Sao Pedro;98.700-000;"
               "%2;%1;nao;-27.5,-53.25;%3")
        .arg(code)
        .arg(10000000000LL + code)
        .arg(route);
}

void writeFile(const QString& path, const QStringList& lines) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    f.write(cp1252::encode(lines.join("\r\n") + "\r\n"));
}

int count(const QString& location, const QString& table) {
    return testdb::readRows(location, "SELECT COUNT(*) AS N FROM " + table)
        .value(0)
        .value("N")
        .toInt();
}

TEST(LostServerTest, NextImportReopensTheConnectionAfterTheServerCameBack) {
    TestServer server;
    const QString admin = testdb::createServerDatabaseAt(server.location("orvalen.fdb"), true);
    testdb::runIsql(admin, kCity);
    QStringList lines;
    for (int code = 1; code <= 6; ++code) {
        lines << line(code, "LINHA " + QString::number(code % 2));
    }

    WindowHarness h;
    h.setLocations(QString(), admin);
    h.show();
    writeFile(h.path("produtores.csv"), lines);
    const auto importFile = [&] {
        h.dialogs().answerOpenFile(h.path("produtores.csv"));
        h.showPage(2);
        h.click("sBitBtn1");
    };

    // The server dies once line 3 is on the panel: lines 0 to 2 are committed by then.
    QTimer killer;
    killer.setInterval(0);
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (h.panel("sStatusBar1", 0) == "Linha 3") {
            killer.stop();
            server.kill();
        }
    });
    killer.start();
    importFile();
    ASSERT_FALSE(killer.isActive()) << "the import ended before line 3";
    const QStringList errors = h.dialogs().errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("connection")) << errors[0].toStdString();
    EXPECT_TRUE(h.dialogs().messages().isEmpty());
    EXPECT_EQ(h.panel("sStatusBar2", 1), "Base de dados Adm: " + admin + " (conexão perdida)");

    // While the server is still down the next run stops at the reopen, before the file dialog.
    h.dialogs().clear();
    importFile();
    ASSERT_EQ(h.dialogs().records().size(), 1);
    EXPECT_TRUE(h.dialogs().messages().value(0).startsWith(
        "Sem conexão com a base de dados Orvalen.\rA mensagem de erro é: "))
        << h.dialogs().messages().value(0).toStdString();

    server.start();
    EXPECT_EQ(count(admin, "PRODUTORES"), 3);
    EXPECT_EQ(count(admin, "CLI_FOR"), 3);

    // Nothing else done: the same file again goes through on the reopened connection.
    h.dialogs().clear();
    importFile();
    EXPECT_EQ(h.dialogs().boxes(),
              (QList<DialogRecorder::Record>{{DialogRecorder::Kind::Message, kDone}}));
    EXPECT_EQ(h.panel("sStatusBar2", 1),
              "Base de dados Adm: " + admin + " (reconectada após perda da conexão)");
    h.close();
    EXPECT_EQ(count(admin, "PRODUTORES"), 6);
    EXPECT_EQ(count(admin, "CLI_FOR"), 6);
    EXPECT_EQ(count(admin, "ROTAS"), 2);
}

}  // namespace
