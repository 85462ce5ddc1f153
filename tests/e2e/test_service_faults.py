#!/usr/bin/env python3
"""Service faults met through the real host: for each case of the table a fault is armed in the
emulator, one host command meets it, and then:
  - the command reports a clear message (the texts of the case) and the host saw no crash;
  - the state holds every object that exists at the service (read through its admin API);
  - with the fault gone, an apply converges, a plan shows no changes, and destroy empties the
    service.

Cases run in parallel, each with its own emulator and work directory.

Exit status: 0 passed, 1 failed, 77 skipped (only with KO_E2E_SKIP=1)."""

import argparse
import base64
import concurrent.futures
import json
import os
import re
import signal
import subprocess
import sys
import time
import traceback
import urllib.request

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_e2e  # noqa: E402

CONFIG_DIR = "tests/e2e/configs/service-faults"
COMMON = ["-no-color", "-input=false"]
PROJECT = "groups/" + "?" * 24  # a project's own path, not those below it
USERS = "groups/*/databaseUsers"
USER = USERS + "/*"
CLUSTER = "groups/*/clusters/waits"
HTML_500 = {"status": 500, "contentType": "text/html",
            "body": "<html><head><title>502 Bad Gateway</title></head>"
                    "<body><h1>Bad Gateway</h1><hr>proxy</body></html>"}
CHALLENGE = ('Digest realm="Korvane Ombrix Public API", domain="", '
             'nonce="0123456789abcdef0123456789abcdef", algorithm=MD5, qop="auth"')
REFUSED = {"action": "respond", "status": 401, "beforeAuth": True, "count": -1,
           "headers": {"WWW-Authenticate": CHALLENGE},
           "json": {"error": 401, "errorCode": "USER_UNAUTHORIZED", "reason": "Unauthorized",
                    "detail": "The key was revoked.", "parameters": []}}
SECOND_PASSWORD = ["-var", "password=faults-second-Pw8"]
WITH_CLUSTER = ["-var", "with_cluster=true"]
# What the host prints when the plugin crashed or stopped answering.
CRASH = re.compile(r"panic:|plugin did not respond|plugin encountered an error|crash|SIGSEGV|"
                   r"SIGABRT|rpc error: code = Unavailable", re.IGNORECASE)

