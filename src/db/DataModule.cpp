/*
 * Builds the window's data module: both connections log in with the built-in login, the
 * administrative one with lc_ctype WIN1252, and each gets a transaction with the same
 * read-committed parameters. Every dataset is bound to one connection and its transaction. The two
 * export queries get a fixed joined select and declared fields taken from the table layouts under
 * their result names. The three editable datasets get insert, modify, delete, refresh and select
 * statements generated from their table layout. closeAll, also run by the destructor, closes both
 * connections.
 */
#include "db/DataModule.h"

#include "db/BuiltInLogin.h"
#include "db/TableLayouts.h"

namespace {

// Shared by TR and TROrvalen.
const QStringList kTransactionParams{"read_committed", "rec_version"};

// The columns of a joined result, under the names they take there.
std::vector<ColumnDef> resultColumnsOf(std::initializer_list<const TableLayout*> tables) {
    std::vector<ColumnDef> columns;
    for (const TableLayout* t : tables) {
        // Taken by value, so setting the result name never changes the layout. The result keeps
        // table order, then each table's column order.
        for (ColumnDef c : t->columns) {
            if (!c.resultName.isEmpty()) {
                c.name = c.resultName;
            }
            columns.push_back(c);
        }
    }
    return columns;
}

// Lines of "  (A, B, C, D, E, " / "   F, G)" as the window description writes column lists.
QStringList wrappedList(const QStringList& items, const QString& prefix) {
    QStringList lines;
    QString line = "  (";
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Each item carries the prefix, so with ":" the values list names parameters.
        line += prefix + items[i];
        const bool last = i + 1 == items.size();
        line += last ? ")" : ", ";
        // Example with A..G: after E (i = 4) the line "  (A, B, C, D, E, " is pushed, and G closes
        // "   F, G)". With no items the loop never runs and the list is empty.
        if (last || (i + 1) % 5 == 0) {
            lines << line;
            line = "   ";
        }
    }
    return lines;
}

// Insert, modify, delete and refresh statements of an editable dataset, built from its table:
// written columns in insert and modify, every declared column in refresh.
void setUpdateStatements(EditableDataSet& dataSet, const TableLayout& table) {
    dataSet.setTable(table.name, table.key);
    QStringList written;
    QStringList declared;
    for (const ColumnDef& c : table.columns) {
        declared << c.name;
        // Read-only columns stay out of insert and modify but are still listed in refresh.
        if (!c.readOnly) {
            written << c.name;
        }
    }
    dataSet.InsertSQL().Clear();
    dataSet.InsertSQL().Add("insert into " + table.name);
    for (const QString& line : wrappedList(written, "")) {
        dataSet.InsertSQL().Add(line);
    }
    dataSet.InsertSQL().Add("values");
    for (const QString& line : wrappedList(written, ":")) {
        dataSet.InsertSQL().Add(line);
    }

    dataSet.ModifySQL().Clear();
    dataSet.ModifySQL().Add("update " + table.name);
    dataSet.ModifySQL().Add("set");
    for (qsizetype i = 0; i < written.size(); ++i) {
        // Every line but the last ends in a comma. Written A and B give "  A = :A," then "  B =
        // :B".
        dataSet.ModifySQL().Add("  " + written[i] + " = :" + written[i] +
                                (i + 1 < written.size() ? "," : ""));
    }
    dataSet.ModifySQL().Add("where");
    // Modify and delete match the row through a parameter named OLD_ plus the key, while refresh
    // uses the plain key name.
    dataSet.ModifySQL().Add("  " + table.key + " = :OLD_" + table.key);

    dataSet.DeleteSQL().Clear();
    dataSet.DeleteSQL().Add("delete from " + table.name);
    dataSet.DeleteSQL().Add("where");
    dataSet.DeleteSQL().Add("  " + table.key + " = :OLD_" + table.key);

    dataSet.RefreshSQL().Clear();
    dataSet.RefreshSQL().Add("Select ");
    for (qsizetype i = 0; i < declared.size(); ++i) {
        dataSet.RefreshSQL().Add("  " + declared[i] + (i + 1 < declared.size() ? "," : ""));
    }
    dataSet.RefreshSQL().Add("from " + table.name + " ");
    dataSet.RefreshSQL().Add("where");
    dataSet.RefreshSQL().Add("  " + table.key + " = :" + table.key);

    dataSet.SelectSQL().Clear();
    // Matches key 0 only. With the layout declared below, Open checks the result's columns against
    // the table.
    dataSet.SelectSQL().Add("SELECT * FROM " + table.name + " WHERE " + table.key + " = 0");
    dataSet.setDeclaredFields(table.columns);
}

