#!/usr/bin/env bash
# Demo data for trying the window: two embedded databases in demo/ (made only when missing)
# and, when the program folder has no rezeziruvi.ini yet, one that points at them and at
# demo/exportacao. Collections are dated today and the two days before, so the first "Gerar"
# with the window's dates writes a real file.
#
#   scripts/make-demo.sh [program folder]     (default: build/src/app)
#   scripts/make-demo.sh --into FOLDER [--server localhost/PORT]
#       only the two databases, orvalen.fdb and coleta.fdb, made anew in FOLDER (a folder the
#       server writes, when one is given, and reached through it); no configuration is
#       written. The login is ISC_USER and ISC_PASSWORD from the environment when they are
#       set (so a password never shows in a process list), else TAMOR's.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
demo=$root/demo
program_dir=$root/build/src/app
server=""
only_databases=false
if [ "${1:-}" = --into ]; then
    [ $# -eq 2 ] || { [ $# -eq 4 ] && [ "$3" = --server ]; } || {
        echo "usage: $0 [program folder] | --into FOLDER [--server localhost/PORT]" >&2
        exit 2
    }
    only_databases=true
    demo=$(realpath -m "$2")
    server=${4:-}
    rm -f "$demo/orvalen.fdb" "$demo/coleta.fdb"
elif [ $# -gt 0 ]; then
    program_dir=$1
fi
mkdir -p "$demo"
location_prefix=${server:+$server:}

if [ -n "${ISC_USER:-}" ]; then
    # isql-fb and the client take the login from the environment.
    login=()
    owner=""
else
    login=(-user TAMOR -password '##384790')
    owner=" USER 'TAMOR' PASSWORD '##384790'"
fi

# Creates $1 from the DDL file $2 plus the SQL given on standard input. The database is built
# under a temporary name and moved into place once complete, so a failed run leaves nothing
# that a later run would mistake for a finished database.
create_database() {
    local target=$1 ddl=$2 charset=$3
    local part=$target.part
    rm -f "$part"
    {
        echo "SET NAMES UTF8;"
        echo "CREATE DATABASE '$location_prefix$part'$owner$charset;"
        cat "$ddl"
        echo "COMMIT;"
        cat
        echo "COMMIT;"
    } | isql-fb -q -b "${login[@]}" >"$demo/isql.log" 2>&1 || {
        cat "$demo/isql.log" >&2
        rm -f "$part"
        echo "make-demo: could not create $target" >&2
        exit 1
    }
    mv "$part" "$target"
    rm -f "$demo/isql.log"
}

# Producers shared by both databases: code|name|trade name|street|district|city code|route
producers=(
    "101|JOÃO BATISTA DE SOUZA|SÍTIO BOA VISTA|ESTRADA MUNICIPAL KM 4|ZONA RURAL|1|1"
    "102|MARIA APARECIDA LOPES|FAZENDA SANTA LUZIA|RODOVIA SP 340 KM 212|BAIRRO DOS PIRES|1|1"
    "103|ANTÔNIO CARLOS FERREIRA|CHÁCARA DO CÓRREGO|ESTRADA DO PINHAL S/N|PINHALZINHO|2|1"
    "104|JOSÉ RIBEIRO NETO|SÍTIO TRÊS IRMÃOS|ESTRADA VELHA 1200|SERRA|3|2"
    "105|ANA PAULA GONÇALVES|FAZENDA ESPERANÇA|ESTRADA DA BICA KM 7|VARGEM GRANDE|3|2"
    "106|LUIZ FERNANDO MACHADO|SÍTIO SÃO PEDRO|ESTRADA DO MATO DENTRO|MATO DENTRO|4|2"
)

admin_data() {
    cat <<'SQL'
INSERT INTO CIDADES VALUES (1, 'CAMPINAS', 'SP');
INSERT INTO CIDADES VALUES (2, 'SÃO JOSÉ DO RIO PARDO', 'SP');
INSERT INTO CIDADES VALUES (3, 'POÇOS DE CALDAS', 'MG');
INSERT INTO CIDADES VALUES (4, 'ITAJUBÁ', 'MG');
INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, ROT_DIGFL, DIG_USUARIO, DIG_DATAHORA, DIG_ESTACAO,
    DIG_ALTERACAO) VALUES (1, 'LINHA 01 - SERRA', 1, 'DEMO', CURRENT_TIMESTAMP, 'DEMO', 0);
INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO, ROT_DIGFL, DIG_USUARIO, DIG_DATAHORA, DIG_ESTACAO,
    DIG_ALTERACAO) VALUES (2, 'LINHA 02 - VALE', 1, 'DEMO', CURRENT_TIMESTAMP, 'DEMO', 0);
