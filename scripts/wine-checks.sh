#!/usr/bin/env bash
# Proves under Wine what the Windows build (scripts/build-windows.sh) does: its test programs
# pass against the private server (scripts/wine-tests.sh); the program from the zip, unpacked as it stands with no DLL added, prints
# what the Linux build prints for --version and --help, and against a private Firebird 3
# server on Linux, through "localhost/PORT:/linux/path" locations, exports, imports and checks
# a station exactly as the Linux build does; it loads the Firebird client only from the places
# it must (beside itself, an installed Firebird, the system folder) and refuses one that is
# broken; its window connects at start-up on Xvfb, and a picture of it goes to
# build-windows/window-windows.png (docs/window-windows.png is a copy).
#
#     scripts/wine-checks.sh [LINUX_PROGRAM]
#
# LINUX_PROGRAM (default build/src/app/integracao-coletas) gives the texts and files to match.
# The server is the one INTEGRACAO_FB_SERVER ("localhost/PORT") and INTEGRACAO_FB_SERVER_DIR
# (its data folder) name, as scripts/test.sh exports them (by hand: source
# scripts/fbserver-env.sh in a bash script, then call this one). Two more private servers of
# this run's own are started for the login and the lost-server checks. Wine runs in a prefix
# of this run's own, on an Xvfb of its own; servers, Xvfb and prefix are stopped, by their
# process ids, and removed when the script ends.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

