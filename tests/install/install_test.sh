#!/usr/bin/env bash
# The installed layout end to end: `cmake --install` into a temporary prefix puts every
# file where the desktop and the programs look for it (kw, its menu entry and icons only
# when the windows are built) and no portable marker; the installed kwcli keeps its log
# in the user's XDG state folder and words its messages from the installed language file.
#   install_test.sh BUILD_DIR APP_ID WITH_KW(ON|OFF)
set -euo pipefail
build=$1 app_id=$2 with_kw=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/kw-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$work/usr" >"$work/install.log" || {
    cat "$work/install.log" >&2
    fail "cmake --install"
}
prefix=$work/usr
expected=(
    bin/kwcli
    share/seekwright/lang/langeng.ini
    share/seekwright/help/index.html
    share/man/man1/kwcli.1.gz
    share/bash-completion/completions/kwcli
    share/doc/seekwright/copyright
)
if [[ $with_kw == ON ]]; then
    expected+=(bin/kw share/man/man1/kw.1.gz "share/applications/$app_id.desktop"
        "share/metainfo/$app_id.metainfo.xml")
    for size in 16 22 24 32 48 64 128 256; do
        expected+=("share/icons/hicolor/${size}x$size/apps/$app_id.png")
    done
else
    [[ ! -e $prefix/share/applications ]] || fail "a menu entry without kw"
fi
for file in "${expected[@]}"; do
    [[ -f $prefix/$file ]] || fail "not installed: $file"
done
library=$(find "$prefix" -name libZqRes.so)
[[ $library == "$prefix"/lib*/seekwright/libZqRes.so ]] || fail "libZqRes.so at '$library'"
[[ -z $(find "$prefix" -name kw.portable) ]] || fail "the portable marker was installed"
gzip -t "$prefix/share/man/man1/kwcli.1.gz" || fail "kwcli.1.gz is not gzip data"

# The installed kwcli: the user's state folder holds the log, nothing lands beside it.
mkdir -p "$work/tree"
printf 'a needle\n' >"$work/tree/a.txt"
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
"$prefix/bin/kwcli" needle "$work/tree" >"$work/out" 2>"$work/err" || fail "kwcli: $(cat "$work/err")"
[[ $(cat "$work/out") == "$work/tree/a.txt"$'\t'1 ]] || fail "kwcli printed '$(cat "$work/out")'"
grep -q "$work/tree/a.txt" "$work/state/seekwright/KWResult.Txt" || fail "no log in the state folder"
[[ -d $work/config/seekwright ]] || fail "no settings folder made"
[[ -z $(find "$prefix/bin" -newer "$work/install.log" -type f) ]] || fail "kwcli wrote beside itself"
# An empty FIND is refused with the language file's text, not the built-in fallback.
if "$prefix/bin/kwcli" "" "$work/tree" 2>"$work/err"; then fail "an empty FIND was accepted"; fi
[[ -s $work/err && $(cat "$work/err") != "kwcli: invalid input" ]] ||
    fail "no language text: '$(cat "$work/err")'"
echo "installed layout ok"
