#!/usr/bin/env bash
# A private Firebird server for the tests, living wholly in one folder of its own (ROOT):
# its configuration (a free port on 127.0.0.1, never 3050), its own security database with the
# user TAMOR (password ##384790) allowed to create databases, its lock and temporary folders,
# and a folder ROOT/data for the databases. It runs as the current user and is stopped by its
# process id; the machine's own server, if one runs, and its security database stay untouched.
#
# The server is Debian's Firebird 3.0, unless INTEGRACAO_FB_SERVER_KIT names the folder of an
# unpacked Firebird server that brings its own private-server.sh (the 2.5, 4.0 and 5.0 ones of
# firebird*-server-linux-x64-*.tar.xz): that one is started instead, in the same kind of
# folder. A ROOT remembers which server it was set up for, so stop needs no variable.
#
#   scripts/fbserver.sh start ROOT   prints the location prefix "localhost/PORT"; a ROOT
#                                    already set up keeps its port, so a server killed in a
#                                    test comes back where its clients expect it
#   scripts/fbserver.sh start ROOT --user NAME
#                                    the same with the user NAME in place of TAMOR (no TAMOR
#                                    at all), its password read from the first line of
#                                    standard input, so that it shows in no process list
#   scripts/fbserver.sh stop ROOT    stops the server started in ROOT, if it still runs, and
#                                    any started in a folder under ROOT
#   scripts/fbserver.sh client ROOT PORT
#                                    sets ROOT up as for Debian's server and starts none: a
#                                    folder for FIREBIRD whose client configuration reaches
#                                    127.0.0.1:PORT (another version's server) through the
#                                    Loopback provider, with Debian's plugins and character sets
set -euo pipefail

