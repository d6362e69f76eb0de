#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Usage: scripts/deps.sh [build|run|test|package]
set -euo pipefail

build_pkgs=(cmake g++ make pkg-config libfreetype-dev libfontconfig1-dev libpng-dev
            libx11-dev libx11-xcb-dev libxext-dev libxinerama-dev libxrender-dev
            libxrandr-dev libxfixes-dev nlohmann-json3-dev libsystemd-dev
            fonts-dejavu-core fonts-freefont-ttf fonts-droid-fallback fonts-wqy-microhei)
# The end-to-end suite runs under each window manager and compositor users
# run, and on a two-monitor Xephyr; mmdebstrap makes the roots that hold the
# newer desktops (scripts/roots.sh). The bench compares start-up with xeyes
# (x11-apps).
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
           xvfb openbox xterm xdotool x11-utils wmctrl dpkg-dev file lintian
           xcompmgr picom icewm fluxbox xfwm4 metacity mutter i3-wm dbus-daemon xserver-xephyr
           sway foot grim xwayland kwin-wayland gnome-shell zenity libglib2.0-bin
           mmdebstrap x11-apps)
# Wayland compositors refuse to run as root: the tests run them as this user.
test_user=perchkin-test
run_pkgs=(xvfb openbox xterm xdotool x11-utils wmctrl)
package_pkgs=(dpkg-dev file)

want=("${build_pkgs[@]}")
case "${1:-build}" in
    test) want+=("${test_pkgs[@]}") ;;
    run) want+=("${run_pkgs[@]}") ;;
    package) want+=("${package_pkgs[@]}") ;;
esac

if [[ ${1:-build} == test && $(id -u) -eq 0 ]] && ! getent passwd "$test_user" >/dev/null; then
    useradd --system --create-home --home-dir "/var/lib/$test_user" --shell /usr/sbin/nologin "$test_user"
fi

missing=()
for p in "${want[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
    echo "Perchkin needs these Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
