#!/usr/bin/env python3
"""Acceptance lifecycles against a real Korvane Ombrix service: for every type, the real host
creates the objects, plans again with no changes, applies an update, imports into an empty state
with no changes, meets an object deleted outside the host (a DELETE through the public API) and
destroys everything.

The service and the account come from the environment: KORVANE_OMBRIX_BASE_URL,
KORVANE_OMBRIX_PUBLIC_KEY, KORVANE_OMBRIX_PRIVATE_KEY and KORVANE_OMBRIX_ORG_ID. Without them
it says what is missing and runs nothing. Every object carries the run prefix ko-acc-<random>;
what a failed or interrupted run leaves behind, tests/acceptance/sweep.py deletes.

Exit status: 0 passed, 1 failed, 2 not configured."""

import argparse
import json
import os
import secrets
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

import run_e2e  # noqa: E402 - the end-to-end runner's host steps and plan checks
import service_api  # noqa: E402

PREFIX_ROOT = "ko-acc-"
REQUIRED_ENV = ("KORVANE_OMBRIX_BASE_URL", "KORVANE_OMBRIX_PUBLIC_KEY", "KORVANE_OMBRIX_PRIVATE_KEY",
                "KORVANE_OMBRIX_ORG_ID")


class RealService:
    """The service as the runner's steps see it: its public API only. There is no journal, so
    the check that read-only steps send no writes cannot be made; the host's own checks remain."""

    def __init__(self, api, log_path):
        self.api_client = api
        self.base_url = api.base_url
        self.log_path = log_path
        open(log_path, "a").close()

    def api(self, path):
        return self.api_client.get(path)

    def last_seq(self):
        return None

    def writes_since(self, _seq):
        return []

    def stop(self):
        pass


class AcceptanceRun(run_e2e.Run):
    """One lifecycle of scenarios.json against the real service."""

    def __init__(self, args, scenario, api, prefix, created):
        super().__init__(args, scenario)
        self.api_client = api
        self.prefix = prefix
        self.created = created

    def env(self, step_log):
        env = super().env(step_log)
        # The account's own keys and service, not the emulator's.
        for name in REQUIRED_ENV[:3]:
            env[name] = os.environ[name]
        env.update(TF_VAR_prefix=self.prefix, TF_VAR_org_id=os.environ["KORVANE_OMBRIX_ORG_ID"],
                   TF_VAR_ko_base_url=os.environ["KORVANE_OMBRIX_BASE_URL"],
                   TF_VAR_ko_public_key=os.environ["KORVANE_OMBRIX_PUBLIC_KEY"],
                   TF_VAR_ko_private_key=os.environ["KORVANE_OMBRIX_PRIVATE_KEY"])
        return env

    def run(self):
        self.write_cli_config()
        self.emulator = RealService(self.api_client, os.path.join(self.work, "service.log"))
        try:
            self.steps()
        except run_e2e.Failure as e:
            if e.logged or self.last_step is None:
                raise
            raise run_e2e.Failure(self.explain(str(e) + "\n(logs of the last host step follow)",
                                               *self.last_step), logged=True)

    def copy_config(self, dest):
        """The lifecycle's configuration with the settings every lifecycle shares."""
        super().copy_config(dest)
        shutil.copy(os.path.join(HERE, "configs", "versions.tf"), dest)

    def record_created(self, cfg):
        """Notes every object of the state, so the run can report what it made."""
        for addr, values in self.state_values(cfg).items():
            if not addr.startswith("data."):
                entry = (self.scenario["name"], addr, values.get("id"))
                if entry not in self.created:
                    self.created.append(entry)

    def steps(self):
        cfg = os.path.join(self.work, "config")
        self.copy_config(cfg)
        common = ["-no-color", "-input=false"]
        self.host(cfg, "version", "version")
        self.host(cfg, "validate", "validate", "-no-color")
        try:
            self.host(cfg, "apply", "apply", *common, "-auto-approve", writes=True)
        finally:
            self.record_created(cfg)
        self.plan_expect(cfg, "plan-again")

        variables = {}
        for i, change in enumerate(self.scenario.get("changes", [])):
            variables.update(change["vars"])
            extra = run_e2e.var_args(variables)
            self.plan_expect(cfg, "change-%d-plan" % i, extra, change["expect"])
            try:
                self.host(cfg, "change-%d-apply" % i, "apply", *common, "-auto-approve", *extra,
                          writes=True)
            finally:
                self.record_created(cfg)
            self.plan_expect(cfg, "change-%d-again" % i, extra)
        extra = run_e2e.var_args(variables)

        self.import_into_empty_state(cfg, extra)

        for i, spec in enumerate(self.scenario.get("deleted_outside", [])):
            path = run_e2e.resolve_template(spec["delete"], self.state_values(cfg))
            self.api_client.delete(path)
            if spec.get("gone"):
                self.api_client.wait_gone(path, self.args.gone_timeout)
            self.plan_expect(cfg, "outside-%d-plan" % i, extra, spec.get("expect"))
            if spec.get("expect"):
                try:
                    self.host(cfg, "outside-%d-apply" % i, "apply", *common, "-auto-approve", *extra,
                              writes=True)
                finally:
                    self.record_created(cfg)
                self.plan_expect(cfg, "outside-%d-again" % i, extra)

        self.host(cfg, "destroy", "destroy", *common, "-auto-approve", *extra, writes=True)
        left = [a for a in self.state_values(cfg) if not a.startswith("data.")]
        if left:
            raise run_e2e.Failure("after destroy the state still holds %s" % ", ".join(left))


