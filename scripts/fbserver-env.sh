# Sourced by scripts/test.sh and scripts/bench.sh: starts a private Firebird server in a new
# temporary folder (scripts/fbserver.sh), exports where it is (INTEGRACAO_FB_SERVER,
# INTEGRACAO_FB_SERVER_DIR), and stops it by its pid, with any a test started under the same
# folder, when the sourcing script ends, however it ends. with_private_firebird_log runs a
# command whose Firebird log lines stay in that folder too.
server_root=$(mktemp -d "${TMPDIR:-/tmp}/integracao-fbserver.XXXXXX")
stop_private_server() {
    scripts/fbserver.sh stop "$server_root" || true
    rm -rf "$server_root"
}
trap stop_private_server EXIT
trap 'exit 130' INT TERM HUP
export INTEGRACAO_FB_SERVER
INTEGRACAO_FB_SERVER=$(scripts/fbserver.sh start "$server_root")
export INTEGRACAO_FB_SERVER_DIR="$server_root/data"
echo "Private Firebird server: $INTEGRACAO_FB_SERVER, databases in $INTEGRACAO_FB_SERVER_DIR"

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
# mount namespace of their own, where one can be had, that folder is the private one.
with_private_firebird_log() {
    if [ -d /var/log/firebird ] && unshare -m true 2>/dev/null; then
        unshare -m --propagation private sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' \
            sh "$server_root/log" /var/log/firebird "$@"
    else
        "$@"
    fi
}