# name: the case; setup: a fault-free apply first; faults: armed before the apply that meets
# them (with `vars`); exit: its expected codes; says: patterns its output must hold; logs:
# patterns the plugin's log must hold; max_output: a bound on the output's length; pending: the
# plan right after must still show changes (a failed update kept the prior state); forget: an
# address dropped from the state after setup, the object staying at the service; interrupt:
# Ctrl-C once the journal shows the request (method, path) under way. An import command named
# by the message is followed before the converging apply. Long waits first: they set the wall
# time.
CASES = [
    dict(name="reset-during-cluster-wait", vars=WITH_CLUSTER,
         faults=[{"method": "GET", "path": CLUSTER, "action": "reset", "count": 4}],
         exit=(0,), logs=[r"reset by peer"]),
    dict(name="404-during-cluster-wait", vars=WITH_CLUSTER,
         faults=[{"method": "GET", "path": CLUSTER, "status": 404,
                  "json": {"error": 404, "errorCode": "CLUSTER_NOT_FOUND", "reason": "Not Found",
                           "detail": "No cluster named waits.", "parameters": []}}],
         exit=(1,), says=[r"cluster", r"DELETED"]),
    dict(name="ctrl-c-slow-update", setup=True, vars=SECOND_PASSWORD, interrupt=("PATCH", USER),
         faults=[{"method": "PATCH", "path": USER, "action": "delay", "delayMs": 60000}],
         says=[r"interrupted"], pending=True),
    dict(name="html-500-create", faults=[dict(HTML_500, method="POST", path="groups")],
         exit=(1,), says=[r"500", r"project"]),
    # A proxy page of some megabytes: the message must stay readable and fit the host's answer.
    dict(name="html-500-huge", faults=[dict(HTML_500, method="POST", path="groups",
                                            body="<html>" + "<p>proxy error</p>" * 300000)],
         exit=(1,), says=[r"500", r"project"], max_output=20000),
    dict(name="html-500-update", setup=True, vars=SECOND_PASSWORD,
         faults=[dict(HTML_500, method="PATCH", path=USER)],
         exit=(1,), says=[r"500", r"database user"], pending=True),
    dict(name="empty-2xx-create", faults=[{"method": "POST", "path": USERS, "status": 201}],
         exit=(1,), says=[r"fault-user"]),
    dict(name="empty-2xx-read", setup=True,
         faults=[{"method": "GET", "path": PROJECT, "status": 200}],
         exit=(1,), says=[r"project"]),
    dict(name="close-create", faults=[{"method": "POST", "path": "groups/*/whitelist",
                                       "action": "close"}],
         exit=(1,), says=[r"Empty reply from server", r"whitelist"]),
    # The service made the user, but the connection dropped before its answer (the user is
    # dropped from the state after setup to stand for the create whose answer was lost).
    dict(name="close-after-create", setup=True, forget="korvaneombrix_database_user.faults",
         faults=[{"method": "POST", "path": USERS, "action": "close"}],
         exit=(1,), says=[r"Empty reply from server", r"import korvaneombrix_database_user"]),
    dict(name="close-every-retry", setup=True,
         faults=[{"method": "GET", "path": USER, "action": "close", "count": 4}],
         exit=(1,), says=[r"Empty reply from server"], logs=[r"retrying in"]),
    dict(name="401-after-good-key", faults=[dict(REFUSED, method="POST", path=USERS)],
         exit=(1,), says=[r"401", r"revoked"]),
    dict(name="cut-create", faults=[{"method": "POST", "path": USERS, "action": "cut",
                                     "cutAt": 12}],
         exit=(0,), logs=[r"cut short after 12 bytes", r"found it at the service and recorded it"]),
]


def state_id_values(state_id):
    """The members of a composite identifier: "-"-separated pairs of base64 name:value."""
    found = {}
    for part in state_id.split("-"):
        if ":" not in part:
            continue
        try:
            k, v = (base64.b64decode(x).decode() for x in part.split(":", 1))
        except (ValueError, UnicodeDecodeError):
            return {}
        found[k] = v
    return found