linux_program=${1:-build/src/app/integracao-coletas}
work=$repo/build-windows
version=$(sed -n 's/^project(integracao_coletas VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=$repo/dist/integracao-coletas-$version-win64.zip
[ -f "$zip" ] || {
    echo "wine-checks.sh: $zip is missing; run scripts/build-windows.sh first" >&2
    exit 1
}
if [ -z "${INTEGRACAO_FB_SERVER:-}" ] || [ ! -d "${INTEGRACAO_FB_SERVER_DIR:-}" ]; then
    echo "wine-checks.sh: INTEGRACAO_FB_SERVER and INTEGRACAO_FB_SERVER_DIR must name a running" \
        "private Firebird server (scripts/test.sh exports them; by hand, source" \
        "scripts/fbserver-env.sh in a bash script and call this one from it)" >&2
    exit 1
fi
if [ ! -x "$linux_program" ]; then
    echo "wine-checks.sh: no Linux build at $linux_program to compare with" >&2
    exit 1
fi
# The checks' databases on the given server, in a folder of this run's own that it writes.
data=$(mktemp -d "$INTEGRACAO_FB_SERVER_DIR/wine-checks.XXXXXX")
window_pid=""
wine_env_on_exit() {
    [ -z "$window_pid" ] || kill "$window_pid" 2>/dev/null || true
    # The servers this script started itself live under scratch.
    scripts/fbserver.sh stop "$scratch" || true
    rm -rf "$data"
}
echo "== Wine prefix"
# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh

# shellcheck source=scripts/script-helpers.sh
source scripts/script-helpers.sh

echo "== tests"
# Every test program of the Windows build, in this prefix, against the same server.
check "the Windows build's test programs (scripts/wine-tests.sh)" scripts/wine-tests.sh

echo "== the program from $(basename "$zip")"
unzip -q "$zip" -d "$scratch"
folder=$scratch/integracao-coletas-$version-win64
same_as_linux() {
    local argument=$1 program=$2
    # Windows ends lines with CR LF; the words must be the same.
    diff <("$linux_program" "$argument") <("$wine" "$folder/$program" "$argument" | tr -d '\r')
}
for program in integracao-coletas.exe integracao-coletas.com; do
    check "$program --version as on Linux" same_as_linux --version "$program"
    check "$program --help as on Linux" same_as_linux --help "$program"
done

# A Linux path as the Windows program sees it, through Wine's drive Z:.
windows_path() {
    printf 'Z:%s' "${1//\//\\}"
}
# The program from a folder ($1: program file) with the given arguments; its standard output,
# standard error (line ends made Linux's) and status go to $scratch/out, err and status. The
# Windows program gets no setting of the tests' client configuration: it runs as a station's.
run_windows() {
    local program=$1 status=0
    shift
    env -u FIREBIRD -u FIREBIRD_LOCK -u FIREBIRD_TMP "$wine" "$program" "$@" \
        >"$scratch/out.raw" 2>"$scratch/err.raw" || status=$?
    tr -d '\r' <"$scratch/out.raw" >"$scratch/out"
    tr -d '\r' <"$scratch/err.raw" >"$scratch/err"
    echo "$status" >"$scratch/status"
}
run_linux() {
    local status=0
    "$linux_program" "$@" >"$scratch/linux-out" 2>"$scratch/linux-err" || status=$?
    echo "$status" >"$scratch/linux-status"
}
# The two runs said the same, on the same streams, with the same status.
same_run() {
    diff "$scratch/linux-out" "$scratch/out" && diff "$scratch/linux-err" "$scratch/err" &&
        [ "$(cat "$scratch/linux-status")" = "$(cat "$scratch/status")" ]
}
show_run() {
    cat "$scratch/out" "$scratch/err"
    echo "(status $(cat "$scratch/status"))"
}

# Runs isql-fb on a location with the tests' login, given through the environment.
isql() {
    ISC_USER=${ISC_USER:-TAMOR} ISC_PASSWORD=${ISC_PASSWORD:-##384790} isql-fb -q -b -ch UTF8 "$1"
}
# Every row the import writes; when it was written and by which station differs by nature.
imported_rows() {
    isql "$1" <<'SQL'
UPDATE CLI_FOR SET DIG_DATAHORA = NULL, DIG_ESTACAO = NULL;
UPDATE ROTAS SET DIG_DATAHORA = NULL, DIG_ESTACAO = NULL;
UPDATE PRODUTORES SET DIG_DATAHORA = NULL, DIG_ESTACAO = NULL;
SELECT * FROM CLI_FOR ORDER BY CLI_CODIGO;
SELECT * FROM ROTAS ORDER BY ROT_CODIGO;
SELECT * FROM PRODUTORES ORDER BY PRO_CLIFOR;
ROLLBACK;
SQL
}
# The pair of demo databases in folder $1 on the server $2 (default: the tests' one).
make_databases() {
    scripts/make-demo.sh --into "$1" --server "${2:-$INTEGRACAO_FB_SERVER}" >/dev/null
}
# A configuration: collection location, administrative location, export folder (each may be
# empty); written for Windows with its paths, or for Linux.
write_config() {
    local target=$1 collection=$2 admin=$3 exports=$4
    {
        [ -z "$collection" ] || printf '[BaseDados]\r\nendereco=%s\r\n' "$collection"
        [ -z "$admin" ] || printf '[BaseDadosOrvalen]\r\nendereco=%s\r\n' "$admin"
        [ -z "$exports" ] || printf '[Exportacao]\r\nenderecocoletas=%s\r\n' "$exports"
    } >"$target"
}
on_server() {
    printf '%s:%s' "${2:-$INTEGRACAO_FB_SERVER}" "$1"
}

echo "== where the Firebird client comes from"
client=$folder/fbclient.dll
system32=$WINEPREFIX/drive_c/windows/system32
# A copy of the zip's folder without its client, for the station's own client.
bare=$scratch/sem-cliente
cp -r "$folder" "$bare"
rm "$bare/fbclient.dll"
make_databases "$data/origem"
write_config "$bare/rezeziruvi.ini" "$(on_server "$data/origem/coleta.fdb")" \
    "$(on_server "$data/origem/orvalen.fdb")" "$(windows_path "$scratch")"

# A gds32.dll, and a fbclient.dll, in the current folder, beside the producers' file and in a
# folder on PATH are never loaded: with none in the system folder, no client loads.
planted=$scratch/plantado
for place in atual arquivo path; do
    mkdir -p "$planted/$place"
    cp "$client" "$planted/$place/gds32.dll"
    cp "$client" "$planted/$place/fbclient.dll"
done
printf 'PR9;Jose;Sitio;Linha;Interior;SP;CAMPINAS;13000000;123.456.789-01;1;NAO;-22.9,-47.1;\r\n' \
    >"$planted/arquivo/produtores.csv"
no_client_message="A mensagem de erro é: Não foi possível carregar a biblioteca cliente do Firebird ($(windows_path "$bare")\\fbclient.dll: não existe; C:\\windows\\system32\\fbclient.dll: não existe; C:\\windows\\system32\\gds32.dll: não existe)"
planted_not_loaded() {
    local command
    for command in exportar importar; do
        local args=(exportar --pasta "$(windows_path "$scratch")")
        [ "$command" = exportar ] ||
            args=(importar "$(windows_path "$planted/arquivo/produtores.csv")")
        (cd "$planted/atual" && WINEPATH="$(windows_path "$planted/path")" run_windows \
            "$bare/integracao-coletas.com" "${args[@]}")
        show_run
        [ "$(cat "$scratch/status")" = 1 ] && grep -qF "$no_client_message" "$scratch/err" &&
            [ ! -s "$scratch/out" ] || return 1
    done
    ! ls "$scratch"/coletas*.csv 2>/dev/null
}
check "gds32.dll and fbclient.dll in the current folder, beside the file, on PATH: not loaded" \
    planted_not_loaded

# The station's client, as Firebird's installer leaves it in the system folder under the old
# name, connects; verificar names it.
station_client() {
    local shown=$1
    run_windows "$bare/integracao-coletas.com" verificar
    show_run
    [ "$(cat "$scratch/status")" = 0 ] &&
        grep -qF "ok    Cliente Firebird: $shown, versão 3.0.11.33637 (WI-V" "$scratch/out"
}
cp "$client" "$system32/gds32.dll"
check "gds32.dll in the system folder only: found, and it connects" \
    station_client 'C:\windows\system32\gds32.dll'
rm "$system32/gds32.dll"

# An installed Firebird's folder, as the registry names it.
instances='HKLM\SOFTWARE\Firebird Project\Firebird Server\Instances'
mkdir -p "$WINEPREFIX/drive_c/Firebird_3_0"
cp "$client" "$WINEPREFIX/drive_c/Firebird_3_0/"
"$wine" reg add "$instances" /v DefaultInstance /t REG_SZ /d 'C:\Firebird_3_0\' /f >/dev/null 2>&1
check "an installed Firebird's fbclient.dll, from the folder the registry names: it connects" \
    station_client 'C:\Firebird_3_0\fbclient.dll'
"$wine" reg delete "$instances" /f >/dev/null 2>&1
rm -r "$WINEPREFIX/drive_c/Firebird_3_0"

# A fbclient.dll beside the program that is no working client: the run names the file, ends
# with 1 and writes nothing, even with a good client in the system folder.
broken=$scratch/danificado
cp -r "$bare" "$broken"
cp "$client" "$system32/fbclient.dll"
broken_client_refused() {
    local kind=$1
    case "$kind" in
    empty) : >"$broken/fbclient.dll" ;;
    truncated) head -c 200000 "$client" >"$broken/fbclient.dll" ;;
    other) cp "$folder/libwinpthread-1.dll" "$broken/fbclient.dll" ;;
    esac
    run_windows "$broken/integracao-coletas.com" exportar --pasta "$(windows_path "$scratch")"
    show_run
    [ "$(cat "$scratch/status")" = 1 ] && [ ! -s "$scratch/out" ] &&
        grep -qF "Não foi possível carregar a biblioteca cliente do Firebird ($(windows_path "$broken")\\fbclient.dll: " "$scratch/err" &&
        ! ls "$scratch"/coletas*.csv 2>/dev/null
}
check "an empty fbclient.dll beside the program: named, exit 1, nothing written" \
    broken_client_refused empty
