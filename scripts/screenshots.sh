#!/usr/bin/env bash
# Takes the README's pictures: starts Boutiquier under Xvfb on a sample company it makes in a
# temporary home (two shops, a few dozen lines), drives it from the keyboard, and writes, for a
# wide screen and a small one,
#   docs/images/<1366x768|800x600>/chooser.png, articles.png, entry-list.png, critical.png,
# docs/images/company.png ("Toute l'entreprise", wide screen only), docs/images/transfer.png (its "Transférer"),
# docs/images/history.png (a shop's "Historique", wide screen only)
# and docs/images/offline.png (a server shop on a throw-away PostgreSQL cluster, the cluster stopped,
# two sales typed). Rerun it whenever a screen changes. `scripts/screenshots.sh 800x600` takes one
# size only (and no offline picture).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh
missing=()
for p in xdotool imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target boutiquier boutiquier_webengine >/dev/null

sizes=("${@:-1366x768}")
[ $# -eq 0 ] && sizes=(1366x768 800x600)
for size in "${sizes[@]}"; do
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work"
mkdir -p "$HOME"
unset QT_QPA_PLATFORM

cat > "$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
program=$1 images=$2 data=$XDG_DATA_HOME/Boutiquier
key() { xdotool key --delay 150 "$@"; sleep 0.4; }
type_text() { xdotool type --delay 40 "$1"; }
window=""
start() {
  # In French, whatever this machine speaks.
  LC_ALL= LANGUAGE= LANG=fr_FR.UTF-8 "$program" > /dev/null 2>&1 &
  for _ in $(seq 50); do
    sleep 0.2
    window=$(xdotool search --onlyvisible --name Boutiquier 2>/dev/null | head -1) && [ -n "$window" ] && break
  done
  xdotool windowsize "$window" "${SCREEN_SIZE%x*}" "${SCREEN_SIZE#*x}"
  xdotool windowfocus "$window"
  sleep 1.5
}
# Without a window manager, the window is given the focus back after a dialog, as a desktop does.
refocus() { sleep 0.8; xdotool windowfocus "$window"; sleep 0.4; }
stop() { kill %1; wait %1 2>/dev/null || true; }
shot() { sleep 1; import -window root "$images/$1.png"; }

# First start: the default shop, renamed, and a second shop, all from the keyboard.
start
key alt+Home
key shift+F10 Return
key ctrl+a; type_text "Epicerie du Port"; key Tab ctrl+a; type_text "Brest"; key Return
refocus
key Tab Return
type_text "Marché Bleu"; key Tab; type_text "Quimper"; key Return
refocus
stop

# A few dozen lines in each shop's file.
day() { date -d "-$1 days" +%Y-%m-%dT%H:%M:00.000; }
sql="BEGIN;"
line() { sql+="INSERT INTO articles (libelle, quantite, prix, date, type, quantite_minimale) VALUES ('$1', $2, $3, '$(day "$4")', $5, $6);"; }
i=30
for entry in "Riz parfumé 5 kg:40:6.5:15" "Huile d’arachide 1 L:24:3.2:10" "Sucre en morceaux:30:1.8:12" \
             "Café moulu 250 g:18:4.9:10" "Thé vert:12:2.6:10" "Lait concentré:36:1.4:12" \
             "Farine de blé 1 kg:25:1.1:10" "Savon de Marseille:20:2.2:8" "Sardines à l’huile:48:1.9:20" \
             "Pâtes coquillettes:30:1.3:12" "Tomates concassées:24:1.5:14" "Sel fin:15:0.8:5"; do
  IFS=: read -r label quantity price minimum <<< "$entry"
  line "$label" "$quantity" "$price" $i 0 "$minimum"; i=$((i - 1))
done
for entry in "Riz parfumé 5 kg:20:6.2" "Café moulu 250 g:12:4.7" "Sardines à l’huile:24:1.8" \
             "Sucre en morceaux:10:1.7" "Huile d’arachide 1 L:12:3.0" "Thé vert:6:2.5"; do
  IFS=: read -r label quantity price <<< "$entry"
  line "$label" "$quantity" "$price" $((i % 15 + 2)) 1 0; i=$((i + 3))
done
for entry in "Riz parfumé 5 kg:20:8.9" "Huile d’arachide 1 L:8:4.5" "Sucre en morceaux:14:2.5" \
             "Café moulu 250 g:10:6.9" "Thé vert:5:3.8" "Lait concentré:9:2.1" "Farine de blé 1 kg:6:1.6" \
             "Savon de Marseille:13:3.1" "Sardines à l’huile:30:2.7" "Pâtes coquillettes:8:1.9" \
             "Tomates concassées:11:2.2" "Riz parfumé 5 kg:10:8.9" "Café moulu 250 g:4:6.9" "Thé vert:4:3.8"; do
  IFS=: read -r label quantity price <<< "$entry"
  line "$label" "-$quantity" "$price" $((i % 7)) 2 0; i=$((i + 1))
done
for file in "$data"/*.db; do sqlite3 "$file" "$sql COMMIT;"; done
# The second shop sells more of some labels, and keeps one label of its own.
sql="BEGIN;"
line "Riz parfumé 5 kg" -22 8.9 1 2 0; line "Thé vert" -6 3.8 1 2 0; line "Lait concentré" -25 2.1 2 2 0
line "Miel de bruyère" 14 7.5 3 0 6
sqlite3 "$(ls "$data"/*.db | head -1)" "$sql COMMIT;"

# The pictures.
start
shot chooser
key Return
sleep 4 # the message "… sélectionnée" goes
shot articles
key ctrl+4
type_text "Sardines"; sleep 0.3; key Escape
key Tab; type_text "6"; key Tab; type_text "2,70"
shot entry-list
key alt+u
shot critical
if [ "$SCREEN_SIZE" = 1366x768 ]; then
  key Escape alt+Home
  sleep 1
  key alt+t
  sleep 2
  shot ../company
  # "Transférer" from the first shop's cell of the first row.
  key Down Right alt+t
  sleep 1
  type_text "5"
  shot ../transfer
  key Return
  sleep 1
fi
stop
if [ "$SCREEN_SIZE" = 1366x768 ]; then
  # "Historique": a sale deleted on this till, a line changed by another program.
  start
  key Return
  sleep 4
  key ctrl+4
  sleep 1
  key ctrl+f Tab Tab Down Delete
  sleep 1
  key Return
  sleep 2
  for shop in "$data"/*.db; do
    sqlite3 "$shop" "UPDATE articles SET quantite = quantite - 1 WHERE id = (SELECT max(id) FROM articles WHERE type = 2);"
  done
  sleep 1
  key alt+h
  sleep 1.5
  key Down
  shot ../history
  stop
fi
DRIVE
chmod +x "$work/drive.sh"
mkdir -p "docs/images/$size"
SCREEN_SIZE=$size xvfb-run -a -s "-screen 0 ${size}x24" "$work/drive.sh" "$root/build/release/bin/boutiquier" \
  "$root/docs/images/$size"
rm -rf "$work"
ls -1 "docs/images/$size"/{chooser,articles,entry-list,critical}.png
[ "$size" = 1366x768 ] && ls -1 docs/images/company.png docs/images/transfer.png
done

# A server shop whose server goes away: a throw-away cluster, a few lines typed while it runs, the
# cluster stopped, two sales typed on the till's copy.
if [ $# -eq 0 ]; then
work=$(mktemp -d)
cluster=$(bash scripts/pg-test-cluster.sh start)
trap 'bash scripts/pg-test-cluster.sh stop "$cluster" >/dev/null 2>&1; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work"
mkdir -p "$XDG_DATA_HOME/Boutiquier"
python3 - "$XDG_DATA_HOME/Boutiquier/preferences.json" "$(cat "$cluster/conninfo")" <<'PREFS'
import json, sys
company = {"boutiques": [{"id": "marche-bleu", "nom": "Marché Bleu", "ville": "Quimper", "serveur": sys.argv[2]}],
           "selectedBoutiqueId": "marche-bleu"}
json.dump({"boutiquier.entreprise": json.dumps(company, ensure_ascii=False)}, open(sys.argv[1], "w"), ensure_ascii=False)
PREFS
cat > "$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
program=$1 image=$2 cluster=$3 root=$4
key() { xdotool key --delay 150 "$@"; sleep 0.4; }
type_text() { xdotool type --delay 40 "$1"; }
LC_ALL= LANGUAGE= LANG=fr_FR.UTF-8 "$program" > /dev/null 2>&1 &
for _ in $(seq 50); do
  sleep 0.2
  window=$(xdotool search --onlyvisible --name Boutiquier 2>/dev/null | head -1) && [ -n "$window" ] && break
done
xdotool windowsize "$window" 1366 768
xdotool windowfocus "$window"
sleep 2
key ctrl+2
for entry in "Riz parfumé 5 kg:40:15:6,5" "Huile d’arachide 1 L:24:10:3,2" "Café moulu 250 g:18:10:4,9" \
             "Thé vert:12:10:2,6" "Sardines à l’huile:48:20:1,9"; do
  IFS=: read -r label quantity minimum price <<< "$entry"
  type_text "$label"; key Escape Tab; type_text "$quantity"; key Tab; type_text "$minimum"; key Tab
  type_text "$price"; key Return; sleep 0.5
done
key ctrl+4
for entry in "Café moulu 250 g:2:6,9" "Riz parfumé 5 kg:1:8,9"; do
  IFS=: read -r label quantity price <<< "$entry"
  type_text "$label"; key Escape Tab; type_text "$quantity"; key Tab; type_text "$price"; key Return; sleep 0.5
done
sleep 5 # the till's copy of the shop is read
bash "$root/scripts/pg-test-cluster.sh" stop "$cluster" >/dev/null 2>&1
sleep 1
for entry in "Thé vert:3:3,8" "Sardines à l’huile:6:2,7"; do
  IFS=: read -r label quantity price <<< "$entry"
  type_text "$label"; key Escape Tab; type_text "$quantity"; key Tab; type_text "$price"; key Return; sleep 0.8
done
sleep 1
import -window root "$image"
kill %1; wait %1 2>/dev/null || true
DRIVE
chmod +x "$work/drive.sh"
xvfb-run -a -s "-screen 0 1366x768x24" "$work/drive.sh" "$root/build/release/bin/boutiquier" \
  "$root/docs/images/offline.png" "$cluster" "$root"
ls -1 docs/images/offline.png
fi
