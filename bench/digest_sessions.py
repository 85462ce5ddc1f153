#!/usr/bin/env python3
"""Digest sessions at real latency: refresh and plan of a 40-object configuration.

Applies 20 projects, each with a whitelist of two entries, through the real host against the
emulator (HTTPS, keep-alive), then runs `plan` (which refreshes every object first) at each
latency given (emulator --latency-ms, set through its control API) with digest sessions on,
off (KORVANE_OMBRIX_DIGEST_SESSIONS=0), and on against an emulator that refuses nonce reuse.
From the emulator's journal of each plan: HTTP requests per API call (a call is one request
that was not a 401), requests sent without credentials, and TLS handshakes (distinct client
ports: one connection, one handshake). Prints one tab-separated line per figure (plan wall
time: the median of KO_BENCH_REPEATS plans, default 3) and a Markdown table.

usage: digest_sessions.py BUILD_DIR HOST_BIN [LATENCY_MS ...]   (default 0 50)
"""
import json
import os
import queue
import shutil
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

PLUGIN = "terraform-provider-korvaneombrix"
SOURCE = "example.com/korvane/korvaneombrix"
REPEATS = int(os.environ.get("KO_BENCH_REPEATS", "3"))
PUB, PRIV = "bench-public-key", "bench-private-0123456789abcdef"

CONFIG = """
terraform {
  required_providers {
    korvaneombrix = { source = "%(source)s" }
  }
}

resource "korvaneombrix_project" "p" {
  count  = 20
  name   = "session-bench-${count.index}"
  org_id = "5f0a0d0e0c0b0a0908070605"
}

resource "korvaneombrix_project_ip_whitelist" "w" {
  count      = 20
  project_id = korvaneombrix_project.p[count.index].id
  whitelist {
    cidr_block = "10.${count.index}.0.0/16"
    comment    = "bench"
  }
  whitelist {
    ip_address = "192.0.2.${count.index + 1}"
    comment    = "bench host"
  }
}
"""

MODES = (
    ("on", {}, True),
    ("off", {"KORVANE_OMBRIX_DIGEST_SESSIONS": "0"}, True),
    ("on, no reuse", {}, False),  # the emulator refuses every reused nonce
)


class Emulator:
    def __init__(self, binary, work):
        self.cert = os.path.join(work, "emulator.pem")
        args = [binary, "--addr", "127.0.0.1:0", "--public-key", PUB, "--private-key", PRIV,
                "--tls", "--tls-cert-out", self.cert, "--keep-alive", "--quiet"]
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE,
                                     stderr=open(os.path.join(work, "emulator.log"), "w"), text=True)
        lines = queue.Queue()
        threading.Thread(target=lambda: lines.put(self.proc.stdout.readline()), daemon=True).start()
        self.url = lines.get(timeout=20).strip()
        threading.Thread(target=lambda: [None for _ in self.proc.stdout], daemon=True).start()
        self.root = self.url[: -len("api/ombrix/v1.0/")]
        self.tls = ssl.create_default_context(cafile=self.cert)

    def control(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.root + "__control/" + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=30, context=self.tls) as r:
            return json.load(r)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def host_env(work, emu):
    bindir = os.path.join(work, "bin")
    os.makedirs(bindir, exist_ok=True)
    os.symlink(os.path.join(BUILD, PLUGIN), os.path.join(bindir, PLUGIN))
    cli = os.path.join(work, "cli.tfrc")
    with open(cli, "w") as f:
        f.write('provider_installation {\n  dev_overrides {\n    "%s" = "%s"\n  }\n}\n' % (SOURCE, bindir))
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("TF_") and k not in ("OQ_LOG", "KORVANE_OMBRIX_DIGEST_SESSIONS")}
    env.update(TF_CLI_CONFIG_FILE=cli, TF_IN_AUTOMATION="1", TF_INPUT="0", CHECKPOINT_DISABLE="1",
               KORVANE_OMBRIX_PUBLIC_KEY=PUB, KORVANE_OMBRIX_PRIVATE_KEY=PRIV,
               KORVANE_OMBRIX_BASE_URL=emu.url, SSL_CERT_FILE=emu.cert)
    return env


def run(host, argv, cfg, env, ok=(0,)):
    t0 = time.monotonic()
    p = subprocess.run([host] + argv, cwd=cfg, env=env, capture_output=True, text=True, timeout=900)
    wall = time.monotonic() - t0
    if p.returncode not in ok:
        sys.stderr.write("%s failed (%d):\n%s\n%s\n" % (argv[0], p.returncode, p.stdout[-3000:],
                                                     p.stderr[-3000:]))
        raise SystemExit(1)
    return wall


def figures(journal):
    api = [r for r in journal if r.get("path", "").startswith("/api/")]
    refused = sum(1 for r in api if r.get("status") == 401)
    calls = len(api) - refused
    return {
        "requests": len(api),
        "calls": calls,
        "requests_per_call": len(api) / calls if calls else 0.0,
        "bare": sum(1 for r in api if "digest" not in r),
        "handshakes": len({r.get("clientPort") for r in api}),
    }


def main():
    global BUILD
    BUILD, host = os.path.abspath(sys.argv[1]), sys.argv[2]
    latencies = [int(x) for x in sys.argv[3:]] or [0, 50]
    work = tempfile.mkdtemp(prefix="session-bench-")
    emu = Emulator(os.path.join(BUILD, "korvaneombrix-emulator"), work)
    rows = []
    try:
        cfg = os.path.join(work, "cfg")
        os.makedirs(cfg)
        with open(os.path.join(cfg, "main.tf"), "w") as f:
            f.write(CONFIG % {"source": SOURCE})
        env = host_env(work, emu)
        run(host, ["apply", "-auto-approve", "-no-color"], cfg, env)
        for latency in latencies:
            emu.control("PUT", "latency", {"ms": latency})
            for name, extra, reuse in MODES:
                emu.control("PUT", "digest", {"reuse": reuse})
                walls, seen = [], None
                for _ in range(REPEATS):
                    emu.control("DELETE", "journal")
                    walls.append(run(host, ["plan", "-no-color", "-detailed-exitcode"], cfg,
                                     dict(env, **extra)))
                    seen = figures(emu.control("GET", "journal")["requests"])
                seen["plan_wall_s"] = statistics.median(walls)
                rows.append((latency, name, seen))
                key = "l%d_%s" % (latency, name.replace(", ", "_").replace(" ", "_"))
                for k, v in seen.items():
                    print("%s_%s\t%s" % (key, k, ("%.3f" % v) if isinstance(v, float) else v),
                          flush=True)
        emu.control("PUT", "latency", {"ms": 0})
        emu.control("PUT", "digest", {"reuse": True})
        run(host, ["destroy", "-auto-approve", "-no-color"], cfg, env)
    finally:
        emu.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("\n| latency | sessions | API calls | requests | requests per call | sent bare | "
          "TLS handshakes | plan wall (s) |")
    print("|---|---|---|---|---|---|---|---|")
    for latency, name, s in rows:
        print("| %d ms | %s | %d | %d | %.2f | %d | %d | %.2f |" % (
            latency, name, s["calls"], s["requests"], s["requests_per_call"], s["bare"],
            s["handshakes"], s["plan_wall_s"]))
    for latency in latencies:
        by = {name: s for l, name, s in rows if l == latency}
        if by.get("on") and by.get("off"):
            print("plan at %d ms: %.2fx faster with sessions" % (
                latency, by["off"]["plan_wall_s"] / by["on"]["plan_wall_s"]))


if __name__ == "__main__":
    main()
