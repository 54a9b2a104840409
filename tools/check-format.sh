#!/usr/bin/env bash
# Checks that every C++ source and header of the project is laid out as .clang-format asks,
# and lists the files that are not. Usage: check-format.sh [clang-format] [project folder].
# In a git checkout the files are the tracked ones; elsewhere (an unpacked source archive)
# every .cpp and .h below the project folder, leaving out build folders.
set -euo pipefail
formatter=${1:-clang-format}
root=$(cd "${2:-$(dirname "$0")/..}" && pwd -P)
cd "$root"

files=()
if [[ $(git rev-parse --show-toplevel 2>/dev/null) == "$root" ]]; then
    mapfile -d '' -t files < <(git ls-files -z -- '*.cpp' '*.h')
else
    # A folder that holds a CMakeCache.txt is a build folder: its generated files are not ours.
    prune=(-name '.?*')
    while IFS= read -r -d '' cache; do
        [[ $cache == ./CMakeCache.txt ]] || prune+=(-o -path "$(dirname "$cache")")
    done < <(find . -name CMakeCache.txt -print0)
    mapfile -d '' -t files < <(find . \( "${prune[@]}" \) -prune -o -type f \
        \( -name '*.cpp' -o -name '*.h' \) -printf '%P\0' | sort -z)
fi
if ((${#files[@]} == 0)); then
    echo "No .cpp or .h files found below $root" >&2
    exit 1
fi

status=0
report=$("$formatter" --style=file --dry-run --Werror "${files[@]}" 2>&1) || status=$?
if ((status == 0)); then
    echo "${#files[@]} files laid out as .clang-format asks"
    exit 0
fi
mapfile -t differ < <(sed -n -E 's/^(.+):[0-9]+:[0-9]+: (error|warning): code should be clang-formatted.*/\1/p' \
    <<<"$report" | sort -u)
if ((${#differ[@]} == 0)); then
    # The formatter failed for another reason (a bad .clang-format, a file it cannot read).
    echo "$report" >&2
    exit "$status"
fi
echo "Not laid out as .clang-format asks (mend with: clang-format -i FILE):"
printf '    %s\n' "${differ[@]}"
exit 1