def missing_settings():
    return [name for name in REQUIRED_ENV if not os.environ.get(name)]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--source-dir", default=os.path.dirname(os.path.dirname(HERE)))
    ap.add_argument("--build-dir", help="the build directory with the plugin (default: <source>/build)")
    ap.add_argument("--host", help="host binary (default: KO_E2E_HOST or the cached tofu build)")
    ap.add_argument("--work-dir", help="where run directories go (default: <build dir>/testacc)")
    ap.add_argument("--run", action="append", help="run only these scenarios (repeatable)")
    ap.add_argument("--prefix", help="the run prefix (default: ko-acc-<random>)")
    ap.add_argument("--gone-timeout", type=float, default=3600,
                    help="seconds to wait for an object deleted outside the host to disappear")
    args = ap.parse_args()

    missing = missing_settings()
    if missing:
        print("testacc: not run: set %s (the service's base URL, an API key pair and the "
              "organisation the run may create projects in); see docs/acceptance.md" % ", ".join(missing),
              file=sys.stderr)
        return 2
    args.build_dir = os.path.abspath(args.build_dir or os.path.join(args.source_dir, "build"))
    args.host = args.host or run_e2e.default_host(args.source_dir)
    args.work_dir = os.path.abspath(args.work_dir or os.path.join(args.build_dir, "testacc"))
    for what, path in (("host", args.host),
                       ("plugin", os.path.join(args.build_dir, "terraform-provider-korvaneombrix"))):
        if not os.access(path, os.X_OK):
            print("testacc: no %s binary at %s" % (what, path), file=sys.stderr)
            return 1
    prefix = args.prefix or PREFIX_ROOT + secrets.token_hex(3)
    if not prefix.startswith(PREFIX_ROOT):
        print("testacc: the prefix must start with %s so that sweep.py finds what it leaves" % PREFIX_ROOT,
              file=sys.stderr)
        return 1
    api = service_api.ServiceAPI(os.environ["KORVANE_OMBRIX_BASE_URL"], os.environ["KORVANE_OMBRIX_PUBLIC_KEY"],
                                 os.environ["KORVANE_OMBRIX_PRIVATE_KEY"])
    with open(os.path.join(HERE, "scenarios.json")) as f:
        table = json.load(f)["scenarios"]
    chosen = [s for s in table if not args.run or s["name"] in args.run]
    print("testacc: run prefix %s, host %s, service %s" % (prefix, args.host, api.base_url), flush=True)

    failed, created = [], []
    for scenario in chosen:
        started = time.monotonic()
        print("testacc %s:" % scenario["name"], flush=True)
        try:
            AcceptanceRun(args, scenario, api, prefix, created).run()
            print("testacc %s: passed in %.1fs" % (scenario["name"], time.monotonic() - started), flush=True)
        except (run_e2e.Failure, service_api.ServiceError) as e:
            failed.append(scenario["name"])
            print("testacc %s: FAILED\n%s" % (scenario["name"], e), file=sys.stderr, flush=True)

    report = os.path.join(args.work_dir, "created.json")
    os.makedirs(args.work_dir, exist_ok=True)
    with open(report, "w") as f:
        json.dump({"prefix": prefix, "created": [{"scenario": s, "address": a, "id": i} for s, a, i in created]},
                  f, indent=2)
    print("testacc: created %d objects (%s):" % (len(created), report))
    for name, addr, rid in created:
        print("  %-20s %-55s %s" % (name, addr, rid))
    if failed:
        print("testacc: FAILED: %s. What they left carries the prefix %s; "
              "`make sweep SWEEP_ARGS=--apply` deletes it." % (", ".join(failed), prefix), file=sys.stderr)
        return 1
    print("testacc: every scenario passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
