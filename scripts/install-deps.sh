#!/bin/sh
# Installs every Debian package the build, the program and the tests need.
# Idempotent; non-interactive; works as root or through sudo.
set -eu

PACKAGES="
g++ cmake ninja-build ccache pkg-config dpkg-dev file git
qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
qt6-httpserver-dev qt6-websockets-dev libxkbcommon-dev
qtkeychain-qt6-dev
nlohmann-json3-dev
libsqlite3-dev sqlite3
libssl-dev openssl
zlib1g-dev libzip-dev
libqrencode-dev
fonts-noto-core fonts-material-design-icons-iconfont
qt6-gtk-platformtheme
googletest libgtest-dev libgmock-dev libbenchmark-dev
poppler-utils unzip libfaketime
cups printer-driver-cups-pdf
dbus-daemon gnome-keyring libsecret-tools
python3 python3-openpyxl
clang-format clang-tidy
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    echo "All build dependencies are installed."
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null; then
    SUDO="sudo"
else
    echo "Missing packages:$missing" >&2
    echo "Run this as root once, or install sudo, to install them." >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
