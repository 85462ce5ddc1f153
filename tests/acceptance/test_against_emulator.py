#!/usr/bin/env python3
"""Runs the acceptance tools as a maintainer would run them on the real service, against the
emulator started with its public API only (no control calls), as a black box:
  --run NAME   testacc.py's lifecycle NAME, then checks the service holds nothing of the run;
  --sweep      leaves prefixed and other objects behind, then checks the dry run, the age
               limit and --apply of sweep.py;
  --unset      testacc.py without its settings says what is missing and runs nothing.
Exit status: 0 passed, 1 failed, 77 skipped (no host, with KO_E2E_SKIP=1)."""

import argparse
import os
import subprocess
import sys
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

import run_e2e  # noqa: E402
import service_api  # noqa: E402

ORG = "5f0a0d0e0c0b0a0908070605"


def fail(text):
    print("acceptance: FAILED: " + text, file=sys.stderr)
    return 1


def tool(name, env, *argv):
    p = subprocess.run([sys.executable, os.path.join(HERE, name)] + list(argv), env=env,
                       capture_output=True, text=True, timeout=3600)
    sys.stdout.write(p.stdout)
    sys.stderr.write(p.stderr)
    return p.returncode, p.stdout + p.stderr


def projects(api):
    return {p["name"]: p["id"] for p in api.list_all("groups")}


def check_sweep(api, env):
    kept = api.post("groups", {"orgId": ORG, "name": "someone-elses"})["id"]
    api.post("groups/%s/databaseUsers" % kept, {"username": "ko-acc-left-user", "password": "Left-Passw0rd",
                                                "databaseName": "admin",
                                                "roles": [{"roleName": "read", "databaseName": "x"}]})
    api.post("groups/%s/databaseUsers" % kept, {"username": "their-user", "password": "Their-Passw0rd",
                                                "databaseName": "admin",
                                                "roles": [{"roleName": "read", "databaseName": "x"}]})
    left = api.post("groups", {"orgId": ORG, "name": "ko-acc-left-project"})["id"]
    api.post("groups/%s/whitelist" % left, [{"ipAddress": "203.0.113.77", "comment": "left"}])
    api.post("groups/%s/databaseUsers" % left, {"username": "inside", "password": "Inside-Passw0rd",
                                                "databaseName": "admin",
                                                "roles": [{"roleName": "read", "databaseName": "x"}]})
    before = projects(api)

    code, out = tool("sweep.py", env, "--older-than", "0")
    if code != 0 or "would delete project ko-acc-left-project" not in out \
            or "would delete database user ko-acc-left-user" not in out or projects(api) != before:
        return fail("the dry run must list the leftovers and delete nothing (exit %s)" % code)
    if "someone-elses" in out.replace("of project %s" % kept, "") or "their-user" in out:
        return fail("the dry run names objects without the prefix")
    code, out = tool("sweep.py", env, "--apply")
    if code != 0 or "kept project ko-acc-left-project" not in out or "ko-acc-left-project" not in projects(api):
        return fail("a project younger than the default age must be kept (exit %s)" % code)
    code, out = tool("sweep.py", env, "--apply", "--older-than", "0")
    now = projects(api)
    users = [u["username"] for u in api.list_all("groups/%s/databaseUsers" % kept)]
    if code != 0 or "deleted project ko-acc-left-project" not in out or "ko-acc-left-project" in now:
        return fail("--apply must delete the prefixed project (exit %s)" % code)
    if "someone-elses" not in now or users != ["their-user"]:
        return fail("--apply must delete only prefixed objects: projects %s, users %s" % (sorted(now), users))
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--source-dir", required=True)
    ap.add_argument("--build-dir", required=True)
    ap.add_argument("--work-dir", required=True)
    ap.add_argument("--host")
    mode = ap.add_mutually_exclusive_group(required=True)
    mode.add_argument("--run")
    mode.add_argument("--sweep", action="store_true")
    mode.add_argument("--unset", action="store_true")
    args = ap.parse_args()
    env = {k: v for k, v in os.environ.items() if not k.startswith("KORVANE_OMBRIX_")}
    if args.unset:
        code, out = tool("testacc.py", env, "--build-dir", args.build_dir)
        if code != 2 or "KORVANE_OMBRIX_BASE_URL" not in out or "KORVANE_OMBRIX_ORG_ID" not in out:
            return fail("without settings testacc.py must name them and run nothing (exit %s)" % code)
        return 0

    host = args.host or run_e2e.default_host(args.source_dir)
    if not os.access(host, os.X_OK):
        if os.environ.get("KO_E2E_SKIP") == "1":
            return 77
        return fail("no host binary at %s" % host)
    os.makedirs(args.work_dir, exist_ok=True)
    binary = os.path.join(args.build_dir, "korvaneombrix-emulator")
    emulator = run_e2e.Emulator(binary, os.path.join(args.work_dir, "emulator-%s.log" % (args.run or "sweep")),
                                ["--no-control"])
    try:
        env.update(KORVANE_OMBRIX_BASE_URL=emulator.base_url, KORVANE_OMBRIX_PUBLIC_KEY=run_e2e.PUBLIC_KEY,
                   KORVANE_OMBRIX_PRIVATE_KEY=run_e2e.PRIVATE_KEY, KORVANE_OMBRIX_ORG_ID=ORG)
        api = service_api.ServiceAPI(emulator.base_url, run_e2e.PUBLIC_KEY, run_e2e.PRIVATE_KEY)
        try:
            urllib.request.urlopen(emulator.root + "__control/journal", timeout=10)
            return fail("the emulator answered a control call although started with --no-control")
        except urllib.error.HTTPError as e:
            if e.code != 404:
                return fail("a control call answered %s, not 404" % e.code)
        if args.sweep:
            return check_sweep(api, env)
        code, out = tool("testacc.py", env, "--build-dir", args.build_dir, "--host", host,
                         "--work-dir", args.work_dir, "--run", args.run)
        if code != 0:
            return fail("testacc.py --run %s exited %s" % (args.run, code))
        if "testacc: created" not in out:
            return fail("testacc.py did not report what it created")
        left = [n for n in projects(api) if n.startswith("ko-acc-")]
        if left:
            return fail("the run left %s behind" % ", ".join(left))
        return 0
    finally:
        emulator.stop()


if __name__ == "__main__":
    sys.exit(main())
