#!/usr/bin/env bash
# Scripted headless runs checked from outside, as a player would see them: the screens shown at the
# end of a run (--print-screen) after an input script (--input), a save folder carried from a bot run
# into a scripted one (--save-dir), the bot's report, and bad scripts refused.
set -u
exe="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
check() { # name, then a command that must succeed
  local name="$1"; shift
  if ! "$@"; then echo "FAIL: $name"; echo "$out" | head -40; fail=1; fi
}
run() { # script text, then arguments; sets out and status
  local script="$1"; shift
  printf '%s' "$script" > "$work/script.txt"
  out=$("$exe" --headless --save-dir "$work/save-$RANDOM" --input "$work/script.txt" --print-screen "$@" 2>/dev/null)
  status=$?
}
top() { grep -m1 '^screen: ' <<<"$out"; }
shows() { grep -qx "  $1" <<<"$out"; }

# The boot scene leads to the menu; the menu's buttons lead on. Menu buttons sit at x 224.
run '' --frames 600
check "boot ends on the menu" test "$(top)" = "screen: Canvas Menu(Clone)"
check "the menu's texts" shows PLAY
check "the menu's texts" shows LEADERBOARD

run '7.0 click 224 325
'
check "menu -> leaderboard: status" test $status -eq 0
check "menu -> leaderboard" test "$(top)" = "screen: Canvas Leaderboard(Clone)"
check "the hidden menu is not printed" test "$(grep -c '^screen: Canvas Menu' <<<"$out")" -eq 0

# Menu -> level select -> level 1 -> START: the level opens on its help page.
run '7.0 click 224 205
8.5 click 130 182
9.0 click 1090 636
' --frames 900
check "menu -> level 1" grep -q '^scene "Level - 1"' <<<"$out"
check "level 1 opens on its help" test "$(top)" = "screen: Canvas Help(Clone)"

# In the level: the help closed, Escape pauses, and the pause screen is printed above the HUD.
run '3.0 click 640 566
5.0 key Escape
' --level 1
check "pause on top" test "$(top)" = "screen: Canvas Pause(Clone)"
check "the HUD under it" test "$(grep '^screen: ' <<<"$out" | sed -n 2p)" = "screen: Canvas Play(Clone)"
check "the help is gone" test "$(grep -c '^screen: Canvas Help' <<<"$out")" -eq 0

# A bot run's progress carries into a later run on the same save folder: level 2 opens.
save="$work/carried"
report=$("$exe" --headless --level 1 --bot --save-dir "$save" 2>/dev/null); status=$?
out="$report"
check "bot run: status" test $status -eq 0
check "bot report: outcome last" grep -q '^level 1: complete' <<<"$(tail -n1 <<<"$report")"
check "bot report: seen" grep -q '^seen: Pawn [0-9]*/[0-9]*$' <<<"$(tail -n3 <<<"$report" | head -n1)"
check "bot report: kills by" grep -q '^kills by: gun [0-9]*, missiles 0, strike 0, other [0-9]*$' <<<"$(tail -n2 <<<"$report" | head -n1)"
check "bot report: allocations" grep -q '^allocations/frame: mean [0-9]*\.[0-9][0-9], max [0-9]* ([1-9][0-9]* frames after the first 10 s)$' <<<"$(tail -n4 <<<"$report" | head -n1)"
printf '7.0 click 224 205\n' > "$work/select.txt"
fresh=$("$exe" --headless --save-dir "$work/fresh" --input "$work/select.txt" --print-screen 2>/dev/null | grep -c '^  LOCKED$')
carried=$("$exe" --headless --save-dir "$save" --input "$work/select.txt" --print-screen 2>/dev/null | grep -c '^  LOCKED$')
out="fresh $fresh, carried $carried"
check "level select locks all but level 1 on a fresh save" test "$fresh" -eq 99
check "level 2 opens after the bot completed level 1" test "$carried" -eq 98

# Bad scripts stop the run before it starts, with the file and the line.
for bad in 'x click 1 2' '1.0 click 2000 10' '1.0 key NoSuchKey' '1.0 hold W 0' '1.0 touch 1 sideways 5 5' \
           '1.0 jump' '1.0 text'; do
  run "# a comment
$bad
"
  err=$("$exe" --headless --input "$work/script.txt" 2>&1 >/dev/null)
  out="$bad: $err"
  check "bad script refused: $bad" test $status -eq 2
  check "bad script names its line: $bad" grep -q 'script.txt:2: ' <<<"$err"
done
out=$("$exe" --headless --input "$work/missing.txt" 2>&1); status=$?
check "a missing script is named" test $status -eq 2
check "a missing script is named" grep -q 'missing.txt' <<<"$out"
exit $fail
