"""A small client of the service's public admin API (HTTP Digest) for the acceptance run and
the sweeper: reads every page of a list, deletes, and waits for an object to be gone."""

import json
import time
import urllib.error
import urllib.parse
import urllib.request

PAGE_SIZE = 100


class ServiceError(Exception):
    """A request the service refused or never answered."""


class ServiceAPI:
    def __init__(self, base_url, public_key, private_key, timeout=30):
        self.base_url = base_url if base_url.endswith("/") else base_url + "/"
        if not self.base_url.endswith("/api/ombrix/v1.0/"):
            self.base_url = urllib.parse.urljoin(self.base_url, "api/ombrix/v1.0/")
        passwords = urllib.request.HTTPPasswordMgrWithDefaultRealm()
        passwords.add_password(None, self.base_url, public_key, private_key)
        self.opener = urllib.request.build_opener(urllib.request.HTTPDigestAuthHandler(passwords))
        self.timeout = timeout

    def _send(self, method, path, query=None, body=None):
        url = self.base_url + path + ("?" + urllib.parse.urlencode(query) if query else "")
        headers = {"Accept": "application/json"}
        data = None
        if body is not None:
            data = json.dumps(body).encode()
            headers["Content-Type"] = "application/json"
        req = urllib.request.Request(url, data=data, method=method, headers=headers)
        try:
            with self.opener.open(req, timeout=self.timeout) as r:
                body = r.read()
                return r.status, json.loads(body) if body.strip() else {}
        except urllib.error.HTTPError as e:
            detail = e.read()[:300].decode(errors="replace")
            return e.code, {"error": detail}
        except (OSError, ValueError) as e:
            raise ServiceError("%s %s: %s" % (method, path, e))

    def get(self, path):
        """One object, or the first page of a list; a failure raises ServiceError."""
        status, body = self._send("GET", path)
        if status != 200:
            raise ServiceError("GET %s -> %s %s" % (path, status, body.get("error", "")))
        return body

    def post(self, path, body):
        """Creates; the created object."""
        status, answer = self._send("POST", path, body=body)
        if status not in (200, 201):
            raise ServiceError("POST %s -> %s %s" % (path, status, answer.get("error", "")))
        return answer

    def exists(self, path):
        status, body = self._send("GET", path)
        if status == 404:
            return False
        if status != 200:
            raise ServiceError("GET %s -> %s %s" % (path, status, body.get("error", "")))
        return True

    def list_all(self, path):
        """Every result of a paged list."""
        results, page = [], 1
        while True:
            status, body = self._send("GET", path, {"pageNum": page, "itemsPerPage": PAGE_SIZE})
            if status == 404:
                return results
            if status != 200:
                raise ServiceError("GET %s -> %s %s" % (path, status, body.get("error", "")))
            batch = body.get("results") or []
            results += batch
            total = body.get("totalCount")
            if not batch or (isinstance(total, int) and len(results) >= total) or len(batch) < PAGE_SIZE:
                return results
            page += 1

    def delete(self, path):
        """Deletes; an object already gone (404) counts as deleted."""
        status, body = self._send("DELETE", path)
        if status not in (200, 202, 204, 404):
            raise ServiceError("DELETE %s -> %s %s" % (path, status, body.get("error", "")))
        return status

    def wait_gone(self, path, timeout, interval=10, clock=time.monotonic, sleep=time.sleep):
        """Polls until GET answers 404; fails after `timeout` seconds."""
        deadline = clock() + timeout
        wait = 0.5
        while self.exists(path):
            if clock() >= deadline:
                raise ServiceError("%s still exists after %.0fs" % (path, timeout))
            sleep(min(wait, interval))
            wait *= 2


def segment(value):
    """A value escaped as one path segment."""
    return urllib.parse.quote(str(value), safe="-_.~$&+=:@")
