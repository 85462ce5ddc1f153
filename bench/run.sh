#!/usr/bin/env bash
# Runs the benchmarks of the build directory and prints one table of the
# figures beside their targets; each benchmark's full output is kept in
# <build>/bench/*.out.
set -euo pipefail
build_dir=$(cd "${1:-build}" && pwd)
export KO_BUILD_DIR="$build_dir"
out="$build_dir/bench"
plugin="$build_dir/terraform-provider-korvaneombrix"

for b in startup_bench plan_roundtrip_bench codec_bench client_get_bench; do
  if [ -x "$out/$b" ]; then
    "$out/$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
      --benchmark_format=json >"$out/$b.json" 2>"$out/$b.err" || true
  fi
done
[ -x "$out/stall_bench" ] && "$out/stall_bench" >"$out/stall_bench.out" 2>&1 || true
# The apply/plan/destroy cycle with the real host against the emulator, at 50 and 500 users.
host="${KO_HOST_BIN:-}"
[ -n "$host" ] || host=$(bash "$(dirname "$0")/../scripts/install-host.sh" 2>/dev/null | tail -1) || true
if [ -x "$plugin" ] && [ -x "$build_dir/korvaneombrix-emulator" ] && [ -n "$host" ] && [ -x "$host" ]; then
  python3 "$(dirname "$0")/cycle_cpu.py" "$build_dir" "$host" >"$out/cycle_cpu.out" 2>"$out/cycle_cpu.err" || true
  # Digest sessions: requests per API call and plan wall time at 0 and 50 ms of service latency.
  python3 "$(dirname "$0")/digest_sessions.py" "$build_dir" "$host" 0 50 \
    >"$out/digest_sessions.out" 2>"$out/digest_sessions.err" || true
fi
stripped_bytes=0
if [ -x "$plugin" ]; then
  strip -o "$out/plugin.stripped" "$plugin" && stripped_bytes=$(stat -c %s "$out/plugin.stripped")
  rm -f "$out/plugin.stripped"
fi

python3 - "$out" "$stripped_bytes" <<'PY'
import json, os, sys
out, stripped = sys.argv[1], int(sys.argv[2])

def bench(name):
    try:
        with open(os.path.join(out, name + ".json")) as f:
            return json.load(f)["benchmarks"]
    except (OSError, ValueError, KeyError):
        return []

def median(rows, run, field="real_time"):
    for r in rows:
        if r.get("run_name") == run and r.get("aggregate_name") == "median":
            return r.get(field)
    for r in rows:  # a benchmark with fixed iterations has no aggregates
        if r.get("run_name", r.get("name")) == run:
            return r.get(field)
    return None

stall = {}
try:
    for line in open(os.path.join(out, "stall_bench.out")):
        k, _, v = line.rstrip("\n").partition("\t")
        stall[k] = v
except OSError:
    pass

cycle = {}
try:
    for line in open(os.path.join(out, "cycle_cpu.out")):
        k, _, v = line.rstrip("\n").partition("\t")
        cycle[k] = v
except OSError:
    pass

digest = {}
try:
    for line in open(os.path.join(out, "digest_sessions.out")):
        k, sep, v = line.rstrip("\n").partition("\t")
        if sep:
            digest[k] = v
except OSError:
    pass

def num(v):
    try:
        return float(v)
    except (TypeError, ValueError):
        return None

def ratio(key):
    small, big = num(cycle.get("u50_" + key)), num(cycle.get("u500_" + key))
    return big / small if small and big is not None else None

def speedup(latency):
    on, off = num(digest.get("l%d_on_plan_wall_s" % latency)), num(digest.get("l%d_off_plan_wall_s" % latency))
    return off / on if on and off is not None else None

