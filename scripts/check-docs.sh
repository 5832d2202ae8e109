#!/usr/bin/env bash
# Keeps README.md and the documents in docs/ true to the tree and to the program:
#
# - every relative link and picture in README.md and docs/*.md (raw HTML's href= and src= too)
#   resolves: the file is there, and a #fragment names a heading of the Markdown file it points
#   at (as pandoc names it, which is GitHub's way); a link in a guide that ships as a page
#   (INTEGRACAO_GUIDES_LIST in CMakeLists.txt) points only at another such guide, since nothing
#   else ships beside it;
# - every command line in those guides, a line of a code block or an inline code span whose
#   first word is the program (integracao-coletas, .com or .exe, with or without a folder in
#   front; a "$ " or "C:\...>" prompt before it is dropped), is accepted by the program's own
#   argument parser: it runs with "--config" naming a configuration that does not exist
#   appended, so that it parses to its end and stops there, before any database; status 2 (a
#   wrong call), or any but 0 and 1, fails the check. The line is taken as the shell would split
#   it, up to a pipe, a ";", a redirection or a comment; a usage form is taken with every
#   optional part ("[--de DD/MM/AAAA]" gives "--de" and a real day for DD/MM/AAAA), and stops at
#   "…" or "...". The program with no argument (the window) is not run;
# - every message the operator's guide lists, written as a bold text in double quotes
#   (**"Sem conexão com a base de dados."**), appears in a string of the program's source
#   (src/: the C++ sources, adjacent literals joined, and the window's .ui).
#
# Every fault is named with its file and line; the status is 1 when there is any.
#
#   scripts/check-docs.sh [--tree FOLDER] [PROGRAM]     (default: build/src/app/integracao-coletas)
#
# --tree checks the documents and sources of another copy of the tree (the check's own test).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$here/..
if [ "${1:-}" = --tree ]; then
    tree=${2:?--tree needs a folder}
    shift 2
fi
program=$(realpath "${1:-$here/../build/src/app/integracao-coletas}")
cd "$tree"

command -v pandoc >/dev/null || {
    echo "check-docs.sh: pandoc is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
}
[ -x "$program" ] || {
    echo "check-docs.sh: no program at $program (build it first)" >&2
    exit 1
}

work=$(mktemp -d /tmp/integracao-coletas-docs.XXXXXX)
trap 'rm -rf "$work"' EXIT

faults=0
links=0
commands=0
messages=0
fault() {
    echo "check-docs.sh: $1: $2" >&2
    faults=$((faults + 1))
}

read -r -a guides <<<"$(sed -n 's/^set(INTEGRACAO_GUIDES_LIST \(.*\))$/\1/p' CMakeLists.txt)"
[ "${#guides[@]}" -gt 0 ] || {
    echo "check-docs.sh: CMakeLists.txt names no INTEGRACAO_GUIDES_LIST" >&2
    exit 1
}
is_guide() {
    local g
    for g in "${guides[@]}"; do
        [ "$1" = "docs/$g.md" ] && return 0
    done
    return 1
}

