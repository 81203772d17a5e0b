#!/bin/sh
# The real program under a real accessibility bus, read by a screen reader's client while the
# company view of 30 shops opens over a chooser long enough to scroll: it must not end.
set -u
program="$1"
for tool in dbus-run-session xvfb-run sqlite3 /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 1; }
done
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "missing: python3-pyatspi"; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
support="$home/data/Boutiquier"
mkdir -p "$support"
shops=""
for i in $(seq 1 30); do
  sqlite3 "$support/s$i.db" "CREATE TABLE articles (id INTEGER PRIMARY KEY AUTOINCREMENT, libelle TEXT NOT NULL,
    quantite INTEGER NOT NULL, prix REAL NOT NULL, date TEXT NOT NULL, type INTEGER DEFAULT 0,
    quantite_minimale INTEGER DEFAULT 0); PRAGMA user_version = 1;
    WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000)
    INSERT INTO articles (libelle, quantite, prix, date) SELECT 'Article ' || x, x, 1.5,
    '2026-12-01T10:00:00.000' FROM n;"
  shops="$shops${shops:+,}{\\\"id\\\":\\\"s$i\\\",\\\"nom\\\":\\\"Boutique $i\\\",\\\"ville\\\":\\\"Lyon\\\"}"
done
printf '{"boutiquier.entreprise":"{\\"boutiques\\":[%s],\\"selectedBoutiqueId\\":\\"0\\"}"}' "$shops" \
  >"$support/preferences.json"
cat >"$home/reader.py" <<'PY'
import sys, time
import pyatspi

def application():
    for _ in range(300):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.name == "Boutiquier":
                return child
        time.sleep(0.2)
    sys.exit("the program never showed on the accessibility bus")

def find_button(node, name):
    try:
        if node.name == name and node.getRoleName() == "push button":
            return node
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            found = find_button(child, name) if child is not None else None
            if found is not None:
                return found
    except Exception:
        pass
    return None

def read(node):
    # As a screen reader walks a window: each node's children counted, then asked for one by one.
    # (A table's cells, thousands, are left aside: they would only slow the walk.)
    try:
        node.name
        if node.getRoleName() == "table":
            return
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                read(child)
    except Exception:
        pass

app = application()
button = None
for _ in range(100):
    button = find_button(app, "Toute l'entreprise")
    if button is not None:
        break
    time.sleep(0.1)
if button is None:
    sys.exit("no button « Toute l'entreprise »")
read(app)  # the chooser counted, its scroll bar with it
button.queryAction().doAction(0)
end = time.time() + 6
while time.time() < end:
    read(app)
print("read while the company view opened")
PY
cat >"$home/session.sh" <<'SH'
#!/bin/sh
/usr/libexec/at-spi-bus-launcher --launch-immediately &
"$1" >"$2/program.log" 2>&1 &
program=$!
/usr/bin/python3 "$2/reader.py" || { kill "$program" 2>/dev/null; tail -20 "$2/program.log"; exit 1; }
if ! kill -0 "$program" 2>/dev/null; then
  wait "$program"
  echo "the program ended with $? while it was read"
  tail -20 "$2/program.log"
  exit 1
fi
# Alive after the reading: that was the question (killed outright: a stop while shops are still
# being read is another test's subject).
kill -9 "$program"
wait "$program" 2>/dev/null
exit 0
SH
# A display of its own, searched from a number of this run (a stale lock of another X server, or
# one starting at the same moment, is passed by); a server that could not be reached at all is
# the machine's fault, not the program's: tried once more on another display.
for attempt in 1 2; do
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_DOWNLOAD_DIR="$home/downloads" \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb \
    dbus-run-session -- xvfb-run -a -n $((200 + ($$ * 7 + attempt * 53) % 600)) -s "-screen 0 1280x800x24" \
    sh "$home/session.sh" "$program" "$home" >"$home/session.log" 2>&1
  status=$?
  grep -q "could not connect to display" "$home/program.log" "$home/session.log" 2>/dev/null || break
done
grep -v "dbus-daemon\|SpiRegistry\|X connection" "$home/session.log"
exit "$status"
