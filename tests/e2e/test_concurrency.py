#!/usr/bin/env python3
"""Forty objects of mixed types applied at the host's default parallelism: the service receives
exactly one accepted create per object and no conflict, the next plan holds no changes, and
destroy leaves the service empty.

When TSAN_OPTIONS names a log_path (a plugin built with ThreadSanitizer, see `make e2e-tsan`),
any report written there fails the run and is shown.

Exit status: 0 passed, 1 failed, 77 skipped (only with KO_E2E_SKIP=1)."""

import collections
import glob
import json
import os
import re
import sys
import urllib.request

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_e2e  # noqa: E402

# The projects of the clusters count them once they run, which the next refresh notes.
SCENARIO = {"name": "concurrency", "dir": "tests/e2e/configs/concurrency",
            "refresh_drift": ["korvaneombrix_project.p[4]", "korvaneombrix_project.p[5]"]}
RESOURCES = 40
# Accepted creates per kind of path (its last segment): POSTs, and the PATCHes that switch a
# project's setting on.
CREATES = {
    ("POST", "groups"): 8,
    ("POST", "whitelist"): 8,
    ("POST", "databaseUsers"): 14,
    ("POST", "containers"): 4,
    ("POST", "clusters"): 2,
    ("PATCH", "privateIpMode"): 2,
    ("PATCH", "encryptionAtRest"): 2,
}
# Objects at the service after the apply, as the admin API lists them.
HELD = {"projects": 8, "whitelist": 16, "database_users": 14, "containers": 4, "clusters": 2}
DELAYS = {"clusterCreate": 500, "clusterUpdate": 500, "clusterDelete": 500}


def identity(body):
    """What names the object a create carries: name, username, entries, provider region."""
    try:
        doc = json.loads(body or "null")
    except ValueError:
        return body
    if isinstance(doc, dict):
        for key in ("name", "username"):
            if key in doc:
                return doc[key]
        return json.dumps({k: doc.get(k) for k in ("providerName", "regionName")}, sort_keys=True)
    return json.dumps(doc, sort_keys=True)


def tsan_log_prefix():
    m = re.search(r"(?:^|:)log_path=([^:]+)", os.environ.get("TSAN_OPTIONS", ""))
    return m.group(1) if m else None


class ConcurrencyRun(run_e2e.Run):
    def set_delays(self):
        req = urllib.request.Request(self.emulator.root + "__control/delays", method="PUT",
                                     data=json.dumps(DELAYS).encode(),
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=10) as r:
            if r.status >= 300:
                raise run_e2e.Failure("setting the emulator's delays failed: %s" % r.status)

    def check_journal(self, when, since=0, creates=None):
        """No conflict or server error; with `creates`, exactly those accepted creates, each
        object once."""
        records = [r for r in self.emulator.journal()
                   if r.get("seq", 0) > since and r.get("path", "").startswith("/api/")]
        bad = ["%s %s -> %s" % (r["method"], r["path"], r.get("status")) for r in records
               if r.get("status") == 409 or r.get("status", 0) >= 500 or r.get("status") == 0]
        if bad:
            raise run_e2e.Failure("%s: the service refused or failed:\n  %s" % (when, "\n  ".join(bad)))
        if creates is None:
            return
        seen = collections.Counter()
        per_kind = collections.Counter()
        for r in records:
            kind = (r["method"], r["path"].rstrip("/").rsplit("/", 1)[-1])
            if kind in creates and 200 <= r.get("status", 0) < 300:
                per_kind[kind] += 1
                seen[(r["path"], identity(r.get("body")))] += 1
        twice = ["%s %s (%d times)" % (p, i, n) for (p, i), n in sorted(seen.items()) if n > 1]
        wrong = ["%s %s: %d (expected %d)" % (m, k, per_kind[(m, k)], n)
                 for (m, k), n in sorted(creates.items()) if per_kind[(m, k)] != n]
        if twice or wrong:
            raise run_e2e.Failure("%s: creates at the service:\n  %s" % (when, "\n  ".join(twice + wrong)))

    def check_held(self, when, held):
        wrong = ["%s: %d (expected %d)" % (k, run_e2e.emulator_count(self.emulator, k), n)
                 for k, n in sorted(held.items()) if run_e2e.emulator_count(self.emulator, k) != n]
        if wrong:
            raise run_e2e.Failure("after %s the service holds:\n  %s" % (when, "\n  ".join(wrong)))

    def steps(self):
        cfg = os.path.join(self.work, "config")
        self.copy_config(cfg)
        common = ["-no-color", "-input=false"]
        self.set_delays()
        self.host(cfg, "validate", "validate", "-no-color")
        start = self.emulator.last_seq()
        self.host(cfg, "apply", "apply", *common, "-auto-approve", writes=True)
        self.check_journal("apply", start, CREATES)
        self.check_held("apply", HELD)
        managed = [a for a in self.state_values(cfg) if not a.startswith("data.")]
        if len(managed) != RESOURCES:
            raise run_e2e.Failure("the state holds %d resources, expected %d" % (len(managed), RESOURCES))
        self.plan_expect(cfg, "plan-again")
        start = self.emulator.last_seq()
        self.host(cfg, "destroy", "destroy", *common, "-auto-approve", writes=True)
        self.check_journal("destroy", start)
        self.check_held("destroy", {"projects": 0})

    def run(self):
        prefix = tsan_log_prefix()
        for old in glob.glob(prefix + ".*") if prefix else []:
            os.remove(old)
        try:
            super().run()
        finally:
            reports = sorted(glob.glob(prefix + ".*")) if prefix else []
            if reports:
                text = "".join("=== %s\n%s" % (p, run_e2e.tail(p, 150)) for p in reports)
                raise run_e2e.Failure("ThreadSanitizer reports:\n" + text)


def main():
    run_e2e.load_scenario = lambda source_dir, name: SCENARIO
    run_e2e.Run = ConcurrencyRun
    sys.argv += [] if "--scenario" in sys.argv else ["--scenario", SCENARIO["name"]]
    return run_e2e.main()


if __name__ == "__main__":
    sys.exit(main())
