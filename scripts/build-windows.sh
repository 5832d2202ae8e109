#!/usr/bin/env bash
# Cross-builds the program for 64-bit Windows with Debian's MinGW-w64 compiler and a Qt built for
# it, and puts the folder that runs as it stands into dist/integracao-coletas-<version>-win64.zip:
# the program, the Qt DLLs and plugins it loads, the compiler's runtime, the Firebird client
# (fbclient.dll, with its licences in fbclient-doc/), a LEIA-ME.txt and the operator's and the
# administrator's guides as pages (docs/html). The
# tests that need no database are built too (build-windows/build/tests); scripts/wine-checks.sh
# runs them under Wine.
#
# Qt for MinGW comes from qt6-mingw64-6.4.2.tar.xz, looked for in ../shared/toolchains beside
# the repository unless INTEGRACAO_QT_MINGW_ARCHIVE names the archive; the client from
# fbclient-mingw64-3.0.11.tar.xz beside it, unless INTEGRACAO_FBCLIENT_MINGW_ARCHIVE names it.
# Everything is built and unpacked under build-windows/.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

scripts/install-deps.sh --windows

archive=${INTEGRACAO_QT_MINGW_ARCHIVE:-$repo/../shared/toolchains/qt6-mingw64-6.4.2.tar.xz}
if [ ! -f "$archive" ]; then
    echo "build-windows.sh: Qt for MinGW not found at $archive" >&2
    echo "(set INTEGRACAO_QT_MINGW_ARCHIVE to the archive's path)" >&2
    exit 1
fi

work=$repo/build-windows
mkdir -p "$work"

# shellcheck source=scripts/script-helpers.sh
source scripts/script-helpers.sh

# Each archive is unpacked again only when it changed.
qt=$work/qt6-mingw64
unpack_once "$archive" "$qt" 1
mingw_toolchain=$qt/mingw-w64-x86_64.cmake

# The Firebird client for Windows the program is tested with, and its licences.
fbclient_archive=${INTEGRACAO_FBCLIENT_MINGW_ARCHIVE:-$repo/../shared/toolchains/fbclient-mingw64-3.0.11.tar.xz}
if [ ! -f "$fbclient_archive" ]; then
    echo "build-windows.sh: the Firebird client for MinGW not found at $fbclient_archive" >&2
    echo "(set INTEGRACAO_FBCLIENT_MINGW_ARCHIVE to the archive's path)" >&2
    exit 1
fi
fbclient=$work/fbclient
unpack_once "$fbclient_archive" "$fbclient"

# GoogleTest from Debian's source, with the same compiler.
gtest=$work/googletest
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
    echo "== GoogleTest for MinGW"
    cmake -S /usr/src/googletest -B "$work/googletest-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$mingw_toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >/dev/null
    cmake --build "$work/googletest-build" -j "$(nproc)"
    cmake --install "$work/googletest-build" >/dev/null
fi

# The client library's header only: the library itself is loaded when the program connects.
# Copied on its own, because the host's include folder must not be in the cross compiler's path.
mkdir -p "$work/firebird-include"
cp /usr/include/ibase.h "$work/firebird-include/"

echo "== integracao-coletas for Windows"
build=$work/build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$mingw_toolchain" \
    -DCMAKE_PREFIX_PATH="$gtest" -DGTest_DIR="$gtest/lib/cmake/GTest" \
    -DFIREBIRD_INCLUDE_DIR="$work/firebird-include" \
    -DINTEGRACAO_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
# The test programs find the client beside themselves, as the program does in its folder.
cp "$fbclient/fbclient.dll" "$build/"

# The folder the zip holds.
version=$(sed -n 's/^project(integracao_coletas VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=integracao-coletas-$version-win64
stage=$work/$name
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/styles"
cp "$build/integracao-coletas.exe" "$build/integracao-coletas.com" "$stage/"
for dll in Qt6Core Qt6Gui Qt6Widgets; do
    cp "$qt/bin/$dll.dll" "$stage/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/"*.dll "$stage/styles/"
gcc_runtime=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
cp "$gcc_runtime/libstdc++-6.dll" "$gcc_runtime/libgcc_s_seh-1.dll" \
    /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$stage/"
# Debian ships the runtime with its symbols; the folder needs none of them.
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.dll "$stage"/integracao-coletas.*
# Copied after the strip: the client is shipped byte for byte as it was built and tested.
cp "$fbclient/fbclient.dll" "$stage/"
cp -r "$fbclient/fbclient-doc" "$stage/"
# Windows' own editor shows CR LF line breaks.
sed 's/$/\r/' share/windows/LEIA-ME.txt >"$stage/LEIA-ME.txt"
# The guides' pages beside the program, where F1 opens the operator's.
cp "$build"/docs/html/*.html "$stage/"

mkdir -p dist
rm -f "dist/$name.zip"
(cd "$work" && zip -q -r -X "$repo/dist/$name.zip" "$name")
echo "dist/$name.zip"
scripts/build-installer.sh
