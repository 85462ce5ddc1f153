#!/usr/bin/env python3
"""Plugin CPU and wall time over apply, plan and destroy with the real host.

Runs a project with W whitelist entries and U database users against the
emulator (with --keep-alive) for each size given, sums the CPU of every plugin
process the host starts (each runs under /usr/bin/time through a wrapper named
like the plugin in dev_overrides), and samples the established connections to
the emulator's port during each step. Prints one tab-separated line per figure (medians of
KO_BENCH_REPEATS cycles, default 3; connections: the most seen in any).
KO_BENCH_PERF=DIR records every plugin process with perf into DIR instead of timing it.

usage: cycle_cpu.py BUILD_DIR HOST_BIN [USERS:ENTRIES ...]   (default 50:10 500:50)
"""
import os
import queue
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PLUGIN = "terraform-provider-korvaneombrix"
SOURCE = "example.com/korvane/korvaneombrix"
REPEATS = int(os.environ.get("KO_BENCH_REPEATS", "3"))  # medians over this many cycles
PUB, PRIV = "bench-public-key", "bench-private-0123456789abcdef"

CONFIG = """
terraform {
  required_providers {
    korvaneombrix = { source = "%(source)s" }
  }
}

resource "korvaneombrix_project" "p" {
  name   = "cycle-bench"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_project_ip_whitelist" "w" {
  project_id = korvaneombrix_project.p.id
  dynamic "whitelist" {
    for_each = range(%(entries)d)
    content {
      cidr_block = "10.${whitelist.value}.0.0/16"
      comment    = "entry ${whitelist.value}"
    }
  }
}

resource "korvaneombrix_database_user" "u" {
  count         = %(users)d
  project_id    = korvaneombrix_project.p.id
  username      = "user-${count.index}"
  password      = "bench-Passw0rd-${count.index}"
  database_name = "admin"
  roles {
    role_name     = "readWrite"
    database_name = "orders"
  }
  roles {
    role_name       = "read"
    database_name   = "catalog"
    collection_name = "products"
  }
}
"""


def start_emulator(binary, log):
    args = [binary, "--addr", "127.0.0.1:0", "--public-key", PUB, "--private-key", PRIV,
            "--keep-alive", "--quiet"]
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=log, text=True)
    lines = queue.Queue()
    threading.Thread(target=lambda: lines.put(proc.stdout.readline()), daemon=True).start()
    url = lines.get(timeout=20).strip()
    threading.Thread(target=lambda: [None for _ in proc.stdout], daemon=True).start()
    return proc, url


class ConnSampler:
    """Most established connections to the emulator's port seen at once."""

    def __init__(self, port):
        self.port, self.most, self.stop = port, 0, threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop.is_set():
            out = subprocess.run(["ss", "-Htn", "state", "established", "( sport = :%d )" % self.port],
                                 capture_output=True, text=True).stdout
            self.most = max(self.most, len([l for l in out.splitlines() if l.strip()]))
            time.sleep(0.01)

    def finish(self):
        self.stop.set()
        self.thread.join()
        return self.most


def cpu_of(times_file):
    total = 0.0
    try:
        for line in open(times_file):
            parts = line.split()
            if len(parts) == 2:
                total += float(parts[0]) + float(parts[1])
    except OSError:
        pass
    return total


def run_size(build, host, users, entries, work):
    d = os.path.join(work, "u%d" % users)
    os.makedirs(os.path.join(d, "bin"), exist_ok=True)
    os.makedirs(os.path.join(d, "cfg"), exist_ok=True)
    times = os.path.join(d, "times")
    wrapper = os.path.join(d, "bin", PLUGIN)
    prefix = '/usr/bin/time -a -o "$KO_BENCH_TIMES" -f "%U %S"'
    if os.environ.get("KO_BENCH_PERF"):
        prefix = 'perf record -q -F 2000 -g -o "%s/perf.$$.data" --' % os.environ["KO_BENCH_PERF"]
    with open(wrapper, "w") as f:
        f.write('#!/bin/sh\nexec %s "%s" "$@"\n' % (prefix, os.path.join(build, PLUGIN)))
    os.chmod(wrapper, 0o755)
    cli = os.path.join(d, "cli.tfrc")
    with open(cli, "w") as f:
        f.write('provider_installation {\n  dev_overrides {\n    "%s" = "%s"\n  }\n}\n'
                % (SOURCE, os.path.join(d, "bin")))
    with open(os.path.join(d, "cfg", "main.tf"), "w") as f:
        f.write(CONFIG % {"source": SOURCE, "users": users, "entries": entries})
    emu, url = start_emulator(os.path.join(build, "korvaneombrix-emulator"),
                              open(os.path.join(d, "emulator.log"), "w"))
    port = int(url.split("//", 1)[1].split("/", 1)[0].rsplit(":", 1)[1])
    env = {k: v for k, v in os.environ.items() if not k.startswith("TF_") and k != "OQ_LOG"}
    env.update(TF_CLI_CONFIG_FILE=cli, TF_IN_AUTOMATION="1", TF_INPUT="0", CHECKPOINT_DISABLE="1",
               KORVANE_OMBRIX_PUBLIC_KEY=PUB, KORVANE_OMBRIX_PRIVATE_KEY=PRIV,
               KORVANE_OMBRIX_BASE_URL=url, KO_BENCH_TIMES=times)
    res = {}
    try:
        for step, argv in (("apply", ["apply", "-auto-approve", "-no-color"]),
                           ("plan", ["plan", "-no-color", "-detailed-exitcode"]),
                           ("destroy", ["destroy", "-auto-approve", "-no-color"])):
            before = cpu_of(times)
            sampler = ConnSampler(port)
            t0 = time.monotonic()
            p = subprocess.run([host] + argv, cwd=os.path.join(d, "cfg"), env=env,
                               capture_output=True, text=True, timeout=900)
            wall = time.monotonic() - t0
            conns = sampler.finish()
            if p.returncode not in (0,):
                sys.stderr.write("%s failed (%d):\n%s\n%s\n" % (step, p.returncode, p.stdout[-3000:],
                                                             p.stderr[-3000:]))
                raise SystemExit(1)
            time.sleep(0.2)  # the last plugin's time line lands after the host exits
            res[step] = (wall, cpu_of(times) - before, conns)
    finally:
        emu.terminate()
        emu.wait()
    return res


def main():
    build, host = os.path.abspath(sys.argv[1]), sys.argv[2]
    sizes = [tuple(int(x) for x in s.split(":")) for s in (sys.argv[3:] or ["50:10", "500:50"])]
    work = tempfile.mkdtemp(prefix="cycle-bench-")
    try:
        for users, entries in sizes:
            runs = [run_size(build, host, users, entries, os.path.join(work, "r%d" % i))
                    for i in range(REPEATS)]
            for step in runs[0]:
                wall = statistics.median(r[step][0] for r in runs)
                cpu = statistics.median(r[step][1] for r in runs)
                print("u%d_%s_wall_s\t%.3f" % (users, step, wall))
                print("u%d_%s_cpu_s\t%.3f" % (users, step, cpu))
            print("u%d_cycle_cpu_s\t%.3f" % (users, statistics.median(
                sum(s[1] for s in r.values()) for r in runs)))
            print("u%d_max_conns\t%d" % (users, max(s[2] for r in runs for s in r.values())),
                  flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
