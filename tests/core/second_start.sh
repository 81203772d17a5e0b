#!/bin/sh
# The real program, started twice on one account: the second start hands over and ends, the
# first keeps running with its lock.
set -u
program="$1"
home=$(mktemp -d)
trap 'kill "$first" 2>/dev/null; rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_DOWNLOAD_DIR="$home/downloads" QT_QPA_PLATFORM=offscreen
"$program" >"$home/first.log" 2>&1 &
first=$!
# Wait until the first copy holds its lock and has written its preferences.
for _ in $(seq 1 100); do
  [ -f "$home/data/Boutiquier/preferences.json" ] && break
  sleep 0.1
done
[ -f "$home/data/Boutiquier/boutiquier.lock" ] || { echo "no lock taken"; cat "$home/first.log"; exit 1; }
start=$(date +%s)
timeout 15 "$program" >"$home/second.log" 2>&1
status=$?
elapsed=$(( $(date +%s) - start ))
cat "$home/second.log"
[ "$status" -eq 0 ] || { echo "second start ended with $status"; exit 1; }
[ "$elapsed" -le 5 ] || { echo "second start took ${elapsed}s"; exit 1; }
grep -q "déjà ouvert : sa fenêtre est affichée" "$home/second.log" || { echo "no hand-over"; exit 1; }
kill -0 "$first" || { echo "first copy is gone"; cat "$home/first.log"; exit 1; }
# Whether a start went through: its shop opened ("fin ---…" ends the opening) before it could say
# another copy is open. Waits for one or the other, at most 20 seconds.
started() {
  for _ in $(seq 1 200); do
    grep -q "déjà ouvert" "$1" && return 1
    grep -q "^fin -----------------" "$1" && return 0
    sleep 0.1
  done
  return 1
}
# A crash leaves the lock file: the next start must not be blocked by it.
kill -9 "$first"
wait "$first" 2>/dev/null
"$program" >"$home/third.log" 2>&1 &
third=$!
first=$third
started "$home/third.log" || { echo "a stale lock blocked the start"; cat "$home/third.log"; exit 1; }
kill -0 "$third" || { echo "third start ended"; cat "$home/third.log"; exit 1; }
# A power cut leaves an empty or damaged lock file: no start may be blocked by it either.
for damaged in "" "verrou abîmé"; do
  kill -9 "$first"
  wait "$first" 2>/dev/null
  printf '%s' "$damaged" >"$home/data/Boutiquier/boutiquier.lock"
  "$program" >"$home/next.log" 2>&1 &
  first=$!
  started "$home/next.log" || { echo "a damaged lock ('$damaged') blocked the start"; cat "$home/next.log"; exit 1; }
  kill -0 "$first" || { echo "start after a damaged lock ended"; cat "$home/next.log"; exit 1; }
done
echo "second start handed over in ${elapsed}s"