usage() {
    echo "usage: $0 start|stop ROOT, $0 start ROOT --user NAME <password, or $0 client ROOT PORT" >&2
    exit 2
}
[ $# -eq 2 ] || { [ $# -eq 4 ] && [ "$1" = start ] && [ "$3" = --user ]; } ||
    { [ $# -eq 3 ] && [ "$1" = client ] && [[ $3 =~ ^[0-9]+$ ]]; } || usage
action=$1
root=$(realpath -m "$2")
user=TAMOR
password='##384790'
if [ $# -eq 4 ]; then
    user=$4
    [[ $user =~ ^[A-Za-z][A-Za-z0-9_]*$ ]] || usage
    IFS= read -r password || [ -n "$password" ] || usage
fi

server=/usr/sbin/firebird
# Where a ROOT set up for another server kit keeps that kit's folder.
kit_record='server-kit'
# The server program of an unpacked kit: bin/firebird from 3.0 on, 2.5's Super Server
# bin/fbserver.
kit_server() {
    if [ -x "$1/bin/firebird" ]; then
        echo "$1/bin/firebird"
    else
        echo "$1/bin/fbserver"
    fi
}
kit=${INTEGRACAO_FB_SERVER_KIT:-}
if [ -n "$kit" ]; then
    kit=$(realpath -m "$kit")
    if [ ! -x "$kit/private-server.sh" ] || [ ! -x "$(kit_server "$kit")" ]; then
        echo "INTEGRACAO_FB_SERVER_KIT=$INTEGRACAO_FB_SERVER_KIT is no unpacked Firebird server" >&2
        exit 1
    fi
fi
# Where the packaged server writes firebird3.0.log, whatever FIREBIRD says.
packaged_log=/var/log/firebird
packaged=$(dirname "$(readlink -f "$(ls -d /usr/lib/*/firebird/3.0/plugins | head -n 1)")")
conf=$root/firebird.conf
pidfile=$root/firebird.pid

instance_env() {
    exec env FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" FIREBIRD_TMP="$root/tmp" "$@"
}

exec_in_own_log_folder() {
    exec unshare -m --propagation private env FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" \
        FIREBIRD_TMP="$root/tmp" sh -c 'mount --bind "$1" "$2" && exec "$3"' sh "$root/log" \
        "$packaged_log" "$server"
}

# A process that has ended but is not reaped yet (its parent is gone) counts as gone.
alive() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

# The pid in ROOT/firebird.pid when it is still this folder's server (a recycled pid is not).
running_pid() {
    [ -f "$pidfile" ] || return 1
    local pid
    pid=$(cat "$pidfile")
    [ -r "/proc/$pid/environ" ] || return 1
    [ "$(readlink -f "/proc/$pid/exe" 2>/dev/null)" = "$(readlink -f "$server")" ] || return 1
    tr '\0' '\n' <"/proc/$pid/environ" | grep -qxF "FIREBIRD=$root" || return 1
    echo "$pid"
}

# The server binary of the folder in $root: its kit's when it was set up for one.
server_of_root() {
    if [ -f "$root/$kit_record" ]; then
        kit_server "$(cat "$root/$kit_record")"
    else
        echo /usr/sbin/firebird
    fi
}

listening() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Whether process $1 itself listens on port $2 (not somebody else who took the port first).
listens_as() {
    ss -Hltnp "sport = :$2" 2>/dev/null | grep -q "pid=$1,"
}

free_port() {
    local port
    for _ in $(seq 100); do
        port=$((20000 + RANDOM % 40000))
        if ! listening "$port"; then
            echo "$port"
            return 0
        fi
    done
    echo "no free port found for the test server" >&2
    return 1
}

write_config() {
    local port=$1
    # The packaged settings with our port, address and security database in place of theirs.
    grep -Ev '^[[:space:]]*(RemoteServicePort|RemoteBindAddress|SecurityDatabase)[[:space:]]*=' \
        "$packaged/firebird.conf" >"$conf.new"
    cat >>"$conf.new" <<EOF

RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/security3.fdb
EOF
    mv "$conf.new" "$conf"
    cat >"$root/databases.conf" <<EOF
security.db = $root/security3.fdb
{
    RemoteAccess = false
}
EOF
}

set_up() {
    mkdir -p "$root/lock" "$root/tmp" "$root/log" "$root/data"
    for item in UDF lib plugins include firebird.msg plugins.conf fbtrace.conf; do
        if [ -e "$packaged/$item" ] && [ ! -e "$root/$item" ]; then
            ln -s "$(readlink -f "$packaged/$item")" "$root/$item"
        fi
    done
    # The character sets' module is looked for under ROOT/intl and refused when reached
    # through a symbolic link ("CHARACTER SET WIN1252 is not installed"): a copy it is.
    if [ ! -f "$root/intl/libfbintl.so" ]; then
        mkdir -p "$root/intl"
        cp "$packaged/intl/libfbintl.so" "$root/intl/"
    fi
    [ -f "$conf" ] || write_config "$(free_port)"
    if [ ! -f "$root/security3.fdb" ]; then
        local quoted_password=${password//\'/\'\'}
        # Made through the embedded engine while no server runs in this folder.
        (instance_env isql-fb -q -user SYSDBA >"$root/security.out" 2>&1 <<SQL) || {
CREATE DATABASE '$root/security3.fdb';
CREATE USER $user PASSWORD '$quoted_password';
COMMIT;
GRANT CREATE DATABASE TO USER $user;
COMMIT;
SQL
            cat "$root/security.out" >&2
            rm -f "$root/security3.fdb"
            return 1
        }
    fi
}

port_of() {
    sed -n 's/^RemoteServicePort = \([0-9]*\)$/\1/p' "$conf" | tail -n 1
}

stop_server() {
    local pid
    pid=$(running_pid) || {
        rm -f "$pidfile"
        return 0
    }
    # The databases it holds are the tests' own: a server slow to stop is killed.
    local signal
    for signal in TERM KILL; do
        kill -s "$signal" "$pid" 2>/dev/null || true
        for _ in $(seq 50); do
            alive "$pid" || break 2
            sleep 0.1
        done
    done
    rm -f "$pidfile"
}

start_server() {
    local pid port attempt
    if pid=$(running_pid); then
        echo "localhost/$(port_of)"
        return 0
    fi
    for attempt in 1 2 3; do
        port=$(port_of)
        # Its own output goes to a file, so a caller reading ours is not held open by it.
        # The background job execs the server itself, so $! is the server's own pid.
        if [ -d "$packaged_log" ] && unshare -m true 2>/dev/null; then
            # In a mount namespace of its own, its log goes to ROOT/log instead of the machine's.
            exec_in_own_log_folder </dev/null >>"$root/server.out" 2>&1 &
        else
            instance_env "$server" </dev/null >>"$root/server.out" 2>&1 &
        fi
        pid=$!
        echo "$pid" >"$pidfile"
        for _ in $(seq 100); do
            alive "$pid" || break
            if listens_as "$pid" "$port"; then
                echo "localhost/$port"
                return 0
            fi
            sleep 0.1
        done
        stop_server
        # Somebody else may have taken the port between our look and our start: another one,
        # unless this folder's clients already know the port.
        if [ "$attempt" -lt 3 ] && ! ls "$root/data" | grep -q .; then
            write_config "$(free_port)"
        fi
    done
    echo "the test server in $root did not start; its output:" >&2
    tail -n 20 "$root/server.out" >&2 || true
    return 1
}

# The kit's own script sets the folder up (its configuration, its security database with the
# one user, its lock and temporary folders, ROOT/data) and starts its server; the port is ours
# to choose, and a folder set up before keeps its own.
start_kit_server() {
    local pid port attempt
    if [ -f "$conf" ] && [ "$(cat "$root/$kit_record" 2>/dev/null)" != "$kit" ]; then
        echo "$root was set up for another Firebird server" >&2
        return 1
    fi
    mkdir -p "$root"
    printf '%s\n' "$kit" >"$root/$kit_record"
    server=$(kit_server "$kit")
    if pid=$(running_pid); then
        echo "localhost/$(port_of)"
        return 0
    fi
    # Firebird 2.5 tells whether the thread that last owned one of its locks has ended by sending
    # it signal 0, and glibc then reads that thread's descriptor, which lives in the thread's
    # stack. Once glibc has given back to the system the stacks that overflow its cache of ended
    # threads' stacks (40 MiB: five of the server's 8 MiB stacks), the probe faults and the
    # server dies, in a busy test run within minutes. A cache that never gives a stack back keeps
    # every descriptor readable; it grows only to the most threads the server ran at once, as
    # new threads reuse its stacks.
    local tunables=${GLIBC_TUNABLES:-}
    if [ "$(basename "$server")" = fbserver ]; then
        tunables=${tunables:+$tunables:}glibc.pthread.stack_cache_size=0x1000000000
    fi
    for attempt in 1 2 3; do
        port=$(port_of 2>/dev/null) || true
        [ -n "$port" ] || port=$(free_port)
        if printf '%s\n' "$password" | env ${tunables:+GLIBC_TUNABLES="$tunables"} \
            "$kit/private-server.sh" start "$root" "$port" "$user" 2>"$root/start.err"; then
            return 0
        fi
        # Somebody else may have taken the port between our look and our start: another one,
        # unless this folder's clients already know the port.
        if [ "$attempt" -lt 3 ] && ! ls "$root/data" 2>/dev/null | grep -q .; then
            sed -i '/^RemoteServicePort = /d' "$conf" 2>/dev/null || true
        fi
    done
    echo "the test server in $root did not start:" >&2
    cat "$root/start.err" >&2
    return 1
}

case "$action" in
start)
    if [ -n "$kit" ]; then
        start_kit_server
    else
        set_up
        start_server
    fi
    ;;
client)
    [ ! -f "$root/$kit_record" ] || usage
    set_up
    write_config "$3"
    ;;
stop)
    # Servers that tests started in folders of their own under ROOT go with it.
    for folder in $(find "$root" -name firebird.pid -printf '%h\n' 2>/dev/null | sort -r); do
        root=$folder
        conf=$root/firebird.conf
        pidfile=$root/firebird.pid
        server=$(server_of_root)
        stop_server
    done
    ;;
*)
    usage
    ;;
esac
