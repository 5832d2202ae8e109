#!/usr/bin/env bash
# Starts a Firebird server on 127.0.0.1:3050 for the tests, with the user TAMOR (password
# ##384790) allowed to create databases, and a folder the server's user can write in.
# Usage: scripts/fbserver.sh start|stop. Prints the folder on start. Safe to run again.
set -euo pipefail

SERVER_DIR=/var/tmp/integracao-fbserver
SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

stop_server() {
    $sudo pkill -x fbguard 2>/dev/null || true
    $sudo pkill -x firebird 2>/dev/null || true
    for _ in $(seq 50); do
        pgrep -x firebird >/dev/null || pgrep -x fbguard >/dev/null || return 0
        sleep 0.1
    done
    $sudo pkill -9 -x firebird 2>/dev/null || true
}

case "${1:-start}" in
stop)
    stop_server
    ;;
start)
    # The security database can be changed through the embedded engine only while the server
    # is down, so stop it first.
    stop_server
    $sudo isql-fb -q -user SYSDBA "$SECURITY_DB" >/dev/null <<'SQL'
CREATE OR ALTER USER TAMOR PASSWORD '##384790';
COMMIT;
GRANT CREATE DATABASE TO USER TAMOR;
COMMIT;
SQL
    $sudo mkdir -p /run/firebird3.0 "$SERVER_DIR"
    $sudo chown firebird:firebird /run/firebird3.0 "$SERVER_DIR" "$SECURITY_DB"
    $sudo su -s /bin/sh firebird -c '/usr/sbin/fbguard -daemon -forever'
    for _ in $(seq 100); do
        if (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
            echo "$SERVER_DIR"
            exit 0
        fi
        sleep 0.1
    done
    echo "Firebird server did not start on 127.0.0.1:3050" >&2
    exit 1
    ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