documents=(README.md docs/*.md)
records() {
    echo "$work/records/$1"
}
for doc in "${documents[@]}"; do
    mkdir -p "$(dirname "$(records "$doc")")"
    pandoc --quiet --from=gfm+sourcepos --to=html5 --lua-filter="$here/check-docs.lua" \
        --output=/dev/null "$doc" >"$(records "$doc")"
done
for g in "${guides[@]}"; do
    [ -f "docs/$g.md" ] || fault "docs/$g.md" "the guide CMakeLists.txt ships is missing"
done

echo "== links and pictures"
# %XX in a link is the byte it stands for.
unescape() {
    printf '%b' "${1//%/\\x}"
}
for doc in "${documents[@]}"; do
    while IFS=$'\t' read -r kind line target; do
        [ "$kind" = link ] || [ "$kind" = image ] || continue
        # Addresses with a scheme (https:, mailto:) are not the tree's.
        [[ "$target" =~ ^[A-Za-z][A-Za-z0-9+.-]*: ]] && continue
        links=$((links + 1))
        path=$(unescape "${target%%#*}")
        fragment=""
        [[ "$target" == *"#"* ]] && fragment=$(unescape "${target#*#}")
        where="$doc:$line"
        if [ -z "$path" ]; then
            resolved=$doc
        else
            resolved=$(realpath -m --relative-to=. "$(dirname "$doc")/$path")
            if [ ! -e "$resolved" ]; then
                fault "$where" "$kind to $target: $resolved does not exist"
                continue
            fi
        fi
        if [ "$kind" = link ] && is_guide "$doc" && ! is_guide "$resolved"; then
            fault "$where" "link to $target: the guide ships as a page alone, with the other guides only"
            continue
        fi
        if [ -n "$fragment" ] && [[ "$resolved" == *.md ]]; then
            if ! grep -qxF "id	0	$fragment" "$(records "$resolved")" 2>/dev/null; then
                fault "$where" "link to $target: $resolved has no heading #$fragment"
            fi
        fi
    done <"$(records "$doc")"
done

echo "== command lines in the guides, through $program"
# Prints the words of a command line of the program, NUL-separated, the program first; nothing
# for any other text.
words_of() {
    perl -CSA -e '
        my $text = shift;
        $text =~ s/^\s+//;
        $text =~ s/^(?:\$|#|>|[A-Za-z]:\\[^>]*>|PS [^>]*>)\s*//;
        my (@words, $word, $open);
        WORD: while (length $text) {
            if ($text =~ s/^\s+//) { next; }
            if ($text =~ /^[|;&<>]/ || $text =~ /^#/) { last; }
            $word = undef;
            while (length $text && $text !~ /^\s/) {
                if ($text =~ s/^"((?:[^"\\]|\\.)*)"//) { $word .= $1; }
                elsif ($text =~ s/^\x27([^\x27]*)\x27//) { $word .= $1; }
                elsif ($text =~ /^[|;&<>]/) {
                    # 2>&1: the digits belong to the redirection.
                    $word = undef if defined $word && $word =~ /^\d+$/;
                    push @words, $word if defined $word;
                    last WORD;
                }
                else { $text =~ s/^(.)//; $word .= $1; }
            }
            push @words, $word if defined $word;
        }
        exit 0 unless @words && $words[0] =~ m{(?:^|[/\\])integracao-coletas(?:\.com|\.exe)?$}i;
        my @out = (shift @words);
        for my $w (@words) {
            last if $w eq "\x{2026}" || $w eq "...";
            $w =~ s/^\[+//;
            $w =~ s/\]+$//;
            next if $w eq "" || $w eq "|";
            $w =~ s{DD/MM/AAAA}{01/12/2026}g;
            push @out, $w;
        }
        print join("\0", @out), "\0";
    ' -- "$1"
}
missing_config=$work/nao-existe/rezeziruvi.ini
mkdir "$work/run"
for g in "${guides[@]}"; do
    doc=docs/$g.md
    [ -f "$doc" ] || continue
    while IFS=$'\t' read -r kind line text; do
        [ "$kind" = code ] || continue
        words=()
        while IFS= read -r -d '' w; do
            words+=("$w")
        done < <(words_of "$text")
        [ "${#words[@]}" -gt 1 ] || continue
        commands=$((commands + 1))
        status=0
        (cd "$work/run" && timeout 60 "$program" "${words[@]:1}" --config "$missing_config") \
            >"$work/out" 2>"$work/err" || status=$?
        if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
            fault "$doc:$line" "the program refuses \"$text\" (status $status): $(head -n 1 "$work/err")"
        fi
    done <"$(records "$doc")"
done

echo "== messages of the operator's guide in the program's source"
# Every string of the sources, adjacent literals joined, a line each (a line break inside a
# string starts a new one), and every text of the window's description.
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort | xargs perl -CSD -0777 -ne '
    my %escape = (n => "\n", r => "\n", t => "\t", "\\" => "\\", "\"" => "\"", "\x27" => "\x27");
    my ($run, $adjacent) = ("", 0);
    while (/\G(?:("(?:[^"\\\n]|\\.)*")|(\s+|\/\/[^\n]*|\/\*.*?\*\/)|(\x27(?:[^\x27\\\n]|\\.)+\x27)|(.))/gcs) {
        if (defined $1) {
            (my $text = substr($1, 1, -1)) =~ s/\\(.)/exists $escape{$1} ? $escape{$1} : "\\$1"/ge;
            $run = $adjacent ? $run . $text : $text;
            $adjacent = 1;
        } elsif (!defined $2) {
            print "$run\n" if $adjacent;
            ($run, $adjacent) = ("", 0);
        }
    }
    print "$run\n" if $adjacent;
' >"$work/strings"
find src -name '*.ui' | xargs perl -CSD -0777 -ne '
    my %entity = (amp => "&", lt => "<", gt => ">", quot => "\"", apos => "\x27");
    while (/<string[^>]*>(.*?)<\/string>/gs) {
        (my $text = $1) =~ s/&(\w+);/$entity{$1}/g;
        print "$text\n";
    }
' >>"$work/strings"
operator=docs/guia-do-operador.md
if [ -f "$operator" ]; then
    while IFS=$'\t' read -r kind line message; do
        [ "$kind" = message ] || continue
        messages=$((messages + 1))
        grep -qF -- "$message" "$work/strings" ||
            fault "$operator:$line" "\"$message\" is in no string of the program's source"
    done <"$(records "$operator")"
fi

if [ "$faults" -gt 0 ]; then
    echo "check-docs.sh: $faults fault(s) in the documents" >&2
    exit 1
fi
echo "== documents checked: $links links and pictures, $commands command lines, $messages messages"
