#!/usr/bin/env bash
# scripts/check-docs.sh on a small tree of its own: the tree as written passes, with the forms a
# guide may use (a usage form, a prompt, a redirection, a Windows path, a message the source
# builds from adjacent strings); each fault put into a copy fails the check, naming the file and
# the line.
#
#   tests/docs/CheckDocsTest.sh PROGRAM
set -euo pipefail
program=$1
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-docs.sh

work=$(mktemp -d /tmp/integracao-coletas-docs-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$tree/docs" "$tree/src/app"
echo 'set(INTEGRACAO_GUIDES_LIST guia-do-operador guia-do-administrador)' >"$tree/CMakeLists.txt"
printf '\x89PNG\r\n' >"$tree/docs/janela.png"
cat >"$tree/README.md" <<'EOF'
# Projeto

![A janela](docs/janela.png) Veja o [guia](docs/guia-do-operador.md#mensagens) e
[o site](https://example.org/x.md).
EOF
cat >"$tree/docs/guia-do-operador.md" <<'EOF'
# Guia do operador

![A janela](janela.png)

Veja o [Guia do administrador](guia-do-administrador.md#verificar-a-estação).

## Mensagens

**"Sem conexão com a base de dados."** A base não abriu.

**"Corrija com: \"chmod"** e o comando.

**"Configuração salva. A Conexão"** não é uma mensagem só: fica fora.
EOF
cat >"$tree/docs/guia-do-administrador.md" <<'EOF'
# Guia do administrador

## Verificar a estação

    integracao-coletas verificar --config /etc/integracao-coletas/rezeziruvi.ini
    $ integracao-coletas exportar [--de DD/MM/AAAA] [--ate DD/MM/AAAA] [--pasta PASTA] >>/var/log/x.log 2>&1
    C:\IntegracaoColetas>"C:\IntegracaoColetas\integracao-coletas.com" importar "C:\Dados\produtores.csv" --simular
    integracao-coletas

Ou `integracao-coletas --help | --version`, ou `integracao-coletas exportar …`.
[Voltar](#guia-do-administrador)
EOF
cat >"$tree/src/app/Mensagens.cpp" <<'EOF'
// "Esta frase num comentário não conta."
const char* a = "Sem conexão com a base de dados.";
const char* b = "O arquivo não foi usado. Corrija com: "  // por partes
                "\"chmod o-rwx %1\"";
const char* c = "Configuração salva.\rA Conexão com o banco de dados vai ser reiniciada.";
EOF
# The last message of the guide is not in the source on purpose: it is taken out again here,
# so that the tree as written passes.
sed -i '/não é uma mensagem só/d' "$tree/docs/guia-do-operador.md"

failures=0
fail() {
    echo "FAIL  $*" >&2
    failures=$((failures + 1))
}

if ! "$check" --tree "$tree" "$program" >"$work/out" 2>&1; then
    fail "the tree as written does not pass:"
    cat "$work/out" >&2
fi
grep -q 'documents checked: 5 links and pictures, 5 command lines, 2 messages' "$work/out" ||
    fail "the tree as written was not counted whole: $(tail -n 1 "$work/out")"

# FILE|TEXT appended to it, after a blank line|what the check must say of that line
faults=(
    "README.md|Veja [isto](docs/nada.md).|link to docs/nada.md: docs/nada.md does not exist"
    "docs/guia-do-operador.md|![Outra](janela-velha.png)|image to janela-velha.png"
    "docs/guia-do-operador.md|<img src=\"janela-velha.png\" alt=\"Outra\">|image to janela-velha.png"
    "docs/guia-do-operador.md|[Acima](#mensagens-do-programa)|link to #mensagens-do-programa: docs/guia-do-operador.md has no heading"
    "README.md|[Guia](docs/guia-do-administrador.md#instalacao)|link to docs/guia-do-administrador.md#instalacao"
    "docs/guia-do-administrador.md|Veja o [README](../README.md).|link to ../README.md: the guide ships as a page alone"
    "docs/guia-do-administrador.md|    integracao-coletas exportar --dia 01/12/2026|the program refuses \"integracao-coletas exportar --dia 01/12/2026\" (status 2): integracao-coletas: opção desconhecida para exportar: \"--dia\""
    "docs/guia-do-administrador.md|Use \`integracao-coletas exportar --de 31/02/2026\`.|the program refuses"
    "docs/guia-do-administrador.md|Use \`integracao-coletas importar --simular\`.|the program refuses \"integracao-coletas importar --simular\" (status 2): integracao-coletas: falta o ARQUIVO a importar"
    "docs/guia-do-administrador.md|    \$ /usr/bin/integracao-coletas verificar --todos|the program refuses"
    "docs/guia-do-operador.md|**\"Base de dados inventada.\"** Não existe.|\"Base de dados inventada.\" is in no string of the program's source"
    "docs/guia-do-operador.md|**\"Esta frase num comentário não conta.\"**|\"Esta frase num comentário não conta.\" is in no string"
    "docs/guia-do-operador.md|**\"Configuração salva. A Conexão\"**|\"Configuração salva. A Conexão\" is in no string"
)
for f in "${faults[@]}"; do
    IFS='|' read -r file text expected <<<"$f"
    rm -rf "$work/copy"
    cp -r "$tree" "$work/copy"
    line=$(($(wc -l <"$tree/$file") + 2))
    printf '\n%s\n' "$text" >>"$work/copy/$file"
    expected="$file:$line: $expected"
    status=0
    "$check" --tree "$work/copy" "$program" >"$work/out" 2>&1 || status=$?
    if [ "$status" -ne 1 ]; then
        fail "$text: the check ended with status $status, not 1"
    elif ! grep -qF -- "$expected" "$work/out"; then
        fail "$text: the check did not say \"$expected\":"
        cat "$work/out" >&2
    elif [ "$(grep -c '^check-docs.sh: .*:[0-9]*: ' "$work/out")" -ne 1 ]; then
        fail "$text: the check named other faults too:"
        cat "$work/out" >&2
    else
        echo "ok    $text"
    fi
done

[ "$failures" -eq 0 ] || {
    echo "CheckDocsTest.sh: $failures case(s) failed" >&2
    exit 1
}