check "a truncated fbclient.dll: named, exit 1, nothing written" broken_client_refused truncated
check "another DLL named fbclient.dll: named, exit 1, nothing written" broken_client_refused other
rm "$system32/fbclient.dll"

echo "== the program from the zip against the Firebird server"
de=$(date -d '2 days ago' +%d/%m/%Y)
ate=$(date +%d/%m/%Y)
mkdir -p "$scratch/saida-linux" "$scratch/saida-windows"
# The same collections file, byte for byte, from each source.
same_export() {
    local collection=$1 admin=$2
    rm -f "$scratch"/saida-*/coletas*.csv
    write_config "$scratch/linux.ini" "$collection" "$admin" "$scratch/saida-linux"
    write_config "$folder/rezeziruvi.ini" "$collection" "$admin" \
        "$(windows_path "$scratch/saida-windows")"
    run_linux exportar --de "$de" --ate "$ate" --config "$scratch/linux.ini"
    run_windows "$folder/integracao-coletas.com" exportar --de "$de" --ate "$ate"
    show_run
    local linux_file windows_file
    linux_file=$(ls "$scratch"/saida-linux/coletas*.csv) &&
        windows_file=$(ls "$scratch"/saida-windows/coletas*.csv) || return 1
    [ "$(cat "$scratch/status")" = 0 ] && [ "$(grep -c "^'B'" "$linux_file")" -gt 0 ] &&
        cmp "$linux_file" "$windows_file" &&
        grep -qxF "Arquivo $(windows_path "$windows_file") gerado com sucesso!" "$scratch/out"
}
check "exportar from the administrative database: the Linux build's file, byte for byte" \
    same_export "$(on_server "$data/origem/coleta.fdb")" "$(on_server "$data/origem/orvalen.fdb")"
