# shellcheck shell=bash
# Sourced by the build and check scripts.

# unpack_once ARCHIVE FOLDER [STRIP]: unpacks the .tar.xz ARCHIVE into FOLDER, made anew, leaving
# out STRIP leading folders of each name (default 0); again only when the archive changed since
# (FOLDER.stamp remembers its size, time and path), so a second run costs nothing.
unpack_once() {
    local archive=$1 folder=$2 strip=${3:-0} stamp
    stamp="$(stat -c '%s %Y' "$archive") $archive"
    if [ ! -f "$folder.stamp" ] || [ "$(cat "$folder.stamp")" != "$stamp" ]; then
        echo "== unpacking $(basename "$archive")"
        rm -rf "$folder"
        mkdir -p "$folder"
        tar -C "$folder" --strip-components="$strip" -xJf "$archive"
        printf '%s\n' "$stamp" >"$folder.stamp"
    fi
}

# check WHAT COMMAND...: runs the command and says "ok" or "FAIL" before WHAT; failures counts
# the checks that failed, for the script's own verdict at its end.
failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok    $what"
    else
        echo "FAIL  $what"
        failures=$((failures + 1))
    fi
}
