# shellcheck shell=bash
# Sourced by scripts/wine-checks.sh and scripts/wine-tests.sh: Wine ($wine, $wineserver) in a
# prefix of this run's own, on an Xvfb of its own ($DISPLAY), and a scratch folder ($scratch).
# When the sourcing script ends, however it ends, it calls wine_env_on_exit if the script
# defines one, waits for the prefix's wineserver, stops the Xvfb by its process id, removes the
# folder, and then runs what the script had set to run at its exit (scripts/fbserver-env.sh's
# stop of the private server, say). A script started from one that sourced this file
# (INTEGRACAO_WINE_ENV exported) uses that prefix and that Xvfb instead of making new ones: one
# of each for the whole run.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

scratch=$(mktemp -d)
xvfb_pid=""
wine_env_own_prefix=""
wine_env_previous_exit=$(trap -p EXIT | sed -E "s/^trap -- '(.*)' EXIT$/\1/")
wine_env_cleanup() {
    if declare -F wine_env_on_exit >/dev/null; then
        wine_env_on_exit || true
    fi
    if [ -n "$wine_env_own_prefix" ]; then
        # Waits for this prefix's wineserver, which ends a few seconds after its last program.
        [ ! -d "${WINEPREFIX:-/nonexistent}" ] || "$wineserver" -w 2>/dev/null || true
        [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
    if [ -n "$wine_env_previous_exit" ]; then
        eval "$wine_env_previous_exit"
    fi
}
trap wine_env_cleanup EXIT
trap 'exit 130' INT TERM HUP

export WINEDEBUG=-all
# No Mono or Gecko installer dialogs when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ -n "${INTEGRACAO_WINE_ENV:-}" ] && [ -d "${WINEPREFIX:-/nonexistent}" ] &&
    [ -n "${DISPLAY:-}" ]; then
    export WINEPREFIX DISPLAY
else
    wine_env_own_prefix=1
    export WINEPREFIX=$scratch/prefix
    Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$scratch/display" \
        2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [ -s "$scratch/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$scratch/display" ]; then
        echo "$(basename "$0"): Xvfb did not start" >&2
        exit 1
    fi
    DISPLAY=:$(cat "$scratch/display")
    export DISPLAY
    export INTEGRACAO_WINE_ENV=1
    "$wine" cmd /c exit 0 >/dev/null 2>&1 || true
fi
