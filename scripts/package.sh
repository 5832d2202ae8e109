#!/usr/bin/env bash
# Builds the Debian package dist/integracao-coletas_<version>_<arch>.deb with debhelper and
# dpkg-buildpackage (the distribution's build flags, every hardening feature) and prints its
# path as the last line. It installs its own build tools, as run.sh does. dpkg-buildpackage
# writes beside the source tree, so the tree is copied into a temporary folder (build-package/)
# and built there; only the .deb comes back, into dist/. The tests are not run here:
# scripts/test.sh runs them and checks the package.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh --package

version=$(sed -n 's/^project(integracao_coletas VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ -z "$version" ] || [ "$version" != "$changelog_version" ]; then
    echo "package.sh: CMakeLists.txt says version '$version', debian/changelog '$changelog_version';" \
        "give debian/changelog an entry for the project's version" >&2
    exit 1
fi
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=integracao-coletas_${version}_${arch}.deb

# A folder of fixed name (ignored by git like every build*/), emptied first and removed at the
# end: the same paths from one run to the next let a compiler cache serve the next build.
work=$root/build-package
rm -rf "$work"
mkdir "$work"
trap 'rm -rf "$work"' EXIT
tree=$work/integracao-coletas-$version
mkdir "$tree"

# The files git knows and the new ones it does not ignore, as they are in the working tree
# (build folders, dist/ and demo data stay behind).
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
    if [ -e "$f" ] || [ -L "$f" ]; then
        printf '%s\0' "$f"
    fi
done | tar --null -T - -cf - | tar -xf - -C "$tree"

(
    cd "$tree"
    # noddebs: the debugging symbols package would stay behind in the temporary folder anyway.
    DEB_BUILD_OPTIONS="noddebs parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
        dpkg-buildpackage -b -us -uc
)

mkdir -p "$root/dist"
mv -f "$work/$deb" "$root/dist/$deb"
echo "$root/dist/$deb"
