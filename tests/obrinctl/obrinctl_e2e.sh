#!/bin/bash
# End-to-end tests of obrinctl against a stand-in daemon (fake_obrin.py) on
# sockets in a temporary directory, and of the boot.d links.
. "$SRC_DIR/tests/lib/e2e.sh"
umask 022
FAKE="$SRC_DIR/tests/obrinctl/fake_obrin.py"

# start_daemon SOCKET LOGDIR [close-before-read]
start_daemon() {
  local i
  mkdir -p "$2"
  python3 "$FAKE" "$@" 2>>"$T/.daemon.err" &
  E2E_PIDS+=($!)
  for i in $(seq 1 100); do
    [ -S "$1" ] && return 0
    sleep 0.05
  done
  echo "daemon on $1 did not start" >&2
  exit 1
}

nreq() {
  local f=("$1"/*)
  [ -e "${f[0]}" ] && echo "${#f[@]}" || echo 0
}

# exact WHAT EXPECTED_TEXT FILE: byte-for-byte comparison (trailing newlines count)
exact() {
  printf '%s' "$2" >"$T/.want"
  cmp -s "$T/.want" "$3" || {
    fail "$1"
    printf -- '--- expected\n%s\n--- actual\n%s\n---\n' "$(od -c "$T/.want")" "$(od -c "$3")" >&2
  }
}

# case_run LOGDIR WANT_RC WANT_OUT WANT_ERR WANT_REQUEST ARGS...
# Runs obrinctl with ARGS; compares its exit status, standard output and
# standard error byte for byte. WANT_REQUEST is the exact request the daemon
# must have received (read up to the client's half-close), or "-" for no
# connection at all. A WANT_OUT of the form @FILE compares with that file.
case_run() {
  local log=$1 rc=$2 out=$3 err=$4 req=$5
  shift 5
  local before after what="obrinctl $*"
  before=$(nreq "$log")
  "$OBRINCTL" "$@" >"$T/.o" 2>"$T/.e" </dev/null
  local got=$?
  expect_eq "exit status of: $what" "$rc" "$got"
  if [ "${out:0:1}" = @ ]; then
    cmp -s "${out:1}" "$T/.o" || fail "stdout of: $what (differs from ${out:1})"
  else
    exact "stdout of: $what" "$out" "$T/.o"
  fi
  exact "stderr of: $what" "$err" "$T/.e"
  after=$(nreq "$log")
  if [ "$req" = - ]; then
    expect_eq "no connection for: $what" "$before" "$after"
  else
    expect_eq "one connection for: $what" "$((before + 1))" "$after"
    if [ -f "$log/req.$after" ]; then
      exact "request of: $what" "$req" "$log/req.$after"
    else
      fail "request of $what not ended by a half-close"
    fi
  fi
}

SOCK="$T/obrin.sock"
LOG="$T/log"
start_daemon "$SOCK" "$LOG"
HELP=$'obrinctl v0.1.0\nusage: obrinctl [-s socket] [-c service-dir] command [args]\n  start|stop|restart <service>\n  status|describe|is-started|is-stopped <service>\n  list\n  enable|disable <service>     boot autostart via boot.d\n  halt|reboot|poweroff\n  ping\n'
for i in $(seq 0 199); do printf 'service-%03d running\n' "$i"; done >"$T/big_list"
[ "$(stat -c %s "$T/big_list")" -gt 1024 ] || fail "list reply must exceed 1024 bytes"

# --- commands that talk to the daemon: rc, stdout, stderr, request ---
S=(-s "$SOCK")
case_run "$LOG" 0 $'pong\n' '' 'ping' "${S[@]}" ping
case_run "$LOG" 0 '' '' 'start web' "${S[@]}" start web
case_run "$LOG" 0 '' '' 'stop web' "${S[@]}" stop web
case_run "$LOG" 0 '' '' 'restart web' "${S[@]}" restart web
case_run "$LOG" 1 '' $'obrinctl: start bad: error: bad failed to start\n' 'start bad' "${S[@]}" start bad
case_run "$LOG" 1 '' $'obrinctl: stop bad: not running\n' 'stop bad' "${S[@]}" stop bad
case_run "$LOG" 0 $'running since boot\n' '' 'status web' "${S[@]}" status web
case_run "$LOG" 1 '' $'obrinctl: status bad: no such service\nreally\n' 'status bad' "${S[@]}" status bad
case_run "$LOG" 1 '' 'obrinctl: status silent: ' 'status silent' "${S[@]}" status silent
case_run "$LOG" 0 $'web: the web server\nexec /usr/bin/web' '' 'describe web' "${S[@]}" describe web
case_run "$LOG" 0 '' '' 'describe silent' "${S[@]}" describe silent
case_run "$LOG" 0 $'unknown request\n' '' 'describe nosuch' "${S[@]}" describe nosuch
case_run "$LOG" 0 '' '' 'is-started web' "${S[@]}" is-started web
case_run "$LOG" 1 '' '' 'is-stopped web' "${S[@]}" is-stopped web
case_run "$LOG" 1 '' '' 'is-started bad' "${S[@]}" is-started bad
case_run "$LOG" 0 "@$T/big_list" '' 'list' "${S[@]}" list
case_run "$LOG" 0 '' '' 'halt' "${S[@]}" halt
case_run "$LOG" 1 '' '' 'reboot' "${S[@]}" reboot
case_run "$LOG" 0 '' '' 'poweroff' "${S[@]}" poweroff
# a service word after a command that takes none is ignored
case_run "$LOG" 0 '' '' 'halt' "${S[@]}" halt now
case_run "$LOG" 0 $'pong\n' '' 'ping' "${S[@]}" ping extra -s /nonexistent
# -V and -c after the command word are plain service names
case_run "$LOG" 1 '' $'obrinctl: status -V: unknown request\n' 'status -V' "${S[@]}" status -V
case_run "$LOG" 1 '' $'obrinctl: start -c: unknown request\n' 'start -c' "${S[@]}" start -c
# front options: the last value wins, -c before -s is fine
case_run "$LOG" 0 $'pong\n' '' 'ping' -s /nonexistent -c "$T/svc" -s "$SOCK" ping

# --- odd service names go out byte for byte, never crash ---
case_run "$LOG" 1 '' $'obrinctl: start : unknown request\n' 'start ' "${S[@]}" start ''
case_run "$LOG" 1 '' $'obrinctl: start a b: unknown request\n' 'start a b' "${S[@]}" start 'a b'
case_run "$LOG" 1 '' $'obrinctl: stop x\ny: unknown request\n' $'stop x\ny' "${S[@]}" stop $'x\ny'
case_run "$LOG" 1 '' $'obrinctl: start \xff\x01%s%n: unknown request\n' $'start \xff\x01%s%n' "${S[@]}" start $'\xff\x01%s%n'
LONG=$(head -c 100000 /dev/zero | tr '\0' s)
case_run "$LOG" 0 $'unknown request\n' '' "describe $LONG" "${S[@]}" describe "$LONG"

# exhausted memory while collecting a reply ends the run cleanly (not under
# the address sanitizer, which needs far more address space)
if ! grep -q '^VORKA_SANITIZE:BOOL=ON' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null; then
  (ulimit -v 40000 && exec "$OBRINCTL" -s "$SOCK" describe huge) >"$T/.o" 2>"$T/.e"
  expect_eq "exit status when out of memory" 1 "$?"
  exact "stderr when out of memory" $'obrin: out of memory\n' "$T/.e"
  exact "stdout when out of memory" '' "$T/.o"
fi

# output that cannot be written is a failure, never a silent success
for args in "-V" "-s $SOCK list" "-s $SOCK ping"; do
  # shellcheck disable=SC2086
  "$OBRINCTL" $args >/dev/full 2>"$T/.e"
  expect_eq "exit status of obrinctl $args >/dev/full" 1 "$?"
  exact "stderr of obrinctl $args >/dev/full" $'obrin: cannot write output: No space left on device\n' "$T/.e"
done

# --- usage errors: status 2, no connection ---
for c in start stop restart status describe is-started is-stopped enable disable; do
  case_run "$LOG" 2 '' "usage: obrinctl $c <service>"$'\n' - "${S[@]}" "$c"
done
case_run "$LOG" 2 "$HELP" '' - "${S[@]}"
case_run "$LOG" 2 "$HELP" '' -
case_run "$LOG" 2 "$HELP" '' - -s
case_run "$LOG" 2 "$HELP" '' - -c "$T/svc" -s
case_run "$LOG" 2 "$HELP" '' - "${S[@]}" frobnicate web
case_run "$LOG" 2 "$HELP" '' - "${S[@]}" PING
case_run "$LOG" 0 "$HELP" '' - "${S[@]}" -h
case_run "$LOG" 0 "$HELP" '' - --help status
case_run "$LOG" 0 $'obrinctl v0.1.0\n' '' - -c "$T/svc" -V
case_run "$LOG" 0 $'obrinctl v0.1.0\n' '' - "${S[@]}" --version ping

# --- connection failures: "obrin: cannot connect to ...", status 1 ---
python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$T/dead.sock"
: >"$T/plain"
case_run "$LOG" 1 '' "obrin: cannot connect to $T/none.sock: No such file or directory"$'\n' - -s "$T/none.sock" ping
case_run "$LOG" 1 '' "obrin: cannot connect to $T/dead.sock: Connection refused"$'\n' - -s "$T/dead.sock" list
case_run "$LOG" 1 '' "obrin: cannot connect to $T/plain: Connection refused"$'\n' - -s "$T/plain" status web
case_run "$LOG" 1 '' $'obrin: cannot connect to : No such file or directory\n' - -s '' ping

# --- a socket path longer than the address field is refused, never cut ---
# A daemon listens on the 107-byte prefix of a longer path: a cut path would
# reach it.
P107="$T/$(printf 'a%.0s' $(seq 1 $((107 - ${#T} - 1))))"
[ "${#P107}" -eq 107 ] || fail "P107 has ${#P107} bytes"
start_daemon "$P107" "$T/log107"
case_run "$T/log107" 0 $'pong\n' '' 'ping' -s "$P107" ping
case_run "$T/log107" 1 '' "obrin: cannot connect to ${P107}b: File name too long"$'\n' - -s "${P107}b" ping
case_run "$T/log107" 1 '' "obrin: cannot connect to ${P107}bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb: File name too long"$'\n' - -s "${P107}bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb" start web

# --- a daemon that closes before reading: status 1, silent, no SIGPIPE ---
start_daemon "$T/closer.sock" "$T/logc" close-before-read
for c in ping halt is-started; do
  for i in 1 2 3; do
    run "$OBRINCTL" -s "$T/closer.sock" $c web
    expect_eq "exit status of $c against a closing daemon" 1 "$RC"
    expect_eq "stdout of $c against a closing daemon" '' "$OUT"
    expect_eq "stderr of $c against a closing daemon" '' "$ERR"
  done
done

# --- enable / disable: boot.d links, no daemon contact ---
SVC="$T/etc/obrin.d"
NOSOCK=(-s "$T/none.sock" -c "$SVC")
case_run "$LOG" 0 '' '' - "${NOSOCK[@]}" enable web
expect_eq "link target" "../web" "$(readlink "$SVC/boot.d/web")"
expect_eq "boot.d mode" "755" "$(stat -c %a "$SVC/boot.d")"
expect_eq "service dir mode" "755" "$(stat -c %a "$SVC")"
ino=$(stat -c %i "$SVC/boot.d/web")
case_run "$LOG" 0 '' '' - "${NOSOCK[@]}" enable web
expect_eq "second enable leaves the link alone" "$ino" "$(stat -c %i "$SVC/boot.d/web")"
echo keep >"$SVC/boot.d/db"
case_run "$LOG" 0 '' '' - "${NOSOCK[@]}" enable db
expect_eq "enable over an existing file leaves it" keep "$(cat "$SVC/boot.d/db")"
case_run "$LOG" 0 '' '' - "${NOSOCK[@]}" disable web
[ -e "$SVC/boot.d/web" ] || [ -L "$SVC/boot.d/web" ] && fail "disable left the link"
case_run "$LOG" 0 '' '' - "${NOSOCK[@]}" disable web
case_run "$LOG" 0 '' '' - "${NOSOCK[@]}" disable never-enabled
# a dangling target is fine: the service need not exist
case_run "$LOG" 0 '' '' - -c "$SVC/" enable ghost
expect_eq "link under a trailing-slash dir" "../ghost" "$(readlink "$SVC/boot.d/ghost")"
# relative service directory
(cd "$T" && "$OBRINCTL" -c rel/svc enable web) || fail "enable with a relative service dir"
expect_eq "relative link" "../web" "$(readlink "$T/rel/svc/boot.d/web")"
mkdir "$SVC/boot.d/adir"
case_run "$LOG" 1 '' "obrin: unlink $SVC/boot.d/adir: Is a directory"$'\n' - "${NOSOCK[@]}" disable adir
[ -d "$SVC/boot.d/adir" ] || fail "disable removed a directory"
# service directories that cannot be created
case_run "$LOG" 1 '' "obrin: cannot create $T/plain: File exists"$'\n' - -c "$T/plain/svc" enable web
mkdir -p "$T/svc2" && : >"$T/svc2/boot.d"
case_run "$LOG" 1 '' "obrin: cannot create $T/svc2/boot.d: File exists"$'\n' - -c "$T/svc2" enable web
case_run "$LOG" 1 '' "obrin: cannot create $T/svc2/boot.d: File exists"$'\n' - -c "$T/svc2" disable web
# names that would put or remove a link outside boot.d are refused
echo unit >"$SVC/web"
for bad in ../web ../../x '' . .. a/b; do
  for c in enable disable; do
    case_run "$LOG" 2 '' "obrin: invalid service name '$bad'"$'\n' - "${NOSOCK[@]}" $c "$bad"
  done
done
expect_eq "the service file survives" unit "$(cat "$SVC/web")"

e2e_done
