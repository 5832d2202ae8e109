#pragma once

#include <QString>

// The small text functions shared by the import and the export.

// Removes every ";", "'" and carriage return (line feeds stay).
QString limpastring(const QString& texto);

// Removes every ".", "/" and "-".
QString tiraponto(const QString& texto);

// Puts valor in front of Expressao until it is at least Quantidade long; never cuts.
// An empty pad returns the text unchanged.
QString Lpad(const QString& Expressao, int Quantidade, const QString& valor);

// The machine's name, at most 15 characters, never empty.
QString Func_getComputerName();
