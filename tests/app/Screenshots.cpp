// Pictures of the window's pages for the documentation, taken from the real window on copies
// of the demo databases (scripts/make-demo.sh). Not a test: scripts/screenshots.sh runs it
// under Xvfb.
//
//   app_screenshots <demo folder> <output folder>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTextStream>
#include <cstdio>

#include "WindowHarness.h"

namespace {

// The screenshots work on copies, so the demo files stay as they were; QFile::copy fails if the
// target exists, and that is reported and ends the run with code 1.
bool copyDatabase(const QString& from, const QString& to) {
    if (!QFile::copy(from, to)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
        return false;
    }
    return true;
}

// Pending events run first so the page just shown and any text just added are painted before the
// grab. Each path written is printed for the calling script.
bool save(TForm1& window, const QString& file) {
    QApplication::processEvents();
    if (!window.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

}  // namespace

// Exit codes: 2 for wrong arguments, 1 for a failed copy or picture, 0 when all went well.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: app_screenshots <demo folder> <output folder>\n");
        return 2;
    }
    const QDir demo(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));

    WindowHarness h;
    if (!copyDatabase(demo.filePath("coleta.fdb"), h.path("coleta.fdb")) ||
        !copyDatabase(demo.filePath("orvalen.fdb"), h.path("orvalen.fdb"))) {
        return 1;
    }
    QDir(h.dir()).mkdir("exportacao");
    h.setLocations(h.path("coleta.fdb"), h.path("orvalen.fdb"));
    h.setConfig("Exportacao", "enderecocoletas", h.path("exportacao"));
    {
        QFile producers(h.path("produtores.csv"));
        producers.open(QIODevice::WriteOnly);
        QTextStream(&producers)
            << "PR101;Joao Batista de Souza;Sitio Boa Vista;Estrada Municipal km 4;Zona Rural;"
               "SP;Campinas;13000-101;000.000.101-00;ISENTO;NAO;-22.101,-46.101;LINHA 01 - "
               "SERRA\r\n"
            << "PR107;Pedro Henrique Dias;Sitio Novo;Estrada do Pinhal 300;Pinhalzinho;SP;"
               "Campinas;13000-107;000.000.107-00;ISENTO;NAO;-22.107,-46.107;LINHA 03 - "
               "MONTANHA\r\n"
            << "PR108;Clara Nunes Prado;Chacara Prado;Rua das Flores 12;Centro;MG;Itajuba;"
               "37500-108;000.000.108-00;ISENTO;SIM;-22.108,-45.108;LINHA 02 - VALE\r\n";
    }

    TForm1& window = h.show();
    bool ok = true;

    h.showPage(0);
    h.click("sBitBtn2");
    // save() is called before && ok is read, so one failed picture does not stop the later ones.
    ok = save(window, out.filePath("window-coletas.png")) && ok;

    h.showPage(1);
    ok = save(window, out.filePath("window-faturamentos.png")) && ok;

    h.showPage(2);
    // Queued before the click, so the import reads the three-line file written above without a
    // real dialog.
    h.dialogs().answerOpenFile(h.path("produtores.csv"));
    h.click("sBitBtn1");
    ok = save(window, out.filePath("window-cadastros.png")) && ok;

    h.showPage(4);
    ok = save(window, out.filePath("window-conexao.png")) && ok;

    // Each captured dialog is printed with "\r" shown as " / ", keeping it on one output line.
    for (const auto& record : h.dialogs().records()) {
        std::printf("dialog: %s\n", qPrintable(QString(record.text).replace('\r', " / ")));
    }
    return ok ? 0 : 1;
}
