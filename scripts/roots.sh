#!/usr/bin/env bash
# Builds the Debian roots that hold the newer desktops the tests run Perchkin
# under: Debian 13 "trixie" (GNOME Shell 48, KWin 6.3, sway 1.10) and Debian
# unstable "sid" (GNOME Shell 51, KWin 6.7, sway 1.12, Hyprland).
#
#   scripts/roots.sh build [trixie|sid|all]   make what is missing or out of date
#   scripts/roots.sh path SUITE               print a root's folder when it is ready
#   scripts/roots.sh status                   one line a root: ready, or why not
#
# A root lives in $PERCHKIN_ROOTS (default /var/cache/perchkin/roots), outside
# any checkout, as SUITE/ with SUITE.stamp beside it. The stamp holds a hash of
# what went into it (the package list, this script, the test user's ids); a
# root whose stamp differs is built again. A root that cannot be built leaves
# SUITE.failed with the reason, which the tests report when they skip it.
set -euo pipefail

cache=${PERCHKIN_ROOTS:-/var/cache/perchkin/roots}
mirror=${PERCHKIN_ROOTS_MIRROR:-http://deb.debian.org/debian}
test_user=perchkin-test
suites=(trixie sid)
# Raised whenever the way a root is made changes.
recipe=1

# What every root holds: the compositors, the clients the tests start, the
# tools they read the screen and the buses with, mesa's drivers (KWin and
# GNOME Shell draw with EGL, in software here), the fonts the tests pin, and
# the libraries the Perchkin built on the host needs at run time.
common=(dbus dbus-bin libglib2.0-bin xwayland xterm x11-utils foot grim zenity
        libgl1-mesa-dri libegl-mesa0 libgles2 mesa-vulkan-drivers
        gnome-shell kwin-wayland sway
        fonts-dejavu-core fonts-freefont-ttf fonts-droid-fallback fonts-wqy-microhei
        libfreetype6 libfontconfig1 libpng16-16t64 libx11-6 libx11-xcb1 libxext6
        libxinerama1 libxrender1 libxrandr2 libsystemd0)

packages() { # suite
    case $1 in
        trixie) echo "${common[*]}" ;;
        sid) echo "${common[*]} hyprland" ;;
        *) echo "unknown suite $1" >&2; return 1 ;;
    esac
}

user_ids() { getent passwd "$test_user" | cut -d: -f3,4; }

stamp_of() { # suite
    { packages "$1"; user_ids; echo "$recipe"; } | sha256sum | cut -d' ' -f1
}

ready() { # suite
    [[ -d $cache/$1 && -f $cache/$1.stamp && $(cat "$cache/$1.stamp") == "$(stamp_of "$1")" ]]
}

build_one() { # suite
    local suite=$1 dir=$cache/$1 log=$cache/$1.log
    ready "$suite" && return 0
    mkdir -p "$cache"
    rm -f "$cache/$suite.failed"
    if ! command -v mmdebstrap >/dev/null; then
        echo "mmdebstrap is not installed (scripts/deps.sh test installs it)" >"$cache/$suite.failed"
        return 1
    fi
    local ids uid gid
    ids=$(user_ids) || { echo "no user $test_user (scripts/deps.sh test makes it)" >"$cache/$suite.failed"; return 1; }
    uid=${ids%%:*} gid=${ids##*:}
    rm -rf "$dir.new"
    local -a opts=(--variant=minbase --include="$(packages "$suite" | tr ' ' ',')"
                   --aptopt='APT::Install-Recommends "false"'
                   --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-exclude=/usr/share/man/*'
                   --dpkgopt='path-exclude=/usr/share/locale/*'
                   # The test user, with the host's ids: files the tests make
                   # are theirs on both sides. An id the root already gives
                   # to one of its own users or groups is shared.
                   --customize-hook="grep -q '^[^:]*:[^:]*:$gid:' \"\$1/etc/group\" || echo '$test_user:x:$gid:' >>\"\$1/etc/group\""
                   --customize-hook="grep -q '^[^:]*:[^:]*:$uid:' \"\$1/etc/passwd\" || echo '$test_user:x:$uid:$gid::/nonexistent:/usr/sbin/nologin' >>\"\$1/etc/passwd\"")
    # The registry's copy of unstable may be past its Valid-Until date.
    [[ $suite == sid ]] && opts+=(--aptopt='Acquire::Check-Valid-Until "false"')
    echo "Building the $suite root in $dir (log: $log)"
    if ! timeout 40m mmdebstrap "${opts[@]}" "$suite" "$dir.new" "$mirror" >"$log" 2>&1; then
        { echo "mmdebstrap failed for $suite:"; tail -n 5 "$log"; } >"$cache/$suite.failed"
        rm -rf "$dir.new"
        return 1
    fi
    rm -rf "$dir"
    mv "$dir.new" "$dir"
    stamp_of "$suite" >"$cache/$suite.stamp"
    echo "The $suite root is ready"
}

case ${1:-status} in
    build)
        want=("${suites[@]}")
        [[ ${2:-all} != all ]] && want=("$2")
        status=0
        for s in "${want[@]}"; do build_one "$s" || { status=1; cat "$cache/$s.failed" >&2; }; done
        exit $status ;;
    path)
        ready "${2:?suite}" && echo "$cache/$2" ;;
    status)
        for s in "${suites[@]}"; do
            if ready "$s"; then echo "$s: ready in $cache/$s"
            elif [[ -f $cache/$s.failed ]]; then echo "$s: $(head -n 1 "$cache/$s.failed")"
            else echo "$s: not built (scripts/roots.sh build $s)"; fi
        done ;;
    *) echo "usage: scripts/roots.sh build [trixie|sid|all] | path SUITE | status" >&2; exit 2 ;;
esac
