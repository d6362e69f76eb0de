#!/usr/bin/env bash
# Makes a large font set for the benchmarks without installing it: the Debian
# packages fonts-noto-core and fonts-noto-cjk are unpacked into a private
# folder, and a fontconfig configuration that reads the system's and adds
# that folder is written beside it. The tests never see these fonts.
#   bench/fonts.sh FOLDER     prints the FONTCONFIG_FILE to use, or nothing
set -euo pipefail
dir=$(realpath -m "${1:?usage: bench/fonts.sh FOLDER}")
conf=$dir/fonts.conf
if [[ ! -f "$conf" ]]; then
    mkdir -p "$dir/debs" "$dir/fonts" "$dir/cache"
    (cd "$dir/debs" && apt-get download fonts-noto-core fonts-noto-cjk >/dev/null 2>&1) || {
        echo "the large font set could not be fetched" >&2
        exit 0
    }
    for deb in "$dir"/debs/*.deb; do dpkg-deb -x "$deb" "$dir/fonts"; done
    cat >"$conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>$dir/fonts/usr/share/fonts</dir>
  <cachedir>$dir/cache</cachedir>
</fontconfig>
EOF
    FONTCONFIG_FILE=$conf fc-cache >/dev/null 2>&1 || true
fi
echo "$conf"
