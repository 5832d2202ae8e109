#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the tests and the program need and is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    libgtest-dev libgmock-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev
    firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev firebird3.0-server
    fonts-dejavu-core iproute2
    # A file system of the tests' own that refuses RENAME_NOREPLACE, as a network share does.
    libfuse3-dev
    # The guides' pages, made at build time (docs/html), and scripts/check-docs.sh.
    pandoc
    # The Firebird 4.0 and 5.0 servers the server tests also run against (their README.txt),
    # unpacked from their archives with xz; the 2.5 one needs only C++'s runtime and libedit2.
    libtommath1 libtomcrypt1 libre2-9 libicu72 zlib1g libedit2 xz-utils libstdc++6 libgcc-s1
)
for option in "$@"; do
    case "$option" in
    --gui) packages+=(xvfb xauth fonts-liberation2) ;;
    # What scripts/package.sh needs to build the .deb and check it.
    --package) packages+=(debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream man-db) ;;
    # What scripts/build-windows.sh and scripts/wine-checks.sh need: the MinGW compiler, the
    # GoogleTest source it builds, zip, and Wine on Xvfb with a way to photograph its window.
    --windows)
        packages+=(g++-mingw-w64-x86-64-posix googletest zip unzip wine wine64 xvfb xauth imagemagick x11-utils
            fonts-liberation2)
        packages+=(wixl msitools groff-base) # scripts/build-installer.sh: the .msi, the manual as text
        ;;
    *)
        echo "install-deps.sh: unknown option $option (use --gui, --package or --windows)" >&2
        exit 2
        ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
