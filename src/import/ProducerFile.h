#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The producers' registry file: one producer a line, thirteen ";"-separated fields.

// The whole file as a list of lines (arquivolido). Throws Error when it cannot be opened or read,
// or when it is damaged (see decodeProducerFile). encoding, when given, receives how the bytes
// were read.
QStringList readProducerFile(const QString& path, QString* encoding = nullptr);

// The file's bytes as text: a UTF-8, UTF-16 LE or UTF-16 BE byte-order mark decides the
// encoding (and is dropped). Without a mark, bytes whose start has a zero in one place of every
// two-byte unit are UTF-16 of that order, as some Windows tools write it (only when the rest of
// the pattern leaves no doubt); bytes that are well-formed UTF-8 with at least one character
// beyond ASCII are UTF-8, as Linux editors and current systems write it; anything else is
// Windows-1252, as the dairy's other systems write it. NULs after the last character of text
// are padding and are dropped; a NUL anywhere before it means the file is damaged, and
// Error("Arquivo inválido: caractere nulo na linha N. Importação cancelada") names the line,
// counted from 1. encoding, when given, receives the name the operator is shown: "UTF-8",
// "UTF-8 com BOM", "UTF-16 LE", "UTF-16 BE", "UTF-16 LE sem BOM", "UTF-16 BE sem BOM" or
// "Windows-1252".
QString decodeProducerFile(const QByteArray& bytes, QString* encoding = nullptr);

// Lines ended by CR LF, LF or CR; a break at the very end adds no empty line.
QStringList splitProducerLines(const QString& text);

// Cuts a text at ";", CR and LF. An apostrophe or a double quote opens a run, closed by the
// same character, inside which nothing cuts; the quotes stay in the item. CR and LF at the start
// of an item are skipped, items are not trimmed and empty items are dropped. Never fails.
QStringList pegacampo(const QString& linha);

// The items of one file line (registrolinha): every ";" widened to "; " so an empty field
// survives the split as a blank, and "|" put in front when the first field is empty.
QStringList splitProducerLine(const QString& linha);

// Removes every character from U+0000 to U+0020 at both ends.
QString trimControls(const QString& text);
// Turns a to z into A to Z; every other character, accented letters included, stays.
QString upperAscii(const QString& text);
// The two municipality names that arrive cut to 15 characters, given back whole.
QString correctMunicipality(const QString& arq_municipio);

// The thirteen fields of a line, each normalised right after the split.
struct ProducerFields {
    QString arq_codprodutor;
    QString arq_nome;
    QString arq_nomefantasia;
    QString arq_endereco;
    QString arq_bairro;
    QString arq_uf;
    QString arq_municipio;
    QString arq_cep;
    QString arq_cpf;
    QString arq_ie;
    QString arq_bloqueado;
    QString arq_localizacao;
    QString arq_linhaleite;
};

// Takes the first thirteen items; the caller has checked there are exactly thirteen.
ProducerFields normaliseFields(const QStringList& registrolinha);

// Whether the line names a producer to import: a code that starts with "PR" (case counts) and
// the blocked flag "NAO".
bool isImportable(const ProducerFields& fields);
// The two halves of that rule, in the order the run tests them.
bool hasProducerCode(const ProducerFields& fields);
bool isBlocked(const ProducerFields& fields);

// What the database steps take from an accepted line.
struct LinhaProdutor {
    QString id_outrosistema;
    int pro_clifor = 0;
    QString cli_razao;
    QString cli_fantasia;
    QString cli_cpf;
    QString cli_cdprodutor;
    QString cli_endereco;
    QString cli_bairro;
    QString cid_nome;
    QString cid_uf;
    QString cli_cep;
    double pro_latitude = 0;
    double pro_longitude = 0;
    QString arq_linhaleite;

    // The CPF is missing (empty or all zeros): the line is logged but goes no further.
    bool lacksCpf() const { return cli_cpf == QLatin1String("00000000000"); }
};

// Reads the code's number and the location; throws Error("'%s' is not a valid integer value")
// or Error("'%s' is not a valid floating point value").
LinhaProdutor linhaprodutor(const ProducerFields& fields);

// A value of an accepted line that the administrative database, reached through a WIN1252
// connection, cannot hold as it stands (a UTF-8 or UTF-16 file can carry "Ł", "€" or an emoji).
struct UnheldValue {
    QString field;     // as the operator knows the file's field
    QString original;  // as the file has it
    QString stored;    // what the database keeps: "?" for each character it cannot hold
};

// Puts in l, for each value the database cannot hold, what it will keep of it, so that the
// comparisons with the stored rows and the lookup of the route see the text the database
// holds; returns those values for the import log, in the order of the file's fields.
QList<UnheldValue> fitToWindows1252(LinhaProdutor& l);

// "lat,long" with "." as the decimal mark; both 0 when the text holds no ",".
void readLocation(const QString& arq_localizacao, double& latitude, double& longitude);