SQL
    local line code name fantasy street district city route
    for line in "${producers[@]}"; do
        IFS='|' read -r code name fantasy street district city route <<<"$line"
        cat <<SQL
INSERT INTO CLI_FOR (CLI_CODIGO, CLI_RAZAO, CLI_FANTASIA, CLI_TPPESSOA, CLI_FJ, CLI_CPF,
    CLI_RG_INSC, CLI_CDPRODUTOR, CLI_ENDERECO, CLI_BAIRRO, CLI_CIDADE, CLI_UF, CLI_CEP,
    CLI_DIGFL, DIG_ALTERACAO, DIG_USUARIO, DIG_DATAHORA, DIG_ESTACAO)
VALUES ($code, '$name', '$fantasy', 'F', 'F', '000000${code}00', 'ISENTO', 'PR$code',
    '$street', '$district', $city, (SELECT CID_UF FROM CIDADES WHERE CID_CODIGO = $city),
    '13000$code', 1, 0, 'DEMO', CURRENT_TIMESTAMP, 'DEMO');
INSERT INTO PRODUTORES (PRO_CLIFOR, PRO_CDPRODUTOR, CLI_RAZAO, PRO_LATITUDE, PRO_LONGITUDE,
    PRO_ORDEM, PRO_DIGFL, DIG_ALTERACAO, DIG_USUARIO, DIG_DATAHORA, DIG_ESTACAO)
VALUES ($code, 'PR$code', '$name', -22.$code, -46.$code, $code - 100, 1, 0, 'DEMO',
    CURRENT_TIMESTAMP, 'DEMO');
SQL
    done
    # One unloading per route and day, with a collection per producer of the route.
    local day r sequ=0 descarga
    for day in 0 1 2; do
        for r in 1 2; do
            descarga=$((1000 + day * 10 + r))
            cat <<SQL
INSERT INTO DESCARGAS (DES_CODIGO, DES_DATA, DES_HORAINICIO, DES_HORAFIM, DES_GORDURA,
    DES_ACIDEZ, DES_ALCOOL, DES_DENSIDADE, DES_SECO, DES_TEMPERATURA, DES_CRIOSCOPIA,
    DES_TOTALCARGA, DES_FILIAL, DES_PLACA, DES_OBSERVACAO, DES_ANTIBIOTICO, DES_ALIZAROL,
    DES_ROTA, DES_DIGFL, DIG_ALTERACAO, DIG_USUARIO, DIG_DATAHORA, DIG_ESTACAO)
VALUES ($descarga, CURRENT_DATE - $day, '0$((5 + r)):30:00', '0$((6 + r)):15:00', 3.4$r,
    16.$day, 0, 1.031$r, 8.6$day, 4.$((r + day)), '-0,53$r', $((2400 + 300 * r - 100 * day)), 1,
    'ABC1D2$r', 'Descarga de demonstração', 'N', 'S', $r, 1, 0, 'DEMO',
    DATEADD($((420 + 60 * r)) MINUTE TO CAST(CURRENT_DATE - $day AS TIMESTAMP)), 'DEMO');
SQL
            for line in "${producers[@]}"; do
                IFS='|' read -r code name fantasy street district city route <<<"$line"
                [ "$route" = "$r" ] || continue
                sequ=$((sequ + 1))
                cat <<SQL
INSERT INTO COLETA (COL_FILIAL, COL_SEQU, COL_DATA, COL_CDPRODUTOR, COL_MESANO, COL_QTDE,
    COL_DESCONTO, COL_DESCARGA, COL_DIGFL, DIG_ALTERACAO, DIG_USUARIO, DIG_DATAHORA,
    DIG_ESTACAO)
VALUES (1, $sequ, CURRENT_DATE - $day, $code,
    LPAD(EXTRACT(MONTH FROM CURRENT_DATE - $day), 2, '0') ||
        RIGHT(EXTRACT(YEAR FROM CURRENT_DATE - $day), 2),
    $((300 + 37 * (code - 100) + 11 * day)).5, 0, $descarga, 1, 0, 'DEMO', CURRENT_TIMESTAMP,
    'DEMO');
SQL
            done
        done
    done
}

