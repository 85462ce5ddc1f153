#!/usr/bin/env python3
"""The query round trip: objects of every listable type are made through the service's API (not
by the provider), query_driver lists each type through the real plugin as `terraform query
-generate-config-out` does (neither host here has the query command), and the host then inits
and plans each generated file: the plan must import every listed object and change nothing,
with a clean host log. A listing of a project or cluster that does not exist must fail with a
clear error, and a limit must cut the listing short.

Runs on OpenTofu 1.12 or later (imports by identity); other hosts skip it.

Exit status: 0 passed, 1 failed, 77 skipped (only with KO_E2E_SKIP=1, or on another host)."""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "acceptance"))
import run_e2e  # noqa: E402
from service_api import ServiceAPI, ServiceError, segment  # noqa: E402

SCENARIO = {"name": "query", "install": "mirror"}
ORG = "5f0a0d0e0c0b0a0908070605"
MISSING_PROJECT = "0123456789abcdef01234567"
VERSIONS_TF = """terraform {
  required_providers {
    korvaneombrix = {
      source = "%s"
    }
  }
}

provider "korvaneombrix" {}
""" % run_e2e.SOURCE_ADDR
PLAN_SUMMARY = re.compile(r"Plan: (\d+) to import, (\d+) to add, (\d+) to change, (\d+) to destroy")


def seed(api):
    """Objects of every listable type, as the service's API makes them; what each listing must
    find: {type: (config, display names)}."""
    project = api.post("groups", {"name": "query-listing", "orgId": ORG})["id"]
    other = api.post("groups", {"name": "query-other", "orgId": ORG})["id"]
    # Another project's user: no listing of the first project may show it.
    api.post("groups/%s/databaseUsers" % other, {
        "username": "elsewhere", "password": "Elsewhere-Pw-1", "databaseName": "admin",
        "roles": [{"roleName": "read", "databaseName": "admin"}]})
    users = "groups/%s/databaseUsers" % project
    api.post(users, {"username": "reader", "password": "Reader-Pw-1", "databaseName": "admin",
                     "roles": [{"roleName": "read", "databaseName": "orders"}]})
    api.post(users, {"username": "app-writer", "password": "Writer-Pw-1", "databaseName": "admin",
                     "roles": [{"roleName": "readWrite", "databaseName": "orders", "collectionName": "events"},
                               {"roleName": "read", "databaseName": "admin"}]})
    api.post("groups/%s/whitelist" % project, [
        {"cidrBlock": "10.1.0.0/16", "comment": "office"}, {"ipAddress": "198.51.100.7"}])
    clusters = "groups/%s/clusters" % project
    api.post(clusters, {"name": "orders", "providerBackupEnabled": True,
                        "providerSettings": {"providerName": "AWS", "instanceSizeName": "M10",
                                             "regionName": "US_EAST_1"}})
    api.post(clusters, {"name": "events", "diskSizeGB": 40, "backupEnabled": True,
                        "biConnector": {"enabled": True, "readPreference": "secondary"},
                        "providerSettings": {"providerName": "GCP", "instanceSizeName": "M30",
                                             "regionName": "CENTRAL_US"}})
    aws = api.post("groups/%s/containers" % project, {
        "providerName": "AWS", "ombrixCidrBlock": "192.168.240.0/21", "regionName": "US_EAST_1"})["id"]
    gcp = api.post("groups/%s/containers" % project, {
        "providerName": "GCP", "ombrixCidrBlock": "192.168.0.0/18"})["id"]
    peer = api.post("groups/%s/peers" % project, {
        "containerId": aws, "providerName": "AWS", "accepterRegionName": "us-east-1",
        "awsAccountId": "123456789012", "routeTableCidrBlock": "10.8.0.0/24",
        "vpcId": "vpc-0a1b2c3d4e5f"})["id"]
    # With the emulator's delays at zero the snapshot is complete when next read, so the
    # restore job can be made at once.
    backup = "%s/%s/backup" % (clusters, segment("orders"))
    snapshot = api.post(backup + "/snapshots", {"description": "nightly", "retentionInDays": 3})["id"]
    api.get(backup + "/snapshots/" + snapshot)
    job = api.post(backup + "/restoreJobs", {"snapshotId": snapshot, "deliveryType": "download"})["id"]
    in_project = {"project_id": project}
    in_cluster = {"project_id": project, "cluster_name": "orders"}
    listings = {
        "korvaneombrix_project": ({}, ["query-listing", "query-other"]),
        "korvaneombrix_database_user": (in_project, ["app-writer", "reader"]),
        "korvaneombrix_project_ip_whitelist": (in_project, [project]),
        "korvaneombrix_cluster": (in_project, ["events", "orders"]),
        "korvaneombrix_network_container": (in_project, sorted([aws, gcp])),
        "korvaneombrix_network_peering": (in_project, [peer]),
        "korvaneombrix_cloud_provider_snapshot": (in_cluster, [snapshot]),
        "korvaneombrix_cloud_provider_snapshot_restore_job": (in_cluster, [job]),
    }
    # Narrower listings: one provider's containers, the name matched without regard to case.
    narrower = {"korvaneombrix_network_container": (dict(in_project, provider_name="gcp"), [gcp])}
    # Listings of what does not exist: each must fail naming it.
    missing = [("korvaneombrix_%s" % t, {"project_id": MISSING_PROJECT}, MISSING_PROJECT)
               for t in ("database_user", "project_ip_whitelist", "cluster", "network_container",
                         "network_peering")]
    missing += [("korvaneombrix_%s" % t, {"project_id": MISSING_PROJECT, "cluster_name": "orders"},
                 MISSING_PROJECT) for t in ("cloud_provider_snapshot", "cloud_provider_snapshot_restore_job")]
    missing += [("korvaneombrix_%s" % t, dict(in_project, cluster_name="gone"), "gone")
                for t in ("cloud_provider_snapshot", "cloud_provider_snapshot_restore_job")]
    return listings, narrower, missing


