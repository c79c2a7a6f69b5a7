#!/bin/sh
# Checks the Debian package the way a shop would meet it: a fresh Debian 12
# made with debootstrap, `apt install ./brivane-zuri-erp_*.deb` pulling its
# runtime packages, the menu entry and icon in place, the program started by
# a new user under Xvfb into its first run, then `apt remove` leaving nothing
# of the package behind. Needs root and the network (a Debian mirror).
#
#   scripts/check-deb.sh build/brivane-zuri-erp_1.0.0_amd64.deb
#
# CHECK_DEB_ROOT names a folder to keep the fresh system in (reused when it
# already holds one); DEBIAN_MIRROR another mirror.
set -eu

DEB=$(readlink -f "${1:?usage: $0 path/to/brivane-zuri-erp_VERSION_ARCH.deb}")
MIRROR=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
if [ "$(id -u)" -ne 0 ]; then
    echo "check-deb.sh needs root (debootstrap and chroot)." >&2
    exit 2
fi
command -v debootstrap >/dev/null || apt-get install -y -q debootstrap

KEEP=${CHECK_DEB_ROOT:+yes}
ROOT=${CHECK_DEB_ROOT:-$(mktemp -d /var/tmp/check-deb.XXXXXX)}
mkdir -p "$ROOT"
# mktemp makes its folder private; as the new system's / it must let the
# new user in.
chmod 755 "$ROOT"

cleanup() {
    for m in dev/pts dev proc; do
        mountpoint -q "$ROOT/$m" && umount -l "$ROOT/$m"
    done
    [ -z "$KEEP" ] && rm -rf "$ROOT"
    return 0
}
trap cleanup EXIT

if [ ! -x "$ROOT/usr/bin/apt-get" ]; then
    echo "== debootstrap bookworm into $ROOT"
    debootstrap --variant=minbase bookworm "$ROOT" "$MIRROR" >"$ROOT.debootstrap.log" 2>&1 ||
        { tail -20 "$ROOT.debootstrap.log"; exit 1; }
fi
mount -t proc proc "$ROOT/proc"
mount --bind /dev "$ROOT/dev"
mount --bind /dev/pts "$ROOT/dev/pts"
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"

