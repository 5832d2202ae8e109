# Sourced by scripts/test.sh and scripts/bench.sh: starts a private Firebird server in a new
# temporary folder (scripts/fbserver.sh), exports where it is (INTEGRACAO_FB_SERVER,
# INTEGRACAO_FB_SERVER_DIR) and its version (INTEGRACAO_FB_SERVER_VERSION), and stops it by its
# pid, with any a test started under the same folder, when the sourcing script ends, however it
# ends. with_private_firebird_log runs a command whose Firebird log lines stay in that folder too.
#
# start_firebird_kit starts more, Firebird 2.5, 4.0 or 5.0 from the shared archives, and exports
# the same facts under INTEGRACAO_FB25_*, INTEGRACAO_FB4_* or INTEGRACAO_FB5_*; with_firebird_kit
# runs a command that sees one of them in place of the first, as the tests do in their passes
# against those versions.
server_root=$(mktemp -d "${TMPDIR:-/tmp}/integracao-fbserver.XXXXXX")
# The folders of the servers start_firebird_kit started.
kit_roots=()
stop_private_server() {
    local root
    for root in "$server_root" "${kit_roots[@]}"; do
        scripts/fbserver.sh stop "$root" || true
        rm -rf "$root"
    done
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

# A server of another version from a kit in ../shared/toolchains beside the repository, started
# beside the first: start_firebird_kit KIT, where KIT is 25, 4 or 5 for Firebird 2.5.9, 4.0.7 or
# 5.0.4 (firebird<KIT>-server-linux-x64-<version>.tar.xz, or the archive that
# INTEGRACAO_FB<KIT>_SERVER_ARCHIVE names), unpacked into build-servers/firebird<KIT> (again
# only when the archive changed). It runs with the kit's own settings: on 4.0 and 5.0 no
# DataTypeCompatibility, so a statement returning a type that Debian's 3.0 client cannot read
# fails; 2.5 lets that client in only with Legacy_Auth and no wire encryption. Exports, under
# INTEGRACAO_FB<KIT>_: SERVER ("localhost/PORT"), SERVER_DIR (its data folder),
# SERVER_VERSION, SERVER_KIT (the unpacked folder: its bin/ holds that version's gbak and isql)
# and CLIENT_DIR (a client configuration of Debian's 3.0 client whose Loopback provider reaches
# that server).
start_firebird_kit() {
    local kit=$1 release
    case "$kit" in
    25) release=2.5.9 ;;
    4) release=4.0.7 ;;
    5) release=5.0.4 ;;
    *)
        echo "start_firebird_kit: no Firebird server kit $kit (25, 4 or 5)" >&2
        return 2
        ;;
    esac
    local name=INTEGRACAO_FB${kit}_SERVER_ARCHIVE
    local archive=${!name:-$PWD/../shared/toolchains/firebird$kit-server-linux-x64-$release.tar.xz}
    if [ ! -f "$archive" ]; then
        echo "The Firebird $release server was not found at $archive" >&2
        echo "(set $name to the archive's path)" >&2
        return 1
    fi
    # shellcheck source=scripts/script-helpers.sh
    source scripts/script-helpers.sh
    local folder=$PWD/build-servers/firebird$kit
    unpack_once "$archive" "$folder" 1
    local root
    root=$(mktemp -d "${TMPDIR:-/tmp}/integracao-fbserver$kit.XXXXXX")
    kit_roots+=("$root")
    local server
    server=$(INTEGRACAO_FB_SERVER_KIT=$folder scripts/fbserver.sh start "$root/server")
    local version
    version=$(isql_version env FIREBIRD="$folder" "$folder/bin/isql")
    scripts/fbserver.sh client "$root/client" "${server#localhost/}"
    mkdir -p "$root/client/client-lock" "$root/client/client-tmp"
    export "INTEGRACAO_FB${kit}_SERVER=$server"
    export "INTEGRACAO_FB${kit}_SERVER_DIR=$root/server/data"
    export "INTEGRACAO_FB${kit}_SERVER_VERSION=$version"
    export "INTEGRACAO_FB${kit}_SERVER_KIT=$folder"
    export "INTEGRACAO_FB${kit}_CLIENT_DIR=$root/client"
    echo "Private Firebird $version server: $server, databases in $root/server/data"
}

# with_firebird_kit KIT COMMAND...: runs a command against the server start_firebird_kit KIT
# started as if it were the first: the test variables name it, a server a test starts of its
# own (scripts/fbserver.sh) is of the same version, and the 3.0 client reads the configuration
# that reaches it.
with_firebird_kit() {
    local prefix=INTEGRACAO_FB$1
    shift
    local server=${prefix}_SERVER dir=${prefix}_SERVER_DIR version=${prefix}_SERVER_VERSION
    local kit=${prefix}_SERVER_KIT client=${prefix}_CLIENT_DIR
    if [ -z "${!server:-}" ]; then
        echo "with_firebird_kit: ${prefix#INTEGRACAO_FB} was not started (start_firebird_kit)" >&2
        return 1
    fi
    (
        export INTEGRACAO_FB_SERVER=${!server}
        export INTEGRACAO_FB_SERVER_DIR=${!dir}
        export INTEGRACAO_FB_SERVER_VERSION=${!version}
        export INTEGRACAO_FB_SERVER_KIT=${!kit}
        export FIREBIRD=${!client}
        export FIREBIRD_LOCK=${!client}/client-lock
        export FIREBIRD_TMP=${!client}/client-tmp
        with_private_firebird_log "$@"
    )
}
