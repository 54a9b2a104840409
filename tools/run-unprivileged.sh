#!/usr/bin/env bash
# run-unprivileged.sh BUILD_DIR JUNIT TEST...: as root, runs the named tests of the build in
# BUILD_DIR again as a throwaway user, so that the tests which skip because root passes
# every permission check run too; ctest's JUnit results go to JUNIT. The user is made for
# this run and removed after it, with its home and temporary files. Folders above the
# project that the user may not pass through get a search-only ACL entry for that user,
# taken away again at the end. Where no user can be made or the build cannot be read, it
# says why, writes no JUNIT and ends with 0: the tests stay skipped.
set -euo pipefail
build=$(cd "$1" && pwd)
junit=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)

if [[ $(id -u) -ne 0 ]] || ! command -v useradd >/dev/null || ! command -v setpriv >/dev/null; then
    echo "Not run as a throwaway user (this needs root, useradd and setpriv): $*"
    exit 0
fi

user=kwtest$$
home=$(mktemp -d)
opened=()  # folders given a search entry for the user: "had" or "none" (ACL before), a tab, the folder
cleanup() {
    local entry
    for entry in "${opened[@]}"; do
        if [[ ${entry%%$'\t'*} == none ]]; then
            setfacl -b "${entry#*$'\t'}" 2>/dev/null || true
        else
            setfacl -x "u:$user" "${entry#*$'\t'}" 2>/dev/null || true
        fi
    done
    userdel "$user" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
useradd --system --no-create-home --home-dir "$home" --shell /usr/sbin/nologin --user-group "$user"
mkdir "$home/tmp"
chown -R "$user:" "$home"
as_user() {
    setpriv --reuid="$user" --regid="$user" --clear-groups \
        env -u XDG_RUNTIME_DIR HOME="$home" TMPDIR="$home/tmp" USER="$user" LOGNAME="$user" "$@"
}

# Every folder from / down to the project, the build and the fixtures beside the project.
reach=()
for place in "$root" "$build" "$(realpath -m "$root/../shared")"; do
    folder=$place
    while [[ $folder != / ]]; do
        reach+=("$folder")
        folder=$(dirname "$folder")
    done
done
while IFS= read -r folder; do
    [[ -d $folder ]] || continue
    as_user test -x "$folder" && continue
    command -v setfacl >/dev/null || continue
    before=none
    [[ -n $(getfacl --skip-base --absolute-names "$folder" 2>/dev/null) ]] && before=had
    if setfacl -m "u:$user:x" "$folder"; then
        opened+=("$before"$'\t'"$folder")
    fi
done < <(printf '%s\n' "${reach[@]}" | sort -u)
if ! as_user test -r "$build/CTestTestfile.cmake" -a -r "$root/CMakeLists.txt"; then
    echo "Not run as a throwaway user (it cannot read $build and $root): $*"
    exit 0
fi

# ctest writes its log beside the tests file it is given: a file of the user's own that
# includes the build's keeps the build tree unwritten.
printf 'subdirs("%s")\n' "$build" >"$home/CTestTestfile.cmake"
chown "$user:" "$home/CTestTestfile.cmake"
names=$(printf '%s\n' "$@" | sed 's/[].*+?^$()|[\]/\\&/g' | paste -sd '|')
echo "Run again as the throwaway user $user, since root passes every permission check:"
status=0
(cd "$home" && as_user ctest --test-dir "$home" --output-on-failure --parallel "$(nproc)" \
    --output-junit "$home/results.xml" -R "^($names)\$") || status=$?
[[ -f $home/results.xml ]] && cp "$home/results.xml" "$junit"
exit $status
