#!/usr/bin/env bash
# Checks the Debian package on this machine (as root): installs it with dpkg -i, starts
# kw from /usr/bin/ under a virtual X server with openbox as two normal users (made for
# the check and removed again with their homes), checks that each user's settings land
# in their own XDG folders, that kw read the installed language file and library and the
# help pages are where it looks for them, and that the users' files stay apart; runs
# lintian on the package; removes it with dpkg -r and checks that none of its files is
# left. With SHOTS set, screenshots of each user's window and of the menu entry with its
# 48-pixel icon (shown by rofi, when installed) go to that folder.
#   tools/check-package.sh [PACKAGE.deb]        (default: the newest in build-deb/)
# Needs: lintian, xvfb-run, openbox, xdotool, strace, xwd and convert.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-$(ls -t "$root"/build-deb/seekwright_*.deb 2>/dev/null | head -1)}
[[ -f $deb ]] || { echo "no package: run tools/build-deb.sh first" >&2; exit 2; }
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
[[ $(id -u) -eq 0 ]] || { echo "check-package.sh installs a package: run it as root" >&2; exit 2; }
for tool in lintian xvfb-run openbox xdotool strace xwd convert; do
    command -v "$tool" >/dev/null || { echo "check-package.sh needs $tool" >&2; exit 2; }
done
shots=${SHOTS:-}
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

echo "== lintian"
lintian --info "$deb" || true
lintian "$deb" >/dev/null 2>&1 || true
if lintian "$deb" | grep -q '^E:'; then fail "lintian reports errors"; fi

echo "== dpkg -i"
dpkg -i "$deb"
mapfile -t owned < <(dpkg -L seekwright)
# Whatever fails below, the package and the users made for the check go again.
made_users=()
clean_up() {
    if dpkg-query -W seekwright >/dev/null 2>&1; then dpkg -r seekwright >/dev/null; fi
    local user
    for user in "${made_users[@]}"; do userdel -r "$user" 2>/dev/null || true; done
}
trap clean_up EXIT

# kw as `user` under a virtual X server: started from /usr/bin, its window found, a
# search text typed, then closed through the window manager so it saves its session.
run_kw() {
    local user=$1 text=$2 shot=$3
    local home
    home=$(getent passwd "$user" | cut -d: -f6)
    local script=$home/kw-session.sh
    # Keys go through the X server to the focused window, so openbox sees Alt+F4 and
    # asks the window to close as a user's click would.
    cat >"$script" <<SESSION
openbox >/dev/null 2>&1 &
sleep 2
strace -f -e trace=openat -o "$home/kw.strace" /usr/bin/kw &
kw=\$!
win=\$(xdotool search --sync --onlyvisible --name '^Seekwright' | head -1)
# A first start shows the start picture and the tip of the day over the main window:
# the picture goes by itself, the tip is closed with Escape as a user would.
for _ in \$(seq 50); do
    xdotool search --onlyvisible --name '^About Seekwright' >/dev/null || break
    sleep 0.2
done
tip=\$(xdotool search --sync --onlyvisible --name '^Tip of the Day' | head -1)
xdotool windowactivate --sync "\$tip" key Escape
sleep 1
xdotool windowactivate --sync "\$win"
xdotool type --delay 20 "$text"
sleep 1
xwd -root -silent | convert xwd:- "$home/kw.png"
xdotool key alt+F4
wait "\$kw"
SESSION
    chown "$user:" "$script"
    runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin USER="$user" LANG=C.UTF-8 \
        xvfb-run -a -s "-screen 0 1280x800x24" bash "$script" || fail "$user: the session failed"
    if [[ -n $shot ]]; then cp "$home/kw.png" "$shot"; fi
    rm -f "$script"
}