class FaultRun(run_e2e.Run):
    """One case of the table, in its own work directory against its own emulator."""

    case = None
    sparse = False  # the state held an object recorded by its identifier alone

    def faults(self, method, body=None):
        req = urllib.request.Request(self.emulator.root + "__control/faults", method=method,
                                     data=None if body is None else json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=10) as r:
            if r.status >= 300:
                raise run_e2e.Failure("%s __control/faults failed: %s" % (method, r.status))

    def step(self, name):
        return "%s:%s" % (self.case["name"], name)

    def service_objects(self):
        """Every object the emulator holds, as comparable keys."""
        found = set()
        for p in self.emulator.api("groups").get("results", []):
            pid = p["id"]
            found.add(("project", pid))
            for e in self.emulator.api("groups/%s/whitelist" % pid).get("results", []):
                found.add(("whitelist", pid, e.get("ipAddress") or e.get("cidrBlock")))
            for u in self.emulator.api("groups/%s/databaseUsers" % pid).get("results", []):
                found.add(("user", pid, u["username"]))
            for c in self.emulator.api("groups/%s/clusters" % pid).get("results", []):
                found.add(("cluster", pid, c["name"]))
        return found

    def state_objects(self, cfg):
        found = set()
        for addr, v in self.state_values(cfg).items():
            kind = addr.split(".")[0]
            # A create that failed after the service accepted it recorded only the identifier.
            if v.get("id") and not v.get("project_id") and kind != "korvaneombrix_project":
                self.sparse = True
            v = dict(state_id_values(v.get("id") or ""), **{k: x for k, x in v.items() if x})
            if kind == "korvaneombrix_project":
                found.add(("project", v.get("id")))
            elif kind == "korvaneombrix_project_ip_whitelist":
                for e in v.get("whitelist") or []:
                    found.add(("whitelist", v.get("project_id"),
                               e.get("ip_address") or e.get("cidr_block")))
            elif kind == "korvaneombrix_database_user":
                found.add(("user", v.get("project_id"), v.get("username")))
            elif kind == "korvaneombrix_cluster":
                found.add(("cluster", v.get("project_id"), v.get("name") or v.get("cluster_name")))
        return found

    def interrupted(self, cfg, argv, method, path):
        """Runs the host command and sends it SIGINT once the journal shows the digest
        challenge of `method` on `path`: the authenticated request is then under way."""
        self.step_no += 1
        base = os.path.join(self.work, "logs", "%02d-%s" % (self.step_no, self.step("interrupted")))
        pattern = re.compile(r"^/api/ombrix/v1\.0/" + re.escape(path).replace(r"\*", "[^?]*") + "$")
        with open(base + ".out", "w") as out:
            proc = subprocess.Popen([self.args.host, *argv], cwd=cfg,
                                    env=self.env(base + ".host.log"), stdout=out,
                                    stderr=subprocess.STDOUT)
            deadline = time.monotonic() + 60
            while not any(r.get("method") == method and pattern.match(r.get("path", ""))
                          for r in self.emulator.journal()):
                if proc.poll() is not None or time.monotonic() > deadline:
                    proc.kill()
                    raise run_e2e.Failure("the command never reached the slow request:\n" +
                                          run_e2e.tail(base + ".out"))
                time.sleep(0.1)
            time.sleep(1.0)
            proc.send_signal(signal.SIGINT)
            try:
                code = proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
                raise run_e2e.Failure("the host did not end within 20s of Ctrl-C:\n" +
                                      run_e2e.tail(base + ".out"))
        run_e2e.split_plugin_log(base + ".host.log", base + ".plugin.log")
        print("  %-40s exit %s after SIGINT" % (self.step("interrupted"), code), flush=True)
        if code == 0:
            raise run_e2e.Failure("the interrupted command reported success")
        with open(base + ".out", errors="replace") as f:
            return base, f.read()

    def steps(self):
        c = self.case
        cfg = os.path.join(self.work, "config")
        self.copy_config(cfg)
        extra = c.get("vars", [])
        self.host(cfg, self.step("validate"), "validate", "-no-color")
        if c.get("setup"):
            self.host(cfg, self.step("setup"), "apply", *COMMON, "-auto-approve", writes=True)
        if c.get("forget"):
            self.host(cfg, self.step("forget"), "state", "rm", c["forget"])
        self.faults("POST", c["faults"])

        argv = ["apply", *COMMON, "-auto-approve", *extra]
        if c.get("interrupt"):
            base, text = self.interrupted(cfg, argv, *c["interrupt"])
        else:
            self.host(cfg, self.step("faulted"), *argv, ok=c["exit"], writes=True)
            base, out, err = self.last_step
            text = out + err
        with open(base + ".plugin.log", errors="replace") as f:
            log = f.read()
        problems = ["the output does not say %r" % p for p in c.get("says", [])
                    if not re.search(p, text, re.IGNORECASE)]
        problems += ["the plugin log does not say %r" % p for p in c.get("logs", [])
                     if not re.search(p, log, re.IGNORECASE)]
        if len(text) > c.get("max_output", len(text)):
            problems.append("the output runs to %d bytes" % len(text))
        crash = CRASH.search(text) or CRASH.search(log)
        if crash:
            problems.append("the host or plugin crashed: %r" % crash.group(0))
        if problems:
            raise run_e2e.Failure("%s:\n  %s\n--- output ---\n%s" % (
                c["name"], "\n  ".join(problems), text[-4000:]))
        self.faults("DELETE")

        # The state keeps everything the service holds; a named import brings in the rest.
        missing = self.service_objects() - self.state_objects(cfg)
        imports = re.findall(r"import (korvaneombrix_\w+)\.<name> (\S+?)\\?\"", text)
        if missing and imports:
            for rtype, rid in imports:
                self.host(cfg, self.step("import"), "import", *COMMON, *extra,
                          rtype + ".faults", rid, importing=True)
            missing = self.service_objects() - self.state_objects(cfg)
        if missing:
            raise run_e2e.Failure("%s: the state lost objects the service holds: %s" % (
                c["name"], sorted(missing)))
        if c.get("pending"):
            code, _ = self.host(cfg, self.step("still-pending"), "plan", *COMMON,
                                "-detailed-exitcode", *extra, ok=(0, 2))
            if code != 2:
                raise run_e2e.Failure("%s: after the failed update the plan shows no changes" %
                                      c["name"])

        # The refresh of an imported or sparsely recorded object fills it in, which the host
        # notes as drift.
        self.host(cfg, self.step("converge"), "apply", *COMMON, "-auto-approve", *extra,
                  writes=True, importing=bool(imports) or self.sparse)
        self.plan_expect(cfg, self.step("plan-again"), extra)
        if self.service_objects() != self.state_objects(cfg):
            raise run_e2e.Failure("%s: after the converging apply the service holds %s, the "
                                  "state %s" % (c["name"], sorted(self.service_objects()),
                                                sorted(self.state_objects(cfg))))
        self.host(cfg, self.step("destroy"), "destroy", *COMMON, "-auto-approve", *extra,
                  writes=True)
        left = self.service_objects()
        if left:
            raise run_e2e.Failure("%s: after destroy the service still holds %s" % (
                c["name"], sorted(left)))