// setDatabase also registers the dataset with the connection, which lets the connection's Close
// close it.
void bind(DataSet& dataSet, Connection& connection, Transaction& transaction) {
    dataSet.setDatabase(&connection);
    dataSet.setTransaction(&transaction);
}

}  // namespace

DataModule::DataModule()
    : BaseDadosColeta("BaseDadosColeta", {QStringLiteral("user_name=") + builtInLogin::kUser,
                                          QStringLiteral("password=") + builtInLogin::kPassword}),
      BaseOrvalen("BaseOrvalen",
                  {QStringLiteral("user_name=") + builtInLogin::kUser,
                   QStringLiteral("password=") + builtInLogin::kPassword, "lc_ctype=WIN1252"}),
      TR("TR", &BaseDadosColeta, kTransactionParams),
      TROrvalen("TROrvalen", &BaseOrvalen, kTransactionParams),
      QConsulta("QConsulta"),
      QExportaColetasADM("QExportaColetasADM"),
      DTClifor("DTClifor"),
      DTProdutores("DTProdutores"),
      DTRotas("DTRotas"),
      QExportaColetas("QExportaColetas") {
    // TR is the collection connection's named default; the administrative connection names
    // none and so falls back to the first transaction on it, TROrvalen.
    BaseDadosColeta.setDefaultTransaction(&TR);

    // QConsulta gets no SQL here; its text must be set before Open.
    bind(QConsulta, BaseOrvalen, TROrvalen);

    bind(QExportaColetasADM, BaseOrvalen, TROrvalen);
    for (const char* line :
         {"SELECT * FROM DESCARGAS A", "LEFT OUTER JOIN COLETA B ON A.DES_CODIGO = B.COL_DESCARGA",
          "LEFT OUTER JOIN CLI_FOR C ON B.COL_CDPRODUTOR = C.CLI_CODIGO",
          "LEFT OUTER JOIN ROTAS D ON A.DES_ROTA = D.ROT_CODIGO",
          "WHERE DES_DATA BETWEEN :DATA1 and :DATA2", "ORDER BY A.DES_CODIGO, COL_SEQU"}) {
        // The lines are plain ASCII, so Latin-1 conversion is exact.
        QExportaColetasADM.SQL().Add(QString::fromLatin1(line));
    }
    // Declared in join order, so same-named columns from later tables must differ by result name
    // or collide in the result.
    QExportaColetasADM.setDeclaredFields(resultColumnsOf(
        {&layouts::DESCARGAS(), &layouts::COLETA(), &layouts::CLI_FOR(), &layouts::ROTAS_ADM()}));

    bind(DTClifor, BaseOrvalen, TROrvalen);
    setUpdateStatements(DTClifor, layouts::CLI_FOR());
    bind(DTProdutores, BaseOrvalen, TROrvalen);
    setUpdateStatements(DTProdutores, layouts::PRODUTORES_ADM());
    bind(DTRotas, BaseOrvalen, TROrvalen);
    setUpdateStatements(DTRotas, layouts::ROTAS_ADM());

    // The collection export names TR itself rather than relying on the default.
    bind(QExportaColetas, BaseDadosColeta, TR);
    for (const char* line :
         {"SELECT * FROM CARGAS A", "LEFT OUTER JOIN COLETAS B ON A.CAR_CODIGO = B.CAR_CODIGO",
          "LEFT OUTER JOIN PRODUTORES C ON B.COL_PRODUTOR = C.PRO_CLIFOR",
          "LEFT OUTER JOIN ROTAS D ON A.CAR_ROTA = D.ROT_CODIGO",
          "WHERE CAR_DATA BETWEEN :DATA1 AND :DATA2 AND COL_CANCELADA = 'N'",
          "ORDER BY A.CAR_CODIGO, CAR_DATAHORAINICIO, COL_SEQU"}) {
        QExportaColetas.SQL().Add(QString::fromLatin1(line));
    }
    QExportaColetas.setDeclaredFields(
        resultColumnsOf({&layouts::CARGAS(), &layouts::COLETAS(), &layouts::PRODUTORES_COLETA(),
                         &layouts::ROTAS_COLETA()}));
}

DataModule::~DataModule() {
    // Runs before any member is destroyed, so the connections close their datasets and commit
    // while all of them still exist.
    closeAll();
}

void DataModule::closeAll() noexcept {
    // Connection::Close never throws, which keeps this noexcept.
    BaseDadosColeta.Close();
    BaseOrvalen.Close();
}
