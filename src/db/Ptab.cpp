/*
 * Fetches one value as text by building a FIRST 1 select on a local query, and reports any failure
 * to build or open it through the caller's callback.
 */
#include "db/Ptab.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "text/Error.h"

namespace {

// Blanks and control characters (codes up to 32) at both ends.
QString trimControl(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Codes up to 32 count as blank, so a condition made only of spaces, tabs or line breaks adds
    // no Where clause.
    while (begin < end && text[begin].unicode() <= 32) {
        ++begin;
    }
    while (end > begin && text[end - 1].unicode() <= 32) {
        --end;
    }
    return text.mid(begin, end - begin);
}

}  // namespace

QString PTAB(const QString& Tabela, const QString& Campo, const QString& Condicao,
             Connection& BaseDados, const std::function<void(const QString&)>& showMessage) {
    Query query(QStringLiteral("PTAB"));
    query.setDatabase(&BaseDados);
    try {
        query.SQL().Clear();
        query.SQL().Add("SELECT FIRST 1 " + Campo + " from " + Tabela);
        if (!trimControl(Condicao).isEmpty()) {
            query.SQL().Add(" Where " + Condicao);
        }
        query.Open();
    } catch (const Error& e) {
        showMessage("erro PTAB:" + e.message() + " - " + query.SQL().Text());
        return {};
    }
    // The FieldCount check keeps Fields(0) from being reached when the result has no column.
    if (query.Eof() || query.FieldCount() == 0) {
        return {};
    }
    return query.Fields(0).AsString();
}