class QueryRun(run_e2e.Run):
    def driver(self, name, type_name, config, out=None, limit=None):
        """Runs query_driver for one listing; (exit code, display names listed, stderr). Fails when
        the listing sent the service a request that changes it."""
        self.step_no += 1
        base = os.path.join(self.work, "logs", "%02d-%s" % (self.step_no, name))
        cmd = [self.driver_bin, "--plugin", os.path.join(self.args.build_dir, "terraform-provider-korvaneombrix"),
               "--type", type_name, "--config", json.dumps(config), "--plugin-log", base + ".plugin.log"]
        cmd += ["--out", out] if out else []
        cmd += ["--limit", str(limit)] if limit is not None else []
        mark = self.emulator.last_seq()
        try:
            p = subprocess.run(cmd, env=dict(os.environ, KORVANE_OMBRIX_PUBLIC_KEY=run_e2e.PUBLIC_KEY,
                                             KORVANE_OMBRIX_PRIVATE_KEY=run_e2e.PRIVATE_KEY,
                                             KORVANE_OMBRIX_BASE_URL=self.emulator.base_url),
                               capture_output=True, text=True, timeout=300)
        except subprocess.TimeoutExpired:
            raise run_e2e.Failure("step %s: query_driver did not finish within 300 s" % name)
        with open(base + ".out", "w") as f:
            f.write("$ %s\n(exit %s)\n%s\n--- stderr ---\n%s" % (shlex.join(cmd), p.returncode, p.stdout, p.stderr))
        print("  %-24s exit %s" % (name, p.returncode), flush=True)
        written = self.emulator.writes_since(mark)
        if written:
            raise run_e2e.Failure("step %s: listing changed the service:\n  %s" % (name, "\n  ".join(written)))
        listed = []
        for line in p.stdout.splitlines():
            if line.startswith("list.%s." % type_name):
                listed.append(line.split("\t", 2)[-1])
        return p.returncode, listed, p.stderr

    def round_trip(self, type_name, config, want):
        """Lists one type, then inits and plans the generated file in a directory of its own."""
        short = type_name[len("korvaneombrix_"):]
        d = os.path.join(self.work, "query-" + short)
        os.makedirs(d)
        with open(os.path.join(d, "versions.tf"), "w") as f:
            f.write(VERSIONS_TF)
        out = os.path.join(d, "generated.tf")
        code, listed, err = self.driver("list-" + short, type_name, config, out=out)
        if code != 0:
            raise run_e2e.Failure("%s: query_driver exited %s:\n%s" % (type_name, code, err))
        if sorted(listed) != sorted(want):
            raise run_e2e.Failure("%s: listed %s, expected %s" % (type_name, sorted(listed), sorted(want)))
        with open(out) as f:
            generated = f.read()
        try:
            self.mirror.init(d)
            code, said = self.host(d, "fmt-" + short, "fmt", "-check", "-diff", "-no-color", ok=(0, 3))
            if code != 0:
                raise run_e2e.Failure("the generated file is not laid out as the host's formatter lays it out:\n"
                                      + said)
            _, said = self.host(d, "plan-" + short, "plan", "-no-color", "-input=false", "-out=query.plan",
                                importing=True)
            _, shown = self.host(d, "show-" + short, "show", "-json", "-no-color", "query.plan")
        except run_e2e.Failure as e:
            raise run_e2e.Failure("%s: %s\n--- generated.tf ---\n%s" % (type_name, e, generated))
        problems = []
        m = PLAN_SUMMARY.search(said)
        if not m or m.groups() != (str(len(want)), "0", "0", "0"):
            problems.append("the plan says %r, expected %d to import and nothing else" % (
                m.group(0) if m else "no summary", len(want)))
        for rc in json.loads(shown).get("resource_changes", []):
            change = rc["change"]
            if not change.get("importing"):
                problems.append("%s: not imported" % rc["address"])
            if change["actions"] != ["no-op"]:
                before, after = change.get("before") or {}, change.get("after") or {}
                diff = ["%s: %s -> %s" % (k, json.dumps(before.get(k)), json.dumps(after.get(k)))
                        for k in sorted(set(before) | set(after)) if before.get(k) != after.get(k)]
                problems.append("%s: %s\n      %s" % (rc["address"], "/".join(change["actions"]),
                                                      "\n      ".join(diff) or "(no attribute differs)"))
        if problems:
            raise run_e2e.Failure("%s: the generated configuration does not plan clean:\n    %s\n"
                                  "--- generated.tf ---\n%s" % (type_name, "\n    ".join(problems), generated))

    def steps(self):
        self.driver_bin = os.path.join(self.args.build_dir, "query_driver")
        if not os.access(self.driver_bin, os.X_OK):
            raise run_e2e.Failure("no query_driver at %s: build it first" % self.driver_bin)
        try:
            listings, narrower, missing = seed(ServiceAPI(self.emulator.base_url, run_e2e.PUBLIC_KEY,
                                                          run_e2e.PRIVATE_KEY))
        except ServiceError as e:
            raise run_e2e.Failure("seeding the service failed: %s" % e)
        failures = []
        # Every type is tried, so that one finding does not hide the others.
        for type_name, (config, want) in listings.items():
            try:
                self.round_trip(type_name, config, want)
            except run_e2e.Failure as e:
                failures.append(str(e))
        for type_name, (config, want) in narrower.items():
            _, listed, err = self.driver("narrower-" + type_name[14:], type_name, config)
            if sorted(listed) != sorted(want):
                failures.append("%s %s: listed %s, expected %s\n%s" % (type_name, json.dumps(config), listed, want, err))
        code, listed, err = self.driver("limit", "korvaneombrix_database_user", listings[
            "korvaneombrix_database_user"][0], limit=1)
        if code != 0 or len(listed) != 1:
            failures.append("a listing limited to 1 exited %s with %s:\n%s" % (code, listed, err))
        for i, (type_name, config, named) in enumerate(missing):
            code, listed, err = self.driver("missing-%d" % i, type_name, config)
            said = run_e2e.flat_text(err)
            if code == 0 or listed or "Error:" not in said or named not in said:
                failures.append("%s %s: expected an error naming %s, got exit %s, results %s:\n%s" % (
                    type_name, json.dumps(config), named, code, listed, err))
        if failures:
            raise run_e2e.Failure("\n\n".join(failures))


