# Sourced by scripts/test.sh and scripts/bench.sh: starts a private Firebird server in a new
# temporary folder (scripts/fbserver.sh), exports where it is (INTEGRACAO_FB_SERVER,
# INTEGRACAO_FB_SERVER_DIR), and stops it by its pid, with any a test started under the same
# folder, when the sourcing script ends, however it ends.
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
