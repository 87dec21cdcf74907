# Jobs a script runs beside its own stages. Source it after common.sh; do not run it.
#   beside_start NAME LOG COMMAND [ARGS...]   starts COMMAND in the background, its output to LOG
#   beside_finish NAME LABEL [quiet]          waits for it, prints LABEL's time and (unless quiet) LOG,
#                                             and returns COMMAND's exit status
# Each job runs in a process group of its own, ended with everything it started when the script ends
# first. It stays in the script's session: where the kernel groups processes by session for
# scheduling, a session of its own would take its share of the cores whatever its niceness.

BESIDE_PIDS=()

beside_start() {
  local name="$1" log="$2"; shift 2
  rm -f "$log.status"
  # The job writes its exit status and its time in seconds beside its log when it ends.
  # Job control gives the job a process group of its own, led by it.
  set -m
  bash -c 'start=$(date +%s); status=0; "${@:2}" || status=$?
    echo "$status $(( $(date +%s) - start ))" >"$1.status"; exit "$status"' beside "$log" "$@" \
    >"$log" 2>&1 </dev/null &
  set +m
  BESIDE_PIDS+=("$!")
  printf -v "BESIDE_PID_$name" '%s' "$!"
  printf -v "BESIDE_LOG_$name" '%s' "$log"
}

beside_finish() {
  local name="$1" label="$2" quiet="${3:-}"
  local pid_var="BESIDE_PID_$name" log_var="BESIDE_LOG_$name"
  local pid="${!pid_var}" log="${!log_var}"
  wait "$pid" || true
  local status="no" seconds="?"
  if [ -f "$log.status" ]; then read -r status seconds <"$log.status"; fi
  [ -n "$quiet" ] || cat "$log"
  printf '== %s took %ss beside the other stages (log: %s)\n' "$label" "$seconds" "$log"
  [ "$status" = 0 ]
}

beside_end_all() {
  local pid
  for pid in "${BESIDE_PIDS[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}
trap beside_end_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
