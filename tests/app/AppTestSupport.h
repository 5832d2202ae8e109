/*
 * Shared helpers for the window tests: the tab captions and status texts exactly as the operator
 * sees them, readers of the page control's visible and current tabs, and builders of the expected
 * connection-failure messages. Those builders take the database layer's own error text by opening
 * a fresh DataModule connection on the same location, so expectations follow whatever that layer
 * reports. PrintTo makes gtest print QString values as quoted text in failure output.
 */
#pragma once

#include <gtest/gtest.h>
#include <QFile>
#include <QString>
#include <QStringList>
#include <ostream>

#include "WindowHarness.h"
#include "app/PageControl.h"
#include "db/DataModule.h"
#include "text/Error.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Tab captions as the operator reads them.
inline const QString kColetas = QStringLiteral("Exportação das Coletas");
inline const QString kFaturamentos = QStringLiteral("Exportação dos Faturamentos");
inline const QString kCadastros = QStringLiteral("Importação dos Cadastros");
inline const QString kConexao = QStringLiteral("Conexão com o Servidor");
inline const QStringList kAllTabs{kColetas, kFaturamentos, kCadastros, kConexao};
inline const QString kNotConnected = QStringLiteral("Não conectado a base de dados.");
inline const QString kSaved = QStringLiteral(
    "Configuração salva.\r"
    "A Conexão com o banco de dados vai ser reiniciada.");

inline QStringList visibleTabs(WindowHarness& h) {
    auto* pages = h.find<PageControl>("sPageControl1");
    QStringList captions;
    for (int i : pages->visibleTabs()) {
        captions << pages->tabText(i);
    }
    return captions;
}

inline QString shownPage(WindowHarness& h) {
    auto* pages = h.find<PageControl>("sPageControl1");
    return pages->tabText(pages->currentIndex());
}

// What the database layer says when it cannot open location, found with a connection of our
// own set up like the window's.
inline QString openError(const QString& location, bool admin) {
    DataModule probe;
    // admin picks the BaseOrvalen connection, otherwise the collection one, matching the two
    // failure texts built below.
    Connection& c = admin ? probe.BaseOrvalen : probe.BaseDadosColeta;
    c.setDatabaseName(location);
    try {
        // Open is expected to throw; if it succeeds the location was usable, so the connection is
        // closed again and the test fails with an empty message.
        c.Open();
    } catch (const Error& e) {
        return e.message();
    }
    c.Close();
    ADD_FAILURE() << location.toStdString() << " opened";
    return {};
}

inline QString collectionFailure(const QString& location) {
    return "Sem conexão com a base de dados.\rA mensagem de erro é: " + openError(location, false);
}

inline QString adminFailure(const QString& location) {
    return "Sem conexão com a base de dados Orvalen.\rA mensagem de erro é: " +
           openError(location, true);
}

// A location that cannot be opened because a regular file stands where a folder should be.
inline QString pathThroughFile(WindowHarness& h, const QString& name) {
    QFile plain(h.path("plain.txt"));
    // The file is written only on the first call, so later calls reuse it for paths under the same
    // file.
    if (!plain.exists()) {
        plain.open(QIODevice::WriteOnly);
        plain.write("not a folder\n");
    }
    return h.path("plain.txt/" + name);
}
