#!/usr/bin/env python3
"""Deletes what acceptance runs left behind: every project whose name starts with the acceptance
prefix (ko-acc-) and was created at least --older-than ago, with everything in it, in dependency
order (restore jobs, snapshots, clusters, peering connections, containers, database users,
whitelist entries, then the project), and prefixed clusters and users in other projects.

A dry run is the default: it prints what it would delete. --apply deletes and prints what it
deleted. The service comes from KORVANE_OMBRIX_BASE_URL, KORVANE_OMBRIX_PUBLIC_KEY and
KORVANE_OMBRIX_PRIVATE_KEY. Exit status: 0 done, 1 some deletes failed, 2 not configured."""

import argparse
import datetime
import os
import re
import sys

import service_api
from service_api import segment

PREFIX = "ko-acc-"


def parse_age(text):
    """Seconds of an age such as 90m, 2h, 1d or 0."""
    m = re.fullmatch(r"(\d+)([smhd]?)", text.strip())
    if not m:
        raise argparse.ArgumentTypeError("an age is a number with s, m, h or d (e.g. 2h), not %r" % text)
    return int(m.group(1)) * {"": 1, "s": 1, "m": 60, "h": 3600, "d": 86400}[m.group(2)]


def created_at(project):
    text = project.get("created") or ""
    try:
        return datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))
    except ValueError:
        return None


class Sweeper:
    def __init__(self, api, apply, gone_timeout, out=sys.stdout):
        self.api = api
        self.apply = apply
        self.gone_timeout = gone_timeout
        self.out = out
        self.failed = []

    def remove(self, what, path, wait=False):
        """Deletes one object (or says it would); a refusal is reported and the sweep goes on."""
        if not self.apply:
            print("would delete %s" % what, file=self.out)
            return True
        try:
            self.api.delete(path)
            if wait:
                self.api.wait_gone(path, self.gone_timeout)
        except service_api.ServiceError as e:
            self.failed.append(what)
            print("could not delete %s: %s" % (what, e), file=self.out)
            return False
        print("deleted %s" % what, file=self.out)
        return True

    def sweep_cluster(self, pid, cluster):
        name = cluster["name"]
        base = "groups/%s/clusters/%s" % (segment(pid), segment(name))
        for job in self.api.list_all(base + "/backup/restoreJobs"):
            if job.get("cancelled") or job.get("finishedAt") or job.get("deliveryType") == "automated":
                continue
            self.remove("restore job %s of cluster %s" % (job["id"], name),
                        "%s/backup/restoreJobs/%s" % (base, segment(job["id"])))
        for snap in self.api.list_all(base + "/backup/snapshots"):
            self.remove("snapshot %s of cluster %s" % (snap["id"], name),
                        "%s/backup/snapshots/%s" % (base, segment(snap["id"])))
        self.remove("cluster %s of project %s" % (name, pid), base, wait=True)

    def sweep_inside(self, pid, only_prefixed):
        """The objects of one project, those that block its deletion first."""
        group = "groups/%s" % segment(pid)
        for cluster in self.api.list_all(group + "/clusters"):
            if not only_prefixed or cluster.get("name", "").startswith(PREFIX):
                self.sweep_cluster(pid, cluster)
        if not only_prefixed:
            for peer in self.api.list_all(group + "/peers"):
                self.remove("peering connection %s of project %s" % (peer["id"], pid),
                            "%s/peers/%s" % (group, segment(peer["id"])), wait=True)
            for container in self.api.list_all(group + "/containers"):
                self.remove("network container %s of project %s" % (container["id"], pid),
                            "%s/containers/%s" % (group, segment(container["id"])))
        for user in self.api.list_all(group + "/databaseUsers"):
            if not only_prefixed or user.get("username", "").startswith(PREFIX):
                self.remove("database user %s of project %s" % (user["username"], pid),
                            "%s/databaseUsers/admin/%s" % (group, segment(user["username"])))
        if not only_prefixed:
            for entry in self.api.list_all(group + "/whitelist"):
                key = entry.get("cidrBlock") or entry.get("ipAddress")
                if key:
                    self.remove("whitelist entry %s of project %s" % (key, pid),
                                "%s/whitelist/%s" % (group, segment(key)))

    def sweep(self, older_than, now=None):
        now = now or datetime.datetime.now(datetime.timezone.utc)
        for project in self.api.list_all("groups"):
            pid, name = project["id"], project.get("name", "")
            if not name.startswith(PREFIX):
                self.sweep_inside(pid, only_prefixed=True)
                continue
            born = created_at(project)
            if born is not None and (now - born).total_seconds() < older_than:
                print("kept project %s (%s): younger than the age given" % (name, pid), file=self.out)
                continue
            self.sweep_inside(pid, only_prefixed=False)
            self.remove("project %s (%s)" % (name, pid), "groups/%s" % segment(pid))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--apply", action="store_true", help="delete (the default is a dry run)")
    ap.add_argument("--older-than", type=parse_age, default=parse_age("2h"),
                    help="only projects created at least this long ago (default 2h; 0 for all)")
    ap.add_argument("--gone-timeout", type=float, default=3600,
                    help="seconds to wait for a cluster or peering to disappear before its project")
    args = ap.parse_args()
    missing = [n for n in ("KORVANE_OMBRIX_BASE_URL", "KORVANE_OMBRIX_PUBLIC_KEY", "KORVANE_OMBRIX_PRIVATE_KEY")
               if not os.environ.get(n)]
    if missing:
        print("sweep: not run: set %s" % ", ".join(missing), file=sys.stderr)
        return 2
    api = service_api.ServiceAPI(os.environ["KORVANE_OMBRIX_BASE_URL"], os.environ["KORVANE_OMBRIX_PUBLIC_KEY"],
                                 os.environ["KORVANE_OMBRIX_PRIVATE_KEY"])
    print("sweep: %s objects named %s* at %s" % ("deleting" if args.apply else "dry run: listing", PREFIX,
                                                 api.base_url))
    sweeper = Sweeper(api, args.apply, args.gone_timeout)
    try:
        sweeper.sweep(args.older_than)
    except service_api.ServiceError as e:
        print("sweep: stopped: %s" % e, file=sys.stderr)
        return 1
    if sweeper.failed:
        print("sweep: %d deletes failed" % len(sweeper.failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