def host_is_tofu(host):
    """True for OpenTofu 1.12 or later, which imports by identity."""
    try:
        out = subprocess.run([host, "version"], capture_output=True, text=True, timeout=60,
                             env=dict(os.environ, CHECKPOINT_DISABLE="1")).stdout
    except OSError:
        return True  # the runner reports the missing host
    m = re.search(r"^OpenTofu v(\d+)\.(\d+)", out, re.M)
    return bool(m) and (int(m.group(1)), int(m.group(2))) >= (1, 12)


def main():
    ap = argparse.ArgumentParser(add_help=False)
    ap.add_argument("--host")
    ap.add_argument("--source-dir", default=os.path.dirname(os.path.dirname(HERE)))
    known, _ = ap.parse_known_args()
    host = known.host or run_e2e.default_host(known.source_dir)
    if os.path.exists(host) and not host_is_tofu(host):
        print("e2e query: the generated files import by identity, planned here by OpenTofu 1.12 or later;"
              " %s is another host [skipped]" % host)
        return run_e2e.SKIP
    run_e2e.load_scenario = lambda source_dir, name: SCENARIO
    run_e2e.Run = QueryRun
    sys.argv += [] if "--scenario" in sys.argv else ["--scenario", SCENARIO["name"]]
    return run_e2e.main()


if __name__ == "__main__":
    sys.exit(main())