check_user() {
    local user=$1 text=$2
    if ! id "$user" >/dev/null 2>&1; then
        useradd -m -s /bin/bash "$user"
        made_users+=("$user")
    fi
    local home
    home=$(getent passwd "$user" | cut -d: -f6)
    rm -rf "$home/.config/seekwright" "$home/.local/state/seekwright"
    echo "== kw as $user"
    run_kw "$user" "$text" "${shots:+$shots/kw-$user.png}"
    local ini=$home/.config/seekwright/kw.ini
    [[ -f $ini ]] || fail "$user: no $ini"
    [[ -f $home/.config/seekwright/kw.dat ]] || fail "$user: no kw.dat"
    [[ $(stat -c %U "$ini") == "$user" ]] || fail "$user: $ini belongs to $(stat -c %U "$ini")"
    [[ $(stat -c %a "$home/.config/seekwright") == 700 ]] || fail "$user: settings folder not private"
    [[ -d $home/.local/state/seekwright ]] || fail "$user: no state folder"
    grep -q "($text)" "$ini" || fail "$user: the search text is not in the history of $ini"
    grep -q 'openat(.*"/usr/share/seekwright/lang/langeng.ini".* = [0-9]' "$home/kw.strace" ||
        fail "$user: the installed language file was not read"
    grep -q 'openat(.*/seekwright/libZqRes.so".* = [0-9]' "$home/kw.strace" ||
        fail "$user: the installed resource library was not loaded"
    grep -o '"/usr/[^"]*seekwright[^"]*", O_RDONLY[^)]*) = [0-9]*' "$home/kw.strace" |
        cut -d'"' -f2 | sort -u | sed 's/^/  read: /' || true
    [[ -f /usr/share/seekwright/help/index.html ]] || fail "no help pages in /usr/share/seekwright/help/"
    echo "  files of $user:"
    (cd "$home" && find .config/seekwright .local/state/seekwright -printf '    %M %u %p\n' | sort -k3)
    echo "  $ini:"
    sed 's/^/    /' "$ini"
    rm -f "$home/kw.strace" "$home/kw.png"
}

check_user kwtest1 first-user-search
check_user kwtest2 second-user-search
h1=$(getent passwd kwtest1 | cut -d: -f6)
h2=$(getent passwd kwtest2 | cut -d: -f6)
if grep -q second-user-search "$h1/.config/seekwright/kw.ini" ||
    grep -q first-user-search "$h2/.config/seekwright/kw.ini"; then
    fail "the two users' settings are mixed"
fi
for file in kw.ini kw.dat Backup.lst KWResult.Txt; do
    if [[ -e /usr/bin/$file ]]; then fail "/usr/bin/$file was written"; fi
done

# The menu entry as a launcher shows it to `user`: rofi's application list, filtered to
# Seekwright, with icons 48 pixels high (the hicolor 48x48 icon).
menu_shot() {
    local user=$1 shot=$2
    local home
    home=$(getent passwd "$user" | cut -d: -f6)
    local script=$home/menu-session.sh
    cat >"$script" <<SESSION
openbox >/dev/null 2>&1 &
sleep 2
strace -f -e trace=openat -o "$home/menu.strace" rofi -show drun -show-icons -filter Seekwright \
    -theme-str 'window { width: 560px; } listview { lines: 3; } element-icon { size: 48px; }' 2>/dev/null &
sleep 5
xwd -root -silent | convert xwd:- -crop 560x192+120+204 +repage "$home/menu.png"
kill \$!
SESSION
    chown "$user:" "$script"
    runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin USER="$user" LANG=C.UTF-8 \
        xvfb-run -a -s "-screen 0 800x600x24" bash "$script" || fail "$user: the menu session failed"
    grep -o '"/usr/share/icons/[^"]*Seekwright[^"]*"' "$home/menu.strace" | sort -u |
        sed 's/^/  the menu read: /' || fail "the menu did not read the icon"
    cp "$home/menu.png" "$shot"
    rm -f "$script" "$home/menu.png" "$home/menu.strace"
}
if [[ -n $shots ]] && command -v rofi >/dev/null; then
    echo "== the menu entry"
    menu_shot kwtest1 "$shots/menu-entry.png"
fi

echo "== dpkg -r"
dpkg -r seekwright
left=()
for path in "${owned[@]}"; do
    if [[ -f $path || -L $path ]]; then left+=("$path"); fi
done
for dir in /usr/share/seekwright /usr/share/doc/seekwright /usr/lib/*/seekwright; do
    if [[ -e $dir ]]; then left+=("$dir"); fi
done
echo "${#owned[@]} paths of the package checked after dpkg -r; left behind: ${#left[@]}"
for path in "${left[@]}"; do fail "left behind: $path"; done
if ((failed == 0)); then echo "package checks passed"; fi
exit "$failed"