in_root() { chroot "$ROOT" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

# The package goes with what it pulled in, as autoremove takes it where
# nothing else asks for it. apt keeps what an installed package merely
# recommends or suggests, and the tools of this check do (desktop-file-utils
# brings libglib2.0-0, which recommends shared-mime-info): that is not the
# package's to remove, so those hints do not count here.
remove_package() {
    if in_root dpkg-query -W brivane-zuri-erp >/dev/null 2>&1; then
        in_root apt-get remove --purge -y -q brivane-zuri-erp >/dev/null
    fi
    in_root apt-get autoremove --purge -y -q -o APT::AutoRemove::RecommendsImportant=false \
        -o APT::AutoRemove::SuggestsImportant=false >/dev/null
}
# The packages and the files where a package's own would lie: outside the
# users' homes, the logs, apt's and dpkg's own records and the caches.
snapshot() {
    in_root dpkg-query -W -f='${Package}\n' | sort >"$ROOT/tmp/packages-$1.txt"
    (cd "$ROOT" && find usr etc opt srv var/lib \( -path var/lib/dpkg -o -path var/lib/apt \) -prune -o -print) |
        sed 's|^|/|' | sort >"$ROOT/tmp/files-$1.txt"
}

# The tools of this check, installed (their triggers run) before the
# snapshot, so that the system after the package's removal is compared with
# the system just before its install. A kept system that still has the
# package or what it pulled in from an earlier run loses them first.
in_root apt-get update -q >/dev/null
remove_package
in_root sh -c 'id shopuser >/dev/null 2>&1 && userdel -r shopuser 2>/dev/null; true'
in_root apt-get install -y -q --no-install-recommends xvfb xauth desktop-file-utils >/dev/null
snapshot before

echo "== apt install ./$(basename "$DEB")"
cp "$DEB" "$ROOT/tmp/"
in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$DEB")" >"$ROOT/tmp/install.log" 2>&1 ||
    { tail -30 "$ROOT/tmp/install.log"; fail "the package did not install"; }
grep -E "^(Setting up|Unpacking) " "$ROOT/tmp/install.log" | sed 's/^/   /' | head -60

echo "== menu entry and icon"
ENTRY=/usr/share/applications/brivane-zuri-erp.desktop
[ -f "$ROOT$ENTRY" ] || fail "no $ENTRY"
in_root desktop-file-validate "$ENTRY" || fail "desktop-file-validate refuses $ENTRY"
for key in "Name=BRIVANE ZURI ERP" "Exec=brivane-zuri-erp" "Icon=brivane-zuri-erp" "Categories=Office;Finance;"; do
    grep -qx "$key" "$ROOT$ENTRY" || fail "$ENTRY lacks $key"
done
sed 's/^/   /' "$ROOT$ENTRY"
for icon in scalable/apps/brivane-zuri-erp.svg 256x256/apps/brivane-zuri-erp.png; do
    [ -s "$ROOT/usr/share/icons/hicolor/$icon" ] || fail "no hicolor icon $icon"
done
EXEC=$(in_root sh -c 'command -v brivane-zuri-erp') || fail "brivane-zuri-erp is not on PATH"
echo "   $EXEC -> $(readlink "$ROOT$EXEC")"

echo "== a new user starts it from the menu entry under Xvfb"
in_root sh -c 'id shopuser >/dev/null 2>&1 || useradd -m shopuser'
COMMAND=$(sed -n 's/^Exec=//p' "$ROOT$ENTRY")
set +e
in_root su shopuser -c "cd && xvfb-run -a -s '-screen 0 1280x800x24' timeout 25 $COMMAND" >"$ROOT/tmp/run.log" 2>&1
status=$?
set -e
sed 's/^/   /' "$ROOT/tmp/run.log" | grep -v "^   $" | head -20
# timeout's 124: still running when stopped, as a program waiting for its user is.
[ "$status" -eq 124 ] || fail "the program ended by itself (status $status)"
DATA="$ROOT/home/shopuser/.local/share/Brivane/BRIVANE ZURI ERP"
[ -d "$DATA" ] || fail "no data folder at ${DATA#"$ROOT"}"
find "$DATA" -maxdepth 3 | sed "s|^$ROOT|   |" | head -20
find "$DATA" -name '*.db' | grep -q . || fail "first run made no database file"

echo "== apt remove"
remove_package
snapshot after
diff "$ROOT/tmp/packages-before.txt" "$ROOT/tmp/packages-after.txt" ||
    fail "packages left or removed beyond the check's own"
# Left aside: the caches that triggers of what stays installed rebuild, the
# account files the new user changed, and what systemd (pulled in with the
# package's libraries) keeps after its purge by design: the machine's id,
# the mtab link and its state folders.
left=$(comm -13 "$ROOT/tmp/files-before.txt" "$ROOT/tmp/files-after.txt" | grep -v -e '^/etc/ld.so.cache$' \
    -e '^/usr/share/icons/hicolor/icon-theme.cache$' -e '^/usr/share/applications/mimeinfo.cache$' \
    -e '^/etc/passwd-$' -e '^/etc/group-$' -e '^/etc/shadow-$' -e '^/etc/gshadow-$' -e '^/etc/subuid' -e '^/etc/subgid' \
    -e '^/etc/resolv.conf$' -e '^/etc/machine-id$' -e '^/etc/mtab$' -e '^/var/lib/private$' \
    -e '^/var/lib/systemd\(/\|$\)' || true)
[ -z "$left" ] || { echo "$left"; fail "files left behind after removal"; }
echo "   nothing of the package is left; the user's own data stays in ~/.local/share/Brivane"
echo "check-deb: all good"
