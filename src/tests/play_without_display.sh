#!/usr/bin/env bash
# scripts/play with no display, given a built game: it exits 0 after one line on how to
# play and its headless check, and leaves no data folder under HOME or XDG_DATA_HOME and
# nothing in the temporary folder.
# Usage: play_without_display.sh <source dir> <tumble binary>
set -euo pipefail
src="${1:?source dir}"
bin="${2:?tumble binary}"
work="$(mktemp -d "${TMPDIR:-/tmp}/tumble-play-test-XXXXXX")"
trap 'rm -rf "$work"' EXIT

run() {  # run <name> <env assignments...>
  local name="$1"; shift
  local out="$work/$name.out" rc=0
  rm -rf "$work/home" "$work/xdg" "$work/tmp"
  mkdir -p "$work/home" "$work/tmp"
  env -u DISPLAY -u WAYLAND_DISPLAY -u TUMBLE_DATA_DIR -u XDG_DATA_HOME \
    HOME="$work/home" TMPDIR="$work/tmp" TUMBLE_BINARY="$bin" "$@" \
    "$src/scripts/play" >"$out" 2>&1 || rc=$?
  fail() { echo "FAIL ($name): $*"; cat "$out"; exit 1; }
  [ "$rc" -eq 0 ] || fail "exit code $rc"
  grep -q "^no display: .*desktop session.*xvfb-run -a scripts/play" "$out" || fail "no line on how to play"
  grep -q "^headless check passed" "$out" || fail "the check did not run"
  [ ! -e "$work/home/.local/share/tumble" ] || fail "created ~/.local/share/tumble"
  [ ! -e "$work/xdg/tumble" ] || fail "created \$XDG_DATA_HOME/tumble"
  [ -z "$(ls -A "$work/tmp")" ] || fail "left files in the temporary folder: $(ls -A "$work/tmp")"
  echo "ok ($name)"
}

run default-data-folder
run xdg-data-folder XDG_DATA_HOME="$work/xdg"
