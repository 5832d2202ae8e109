# Sourced by scripts/test.sh and scripts/bench.sh: starts a private Firebird server in a new
# temporary folder (scripts/fbserver.sh), exports where it is (INTEGRACAO_FB_SERVER,
# INTEGRACAO_FB_SERVER_DIR) and its version (INTEGRACAO_FB_SERVER_VERSION), and stops it by its
# pid, with any a test started under the same folder, when the sourcing script ends, however it
# ends. with_private_firebird_log runs a command whose Firebird log lines stay in that folder too.
#
# start_firebird5_server starts a second one, Firebird 5.0 from the shared archive, and exports
# the same facts under INTEGRACAO_FB5_*; with_firebird5 runs a command that sees that server in
# place of the first, as the tests do in their 5.0 pass.
server_root=$(mktemp -d "${TMPDIR:-/tmp}/integracao-fbserver.XXXXXX")
fb5_root=
stop_private_server() {
    scripts/fbserver.sh stop "$server_root" || true
    rm -rf "$server_root"
    if [ -n "$fb5_root" ]; then
        scripts/fbserver.sh stop "$fb5_root" || true
        rm -rf "$fb5_root"
    fi
}
trap stop_private_server EXIT
trap 'exit 130' INT TERM HUP

# "3.0.11" from the "LI-V3.0.11.33637 Firebird 3.0" that an isql prints for -z.
isql_version() {
    "$@" -z -q </dev/null | sed -n 's/^ISQL Version: [A-Z][A-Z]-V\([0-9]*\.[0-9]*\.[0-9]*\)\..*/\1/p'
}

export INTEGRACAO_FB_SERVER
INTEGRACAO_FB_SERVER=$(scripts/fbserver.sh start "$server_root")
export INTEGRACAO_FB_SERVER_DIR="$server_root/data"
export INTEGRACAO_FB_SERVER_VERSION
INTEGRACAO_FB_SERVER_VERSION=$(isql_version isql-fb)
echo "Private Firebird $INTEGRACAO_FB_SERVER_VERSION server: $INTEGRACAO_FB_SERVER," \
    "databases in $INTEGRACAO_FB_SERVER_DIR"

# Every process started from here on (test programs, the program under test, isql-fb, the
# benchmarks) reads the client configuration of the private server's folder. A plain path the
# embedded engine cannot open is tried again through the Loopback provider on the configured
# port: with the packaged configuration that is 127.0.0.1:3050, the machine's own server, where
# a test would log in; with this one it is the private server. Their embedded engines keep
# their lock and sort files in the folder too.
export FIREBIRD="$server_root"
export FIREBIRD_LOCK="$server_root/client-lock"
export FIREBIRD_TMP="$server_root/client-tmp"
mkdir -p "$FIREBIRD_LOCK" "$FIREBIRD_TMP"

# The client library and the embedded engine write to the machine's Firebird log whatever
# FIREBIRD says (a test that kills its server leaves "Unsuccessful detach" lines there). In a
# mount namespace of their own, where one can be had, that folder is the log folder of the
# client configuration in use.
with_private_firebird_log() {
    if [ -d /var/log/firebird ] && unshare -m true 2>/dev/null; then
        unshare -m --propagation private sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' \
            sh "$FIREBIRD/log" /var/log/firebird "$@"
    else
        "$@"
    fi
}

# The Firebird 5.0 server, from firebird5-server-linux-x64-5.0.4.tar.xz in ../shared/toolchains
# beside the repository unless INTEGRACAO_FB5_SERVER_ARCHIVE names the archive, unpacked into
# build-servers/ (again only when the archive changed). It runs with the archive's own settings:
# no DataTypeCompatibility, so a statement returning a type that Debian's 3.0 client cannot read
# fails. Exports INTEGRACAO_FB5_SERVER ("localhost/PORT"), INTEGRACAO_FB5_SERVER_DIR (its data
# folder), INTEGRACAO_FB5_SERVER_VERSION, INTEGRACAO_FB5_SERVER_KIT (the unpacked folder: its
# bin/ holds gbak and isql of 5.0) and INTEGRACAO_FB5_CLIENT_DIR (a client configuration of
# Debian's 3.0 client whose Loopback provider reaches that server).
start_firebird5_server() {
    local archive=${INTEGRACAO_FB5_SERVER_ARCHIVE:-$PWD/../shared/toolchains/firebird5-server-linux-x64-5.0.4.tar.xz}
    if [ ! -f "$archive" ]; then
        echo "The Firebird 5.0 server was not found at $archive" >&2
        echo "(set INTEGRACAO_FB5_SERVER_ARCHIVE to the archive's path)" >&2
        return 1
    fi
    local work=$PWD/build-servers
    # shellcheck source=scripts/script-helpers.sh
    source scripts/script-helpers.sh
    unpack_once "$archive" "$work/firebird5" 1
    export INTEGRACAO_FB5_SERVER_KIT=$work/firebird5
    fb5_root=$(mktemp -d "${TMPDIR:-/tmp}/integracao-fbserver5.XXXXXX")
    export INTEGRACAO_FB5_SERVER
    INTEGRACAO_FB5_SERVER=$(INTEGRACAO_FB_SERVER_KIT=$INTEGRACAO_FB5_SERVER_KIT \
        scripts/fbserver.sh start "$fb5_root/server")
    export INTEGRACAO_FB5_SERVER_DIR=$fb5_root/server/data
    export INTEGRACAO_FB5_SERVER_VERSION
    INTEGRACAO_FB5_SERVER_VERSION=$(isql_version env FIREBIRD="$INTEGRACAO_FB5_SERVER_KIT" \
        "$INTEGRACAO_FB5_SERVER_KIT/bin/isql")
    export INTEGRACAO_FB5_CLIENT_DIR=$fb5_root/client
    scripts/fbserver.sh client "$INTEGRACAO_FB5_CLIENT_DIR" "${INTEGRACAO_FB5_SERVER#localhost/}"
    mkdir -p "$INTEGRACAO_FB5_CLIENT_DIR/client-lock" "$INTEGRACAO_FB5_CLIENT_DIR/client-tmp"
    echo "Private Firebird $INTEGRACAO_FB5_SERVER_VERSION server: $INTEGRACAO_FB5_SERVER," \
        "databases in $INTEGRACAO_FB5_SERVER_DIR"
}

# Runs a command against the 5.0 server as if it were the first: the test variables name it,
# a server a test starts of its own (scripts/fbserver.sh) is a 5.0 one too, and the 3.0 client
# reads the configuration that reaches it.
with_firebird5() {
    (
        export INTEGRACAO_FB_SERVER=$INTEGRACAO_FB5_SERVER
        export INTEGRACAO_FB_SERVER_DIR=$INTEGRACAO_FB5_SERVER_DIR
        export INTEGRACAO_FB_SERVER_VERSION=$INTEGRACAO_FB5_SERVER_VERSION
        export INTEGRACAO_FB_SERVER_KIT=$INTEGRACAO_FB5_SERVER_KIT
        export FIREBIRD=$INTEGRACAO_FB5_CLIENT_DIR
        export FIREBIRD_LOCK=$INTEGRACAO_FB5_CLIENT_DIR/client-lock
        export FIREBIRD_TMP=$INTEGRACAO_FB5_CLIENT_DIR/client-tmp
        with_private_firebird_log "$@"
    )
}