def run_case(args, case):
    """Runs one case; its failure text, or None."""
    scenario = {"name": case["name"], "dir": CONFIG_DIR,
                # a cluster raises the project's cluster count, which its refresh then reads
                "refresh_drift": ["korvaneombrix_project.faults"]}
    started = time.monotonic()
    try:
        run = FaultRun(args, scenario)
        run.case = case
        run.run()
    except run_e2e.Failure as e:
        return "%s: FAILED\n%s" % (case["name"], e)
    except Exception:  # noqa: BLE001 - a broken case must not hide the others
        return "%s: FAILED\n%s" % (case["name"], traceback.format_exc())
    print("case %s passed in %.1fs" % (case["name"], time.monotonic() - started), flush=True)
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--source-dir", default=os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))))
    ap.add_argument("--build-dir", required=True)
    ap.add_argument("--host", help="host binary (default: KO_E2E_HOST or the cached tofu build)")
    ap.add_argument("--work-dir", help="where the cases' directories go")
    ap.add_argument("--case", action="append", help="run only these cases")
    ap.add_argument("--jobs", type=int, default=6, help="cases run at once")
    args = ap.parse_args()
    args.build_dir = os.path.abspath(args.build_dir)
    args.host = args.host or run_e2e.default_host(args.source_dir)
    args.emulator = os.path.join(args.build_dir, "korvaneombrix-emulator")
    args.work_dir = os.path.abspath(args.work_dir or os.path.join(args.build_dir, "e2e-service-faults"))
    if not (os.path.isfile(args.host) and os.access(args.host, os.X_OK)):
        print("e2e: no host binary at %s" % args.host, file=sys.stderr)
        return run_e2e.SKIP if os.environ.get("KO_E2E_SKIP") == "1" else 1
    cases = [c for c in CASES if not args.case or c["name"] in args.case]
    print("e2e service-faults: host %s, %d cases" % (args.host, len(cases)), flush=True)
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        failures = [f for f in pool.map(lambda c: run_case(args, c), cases) if f]
    for f in failures:
        print(f, file=sys.stderr)
    print("e2e service-faults: %d of %d cases passed in %.1fs" % (
        len(cases) - len(failures), len(cases), time.monotonic() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