check "exportar from the collection database alone: the Linux build's file, byte for byte" \
    same_export "$(on_server "$data/origem/coleta.fdb")" ""

# A ready station, then one whose administrative database lacks a column the import writes.
station_check() {
    local status=$1 line=$2
    write_config "$scratch/linux.ini" "$(on_server "$data/origem/coleta.fdb")" \
        "$(on_server "$data/origem/orvalen.fdb")" "$scratch/saida-linux"
    write_config "$folder/rezeziruvi.ini" "$(on_server "$data/origem/coleta.fdb")" \
        "$(on_server "$data/origem/orvalen.fdb")" "$(windows_path "$scratch/saida-windows")"
    run_linux verificar --config "$scratch/linux.ini"
    run_windows "$folder/integracao-coletas.com" verificar
    show_run
    [ "$(cat "$scratch/linux-status")" = "$status" ] && [ "$(cat "$scratch/status")" = "$status" ] &&
        grep -qxF "$line" "$scratch/linux-out" && grep -qxF "$line" "$scratch/out" &&
        grep -qxF "ok    Cliente Firebird: $(windows_path "$folder")\\fbclient.dll, versão 3.0.11.33637 (WI-V6.3.11.33637 Firebird 3.0)" "$scratch/out"
}
check "verificar: a ready station, exit 0, the zip's client and its version named" \
    station_check 0 "ok    Base de Dados Orvalen: abre"
isql "$(on_server "$data/origem/orvalen.fdb")" <<<"ALTER TABLE CLI_FOR DROP CLI_PIS; COMMIT;"
check "verificar: a missing column named, exit 1, as on Linux" \
    station_check 1 "FALHA Base de Dados Orvalen: coluna CLI_FOR.CLI_PIS não existe"

# Producers' files with accents, in each form a file arrives: Windows-1252, UTF-8 without and
# with the mark. The last one changes a producer of the first, so the log has differences.
files=$scratch/arquivos
mkdir -p "$files"
{
    printf '%s\r\n' \
        'PR201;JOÃO DA CONCEIÇÃO;SÍTIO SÃO JOSÉ;ESTRADA DO CAFÉ;ZONA RURAL;SP;CAMPINAS;13000201;123.456.789-01;2010000001;NAO;-22.91,-47.06;LINHA 03 - AÇUDE' \
        'PR202;MÁRCIA GONÇALVES;CHÁCARA ÁGUA BOA;ESTRADA DO PINHAL S/N;PINHALZINHO;SP;CAMPINAS;13000202;234.567.890-12;2020000002;NAO;-22.92,-47.07;LINHA 01 - SERRA' \
        'PR203;BLOQUEADO;SITIO;LINHA;INTERIOR;SP;CAMPINAS;13000203;345.678.901-23;2030000003;SIM;-22.93,-47.08;LINHA 01 - SERRA' \
        'linha sem os campos'
} | iconv -f UTF-8 -t WINDOWS-1252 >"$files/produtores-1252.csv"
printf '%s\n' \
    'PR204;JOSÉ ANTÔNIO PÁDUA;SÍTIO TRÊS IRMÃOS;RUA DA MATRIZ;CENTRO;MG;POÇOS DE CALDAS;37700204;456.789.012-34;2040000004;NAO;-21.79,-46.56;LINHA 04 - CÓRREGO' \
    'XX205;SEM PR;SITIO;LINHA;INTERIOR;SP;CAMPINAS;13000205;567.890.123-45;2050000005;NAO;-22.9,-47.1;LINHA 01 - SERRA' \
    >"$files/produtores-utf8.csv"
{
    printf '\xef\xbb\xbf'
    printf '%s\r\n' \
        'PR201;JOÃO DA CONCEIÇÃO FILHO;SÍTIO SÃO JOSÉ;ESTRADA DO CAFÉ KM 2;ZONA RURAL;SP;CAMPINAS;13000201;123.456.789-01;2010000001;NAO;-22.91,-47.06;LINHA 04 - CÓRREGO' \
        'PR206;ÂNGELA MÜLLER;FAZENDA SÃO LUÍS;ESTRADA DA BICA KM 7;VARGEM GRANDE;MG;ITAJUBÁ;37500206;678.901.234-56;2060000006;NAO;-22.42,-45.45;LINHA 02 - VALE'
} >"$files/produtores-utf8-bom.csv"

