#pragma once

#include <QString>
#include <functional>

class Connection;

// One value from a table: the first column of the first row of
// "SELECT FIRST 1 <Campo> from <Tabela>" [" Where <Condicao>"], as text. A failure to build or
// open the statement is shown through showMessage ("erro PTAB:" ...) and gives empty text, as
// do no row and NULL. The texts go into the statement exactly as given.
QString PTAB(const QString& Tabela, const QString& Campo, const QString& Condicao,
             Connection& BaseDados, const std::function<void(const QString&)>& showMessage);
