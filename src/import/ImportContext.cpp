/*
 * Helpers that every step of an import run shares: PTAB lookups on BaseOrvalen, the audit columns,
 * the commit at the end of a line, defaults for NULL columns and quoting of file text.
 */
#include "import/ImportContext.h"

#include <QDateTime>

#include "db/DataModule.h"
#include "db/Ptab.h"
#include "import/ImportView.h"
#include "text/BrFormat.h"

QString ImportContext::ptab(const QString& tabela, const QString& campo, const QString& condicao) {
    return PTAB(tabela, campo, condicao, db.BaseOrvalen,
                [this](const QString& text) { view.showMessage(text); });
}

void ImportContext::stampAudit(DataSet& dataSet, const QString& digUsuario) const {
    dataSet.FieldByName(QStringLiteral("DIG_USUARIO")).setAsString(digUsuario);
    // The clock is read on each call, so each row carries the moment it was stamped.
    dataSet.FieldByName(QStringLiteral("DIG_DATAHORA"))
        .setAsDateTime(br::toDateTimeValue(QDateTime::currentDateTime()));
    dataSet.FieldByName(QStringLiteral("DIG_ESTACAO")).setAsString(estacao);
    dataSet.FieldByName(QStringLiteral("DIG_ALTERACAO")).setAsInteger(0);
}

void ImportContext::commitLine() {
    // A line that wrote nothing has nothing to commit.
    if (!simulation && db.TROrvalen.hasUncommittedWrites()) {
        // CommitRetaining keeps the transaction open, so the next line writes in it without
        // opening another.
        db.TROrvalen.CommitRetaining();
    }
}

void fillNullColumns(DataSet& dataSet, std::initializer_list<ColumnDefault> defaults) {
    for (const ColumnDefault& d : defaults) {
        Field& field = dataSet.FieldByName(QLatin1String(d.column));
        if (field.IsNull()) {
            field.setAsString(QLatin1String(d.value));
        }
    }
}

QString sqlLiteral(const QString& text) {
    // D'OESTE becomes 'D''OESTE'. Only apostrophes are changed.
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}
