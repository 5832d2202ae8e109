/*
 * Defines the fixed column layouts that TableCheck compares with each database's catalog. Each
 * function builds its TableLayout once as a function-local static and returns a reference, so a
 * TableUse can hold its address for the whole run. A layout gives the table's catalog name, then a
 * column name taken from its own list. Each column entry gives name, FieldType, size, scale, two
 * flags and a string. columnProblems walks each list in order, so its messages follow this order.
 * The table names PRODUTORES and ROTAS each get two layouts.
 */
#include "db/TableLayouts.h"

namespace layouts {

// Listed in administrativeTableUses with written true. Each text column here with a size and both
// flags false must fit in the catalog. For example, with CLI_EMAIL at 200 and a catalog
// VARCHAR(100) that is readable and not computed, columnProblems reports that CLI_FOR.CLI_EMAIL is
// VARCHAR(100) while the import writes up to 200 characters.
const TableLayout& CLI_FOR() {
    // Built once on first call, with initialization the language makes thread-safe. Names match
    // the catalog without regard to case. Dates, integers and blobs carry size 0, so only text
    // sizes take part in the length check. The four DIG_ columns at the end carry seventh entries
    // ending in 2, and DIG_ALTERACAO is the only one of them with the first flag set.
    static const TableLayout layout{
        "CLI_FOR",
        "CLI_CODIGO",
        {
            {"CLI_CODIGO", FieldType::Integer, 0, 0, true, false, ""},
            {"CLI_RAZAO", FieldType::VarChar, 50, 0, false, false, ""},
            {"CLI_FANTASIA", FieldType::VarChar, 30, 0, false, false, ""},
            {"CLI_TPPESSOA", FieldType::Char, 1, 0, false, false, ""},
            {"CLI_DTREGISTRO", FieldType::Date, 0, 0, false, false, ""},
            {"CLI_FJ", FieldType::Char, 1, 0, false, false, ""},
            {"CLI_CPF", FieldType::VarChar, 11, 0, false, false, ""},
            {"CLI_ID", FieldType::VarChar, 14, 0, false, true, ""},
            {"CLI_CNPJ", FieldType::VarChar, 14, 0, false, false, ""},
            {"CLI_RG_INSC", FieldType::VarChar, 18, 0, false, false, ""},
            {"CLI_CDPRODUTOR", FieldType::VarChar, 15, 0, false, false, ""},
            {"CLI_PIS", FieldType::VarChar, 11, 0, false, false, ""},
            {"CLI_NATURALIDA", FieldType::VarChar, 30, 0, false, false, ""},
            {"CLI_DATA_NASCI", FieldType::Date, 0, 0, false, false, ""},
            {"CLI_CONSULTASPC", FieldType::VarChar, 1, 0, false, false, ""},
            {"CLI_SPC", FieldType::Date, 0, 0, false, false, ""},
            {"CLI_DTNEG", FieldType::Date, 0, 0, false, false, ""},
            {"CLI_DTREAB", FieldType::Date, 0, 0, false, false, ""},
            {"CLI_CATEGORIA", FieldType::Char, 1, 0, false, false, ""},
            {"CLI_ESTCIVIL", FieldType::Char, 1, 0, false, false, ""},
            {"CLI_CONJUGE", FieldType::VarChar, 40, 0, false, false, ""},
            {"CLI_CPFCONJUGE", FieldType::VarChar, 15, 0, false, false, ""},
            {"CLI_RGCONJUGE", FieldType::VarChar, 18, 0, false, false, ""},
            {"CLI_DTCONJUGE", FieldType::Date, 0, 0, false, false, ""},
            {"CLI_NOMEPAI", FieldType::VarChar, 40, 0, false, false, ""},
            {"CLI_NOMEMAE", FieldType::VarChar, 40, 0, false, false, ""},
            {"CLI_ENDERECO", FieldType::VarChar, 80, 0, false, false, ""},
            {"CLI_BAIRRO", FieldType::VarChar, 40, 0, false, false, ""},
            {"CLI_TELEFONE", FieldType::VarChar, 15, 0, false, false, ""},
            {"CLI_FAX", FieldType::VarChar, 15, 0, false, false, ""},
            {"CLI_CELULAR", FieldType::VarChar, 15, 0, false, false, ""},
            {"CLI_ENQUADRAMENTO", FieldType::Integer, 0, 0, false, false, ""},
            {"CLI_CIDADE", FieldType::Integer, 0, 0, false, false, ""},
            {"CLI_UF", FieldType::VarChar, 2, 0, false, false, ""},
            {"CLI_CEP", FieldType::VarChar, 8, 0, false, false, ""},
            {"CLI_RESID_ANTERIOR", FieldType::VarChar, 40, 0, false, false, ""},
            {"CLI_PROFISSAO", FieldType::VarChar, 40, 0, false, false, ""},
            {"CLI_EMPRESA", FieldType::VarChar, 30, 0, false, false, ""},
            {"CLI_RAMO_ATIVI", FieldType::VarChar, 35, 0, false, false, ""},
            {"CLI_PROF_CONJU", FieldType::VarChar, 40, 0, false, false, ""},
            {"CLI_EMPR_CONJ", FieldType::VarChar, 30, 0, false, false, ""},
            {"CLI_VENDEDOR", FieldType::Integer, 0, 0, false, false, ""},
            {"CLI_HOMEPAGE", FieldType::VarChar, 50, 0, false, false, ""},
            {"CLI_EMAIL", FieldType::VarChar, 200, 0, false, false, ""},
            {"CLI_CX_POSTAL", FieldType::VarChar, 10, 0, false, false, ""},
            {"CLI_CONTATO", FieldType::VarChar, 50, 0, false, false, ""},
            {"CLI_VENCIMENTOPROGRAMADO", FieldType::VarChar, 1, 0, false, false, ""},
            {"CLI_DATACORTE", FieldType::Integer, 0, 0, false, false, ""},
            {"CLI_DIABASE", FieldType::Integer, 0, 0, false, false, ""},
            {"CLI_EMITEBOLETO", FieldType::VarChar, 1, 0, false, false, ""},
            {"CLI_CONDPGTO", FieldType::Integer, 0, 0, false, false, ""},
            {"CLI_FONE_CONTATO", FieldType::VarChar, 15, 0, false, false, ""},
            {"CLI_OBSERVACAO", FieldType::VarChar, 50, 0, false, false, ""},
            {"CLI_OBSNF", FieldType::Integer, 0, 0, false, false, ""},
            {"CLI_CONCEITOS", FieldType::TextBlob, 0, 0, false, false, ""},
            {"CLI_PTO_REFERENCIA", FieldType::Integer, 0, 0, false, false, ""},
            {"CLI_AUTORIZA_PESSOA", FieldType::TextBlob, 0, 0, false, false, ""},
            {"CLI_BENS", FieldType::TextBlob, 0, 0, false, false, ""},
            {"CLI_RECEITA", FieldType::TextBlob, 0, 0, false, false, ""},
            {"CLI_VLR_LIMITE", FieldType::Numeric, 0, 2, false, false, ""},
            {"CLI_LIMITEATUAL", FieldType::Numeric, 0, 2, false, false, ""},
            {"CLI_DESC_ESP", FieldType::Numeric, 0, 2, false, false, ""},
            {"CLI_LISTAPRECO", FieldType::Integer, 0, 0, false, false, ""},
            {"CLI_REF_COMERCIAL", FieldType::TextBlob, 0, 0, false, false, ""},
            {"CLI_REF_BANCARIA", FieldType::TextBlob, 0, 0, false, false, ""},
            {"CLI_BLOQUEIABAIXA", FieldType::VarChar, 50, 0, false, false, ""},
            {"CLI_TABCODIGO", FieldType::Integer, 0, 0, false, false, ""},
            {"CLI_TPRESIDENCIA", FieldType::Char, 1, 0, false, false, ""},
            {"CLI_VLRRESIDENCIA", FieldType::Numeric, 0, 2, false, false, ""},
            {"CLI_INSTRUCAO", FieldType::Char, 1, 0, false, false, ""},
            {"CLI_DEPENDENTES", FieldType::Integer, 0, 0, false, false, ""},
            {"CLI_POSSUIVEICULO", FieldType::VarChar, 1, 0, false, false, ""},
            {"CLI_VEICULOFINANCIADO", FieldType::VarChar, 1, 0, false, false, ""},
            {"CLI_VEICULOSEGURADO", FieldType::VarChar, 1, 0, false, false, ""},
            {"CLI_RENDA", FieldType::Numeric, 0, 2, false, false, ""},
            {"CLI_CONTAFORNECEDOR", FieldType::Integer, 0, 0, false, false, ""},
            {"CLI_CONTACLIENTE", FieldType::Integer, 0, 0, false, false, ""},
            {"CLI_DIGFL", FieldType::SmallInt, 0, 0, false, false, ""},
            {"DIG_ALTERACAO", FieldType::BigInt, 0, 0, true, false, "DIG_ALTERACAO2"},
            {"DIG_USUARIO", FieldType::VarChar, 15, 0, false, false, "DIG_USUARIO2"},
            {"DIG_DATAHORA", FieldType::Timestamp, 0, 0, false, false, "DIG_DATAHORA2"},
            {"DIG_ESTACAO", FieldType::VarChar, 20, 0, false, false, "DIG_ESTACAO2"},
        }};
    // Every call returns this same object; TableUse stores its address, so handing out a temporary
    // instead would leave that pointer dangling. Numeric columns such as CLI_VLR_LIMITE carry
    // scale 2, which sqlTypeName shows as NUMERIC(18,2). TextBlob columns such as CLI_CONCEITOS
    // show as BLOB SUB_TYPE TEXT.
    return layout;
}

// PRODUTORES as the administrative database holds it, written by the import. PRODUTORES_COLETA
// describes a table of the same name read from the collection database. Each list is checked only
// against the catalog it is paired with.
const TableLayout& PRODUTORES_ADM() {
    // CLI_RAZAO keeps its CLI_ name here, so PRODUTORES itself must have a column of that name,
    // because findColumn searches only this table's catalog entries. PRO_DATAINICIO is the only
    // column with the second flag set, and the DIG_ columns leave the seventh entry empty.
    static const TableLayout layout{
        "PRODUTORES",
        "PRO_CLIFOR",
        {
            {"PRO_CLIFOR", FieldType::Integer, 0, 0, true, false, ""},
            {"PRO_CDPRODUTOR", FieldType::VarChar, 15, 0, false, false, ""},
            {"CLI_RAZAO", FieldType::VarChar, 50, 0, false, false, ""},
            {"PRO_TANQUE", FieldType::VarChar, 1, 0, false, false, ""},
            {"PRO_CAPACIDADE", FieldType::Double, 0, 0, false, false, ""},
            {"PRO_INCENTIVO1", FieldType::Double, 0, 0, false, false, ""},
            {"PRO_INCENTIVO2", FieldType::Double, 0, 0, false, false, ""},
            {"PRO_INCENTIVO3", FieldType::Double, 0, 0, false, false, ""},
            {"PRO_INCENTIVO4", FieldType::Double, 0, 0, false, false, ""},
            {"PRO_FRETE", FieldType::Double, 0, 0, false, false, ""},
            {"PRO_VALOR", FieldType::Double, 0, 0, false, false, ""},
            {"PRO_FORMAPAGAMENTO", FieldType::Char, 1, 0, false, false, ""},
            {"PRO_DIAVENCIMENTO", FieldType::Integer, 0, 0, false, false, ""},
            {"PRO_TRANSPORTADOR", FieldType::Integer, 0, 0, false, false, ""},
            {"PRO_BANCO", FieldType::Integer, 0, 0, false, false, ""},
            {"PRO_AGENCIA", FieldType::VarChar, 10, 0, false, false, ""},
            {"PRO_CONTABANCO", FieldType::VarChar, 10, 0, false, false, ""},
            {"PRO_ORDEM", FieldType::Integer, 0, 0, false, false, ""},
            {"PRO_LATITUDE", FieldType::Double, 0, 0, false, false, ""},
            {"PRO_LONGITUDE", FieldType::Double, 0, 0, false, false, ""},
            {"PRO_ISENTOFUNRURAL", FieldType::VarChar, 1, 0, false, false, ""},
            {"PRO_NIRF", FieldType::VarChar, 20, 0, false, false, ""},
            {"PRO_NRP", FieldType::VarChar, 20, 0, false, false, ""},
            {"PRO_PROCESSOFUNRURAL", FieldType::VarChar, 20, 0, false, false, ""},
            {"PRO_DAP", FieldType::VarChar, 50, 0, false, false, ""},
            {"PRO_DAP_VALIDADE", FieldType::Date, 0, 0, false, false, ""},
            {"PRO_TITULAR", FieldType::VarChar, 1, 0, false, false, ""},
            {"PRO_DATAINICIO", FieldType::Date, 0, 0, false, true, ""},
            {"PRO_ATIVO", FieldType::VarChar, 1, 0, false, false, ""},
            {"PRO_DIGFL", FieldType::SmallInt, 0, 0, false, false, ""},
            {"DIG_ALTERACAO", FieldType::BigInt, 0, 0, true, false, ""},
            {"DIG_USUARIO", FieldType::VarChar, 15, 0, false, false, ""},
            {"DIG_DATAHORA", FieldType::Timestamp, 0, 0, false, false, ""},
            {"DIG_ESTACAO", FieldType::VarChar, 20, 0, false, false, ""},
        }};
    // Double columns such as PRO_CAPACIDADE carry neither size nor scale. Only the type check of
    // columnProblems applies to them, and a mismatch names them DOUBLE PRECISION.
    return layout;
}

// ROTAS as the administrative database holds it, written by the import. ROTAS_COLETA gives a
// three-column list for the table of the same name in the collection database.
const TableLayout& ROTAS_ADM() {
    // The DIG_ columns come in a different order than in CLI_FOR, with DIG_ALTERACAO last. Catalog
    // lookup is by name, so the order only changes the order of the returned messages.
    // ROT_DESCRICAO at 50 needs at least 50 characters in the catalog.
    static const TableLayout layout{
        "ROTAS",
        "ROT_CODIGO",
        {
            {"ROT_CODIGO", FieldType::Integer, 0, 0, true, false, ""},
            {"ROT_DESCRICAO", FieldType::VarChar, 50, 0, false, false, ""},
            {"ROT_TRANSPORTADOR", FieldType::Integer, 0, 0, false, false, ""},
            {"ROT_DIGFL", FieldType::SmallInt, 0, 0, false, false, ""},
            {"DIG_USUARIO", FieldType::VarChar, 15, 0, false, false, "DIG_USUARIO3"},
            {"DIG_DATAHORA", FieldType::Timestamp, 0, 0, false, false, "DIG_DATAHORA3"},
            {"DIG_ESTACAO", FieldType::VarChar, 20, 0, false, false, "DIG_ESTACAO3"},
            {"DIG_ALTERACAO", FieldType::BigInt, 0, 0, true, false, "DIG_ALTERACAO3"},
        }};
    // ROT_TRANSPORTADOR is an Integer of size 0, so it never takes part in the length check. Its
    // seventh entry and those of the other DIG_ columns here end in 3.
    return layout;
}

// Listed with written false, so columnProblems only checks that each column exists and has a
// readable type. Sizes such as DES_PLACA's 10, and computed catalog columns, raise no problem
// here.
const TableLayout& DESCARGAS() {
    // DES_HORAINICIO and DES_HORAFIM are VarChar of 8 rather than Time, so the catalog type must
    // pass readableAs against VarChar. DES_CALCULADO, placed between DIG_DATAHORA and DIG_ESTACAO,
    // is the only column here with the second flag set.
    static const TableLayout layout{
        "DESCARGAS",
        "DES_CODIGO",
        {
            {"DES_CODIGO", FieldType::Integer, 0, 0, true, false, ""},
            {"DES_DATA", FieldType::Date, 0, 0, false, false, ""},
            {"DES_HORAINICIO", FieldType::VarChar, 8, 0, false, false, ""},
            {"DES_HORAFIM", FieldType::VarChar, 8, 0, false, false, ""},
            {"DES_GORDURA", FieldType::Double, 0, 0, false, false, ""},
            {"DES_ACIDEZ", FieldType::Double, 0, 0, false, false, ""},
            {"DES_ALCOOL", FieldType::Double, 0, 0, false, false, ""},
            {"DES_DENSIDADE", FieldType::Double, 0, 0, false, false, ""},
            {"DES_SECO", FieldType::Double, 0, 0, false, false, ""},
            {"DES_TEMPERATURA", FieldType::Double, 0, 0, false, false, ""},
            {"DES_CRIOSCOPIA", FieldType::VarChar, 15, 0, false, false, ""},
            {"DES_TOTALCARGA", FieldType::Double, 0, 0, false, false, ""},
            {"DES_FILIAL", FieldType::Integer, 0, 0, false, false, ""},
            {"DES_PLACA", FieldType::VarChar, 10, 0, false, false, ""},
            {"DES_OBSERVACAO", FieldType::TextBlob, 0, 0, false, false, ""},
            {"DES_ANTIBIOTICO", FieldType::Char, 1, 0, false, false, ""},
            {"DES_ALIZAROL", FieldType::Char, 1, 0, false, false, ""},
            {"DES_ROTA", FieldType::Integer, 0, 0, false, false, ""},
            {"DES_DIGFL", FieldType::SmallInt, 0, 0, false, false, ""},
            {"DIG_ALTERACAO", FieldType::BigInt, 0, 0, true, false, ""},
            {"DIG_USUARIO", FieldType::VarChar, 15, 0, false, false, ""},
            {"DIG_DATAHORA", FieldType::Timestamp, 0, 0, false, false, ""},
            {"DES_CALCULADO", FieldType::Double, 0, 0, false, true, ""},
            {"DIG_ESTACAO", FieldType::VarChar, 20, 0, false, false, ""},
        }};
    // DES_OBSERVACAO is a TextBlob. describeType reads a catalog blob of sub-type 1 as TextBlob
    // and any other sub-type as BinaryBlob.
    return layout;
}

// COLETA in the administrative database, read only. Its second entry is COL_FILIAL, and no column
// has the first flag set, DIG_ALTERACAO included, unlike CLI_FOR, PRODUTORES_ADM, ROTAS_ADM and
// DESCARGAS.
const TableLayout& COLETA() {
    // COL_QTDE and COL_DESCONTO are Numeric with scale 3, shown as NUMERIC(18,3) when a mismatch
    // is reported. The COL_QTDE in COLETAS is a Double, and each is checked only against its own
    // table. The DIG_ columns here carry seventh entries ending in 1.
    static const TableLayout layout{
        "COLETA",
        "COL_FILIAL",
        {
            {"COL_FILIAL", FieldType::Integer, 0, 0, false, false, ""},
            {"COL_SEQU", FieldType::Integer, 0, 0, false, false, ""},
            {"COL_DATA", FieldType::Date, 0, 0, false, false, ""},
            {"COL_CDPRODUTOR", FieldType::Integer, 0, 0, false, false, ""},
            {"COL_MESANO", FieldType::VarChar, 4, 0, false, false, ""},
            {"COL_QTDE", FieldType::Numeric, 0, 3, false, false, ""},
            {"COL_DESCONTO", FieldType::Numeric, 0, 3, false, false, ""},
            {"COL_DESCARGA", FieldType::Integer, 0, 0, false, false, ""},
            {"COL_DIGFL", FieldType::SmallInt, 0, 0, false, false, ""},
            {"DIG_ALTERACAO", FieldType::BigInt, 0, 0, false, false, "DIG_ALTERACAO1"},
            {"DIG_USUARIO", FieldType::VarChar, 15, 0, false, false, "DIG_USUARIO1"},
            {"DIG_DATAHORA", FieldType::Timestamp, 0, 0, false, false, "DIG_DATAHORA1"},
            {"DIG_ESTACAO", FieldType::VarChar, 20, 0, false, false, "DIG_ESTACAO1"},
        }};
    // COL_MESANO is a VarChar of 4. With written false, its size is never compared with the
    // catalog.
    return layout;
}

// CARGAS in the collection database, listed with written false like every layout after it. Its
// problems can only be a missing column or a type that readableAs rejects.
const TableLayout& CARGAS() {
    // Points in time are Timestamp, while CAR_DESCARGAHORAINICIO and CAR_DESCARGAHORAFIM stay
    // VarChar of 8, as the hours do in DESCARGAS. CAR_OBSERVACAO is a BinaryBlob, shown as plain
    // BLOB, whereas DES_OBSERVACAO is a TextBlob.
    static const TableLayout layout{
        "CARGAS",
        "CAR_CODIGO",
        {
            {"CAR_CODIGO", FieldType::Integer, 0, 0, true, false, ""},
            {"CAR_DATA", FieldType::Date, 0, 0, false, false, ""},
            {"CAR_DATAHORAINICIO", FieldType::Timestamp, 0, 0, false, false, ""},
            {"CAR_DATAHORAFIM", FieldType::Timestamp, 0, 0, false, false, ""},
            {"CAR_TOTALCARGA", FieldType::Double, 0, 0, false, false, ""},
            {"CAR_ID_APARELHO", FieldType::VarChar, 30, 0, false, false, ""},
            {"CAR_IDORIGINAL", FieldType::Integer, 0, 0, false, false, ""},
            {"CAR_FINALIZADO", FieldType::VarChar, 1, 0, false, false, ""},
            {"CAR_TRANSMITIDO", FieldType::VarChar, 1, 0, false, false, ""},
            {"CAR_USUARIO", FieldType::VarChar, 30, 0, false, false, ""},
            {"CAR_ROTA", FieldType::Integer, 0, 0, false, false, ""},
            {"CAR_NUMEROCOLETAS", FieldType::Integer, 0, 0, false, false, ""},
            {"CAR_DATAHORATRANSMISSAO", FieldType::Timestamp, 0, 0, false, false, ""},
            {"CAR_FILIAL", FieldType::Integer, 0, 0, false, false, ""},
            {"CAR_DESCARGAHORAINICIO", FieldType::VarChar, 8, 0, false, false, ""},
            {"CAR_DESCARGAHORAFIM", FieldType::VarChar, 8, 0, false, false, ""},
            {"CAR_GORDURA", FieldType::Double, 0, 0, false, false, ""},
            {"CAR_ACIDEZ", FieldType::Double, 0, 0, false, false, ""},
            {"CAR_DENSIDADE", FieldType::Double, 0, 0, false, false, ""},
            {"CAR_SECO", FieldType::Double, 0, 0, false, false, ""},
            {"CAR_TEMPERATURA", FieldType::Double, 0, 0, false, false, ""},
            {"CAR_CRIOSCOPIA", FieldType::VarChar, 15, 0, false, false, ""},
            {"CAR_TOTALDESCARREGADO", FieldType::Double, 0, 0, false, false, ""},
            {"CAR_PLACA", FieldType::VarChar, 10, 0, false, false, ""},
            {"CAR_ANTIBIOTICO", FieldType::VarChar, 1, 0, false, false, ""},
            {"CAR_ALIZAROL", FieldType::VarChar, 1, 0, false, false, ""},
            {"CAR_OBSERVACAO", FieldType::BinaryBlob, 0, 0, false, false, ""},
            {"CAR_ALGUEMMECHENDO", FieldType::VarChar, 1, 0, false, false, ""},
            {"CAR_FRETEIRO", FieldType::VarChar, 30, 0, false, false, ""},
            {"CAR_USUARIOCONFIRMACAO", FieldType::VarChar, 40, 0, false, false, ""},
            {"CAR_DATAHORACONFIRMACAO", FieldType::Timestamp, 0, 0, false, false, ""},
            {"CAR_USUARIOMECHENDO", FieldType::VarChar, 40, 0, false, false, ""},
            {"CAR_COMPUTADORMECHENDO", FieldType::VarChar, 40, 0, false, false, ""},
            {"CAR_DATAHORAMECHENDO", FieldType::Timestamp, 0, 0, false, false, ""},
            {"CAR_KMINICIAL", FieldType::Integer, 0, 0, false, false, ""},
            {"CAR_KMFINAL", FieldType::Integer, 0, 0, false, false, ""},
            {"CAR_ALCOOL", FieldType::Double, 0, 0, false, false, ""},
            {"CAR_DISTANCIAPERCORRIDA", FieldType::Double, 0, 0, false, false, ""},
        }};
    // Only CAR_CODIGO has the first flag set, and no column fills the seventh entry.
    return layout;
}

// COLETAS gives COL_SEQU as its second entry. A column of that name also sits in COLETA, which
// belongs to the administrative database.
const TableLayout& COLETAS() {
    // CAR_CODIGO and CAR_IDORIGINAL share their names with CARGAS columns. They are the only
    // entries here with a seventh string, CAR_CODIGO1 and CAR_IDORIGINAL1, while the CARGAS
    // versions leave it empty. PRO_LATITUDE and PRO_LONGITUDE must exist in COLETAS itself.
    static const TableLayout layout{
        "COLETAS",
        "COL_SEQU",
        {
            {"CAR_CODIGO", FieldType::Integer, 0, 0, false, false, "CAR_CODIGO1"},
            {"COL_SEQU", FieldType::Integer, 0, 0, false, false, ""},
            {"COL_PRODUTOR", FieldType::Integer, 0, 0, false, false, ""},
            {"COL_LATITUDE", FieldType::Double, 0, 0, false, false, ""},
            {"COL_LONGITUDE", FieldType::Double, 0, 0, false, false, ""},
            {"COL_DATAHORA", FieldType::Timestamp, 0, 0, false, false, ""},
            {"COL_QTDE", FieldType::Double, 0, 0, false, false, ""},
            {"CAR_IDORIGINAL", FieldType::Integer, 0, 0, false, false, "CAR_IDORIGINAL1"},
            {"COL_USUARIO", FieldType::VarChar, 30, 0, false, false, ""},
            {"COL_IDORIGINAL", FieldType::Integer, 0, 0, false, false, ""},
            {"COL_CANCELADA", FieldType::VarChar, 1, 0, false, false, ""},
            {"COL_DATAHORATRANSMISSAO", FieldType::Timestamp, 0, 0, false, false, ""},
            {"COL_EXPORTADO", FieldType::VarChar, 1, 0, false, false, ""},
            {"PRO_LATITUDE", FieldType::Double, 0, 0, false, false, ""},
            {"PRO_LONGITUDE", FieldType::Double, 0, 0, false, false, ""},
            {"COL_TANQUE", FieldType::Integer, 0, 0, false, false, ""},
            {"COL_TESTEACIDEZ", FieldType::VarChar, 1, 0, false, false, ""},
            {"COL_TEMPERATURA", FieldType::Double, 0, 0, false, false, ""},
            {"COL_NROAMOSTRA", FieldType::Integer, 0, 0, false, false, ""},
            {"COL_COLETOU", FieldType::VarChar, 1, 0, false, false, ""},
            {"COL_MOTIVONAOCOLETA", FieldType::Integer, 0, 0, false, false, ""},
            {"COL_AMOSTRA", FieldType::VarChar, 30, 0, false, false, ""},
            {"COL_RESULTADOALIZAROL", FieldType::Integer, 0, 0, false, false, ""},
        }};
    // Quantities, coordinates and temperature are Double with no scale, so a mismatch names them
    // DOUBLE PRECISION.
    return layout;
}

// PRODUTORES as the collection database holds it: a shorter and different list than
// PRODUTORES_ADM. PRO_CIDADE is a VarChar of 25, while CLI_CIDADE in CLI_FOR is an Integer.
const TableLayout& PRODUTORES_COLETA() {
    // No column has the first flag set, PRO_CLIFOR included, unlike PRODUTORES_ADM. PRO_LATITUDE
    // and PRO_LONGITUDE carry seventh entries ending in 1, while the same names in PRODUTORES_ADM
    // and COLETAS leave it empty.
    static const TableLayout layout{
        "PRODUTORES",
        "PRO_CLIFOR",
        {
            {"PRO_CLIFOR", FieldType::Integer, 0, 0, false, false, ""},
            {"CLI_RAZAO", FieldType::VarChar, 50, 0, false, false, ""},
            {"PRO_LATITUDE", FieldType::Double, 0, 0, false, false, "PRO_LATITUDE1"},
            {"PRO_LONGITUDE", FieldType::Double, 0, 0, false, false, "PRO_LONGITUDE1"},
            {"PRO_ENDERECO", FieldType::VarChar, 80, 0, false, false, ""},
            {"PRO_BAIRRO", FieldType::VarChar, 40, 0, false, false, ""},
            {"PRO_CIDADE", FieldType::VarChar, 25, 0, false, false, ""},
            {"PRO_MEDIA", FieldType::Integer, 0, 0, false, false, ""},
            {"PRO_ROTA", FieldType::Integer, 0, 0, false, false, ""},
            {"PRO_ATIVO", FieldType::VarChar, 1, 0, false, false, ""},
            {"PRO_ORDEM", FieldType::Integer, 0, 0, false, false, ""},
            {"SEQUENCIALALTERACAO", FieldType::Integer, 0, 0, false, false, ""},
            {"ID_OUTROSISTEMA", FieldType::VarChar, 20, 0, false, false, ""},
        }};
    // SEQUENCIALALTERACAO and ID_OUTROSISTEMA have no counterpart in PRODUTORES_ADM, so an
    // administrative PRODUTORES table lacking them raises no problem. The reverse holds for the
    // columns only PRODUTORES_ADM lists.
    return layout;
}

// ROTAS as the collection database holds it, with three columns. ROT_CODIGO and ROT_DESCRICAO
// match ROTAS_ADM in type and size, but here the first flag is not set.
const TableLayout& ROTAS_COLETA() {
    // SEQUENCIALALTERACAO is the only entry with a seventh string, SEQUENCIALALTERACAO1, unlike
    // its namesake in PRODUTORES_COLETA, which leaves it empty.
    static const TableLayout layout{
        "ROTAS",
        "ROT_CODIGO",
        {
            {"ROT_CODIGO", FieldType::Integer, 0, 0, false, false, ""},
            {"ROT_DESCRICAO", FieldType::VarChar, 50, 0, false, false, ""},
            {"SEQUENCIALALTERACAO", FieldType::Integer, 0, 0, false, false, "SEQUENCIALALTERACAO1"},
        }};
    // Returned by reference like the others; collectionTableUses keeps this address with written
    // false.
    return layout;
}

}  // namespace layouts