make_databases "$data/importacao-linux"
make_databases "$data/importacao-windows"
linux_admin=$(on_server "$data/importacao-linux/orvalen.fdb")
windows_admin=$(on_server "$data/importacao-windows/orvalen.fdb")
write_config "$scratch/linux.ini" "" "$linux_admin" "$scratch/saida-linux"
write_config "$folder/rezeziruvi.ini" "" "$windows_admin" "$(windows_path "$scratch/saida-windows")"
import_as_on_linux() {
    local file=$1
    shift
    run_linux importar "$file" "$@" --config "$scratch/linux.ini"
    run_windows "$folder/integracao-coletas.com" importar "$(windows_path "$file")" "$@"
    show_run
    same_run && grep -q '^Resumo: ' "$scratch/out"
}
simulation_changes_nothing() {
    local before
    before=$(imported_rows "$windows_admin")
    import_as_on_linux "$files/produtores-utf8-bom.csv" --simular &&
        [ "$(imported_rows "$windows_admin")" = "$before" ] &&
        grep -qx 'Simulação concluída: a importação terminaria com sucesso. Nada foi gravado.' \
            "$scratch/out"
}
check "importar --simular: the Linux build's log and summary, nothing written" \
    simulation_changes_nothing
for file in produtores-1252.csv produtores-utf8.csv produtores-utf8-bom.csv; do
    check "importar $file: the Linux build's log, summary and status" \
        import_as_on_linux "$files/$file"
done
same_rows() {
    local rows linux_rows
    rows=$(imported_rows "$windows_admin") && linux_rows=$(imported_rows "$linux_admin") &&
        diff <(printf '%s\n' "$linux_rows") <(printf '%s\n' "$rows") &&
        [[ $rows == *"JOÃO DA CONCEIÇÃO FILHO"* ]]
}
check "importar: the administrative database holds the Linux build's rows" same_rows

# A login file with a user of its own, on a server whose only user is that one.
login_root=$scratch/servidores/acesso
login_password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
login_server=$(scripts/fbserver.sh start "$login_root" --user OPERADOR <<<"$login_password")
ISC_USER=OPERADOR ISC_PASSWORD=$login_password make_databases "$login_root/data/bases" "$login_server"
write_config "$folder/rezeziruvi.ini" "" "$(on_server "$login_root/data/bases/orvalen.fdb" "$login_server")" \
    "$(windows_path "$scratch/saida-windows")"
login_works() {
    local password=$1 wanted=$2
    printf '[BaseDadosOrvalen]\r\nusuario=OPERADOR\r\nsenha=%s\r\n' "$password" >"$folder/acesso.ini"
    run_windows "$folder/integracao-coletas.com" verificar
    rm "$folder/acesso.ini"
    show_run | sed "s/$login_password/<senha>/g"
    ! grep -qF "$login_password" "$scratch/out" "$scratch/err" && grep -qF "$wanted" "$scratch/out"
}
check "acesso.ini with a user other than TAMOR: it logs in" \
    login_works "$login_password" "ok    Base de Dados Orvalen: servidor Firebird 3.0.11, conectado como OPERADOR"
check "acesso.ini with a wrong password: the server's message" \
    login_works "errada$login_password" "FALHA Base de Dados Orvalen: não abre: Your user name and password are not defined"

# A database whose path has accents.
accents=$data/Coleções
make_databases "$accents"
accented_path_opens() {
    write_config "$folder/rezeziruvi.ini" "$(on_server "$accents/coleta.fdb")" \
        "$(on_server "$accents/orvalen.fdb")" "$(windows_path "$scratch/saida-windows")"
    run_windows "$folder/integracao-coletas.com" verificar
    show_run
    [ "$(cat "$scratch/status")" = 0 ] &&
        grep -qxF "ok    Base de Dados Orvalen: local $(on_server "$accents/orvalen.fdb")" "$scratch/out"
}
check "a database under …/Coleções/ opens" accented_path_opens