startup = bench("startup_bench")
rss = median(startup, "BM_ResidentMemoryAfterGetSchema/iterations:5", "rss_kB")
rows = [
    ("max latency, 10,000 back-to-back PlanResourceChange (mTLS)", num(stall.get("back_to_back_max_ms")), "ms", "<= 5", lambda v: v <= 5),
    ("max latency, 10,000 calls spread over 10 s", num(stall.get("spread_max_ms")), "ms", "<= 5", lambda v: v <= 5),
    ("calls above 5 ms (back to back + spread)", (num(stall.get("back_to_back_over_5ms")) or 0) + (num(stall.get("spread_over_5ms")) or 0) if stall else None, "", "0", lambda v: v == 0),
    ("PlanResourceChange round trip minus a health check's", num(stall.get("plan_minus_health_us")), "us", "< 378 (Go plugin)", lambda v: v < 378),
    ("start-up to handshake line, mTLS (median)", median(startup, "BM_SpawnToHandshake/tls:1/manual_time"), "ms", "< 6", lambda v: v < 6),
    ("start-up to handshake line, plaintext (median)", median(startup, "BM_SpawnToHandshake/tls:0/manual_time"), "ms", "-", None),
    ("resident memory after GetProviderSchema", rss / 1024 if rss else None, "MiB", "< 9", lambda v: v < 9),
    ("binary size, stripped", stripped / 1048576 if stripped else None, "MiB", "< 17.9 (Go plugin)", lambda v: v < 17.9),
    ("plugin CPU, apply+plan+destroy, 10 entries / 50 users", num(cycle.get("u50_cycle_cpu_s")), "s", "< 0.57 (Go / 5)", lambda v: v < 0.57),
    ("plugin CPU, same cycle, 50 entries / 500 users", num(cycle.get("u500_cycle_cpu_s")), "s", "-", None),
    ("plugin CPU, 500 users vs 50 users", ratio("cycle_cpu_s"), "x", "<= 10 (linear)", lambda v: v <= 10),
    ("apply wall time, 50 users", num(cycle.get("u50_apply_wall_s")), "s", "-", None),
    ("apply wall time, 500 users", num(cycle.get("u500_apply_wall_s")), "s", "-", None),
    ("apply wall time, 500 users vs 50 users", ratio("apply_wall_s"), "x", "<= 10 (linear)", lambda v: v <= 10),
    ("plan wall time, 50 users", num(cycle.get("u50_plan_wall_s")), "s", "-", None),
    ("plan wall time, 500 users", num(cycle.get("u500_plan_wall_s")), "s", "-", None),
    ("plan wall time, 500 users vs 50 users", ratio("plan_wall_s"), "x", "<= 10 (linear)", lambda v: v <= 10),
    ("HTTP requests per API call, digest sessions, 50 ms latency", num(digest.get("l50_on_requests_per_call")), "", "<= 1.05", lambda v: v <= 1.05),
    ("HTTP requests per API call, sessions off", num(digest.get("l50_off_requests_per_call")), "", "-", None),
    ("plan wall time, sessions on vs off, 50 ms latency", speedup(50), "x", ">= 1.8", lambda v: v >= 1.8),
    ("most connections open to the service at once (500 users)", num(cycle.get("u500_max_conns")), "", "<= 10 (host parallelism)", lambda v: v <= 10),
]
print(f"{'figure':58s} {'value':>10s}  {'unit':4s} {'target':20s} verdict")
for name, value, unit, target, ok in rows:
    if value is None:
        shown, verdict = "-", "not measured"
    else:
        shown = f"{value:.3f}" if value < 10 else f"{value:.1f}"
        verdict = "" if ok is None else ("met" if ok(value) else "MISSED")
    print(f"{name:58s} {shown:>10s}  {unit:4s} {target:20s} {verdict}")
if stall.get("back_to_back_slow_calls", "-") != "-" or stall.get("spread_slow_calls", "-") != "-":
    print("slow calls (s since start:ms):", stall.get("back_to_back_slow_calls"), "|", stall.get("spread_slow_calls"))
PY
