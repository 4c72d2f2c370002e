#!/usr/bin/env bash
# Sources build-env under each caller's options and checks what the tests then run with: the caller's options stay
# as given, ours are added where the caller named none.
set -u
build_env="$1"
checks=0
failures=0
check() {  # variable, caller's value ("-" for unset), expected value
  local got
  checks=$((checks + 1))
  got=$(
    unset "$1"
    [ "$2" = "-" ] || export "$1=$2"
    cd "$(dirname "$build_env")/.." && source "$build_env" && printf '%s' "${!1}"
  )
  if [ "$got" != "$3" ]; then
    echo "FAILED: $1 from '$2': got '$got', want '$3'"
    failures=$((failures + 1))
  fi
}
ours=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
check ASAN_OPTIONS - "$ours"
check ASAN_OPTIONS "" "$ours"
check ASAN_OPTIONS detect_leaks=0 detect_leaks=0:abort_on_error=0:intercept_tls_get_addr=0
check ASAN_OPTIONS "verbosity=1:" "verbosity=1:$ours"
check ASAN_OPTIONS "log_path=/tmp/x abort_on_error=1" "log_path=/tmp/x abort_on_error=1:detect_leaks=1:intercept_tls_get_addr=0"
check ASAN_OPTIONS intercept_tls_get_addr=1,fast_unwind_on_malloc=0 \
  intercept_tls_get_addr=1,fast_unwind_on_malloc=0:detect_leaks=1:abort_on_error=0
check UBSAN_OPTIONS halt_on_error=0 halt_on_error=0:print_stacktrace=1
check TSAN_OPTIONS history_size=4 history_size=4:halt_on_error=1:second_deadlock_stack=1
echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
