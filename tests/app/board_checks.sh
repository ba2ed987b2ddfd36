#!/usr/bin/env bash
# The board server as a user starts it: refusals of a bad configuration, then one real exchange.
set -uo pipefail
board="$1"
dir=$(mktemp -d)
trap '[ "$pid" -gt 0 ] && kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
pid=0
fail() { echo "FAIL: $*"; exit 1; }

expect_refusal() { # expected-text args...
    local want="$1"; shift
    out=$(env -u IRONHULL_BOARD_KEY "$board" "$@" 2>&1); rc=$?
    [ "$rc" -eq 2 ] || fail "exit $rc for: $* ($out)"
    grep -q -- "$want" <<<"$out" || fail "no '$want' in: $out"
}
expect_refusal "are required" --host 127.0.0.1 --port 0
expect_refusal "at least 16 characters" --host 127.0.0.1 --port 0 --db "$dir/s.db"
expect_refusal "cannot read the key file" --host 127.0.0.1 --port 0 --db "$dir/s.db" --key-file "$dir/none"
expect_refusal "unknown option" --host 127.0.0.1 --port 0 --db "$dir/s.db" --verbose yes
printf 'short\n' >"$dir/short.key"
expect_refusal "at least 16 characters" --host 127.0.0.1 --port 0 --db "$dir/s.db" --key-file "$dir/short.key"
key="check-key-$(date +%s%N)"
printf '%s\n' "$key" >"$dir/board.key"
expect_refusal "cannot use the database" --host 127.0.0.1 --port 0 --db "$dir/no/such/dir/s.db" --key-file "$dir/board.key"
# A port of its own: ask the kernel for a free one through the server, then read it back.
"$board" --host 127.0.0.1 --port 0 --db "$dir/s.db" --key-file "$dir/board.key" >"$dir/out" 2>&1 &
pid=$!
for _ in $(seq 50); do grep -q listening "$dir/out" && break; sleep 0.1; done
port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$dir/out")
[ -n "$port" ] || fail "the server did not start: $(cat "$dir/out")"

request() { # the whole request, in printf -v form
    exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "no connection"
    printf '%s' "$req" >&3
    timeout 5 cat <&3
    exec 3>&-
}
body='name=Ada%20%26%20Co&score=42'
printf -v req 'POST /scores HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer %s\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s' "$key" "${#body}" "$body"
reply=$(request)
grep -q "^HTTP/1.1 201" <<<"$reply" || fail "add: $reply"
printf -v req 'GET /scores?limit=100 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n'
reply=$(request)
grep -q '{"scores":\[{"name":"Ada & Co","score":42}\]}' <<<"$reply" || fail "read: $reply"

kill -TERM "$pid"
wait "$pid"; rc=$?
[ "$rc" -eq 0 ] || fail "exit $rc after TERM"
pid=0
echo "board checks passed"
