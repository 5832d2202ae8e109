#!/usr/bin/env bash
# A dairy's upgrade of its server from Firebird 3.0 to 5.0, done as a dairy does it and checked
# with the program itself:
#   1. a pair of databases made on the 3.0 server (the demo data of scripts/make-demo.sh), used
#      there by the program: a producers' file imported, the collections exported;
#   2. each backed up with 3.0's gbak -b through the 3.0 server and restored with the 5.0
#      server's own gbak -c onto the 5.0 server, where it gets 5.0's on-disk structure;
#   3. the export of the same dates from the restored pair is byte for byte the one from 3.0,
#      verificar finds the station on 5.0 ready, and a second producers' file imported into
#      both pairs prints the same and leaves the same rows (all but the moment of each write).
#
#   scripts/upgrade-check.sh PROGRAM
#
# Run by scripts/test.sh with both private servers started (scripts/fbserver-env.sh:
# INTEGRACAO_FB_SERVER and INTEGRACAO_FB_SERVER_DIR for 3.0, INTEGRACAO_FB5_* for 5.0).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || {
    echo "usage: $0 PROGRAM" >&2
    exit 2
}
program=$(realpath "$1")
for name in INTEGRACAO_FB_SERVER INTEGRACAO_FB_SERVER_DIR INTEGRACAO_FB5_SERVER \
    INTEGRACAO_FB5_SERVER_DIR INTEGRACAO_FB5_SERVER_KIT; do
    [ -n "${!name:-}" ] || {
        echo "upgrade-check.sh: $name is not set: run it through scripts/test.sh" >&2
        exit 1
    }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/integracao-upgrade.XXXXXX")
trap 'rm -rf "$work"' EXIT
old_data=$INTEGRACAO_FB_SERVER_DIR/upgrade
new_data=$INTEGRACAO_FB5_SERVER_DIR/upgrade
mkdir -p "$new_data" "$work/export3" "$work/export5"
# The tools log in as the stations do, with the login in their environment, never in their
# arguments.
export ISC_USER=TAMOR ISC_PASSWORD='##384790'

fail() {
    echo "upgrade-check.sh: $*" >&2
    exit 1
}

# The demo's collections are dated today and the two days before.
from=$(date -d '2 days ago' +%d/%m/%Y)
to=$(date +%d/%m/%Y)

# A producers' file as the dairy's other systems write it: Windows-1252, CR LF.
producers_file() {
    printf '%s\r\n' "$@" | iconv -f UTF-8 -t WINDOWS-1252
}

config() {
    printf '[BaseDados]\r\nendereco=%s\r\n[BaseDadosOrvalen]\r\nendereco=%s\r\n[Exportacao]\r\nenderecocoletas=%s\r\n' \
        "$1" "$2" "$3" | iconv -f UTF-8 -t WINDOWS-1252
}

# Runs the program; its standard output goes to $1, and it must end with status 0.
run() {
    local out=$1 status=0
    shift
    "$program" "$@" >"$out" 2>"$out.err" || status=$?
    if [ "$status" -ne 0 ]; then
        cat "$out" "$out.err" >&2
        fail "integracao-coletas $1 ended with status $status"
    fi
}

