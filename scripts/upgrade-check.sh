#!/usr/bin/env bash
# A dairy's upgrade of its server, done as a dairy does it and checked with the program itself:
# from Firebird 3.0 to 5.0, and from 2.5 to 3.0 and to 5.0.
#   1. a pair of databases made on the older server (the demo data of scripts/make-demo.sh),
#      with that server's on-disk structure, used there by the program: verificar, a producers'
#      file imported, the collections exported;
#   2. each backed up with the older server's own gbak -b through that server and restored with
#      the newer server's own gbak -c onto the newer server, where it gets that server's
#      on-disk structure;
#   3. verificar finds the station on the newer server ready, over an encrypted connection, the
#      export of the same dates from the restored pair is byte for byte the one from the older
#      server, and a second producers' file imported into both pairs prints the same and leaves
#      the same rows (all but the moment of each write).
#
#   scripts/upgrade-check.sh PROGRAM
#
# Run by scripts/test.sh with the private servers started (scripts/fbserver-env.sh:
# INTEGRACAO_FB_SERVER and INTEGRACAO_FB_SERVER_DIR for 3.0, INTEGRACAO_FB5_* for 5.0). The 2.5
# server is INTEGRACAO_FB25_SERVER with INTEGRACAO_FB25_SERVER_DIR and INTEGRACAO_FB25_SERVER_KIT
# when they are set; else one of this run's own from the kit INTEGRACAO_FB25_SERVER_KIT names,
# or from firebird25-server-linux-x64-2.5.9.tar.xz in ../shared/toolchains (or the archive
# INTEGRACAO_FB25_SERVER_ARCHIVE names) unpacked into build-servers/firebird25.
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
own25=
finish() {
    [ -z "$own25" ] || scripts/fbserver.sh stop "$own25" || true
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM HUP

if [ -z "${INTEGRACAO_FB25_SERVER:-}" ] || [ -z "${INTEGRACAO_FB25_SERVER_DIR:-}" ] ||
    [ -z "${INTEGRACAO_FB25_SERVER_KIT:-}" ]; then
    if [ -z "${INTEGRACAO_FB25_SERVER_KIT:-}" ]; then
        # shellcheck source=scripts/script-helpers.sh
        source scripts/script-helpers.sh
        INTEGRACAO_FB25_SERVER_KIT=$PWD/build-servers/firebird25
        unpack_once "${INTEGRACAO_FB25_SERVER_ARCHIVE:-$PWD/../shared/toolchains/firebird25-server-linux-x64-2.5.9.tar.xz}" \
            "$INTEGRACAO_FB25_SERVER_KIT" 1
    fi
    own25=$work/server25
    INTEGRACAO_FB25_SERVER=$(INTEGRACAO_FB_SERVER_KIT=$INTEGRACAO_FB25_SERVER_KIT \
        scripts/fbserver.sh start "$own25")
    INTEGRACAO_FB25_SERVER_DIR=$own25/data
fi
# The tools log in as the stations do, with the login in their environment, never in their
# arguments.
export ISC_USER=TAMOR ISC_PASSWORD='##384790'

fail() {
    echo "upgrade-check.sh: $*" >&2
    exit 1
}

# The demo's collections are dated today and the two days before.
from_date=$(date -d '2 days ago' +%d/%m/%Y)
to_date=$(date +%d/%m/%Y)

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


# Each server by its version: where it is, the folder this check keeps its databases in there,
# and the on-disk structure (major) of the databases it makes.
declare -A server=([2.5]=$INTEGRACAO_FB25_SERVER [3.0]=$INTEGRACAO_FB_SERVER
    [5.0]=$INTEGRACAO_FB5_SERVER)
declare -A data=([2.5]=$INTEGRACAO_FB25_SERVER_DIR/upgrade [3.0]=$INTEGRACAO_FB_SERVER_DIR/upgrade
    [5.0]=$INTEGRACAO_FB5_SERVER_DIR/upgrade)
declare -A ods=([2.5]=11 [3.0]=12 [5.0]=13)
# What verificar says of the connections to it, with the servers' own settings: 2.5 cannot
# encrypt.
declare -A wire=([2.5]="conexão sem criptografia" [3.0]="conexão criptografada"
    [5.0]="conexão criptografada")

# The unpacked kit of each server that is not Debian's: its bin/ holds that version's tools.
declare -A kit=([2.5]=$INTEGRACAO_FB25_SERVER_KIT [5.0]=$INTEGRACAO_FB5_SERVER_KIT)

# The gbak of the server of version $1, with that version's own client library and
# configuration; the rest are its arguments.
gbak_of() {
    local version=$1
    shift
    if [ "$version" = 3.0 ]; then
        gbak "$@" # Debian's
    else
        env -u FIREBIRD_LOCK -u FIREBIRD_TMP FIREBIRD="${kit[$version]}" \
            "${kit[$version]}/bin/gbak" "$@"
    fi
}

# The database at location $1 must have the on-disk structure of version $2's server.
expect_ods() {
    local found
    found=$(printf 'SET LIST ON;\nSELECT MON$ODS_MAJOR AS ODS FROM MON$DATABASE;\n' |
        isql-fb -q -b "$1" | awk '$1 == "ODS" {print $2}')
    [ "$found" = "${ods[$2]}" ] ||
        fail "$1 has on-disk structure '$found', not ${ods[$2]} as on $2"
}

# verificar's output $1 must say of both databases what it says of a connection to version $2.
expect_wire() {
    [ "$(grep -c "^ok    Base de Dados .*, ${wire[$2]}\$" "$1")" = 2 ] ||
        fail "verificar on $2 does not say \"${wire[$2]}\" of both databases"
}

# The pair made and used on the server of version $1 (the station $work/station-$1.ini, its
# export in $work/export-$1), then backed up with that server's gbak into $work/$1-*.fbk.
source_pair() {
    local from=$1 name
    echo "Databases made and used on Firebird $from (${server[$from]})"
    scripts/make-demo.sh --into "${data[$from]}" --server "${server[$from]}" >/dev/null
    for name in orvalen coleta; do
        expect_ods "${server[$from]}:${data[$from]}/$name.fdb" "$from"
    done
    mkdir -p "$work/export-$from"
    config "${server[$from]}:${data[$from]}/coleta.fdb" "${server[$from]}:${data[$from]}/orvalen.fdb" \
        "$work/export-$from" >"$work/station-$from.ini"
    run "$work/check-$from.out" verificar --config "$work/station-$from.ini"
    expect_wire "$work/check-$from.out" "$from"
    run "$work/import-1-$from.out" importar "$work/produtores-1.csv" --config "$work/station-$from.ini"
    run "$work/export-$from.out" exportar --de "$from_date" --ate "$to_date" \
        --pasta "$work/export-$from" --config "$work/station-$from.ini"
    grep -q "^'B'" "$(exported "$work/export-$from")" || fail "the export on $from holds no collection"
    for name in orvalen coleta; do
        gbak_of "$from" -b "${server[$from]}:${data[$from]}/$name.fdb" "$work/$from-$name.fbk"
    done
}

# The pair of version $1 restored with the gbak of version $2 onto that server (the station
# $work/station-$1-$2.ini): its on-disk structure, verificar, and the export of the same dates.
upgraded_pair() {
    local from=$1 to=$2 name station=$work/station-$1-$2.ini folder=$work/export-$1-$2
    local dir=${data[$to]}-from-$from
    echo "Backed up with $from's gbak, restored with $to's onto ${server[$to]}"
    mkdir -p "$dir" "$folder"
    for name in orvalen coleta; do
        rm -f "$dir/$name.fdb" # an earlier run's
        gbak_of "$to" -c "$work/$from-$name.fbk" "${server[$to]}:$dir/$name.fdb"
        expect_ods "${server[$to]}:$dir/$name.fdb" "$to"
    done
    config "${server[$to]}:$dir/coleta.fdb" "${server[$to]}:$dir/orvalen.fdb" "$folder" >"$station"
    run "$work/check-$from-$to.out" verificar --config "$station"
    expect_wire "$work/check-$from-$to.out" "$to"
    run "$work/export-$from-$to.out" exportar --de "$from_date" --ate "$to_date" --pasta "$folder" \
        --config "$station"
    cmp "$(exported "$work/export-$from")" "$(exported "$folder")" ||
        fail "the export of $from_date to $to_date on $to differs from the one on $from"
    echo "Export of $from_date to $to_date: the same $(wc -c <"$(exported "$folder")") bytes on $to as on $from"
}

# The second producers' file imported into the pair of version $1 and into each of its
# upgrades, to the versions that follow: the same output and the same rows.
second_import() {
    local from=$1 to
    shift
    rows "${server[$from]}:${data[$from]}/orvalen.fdb" >"$work/rows-$from-before"
    run "$work/import-2-$from.out" importar "$work/produtores-2.csv" --config "$work/station-$from.ini"
    rows "${server[$from]}:${data[$from]}/orvalen.fdb" >"$work/rows-$from"
    ! cmp -s "$work/rows-$from-before" "$work/rows-$from" ||
        fail "the second import changed no row on $from"
    for to in "$@"; do
        run "$work/import-2-$from-$to.out" importar "$work/produtores-2.csv" \
            --config "$work/station-$from-$to.ini"
        cmp "$work/import-2-$from.out" "$work/import-2-$from-$to.out" || {
            diff "$work/import-2-$from.out" "$work/import-2-$from-$to.out" >&2 || true
            fail "the import printed otherwise on $to than on $from"
        }
        rows "${server[$to]}:${data[$to]}-from-$from/orvalen.fdb" >"$work/rows-$from-$to"
        cmp "$work/rows-$from" "$work/rows-$from-$to" || {
            diff "$work/rows-$from" "$work/rows-$from-$to" >&2 || true
            fail "the import left other rows on $to than on $from"
        }
        echo "Import of the same producers' file: the same output and the same rows on $to as on $from"
    done
    grep '^Resumo:' "$work/import-2-$from.out"
}

producers_file \
    "PR101;JOÃO BATISTA DE SOUZA;SÍTIO BOA VISTA NOVA;ESTRADA MUNICIPAL KM 4;ZONA RURAL;SP;CAMPINAS;13000-101;000.000.101-00;PR101;NAO;-22.101,-46.101;LINHA 01 - SERRA" \
    "PR107;MÁRCIO DA CONCEIÇÃO;SÍTIO ÁGUA LIMPA;ESTRADA DO AÇUDE 300;ZONA RURAL;MG;POÇOS DE CALDAS;37700-000;123.456.789-07;PR107;NAO;-21.78,-46.56;LINHA 03 - AÇUDE" \
    >"$work/produtores-1.csv"
producers_file \
    "PR102;MARIA APARECIDA LOPES DA SILVA;FAZENDA SANTA LUZIA;RODOVIA SP 340 KM 212;BAIRRO DOS PIRES;SP;CAMPINAS;13000-102;000.000.102-00;PR102;NAO;-22.102,-46.102;LINHA 01 - SERRA" \
    "PR104;JOSÉ RIBEIRO NETO;SÍTIO TRÊS IRMÃOS;ESTRADA VELHA 1200;SERRA;MG;POÇOS DE CALDAS;37700-104;000.000.104-00;PR104;SIM;-22.104,-46.104;LINHA 02 - VALE" \
    "PR108;ANTÔNIA GONÇALVES;CHÁCARA SÃO JOÃO;ESTRADA DO PINHAL 80;PINHALZINHO;SP;SÃO JOSÉ DO RIO PARDO;13720-000;987.654.321-08;PR108;NAO;-21.6,-46.88;LINHA 04 - RIBEIRÃO" \
    "PR109;CÉLIO MAGALHÃES;SÍTIO DA CONCEIÇÃO;ESTRADA DO MATO DENTRO 12;MATO DENTRO;MG;ITAJUBÁ;37500-000;111.222.333-09;PR109;NAO;-22.42,-45.45;LINHA 03 - AÇUDE" \
    "linha sem os treze campos" \
    >"$work/produtores-2.csv"

# 3.0 to 5.0; 2.5 straight to each of 3.0 and 5.0 (5.0's gbak restores a 2.5 backup itself).
source_pair 3.0
upgraded_pair 3.0 5.0
second_import 3.0 5.0
source_pair 2.5
upgraded_pair 2.5 3.0
upgraded_pair 2.5 5.0
second_import 2.5 3.0 5.0
