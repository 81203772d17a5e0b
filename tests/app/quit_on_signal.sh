#!/bin/sh
# The real program, ended by each signal a logout or a terminal sends: it closes as its window
# does (status 0, its local socket removed, said in the log), and every file and folder it made
# is its owner's alone, whatever the account's umask.
set -u
program="$1"
home=$(mktemp -d)
trap 'kill -9 "$running" 2>/dev/null; rm -rf "$home"' EXIT
running=0
mkdir -p "$home/tmp"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_DOWNLOAD_DIR="$home/downloads" TMPDIR="$home/tmp" \
  QT_QPA_PLATFORM=offscreen
umask 022
support="$home/data/Boutiquier"
# Waits (at most 20 s) until the shop is open and its day's copy made.
started() {
  for _ in $(seq 1 200); do
    grep -q "^fin -----------------" "$1" && ls "$support"/sauvegardes/*.db >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
for signal in TERM INT HUP; do
  "$program" >"$home/run.log" 2>&1 &
  running=$!
  started "$home/run.log" || { echo "no start"; cat "$home/run.log"; exit 1; }
  [ -n "$(find "$home/tmp" -type s)" ] || { echo "no local socket in $home/tmp"; exit 1; }
  loose=$(find "$support" \( -type f ! -perm 600 \) -o \( -type d ! -perm 700 \))
  [ -z "$loose" ] || { echo "readable by other accounts:"; ls -ld $loose; exit 1; }
  kill -"$signal" "$running"
  status=1
  for _ in $(seq 1 100); do
    if ! kill -0 "$running" 2>/dev/null; then
      wait "$running"
      status=$?
      break
    fi
    sleep 0.1
  done
  [ "$status" -eq 0 ] || { echo "SIG$signal: ended with $status"; cat "$home/run.log"; exit 1; }
  grep -q "Arrêt demandé (SIG$signal)" "$home/run.log" || { echo "SIG$signal not said"; cat "$home/run.log"; exit 1; }
  [ -z "$(find "$home/tmp" -type s)" ] || { echo "SIG$signal left its socket:"; ls -la "$home/tmp"; exit 1; }
done
echo "each signal closed the program cleanly; every file 0600, every folder 0700"