# The collection database has character set NONE: its texts stay plain ASCII here, since
# the program reads its bytes in the Windows code page.
collection_data() {
    cat <<'SQL'
INSERT INTO ROTAS VALUES (1, 'LINHA 01 - SERRA', 1);
INSERT INTO ROTAS VALUES (2, 'LINHA 02 - VALE', 1);
SQL
    local line code name fantasy street district city route
    for line in "${producers[@]}"; do
        IFS='|' read -r code name fantasy street district city route <<<"$line"
        name=$(printf '%s' "$name" | iconv -f UTF-8 -t ASCII//TRANSLIT)
        cat <<SQL
INSERT INTO PRODUTORES (PRO_CLIFOR, CLI_RAZAO, PRO_LATITUDE, PRO_LONGITUDE, PRO_ROTA,
    PRO_ATIVO, PRO_ORDEM, ID_OUTROSISTEMA)
VALUES ($code, '$name', -22.$code, -46.$code, $route, '1', $code - 100, 'PR$code');
SQL
    done
    local day r sequ=0 carga
    for day in 0 1 2; do
        for r in 1 2; do
            carga=$((2000 + day * 10 + r))
            cat <<SQL
INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA, CAR_DATAHORAINICIO, CAR_DATAHORAFIM, CAR_TOTALCARGA,
    CAR_ID_APARELHO, CAR_FINALIZADO, CAR_TRANSMITIDO, CAR_USUARIO, CAR_ROTA, CAR_NUMEROCOLETAS,
    CAR_FILIAL, CAR_DESCARGAHORAINICIO, CAR_DESCARGAHORAFIM, CAR_GORDURA, CAR_ACIDEZ,
    CAR_DENSIDADE, CAR_SECO, CAR_TEMPERATURA, CAR_CRIOSCOPIA, CAR_TOTALDESCARREGADO, CAR_PLACA,
    CAR_ANTIBIOTICO, CAR_ALIZAROL, CAR_FRETEIRO, CAR_DATAHORACONFIRMACAO, CAR_KMINICIAL,
    CAR_KMFINAL, CAR_ALCOOL)
VALUES ($carga, CURRENT_DATE - $day,
    DATEADD($((240 + 30 * r)) MINUTE TO CAST(CURRENT_DATE - $day AS TIMESTAMP)),
    DATEADD($((380 + 30 * r)) MINUTE TO CAST(CURRENT_DATE - $day AS TIMESTAMP)),
    $((2400 + 300 * r - 100 * day)), 'COLETOR-0$r', 'S', 'S', 'MOTORISTA$r', $r, 3, 1,
    '0$((5 + r)):30:00', '0$((6 + r)):15:00', 3.4$r, 16.$day, 1.031$r, 8.6$day, 4.$((r + day)),
    '-0,53$r', $((2390 + 300 * r - 100 * day)), 'ABC1D2$r', 'N', 'S', 'TRANSPORTES DEMO',
    DATEADD($((420 + 60 * r)) MINUTE TO CAST(CURRENT_DATE - $day AS TIMESTAMP)),
    $((15000 + 200 * day)), $((15120 + 200 * day)), 0);
SQL
            for line in "${producers[@]}"; do
                IFS='|' read -r code name fantasy street district city route <<<"$line"
                [ "$route" = "$r" ] || continue
                sequ=$((sequ + 1))
                cat <<SQL
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_LATITUDE, COL_LONGITUDE,
    COL_DATAHORA, COL_QTDE, COL_USUARIO, COL_CANCELADA, COL_TANQUE, COL_TESTEACIDEZ,
    COL_TEMPERATURA, COL_NROAMOSTRA, COL_COLETOU, COL_AMOSTRA)
VALUES ($carga, $sequ, $code, -22.$code, -46.$code,
    DATEADD($((270 + 30 * r + 20 * (sequ % 6))) MINUTE TO CAST(CURRENT_DATE - $day AS TIMESTAMP)),
    $((300 + 37 * (code - 100) + 11 * day)).5, 'MOTORISTA$r', 'N', 1, 'S', 4.2, $sequ, 'S',
    'AM$sequ');
SQL
            done
        done
    done
}

if [ ! -f "$demo/orvalen.fdb" ]; then
    admin_data | create_database "$demo/orvalen.fdb" sql/orvalen.sql \
        " DEFAULT CHARACTER SET WIN1252"
    echo "Created $demo/orvalen.fdb"
fi
if [ ! -f "$demo/coleta.fdb" ]; then
    collection_data | create_database "$demo/coleta.fdb" sql/coleta.sql ""
    echo "Created $demo/coleta.fdb"
fi

$only_databases && exit 0

mkdir -p "$demo/exportacao" "$program_dir"
ini=$program_dir/rezeziruvi.ini
if [ ! -e "$ini" ]; then
    printf '[BaseDados]\r\nendereco=%s\r\n[BaseDadosOrvalen]\r\nendereco=%s\r\n[Exportacao]\r\nenderecocoletas=%s\r\n' \
        "$demo/coleta.fdb" "$demo/orvalen.fdb" "$demo/exportacao" |
        iconv -f UTF-8 -t WINDOWS-1252 >"$ini"
    echo "Wrote $ini"
fi
