#!/usr/bin/env bash
# Proves under Wine what the Windows installer (scripts/build-installer.sh) does on a station:
# in a fresh prefix, a silent install of a build one version lower, a configuration and a login
# file written beside it, then a silent upgrade to this version, which keeps both files byte for
# byte and leaves one entry in the installed programs; the files, the guides' pages, the
# Start-menu shortcuts (the program's and the guides'), the programs' version resource, --version
# and verificar; the older build refused over the newer; last, the uninstall, which removes the
# programs and the shortcuts and leaves both files.
#
#     scripts/wine-installer-checks.sh
#
# It needs dist/integracao-coletas-<version>-win64.msi (scripts/build-windows.sh), and builds the
# lower version itself. Wine runs in a prefix of this run's own, without a display; the script
# waits for its wineserver to end and removes it.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

version=$(sed -n 's/^project(integracao_coletas VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
msi=$repo/dist/integracao-coletas-$version-win64.msi
[ -f "$msi" ] || {
    echo "wine-installer-checks.sh: $msi is missing; run scripts/build-windows.sh first" >&2
    exit 1
}
folder=$repo/build-windows/installer/IntegracaoColetas
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

scratch=$(mktemp -d)
cleanup() {
    # Waits for this prefix's wineserver, which ends a few seconds after its last program.
    [ ! -d "${WINEPREFIX:-/nonexistent}" ] || "$wineserver" -w 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

export WINEPREFIX=$scratch/prefix WINEDEBUG=-all
# No Mono or Gecko installer dialogs when the prefix is made; no window at all: nothing here
# needs a display, and a silent install must not open one.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# Wine's console output in UTF-8, as the Linux side reads it.
export LANG=C.UTF-8

# Under pipefail, grep -q ending a pipe early fails its writer: pipes end in grep >/dev/null.
# shellcheck source=scripts/script-helpers.sh
source scripts/script-helpers.sh

# One version lower: the last number that is not zero goes down by one.
IFS=. read -r major minor patch <<<"$version"
if [ "$patch" -gt 0 ]; then
    older=$major.$minor.$((patch - 1))
elif [ "$minor" -gt 0 ]; then
    older=$major.$((minor - 1)).0
else
    older=$((major - 1)).0.0
fi
echo "== the installer of $older"
older_msi=$scratch/integracao-coletas-$older-win64.msi
# From the same folder as this version's: only the installer's version differs.
scripts/build-installer.sh --version "$older" --output "$older_msi" >/dev/null

echo "== Wine prefix"
"$wine" wineboot --init >/dev/null 2>&1 || true
drive_c=$WINEPREFIX/drive_c
installed=$drive_c/IntegracaoColetas

# msiexec's status reaches Linux modulo 256: 1603 (the install failed) arrives as 67.
msiexec() {
    "$wine" msiexec "$@" >/dev/null 2>&1
}
winpath() {
    "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'
}

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# The product's entries, found by their name in the registry's own export (UTF-16).
product_entries() {
    "$wine" reg export "$uninstall_key" "$(winpath "$scratch")\\uninstall.reg" /y >/dev/null 2>&1
    iconv -f UTF-16 -t UTF-8 "$scratch/uninstall.reg" | tr -d '\r' |
        awk '/^\[/ {key = substr($0, 2, length($0) - 2)} /^"DisplayName"="Integração das Coletas"$/ {print key}'
}
# A value as the export has it, for the texts beyond ASCII.
exported_value() {
    iconv -f UTF-16 -t UTF-8 "$scratch/uninstall.reg" | tr -d '\r' |
        awk -v key="[$1]" -v name="\"$2\"" '/^\[/ {in_key = ($0 == key)} in_key && index($0, name "=") == 1 {print substr($0, length(name) + 2)}'
}
entry_value() {
    "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
one_entry_of() {
    local expected=$1 key
    key=$(product_entries)
    [ "$(printf '%s\n' "$key" | grep -c .)" -eq 1 ] || {
        echo "entries: ${key:-none}" >&2
        return 1
    }
    [ "$(entry_value "$key" DisplayVersion)" = "$expected" ] &&
        [ "$(exported_value "$key" Publisher)" = '"Integração das Coletas"' ] &&
        entry_value "$key" UninstallString | grep -E '^MsiExec.exe /X\{[0-9A-F-]{36}\}$' >/dev/null
}

echo "== silent install of $older"
check "msiexec /i $(basename "$older_msi") /qn exits 0" msiexec /i "$(winpath "$older_msi")" /qn
check "an entry in the installed programs, version $older" one_entry_of "$older"

# The station's files, as an operator and an administrator leave them: the configuration in
# Windows-1252 with CR LF, as Windows' own programs write it, and a login file.
printf '[BaseDados]\r\nendereco=127.0.0.1/1:C:\\dados\\coleta.fdb\r\n[Exportacao]\r\nenderecocoletas=C:\\Cole\xe7\xf5es\r\n' \
    >"$installed/rezeziruvi.ini"
printf '[BaseDados]\r\nusuario=COLETOR\r\nsenha=segredo-da-estacao\r\n' >"$installed/acesso.ini"
sha256sum "$installed/rezeziruvi.ini" "$installed/acesso.ini" >"$scratch/station.sha256"
station_files_kept() {
    sha256sum --quiet -c "$scratch/station.sha256"
}

echo "== silent upgrade to $version"
check "msiexec /i $(basename "$msi") /qn exits 0" msiexec /i "$(winpath "$msi")" /qn
check "rezeziruvi.ini and acesso.ini byte for byte as before" station_files_kept
check "one entry in the installed programs: version $version, publisher, uninstall" one_entry_of "$version"
same_files() {
    # Every file of the installer's folder, byte for byte; beside them only the station's own.
    diff -r "$folder" "$installed" | grep -vE "^Only in $installed: (rezeziruvi\.ini|acesso\.ini|log)$" && return 1
    return 0
}
check "C:\\IntegracaoColetas holds the programs, Qt, the runtime, fbclient.dll, the manual, the examples" same_files
# shortcut [NAME]: the Start menu's shortcut of that name (default the program's), wherever Wine
# put it.
shortcut() {
    find "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" \
        "$drive_c/users" -path "*/Start Menu/Programs/${1:-Integração das Coletas}.lnk" 2>/dev/null
}
# shortcut_to NAME FILE: that shortcut opens FILE of C:\IntegracaoColetas.
shortcut_to() {
    local lnk
    lnk=$(shortcut "$1")
    [ -n "$lnk" ] || return 1
    # A shell link keeps its target's path in UTF-16 and in the ANSI code page.
    { strings -a "$lnk"; strings -a -el "$lnk"; } | grep -iF "IntegracaoColetas\\$2" >/dev/null
}
check "Start menu: \"Integração das Coletas\" opens integracao-coletas.exe" \
    shortcut_to "Integração das Coletas" integracao-coletas.exe
# The guides' pages, beside the program where F1 finds the operator's, each with its shortcut
# beside the program's.
for guide in "operador:guia-do-operador" "administrador:guia-do-administrador"; do
    check "C:\\IntegracaoColetas\\${guide#*:}.html is the build's page" \
        cmp "$repo/build-windows/build/docs/html/${guide#*:}.html" "$installed/${guide#*:}.html"
    check "Start menu: \"Integração das Coletas - Guia do ${guide%%:*}\" opens ${guide#*:}.html" \
        shortcut_to "Integração das Coletas - Guia do ${guide%%:*}" "${guide#*:}.html"
done
utf16() {
    printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -s ' \n' ' ' |
        sed 's/^ //; s/ $//; s/ /\\x/g; s/^/\\x/'
}
version_resource() {
    local program=$installed/$1
    # The icon, and the texts Explorer shows in the file's properties.
    LC_ALL=C grep -qaP "$(utf16 IDI_ICON1)" "$program" &&
        LC_ALL=C grep -qaP "$(utf16 ProductName)\\x00\\x00(\\x00\\x00)?$(utf16 "Integração das Coletas")" "$program" &&
        LC_ALL=C grep -qaP "$(utf16 ProductVersion)\\x00\\x00(\\x00\\x00)?$(utf16 "$version")" "$program"
}
for program in integracao-coletas.exe integracao-coletas.com; do
    check "$program carries the icon and the version resource ($version)" version_resource "$program"
done

answers_version() {
    [ "$("$wine" "$installed/integracao-coletas.com" --version | tr -d '\r')" = "integracao-coletas $version" ]
}
check "the installed integracao-coletas.com --version" answers_version
verifies() {
    local status=0
    # A connection that never answers must not hold CI: it is stopped by its process id.
    (cd "$installed" && exec timeout 300 "$wine" integracao-coletas.com verificar) >"$scratch/verificar" 2>&1 ||
        status=$?
    tr -d '\r' <"$scratch/verificar" >"$scratch/verificar.txt"
    cat "$scratch/verificar.txt"
    # Nothing listens on port 1: the check runs to its end and reports the failed connection.
    [ "$status" -eq 1 ] &&
        grep -qxF 'ok    Configuração: C:\IntegracaoColetas\rezeziruvi.ini' "$scratch/verificar.txt" &&
        grep -qxF 'ok    Base de Dados Coleta: login do arquivo C:\IntegracaoColetas\acesso.ini, usuário COLETOR' "$scratch/verificar.txt" &&
        grep -q '^FALHA Base de Dados Coleta: não abre: ' "$scratch/verificar.txt" &&
        grep -qxF 'FALHA Pasta de exportação: C:\Coleções não existe' "$scratch/verificar.txt" &&
        tail -n 1 "$scratch/verificar.txt" | grep -q '^Resumo: .* a estação não está pronta\.$' &&
        ! grep -q 'segredo-da-estacao' "$scratch/verificar.txt"
}
check "verificar reads the installed configuration and login file and reports, exit 1" verifies
check "verificar left both files as they were" station_files_kept

manual() {
    head -n 1 "$installed/MANUAL.txt" | grep -q $'\r$' &&
        grep -q '^NOME'$'\r''$' "$installed/MANUAL.txt" &&
        grep -q '^ *integracao-coletas verificar \[--config ARQUIVO\]' "$installed/MANUAL.txt" &&
        ! grep -q '@[A-Z_]*@' "$installed/MANUAL.txt"
}
check "MANUAL.txt: the manual page as text, CR LF" manual
task_example() {
    # Wine's Task Scheduler reads the XML as Windows does; the task is removed again. Its
    # service starts on demand, once the new prefix's service manager lets it.
    for _ in $(seq 30); do
        "$wine" sc query schedule 2>/dev/null | grep RUNNING >/dev/null && break
        "$wine" net start schedule >/dev/null 2>&1 || sleep 1
    done
    "$wine" schtasks /create /tn verificacao /xml 'C:\IntegracaoColetas\exemplos\exportar-dia-anterior.xml' >/dev/null 2>&1 &&
        "$wine" schtasks /delete /tn verificacao /f >/dev/null 2>&1
}
check "exemplos\\exportar-dia-anterior.xml registers with schtasks /create /xml" task_example

task_script_logs() {
    # Wine has no PowerShell to give the day before: the run must say so in the log and fail.
    local status=0
    "$wine" cmd /c 'C:\IntegracaoColetas\exemplos\exportar-dia-anterior.cmd' >/dev/null 2>&1 || status=$?
    tr -d '\r' <"$installed/log/exportar.log" >"$scratch/exportar.log"
    cat "$scratch/exportar.log"
    [ "$status" -eq 1 ] &&
        grep -q '^==== .* a data de ontem nao foi calculada: o PowerShell nao respondeu$' "$scratch/exportar.log" &&
        [ "$(tail -n 1 "$scratch/exportar.log")" = "==== codigo de saida 1" ]
}
check "exemplos\\exportar-dia-anterior.cmd keeps its run and status in log\\exportar.log" task_script_logs

echo "== $older over $version"
refused() {
    ! msiexec /i "$(winpath "$older_msi")" /qn &&
        one_entry_of "$version" && same_files && station_files_kept &&
        msiinfo export "$older_msi" LaunchCondition | grep 'Uma versão mais nova de Integração das Coletas já está instalada' >/dev/null
}
check "refused with its message; $version stays as it was" refused

echo "== uninstall"
check "msiexec /x /qn exits 0" msiexec /x "$(winpath "$msi")" /qn
only_station_files() {
    local left
    left=$(cd "$installed" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
    [ "$left" = "./acesso.ini ./log ./log/exportar.log ./rezeziruvi.ini " ] || {
        echo "left: $left" >&2
        return 1
    }
}
check "the programs are gone; C:\\IntegracaoColetas keeps only the two files and the log" only_station_files
check "rezeziruvi.ini and acesso.ini byte for byte as before" station_files_kept
no_shortcut_no_entry() {
    [ -z "$(shortcut)" ] && [ -z "$(shortcut 'Integração das Coletas - Guia do *')" ] &&
        [ -z "$(product_entries)" ]
}
check "no Start-menu shortcut, no entry in the installed programs" no_shortcut_no_entry

if [ "$failures" -gt 0 ]; then
    echo "wine-installer-checks.sh: $failures check(s) failed" >&2
    exit 1
fi
echo "wine-installer-checks.sh: every check passed"