# A server that goes away in the middle of an import: the run ends with the error, every line
# it wrote is whole (a client always with its producer), and the next run, with the server
# back, reconnects and finishes.
gone_root=$scratch/servidores/cai
gone_server=$(scripts/fbserver.sh start "$gone_root")
make_databases "$gone_root/data/bases" "$gone_server"
gone_admin=$(on_server "$gone_root/data/bases/orvalen.fdb" "$gone_server")
for n in $(seq 10001 13000); do
    printf 'PR%d;PRODUTOR %d;SITIO;LINHA;INTERIOR;SP;CAMPINAS;13000000;123.456.789-01;%d;NAO;-22.9,-47.1;LINHA 09 - NOVA %d\r\n' \
        "$n" "$n" "$n" $((n % 7))
done >"$files/muitos.csv"
write_config "$folder/rezeziruvi.ini" "" "$gone_admin" "$(windows_path "$scratch/saida-windows")"
producers_on() {
    isql "$gone_admin" <<<"SELECT 'N=' || COUNT(*) FROM PRODUTORES;" 2>/dev/null |
        sed -n 's/^N=\([0-9]*\).*/\1/p'
}
half_written_on() {
    isql "$gone_admin" <<'SQL' | sed -n 's/^N=\([0-9]*\).*/\1/p'
SELECT 'N=' || COUNT(*) FROM CLI_FOR C
WHERE NOT EXISTS (SELECT 1 FROM PRODUTORES P WHERE P.PRO_CLIFOR = C.CLI_CODIGO);
SQL
}
server_gone_mid_import() {
    local import_pid count=0
    (run_windows "$folder/integracao-coletas.com" importar "$(windows_path "$files/muitos.csv")") &
    import_pid=$!
    for _ in $(seq 600); do
        count=$(producers_on || echo 0)
        [ "${count:-0}" -lt 50 ] || break
        sleep 0.2
    done
    kill -KILL "$(cat "$gone_root/firebird.pid")"
    wait "$import_pid" || true
    show_run | tail -n 5
    [ "${count:-0}" -ge 50 ] && [ "$(cat "$scratch/status")" = 1 ] &&
        grep -q "Unable to complete network request\|Error writing data to the connection\|Error reading data from the connection\|connection shutdown" "$scratch/err" || return 1
    scripts/fbserver.sh start "$gone_root" >/dev/null
    [ "$(half_written_on)" = 0 ] || return 1
    run_windows "$folder/integracao-coletas.com" importar "$(windows_path "$files/muitos.csv")"
    show_run | tail -n 2
    [ "$(cat "$scratch/status")" = 0 ] && [ "$(producers_on)" = 3006 ] && [ "$(half_written_on)" = 0 ]
}
check "a server gone in the middle of an import: the error, nothing half-written; the next run ends it" \
    server_gone_mid_import

echo "== the window on Xvfb"
# Started with server databases that hold the demo rows: its start-up connects both, and no
# message box comes up.
write_config "$folder/rezeziruvi.ini" "$(on_server "$data/importacao-linux/coleta.fdb")" \
    "$(on_server "$data/importacao-linux/orvalen.fdb")" "$(windows_path "$scratch/saida-windows")"
(cd "$folder" && exec env -u FIREBIRD -u FIREBIRD_LOCK -u FIREBIRD_TMP "$wine" integracao-coletas.exe) &
window_pid=$!
window_shown() {
    local id
    for _ in $(seq 100); do
        id=$(xwininfo -root -tree 2>/dev/null | awk '/Coletas/ && / [0-9]+x[0-9]+/ {print $1; exit}')
        if [ -n "$id" ]; then
            sleep 4  # its connections and its first paint
            import -window "$id" "$work/window-windows.png"
            # A start-up that fails to connect says so in a message box, titled with the
            # program's name.
            local windows
            windows=$(xwininfo -root -tree)
            ! grep -q '"integracao-coletas": .* [0-9]*x[0-9]*' <<<"$windows" || {
                printf '%s\n' "$windows" >&2
                return 1
            }
            return 0
        fi
        sleep 0.2
    done
    xwininfo -root -tree >&2
    return 1
}
check "the window connects at start-up (build-windows/window-windows.png)" window_shown
kill "$window_pid" 2>/dev/null || true
wait "$window_pid" 2>/dev/null || true
window_pid=""
if [ "$failures" -gt 0 ]; then
    echo "wine-checks.sh: $failures check(s) failed" >&2
    exit 1
fi
echo "wine-checks.sh: every check passed"
