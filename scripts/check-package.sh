#!/usr/bin/env bash
# Checks the Debian package without installing it: lintian (no error, no warning), then the
# package's tree unpacked into a temporary root: its --version, an exportar against an
# embedded test database that must write the same file, byte for byte, as the program of the
# build folder, a verificar that finds that station ready, the guides' pages as the build folder
# made them, the desktop entry and the metainfo through their validators, nothing in it writable
# by anyone but root, the examples the same as the administrator's guide's, and no login file
# shipped, kept on a removal and taken on a purge.
#
#   scripts/check-package.sh DEB [BUILD_FOLDER]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$1
build=${2:-build}
built=$build/src/app/integracao-coletas
version=$(sed -n 's/^project(integracao_coletas VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)

fail() {
    echo "check-package.sh: $*" >&2
    exit 1
}

echo "== lintian $deb"
lintian --fail-on error,warning --display-info "$deb"

work=$(mktemp -d /tmp/integracao-coletas-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/integracao-coletas

echo "== the unpacked tree"
# Through the link on the PATH, as an installed station starts it.
[ -L "$program" ] || fail "usr/bin/integracao-coletas is not a link"
[ "$(readlink "$root/usr/lib/integracao-coletas/rezeziruvi.ini")" = /etc/integracao-coletas/rezeziruvi.ini ] ||
    fail "usr/lib/integracao-coletas/rezeziruvi.ini does not link to the station's file"
[ "$("$program" --version)" = "integracao-coletas $version" ] ||
    fail "--version says '$("$program" --version)', the project is $version"
writable=$(find "$root" ! -type l -perm /022 -printf '%P\n')
[ -z "$writable" ] || fail "writable by group or others: $writable"
for f in usr/share/man/man1/integracao-coletas.1.gz \
    usr/share/icons/hicolor/scalable/apps/br.com.integracaocoletas.IntegracaoColetas.svg \
    usr/share/icons/hicolor/48x48/apps/br.com.integracaocoletas.IntegracaoColetas.png \
    usr/share/doc/integracao-coletas/examples/crontab \
    usr/share/doc/integracao-coletas/examples/integracao-exportar.service \
    usr/share/doc/integracao-coletas/examples/integracao-exportar.timer; do
    [ -f "$root/$f" ] || fail "missing $f"
done

# The guides' pages, where F1 of the installed program looks for the operator's, as the build
# made them.
for guide in $(sed -n 's/^set(INTEGRACAO_GUIDES_LIST \(.*\))$/\1/p' CMakeLists.txt); do
    page=usr/share/doc/integracao-coletas/$guide.html
    [ -f "$root/$page" ] || fail "missing $page"
    cmp "$root/$page" "$build/docs/html/$guide.html" || fail "$page is not the build's page"
done

# The examples are the administrator's guide's, line for line.
for f in "$root"/usr/share/doc/integracao-coletas/examples/*; do
    grep -v -e '^#' -e '^$' "$f" | while IFS= read -r line; do
        grep -qxF "    $line" docs/guia-do-administrador.md ||
            fail "docs/guia-do-administrador.md lacks this line of ${f##*/}: $line"
    done
done

echo "== the login file"
# The administrator's to write: the package ships none, says how to make it, keeps it on a
# removal and takes it on a purge (its maintainer script run on a folder of ours).
found=$(find "$root" -name acesso.ini -printf '%P\n')
[ -z "$found" ] || fail "the package ships a login file: $found"
zcat "$root/usr/share/man/man1/integracao-coletas.1.gz" | grep -q 'acesso\.ini' ||
    fail "the manual page does not tell of acesso.ini"
dpkg-deb -e "$deb" "$work/control"
station=$work/etc/integracao-coletas
grep -q '/etc/integracao-coletas' "$work/control/postrm" ||
    fail "postrm does not name /etc/integracao-coletas"
sed "s#/etc/integracao-coletas#$station#g" "$work/control/postrm" >"$work/postrm"
mkdir -p "$station"
printf '[BaseDados]\nusuario=COLETOR\nsenha=x\n' >"$station/acesso.ini"
sh -e "$work/postrm" remove
[ -f "$station/acesso.ini" ] || fail "removing the package takes the login file"
sh -e "$work/postrm" purge
[ ! -e "$station" ] || fail "purging the package keeps $station"

echo "== desktop entry and metainfo"
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net --strict "$root"/usr/share/metainfo/*.metainfo.xml

echo "== exportar: the package's program against the build's"
# Loads the export must clean or spell out: a ";" and a "'" in a route, a name outside ASCII,
# a CR LF inside a note, a collection with no quantity.
db=$work/coleta.fdb
{
    echo "CREATE DATABASE '$db' USER 'TAMOR' PASSWORD '##384790';"
    cat sql/coleta.sql
    cat <<'SQL'
COMMIT;
INSERT INTO ROTAS (ROT_CODIGO, ROT_DESCRICAO) VALUES (1, 'LINHA;D''OESTE');
INSERT INTO PRODUTORES (PRO_CLIFOR, CLI_RAZAO) VALUES (7, x'4A4F53C9');
INSERT INTO CARGAS (CAR_CODIGO, CAR_DATA, CAR_DATAHORAINICIO, CAR_ROTA, CAR_OBSERVACAO,
  CAR_GORDURA) VALUES (10, '2024-03-05', '2024-03-05 06:00:00', 1, x'613B620D0A63', 3.85);
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_DATAHORA, COL_QTDE, COL_CANCELADA)
  VALUES (10, 1, 7, '2024-03-05 06:45:00', 150.5, 'N');
INSERT INTO COLETAS (CAR_CODIGO, COL_SEQU, COL_PRODUTOR, COL_CANCELADA) VALUES (10, 2, 8, 'N');
COMMIT;
SQL
} | isql-fb -q -b -user TAMOR -password '##384790' >"$work/isql.log" 2>&1 ||
    { cat "$work/isql.log" >&2; fail "could not create the test database"; }
printf '[BaseDados]\r\nendereco=%s\r\n' "$db" >"$work/rezeziruvi.ini"

export_with() {
    local out=$work/$2
    mkdir "$out"
    "$1" exportar --de 01/03/2024 --ate 31/03/2024 --pasta "$out" --config "$work/rezeziruvi.ini" >/dev/null
    local files=("$out"/coletas*.csv)
    [ "${#files[@]}" -eq 1 ] && [ -f "${files[0]}" ] || fail "$1 did not write one file in $out"
    echo "${files[0]}"
}
from_build=$(export_with "$built" build)
from_package=$(export_with "$program" package)
grep -q "^'B'" "$from_build" || fail "the export holds no collection: $(cat "$from_build")"
cmp "$from_build" "$from_package" || fail "the package's export differs from the build's"

echo "== verificar: the package's program on a station that is ready"
printf '[BaseDados]\r\nendereco=%s\r\n[Exportacao]\r\nenderecocoletas=%s\r\n' "$db" "$work/package" \
    >"$work/verificar.ini"
"$program" verificar --config "$work/verificar.ini" >"$work/verificar.out" ||
    { cat "$work/verificar.out" >&2; fail "verificar finds the station not ready"; }
tail -n 1 "$work/verificar.out" | grep -q 'a estação está pronta\.$' ||
    fail "verificar ends without its summary: $(tail -n 1 "$work/verificar.out")"

echo "== package checked: $deb"