# The one collections file the export wrote into folder $1.
exported() {
    local files=("$1"/coletas*.csv)
    [ ${#files[@]} -eq 1 ] && [ -f "${files[0]}" ] || fail "no single collections file in $1"
    echo "${files[0]}"
}

# The rows the import writes, as isql lists them, without the moment of each write and the
# blob identifiers (each database numbers its own); a blob's text stays.
rows() {
    local location=$1 table
    for table in "CLI_FOR ORDER BY CLI_CODIGO" "ROTAS ORDER BY ROT_CODIGO" \
        "PRODUTORES ORDER BY PRO_CLIFOR"; do
        printf 'SET LIST ON;\nSELECT * FROM %s;\n' "$table"
    done | isql-fb -q -b "$location" | grep -aEv '^DIG_DATAHORA |^[A-Z0-9_$]+ +[0-9a-f]+:[0-9a-f]+$'
}

echo "Databases made and used on Firebird 3.0 ($INTEGRACAO_FB_SERVER)"
scripts/make-demo.sh --into "$old_data" --server "$INTEGRACAO_FB_SERVER" >/dev/null
config "$INTEGRACAO_FB_SERVER:$old_data/coleta.fdb" "$INTEGRACAO_FB_SERVER:$old_data/orvalen.fdb" \
    "$work/export3" >"$work/station3.ini"
producers_file \
    "PR101;JOÃO BATISTA DE SOUZA;SÍTIO BOA VISTA NOVA;ESTRADA MUNICIPAL KM 4;ZONA RURAL;SP;CAMPINAS;13000-101;000.000.101-00;PR101;NAO;-22.101,-46.101;LINHA 01 - SERRA" \
    "PR107;MÁRCIO DA CONCEIÇÃO;SÍTIO ÁGUA LIMPA;ESTRADA DO AÇUDE 300;ZONA RURAL;MG;POÇOS DE CALDAS;37700-000;123.456.789-07;PR107;NAO;-21.78,-46.56;LINHA 03 - AÇUDE" \
    >"$work/produtores-1.csv"
run "$work/import-1.out" importar "$work/produtores-1.csv" --config "$work/station3.ini"
run "$work/export3.out" exportar --de "$from" --ate "$to" --pasta "$work/export3" \
    --config "$work/station3.ini"
before=$(exported "$work/export3")
grep -q "^'B'" "$before" || fail "the export on 3.0 holds no collection"

echo "Backed up with 3.0's gbak, restored with $INTEGRACAO_FB5_SERVER_VERSION's onto $INTEGRACAO_FB5_SERVER"
for name in orvalen coleta; do
    gbak -b "$INTEGRACAO_FB_SERVER:$old_data/$name.fdb" "$work/$name.fbk"
    # The 5.0 tool with its own client library and configuration.
    env -u FIREBIRD_LOCK -u FIREBIRD_TMP FIREBIRD="$INTEGRACAO_FB5_SERVER_KIT" \
        "$INTEGRACAO_FB5_SERVER_KIT/bin/gbak" -c "$work/$name.fbk" \
        "$INTEGRACAO_FB5_SERVER:$new_data/$name.fdb"
    ods=$(printf 'SET LIST ON;\nSELECT MON$ODS_MAJOR AS ODS FROM MON$DATABASE;\n' |
        isql-fb -q -b "$INTEGRACAO_FB5_SERVER:$new_data/$name.fdb" | awk '$1 == "ODS" {print $2}')
    [ "$ods" = 13 ] || fail "$name.fdb on 5.0 has on-disk structure '$ods', not 13"
done
config "$INTEGRACAO_FB5_SERVER:$new_data/coleta.fdb" "$INTEGRACAO_FB5_SERVER:$new_data/orvalen.fdb" \
    "$work/export5" >"$work/station5.ini"

run "$work/check5.out" verificar --config "$work/station5.ini"
run "$work/export5.out" exportar --de "$from" --ate "$to" --pasta "$work/export5" \
    --config "$work/station5.ini"
after=$(exported "$work/export5")
cmp "$before" "$after" || fail "the export of $from to $to on 5.0 differs from the one on 3.0"
echo "Export of $from to $to: the same $(wc -c <"$before") bytes on 5.0 as on 3.0"

producers_file \
    "PR102;MARIA APARECIDA LOPES DA SILVA;FAZENDA SANTA LUZIA;RODOVIA SP 340 KM 212;BAIRRO DOS PIRES;SP;CAMPINAS;13000-102;000.000.102-00;PR102;NAO;-22.102,-46.102;LINHA 01 - SERRA" \
    "PR104;JOSÉ RIBEIRO NETO;SÍTIO TRÊS IRMÃOS;ESTRADA VELHA 1200;SERRA;MG;POÇOS DE CALDAS;37700-104;000.000.104-00;PR104;SIM;-22.104,-46.104;LINHA 02 - VALE" \
    "PR108;ANTÔNIA GONÇALVES;CHÁCARA SÃO JOÃO;ESTRADA DO PINHAL 80;PINHALZINHO;SP;SÃO JOSÉ DO RIO PARDO;13720-000;987.654.321-08;PR108;NAO;-21.6,-46.88;LINHA 04 - RIBEIRÃO" \
    "PR109;CÉLIO MAGALHÃES;SÍTIO DA CONCEIÇÃO;ESTRADA DO MATO DENTRO 12;MATO DENTRO;MG;ITAJUBÁ;37500-000;111.222.333-09;PR109;NAO;-22.42,-45.45;LINHA 03 - AÇUDE" \
    "linha sem os treze campos" \
    >"$work/produtores-2.csv"
rows "$INTEGRACAO_FB_SERVER:$old_data/orvalen.fdb" >"$work/rows3-before"
run "$work/import3.out" importar "$work/produtores-2.csv" --config "$work/station3.ini"
run "$work/import5.out" importar "$work/produtores-2.csv" --config "$work/station5.ini"
cmp "$work/import3.out" "$work/import5.out" || {
    diff "$work/import3.out" "$work/import5.out" >&2 || true
    fail "the import printed otherwise on 5.0 than on 3.0"
}
rows "$INTEGRACAO_FB_SERVER:$old_data/orvalen.fdb" >"$work/rows3"
rows "$INTEGRACAO_FB5_SERVER:$new_data/orvalen.fdb" >"$work/rows5"
! cmp -s "$work/rows3-before" "$work/rows3" || fail "the second import changed no row on 3.0"
cmp "$work/rows3" "$work/rows5" || {
    diff "$work/rows3" "$work/rows5" >&2 || true
    fail "the import left other rows on 5.0 than on 3.0"
}
echo "Import of the same producers' file: the same output and the same rows on 5.0 as on 3.0"
grep '^Resumo:' "$work/import5.out"
