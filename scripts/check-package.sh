#!/usr/bin/env bash
# Checks the Debian package made by scripts/package.sh as a user's machine takes it: unpacked into a
# temporary folder, asked its version, started once offscreen in a temporary home, and validated
# (desktop file, AppStream metainfo, lintian).
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "Paquet : $*" >&2; exit 1; }

version=$(sed -n 's/^project(Boutiquier VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="build/package/boutiquier_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "$deb absent (scripts/package.sh le fait)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version du paquet"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
program="$work/root/usr/bin/boutiquier"
[ -x "$program" ] || fail "programme absent"
[ -f "$work/root/usr/lib/boutiquier/boutiquier_webengine.so" ] || fail "module du moteur web absent"
[ "$(env -u DISPLAY "$program" --version)" = "Boutiquier $version" ] || fail "--version"
help=$(env -u DISPLAY "$program" --help) || fail "--help"
grep -q '^Utilisation : boutiquier' <<<"$help" || fail "--help"

# The first start: the window draws its first frame, the default shop is made in the home's folder.
home="$work/home"
mkdir -p "$home"
HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen \
  BOUTIQUIER_REPORT_FIRST_FRAME=1 timeout 60 "$program" > "$work/start.log" 2>&1 \
  || { cat "$work/start.log" >&2; fail "premier démarrage"; }
grep -q '^first-frame$' "$work/start.log" || { cat "$work/start.log" >&2; fail "pas de fenêtre"; }
[ -f "$home/.local/share/Boutiquier/preferences.json" ] || fail "préférences non créées"

desktop-file-validate "$work/root/usr/share/applications/fr.boutiquier.Boutiquier.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/fr.boutiquier.Boutiquier.metainfo.xml" >/dev/null
lintian --fail-on error "$deb" 2>/dev/null
echo "Paquet vérifié : $deb"
