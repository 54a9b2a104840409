#!/usr/bin/env bash
# Builds the Debian package: an optimised build (-O2 as the tests' build, with Debian's
# hardening flags; CPack strips it) configured for /usr in build-deb/ (or the folder
# given), installed into CPack's staging folder and packed by `cpack -G DEB`.
# Leaves build-deb/seekwright_<version>-1_<arch>.deb and prints its name.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-deb}
bash "$root/tools/setup.sh"
bash "$root/tools/setup.sh" "$root/tools/packages-deb.txt"
# Debian's flags with every hardening feature: stack protector, fortified functions,
# read-only relocations bound at start.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$dir" -G Ninja -DKW_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_INSTALL_PREFIX=/usr -DKW_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags"
cmake --build "$dir" --parallel "$(nproc)"
(cd "$dir" && cpack -G DEB)
ls "$dir"/seekwright_*.deb
