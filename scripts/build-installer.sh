#!/usr/bin/env bash
# Builds the Windows installer, dist/integracao-coletas-<version>-win64.msi, with wixl (Debian's
# msitools) from the folder scripts/build-windows.sh puts in the zip, plus the icon, the manual
# as text and the Task Scheduler example. scripts/build-windows.sh calls it last.
#
#     scripts/build-installer.sh [--version X.Y.Z] [--output FILE]
#
# --version gives the installer another version than the project's (the programs inside are the
# same): scripts/wine-installer-checks.sh upgrades from a lower one and tries a higher one.
# --output writes the installer there instead of dist/.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

project_version=$(sed -n 's/^project(integracao_coletas VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
release_date=$(sed -n 's/^set(INTEGRACAO_RELEASE_DATE "\(.*\)")$/\1/p' CMakeLists.txt)
version=$project_version
output=""
while [ "$#" -gt 0 ]; do
    case "$1" in
    --version)
        version=${2:?--version needs X.Y.Z}
        shift 2
        ;;
    --output)
        output=${2:?--output needs a file name}
        shift 2
        ;;
    *)
        echo "build-installer.sh: unknown option $1 (use --version X.Y.Z or --output FILE)" >&2
        exit 2
        ;;
    esac
done
if ! [[ "$version" =~ ^[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,5}$ ]]; then
    # Windows Installer compares three numbers: 255.255.65535 at most.
    echo "build-installer.sh: version $version is not X.Y.Z" >&2
    exit 2
fi
output=${output:-$repo/dist/integracao-coletas-$version-win64.msi}

work=$repo/build-windows
stage=$work/integracao-coletas-$project_version-win64
[ -x "$stage/integracao-coletas.exe" ] || {
    echo "build-installer.sh: $stage is missing; run scripts/build-windows.sh first" >&2
    exit 1
}

# What C:\IntegracaoColetas holds: the zip's folder and what only the installed station needs.
folder=$work/installer/IntegracaoColetas
rm -rf "$folder"
mkdir -p "$folder/exemplos"
cp -a "$stage/." "$folder/"
cp share/windows/integracao-coletas.ico "$folder/"

# The manual page as the Linux package installs it, read in Notepad: UTF-8 with CR LF.
{
    printf '%s\n' \
        'Manual de integracao-coletas, como o pacote para Linux o instala (os caminhos' \
        'em /usr e /etc são os de lá). Nesta estação o programa, rezeziruvi.ini e' \
        'acesso.ini ficam juntos em C:\IntegracaoColetas; veja LEIA-ME.txt.' ''
    sed -e "s|@INTEGRACAO_PROGRAM_FULL_DIR@|/usr/lib/integracao-coletas|g" \
        -e "s|@INTEGRACAO_STATION_CONFIG_DIR@|/etc/integracao-coletas|g" \
        -e "s|@CMAKE_INSTALL_FULL_DATADIR@|/usr/share|g" \
        -e "s|@INTEGRACAO_RELEASE_DATE@|$release_date|g" \
        -e "s|@PROJECT_VERSION@|$project_version|g" docs/man/integracao-coletas.1.in |
        groff -k -man -Tutf8 -P-cbou -rLL=78n
} | sed 's/$/\r/' >"$folder/MANUAL.txt"

sed 's/$/\r/' share/windows/exportar-dia-anterior.cmd >"$folder/exemplos/exportar-dia-anterior.cmd"
# schtasks reads a task's XML in UTF-16, as it writes it.
sed 's/$/\r/' share/windows/exportar-dia-anterior.xml | iconv -f UTF-8 -t UTF-16 \
    >"$folder/exemplos/exportar-dia-anterior.xml"

# One component for each file, from the folder as it stands.
list=$work/installer/arquivos.wxs
(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) |
    wixl-heat --prefix '' --directory-ref INSTALLDIR --component-group Arquivos \
        --var var.SourceDir --win64 >"$list"

mkdir -p "$(dirname "$output")"
rm -f "$output"
# wixl takes the source folder relative to where it runs.
wixl --arch x64 -D Version="$version" -D SourceDir="$(realpath --relative-to=. "$folder")" -D Win64=yes \
    -o "$output" share/windows/integracao-coletas.wxs "$list"
echo "$output"
