"""The agent's HTTP contract, docs/api.yaml, held against what the agent answers.

As a pytest plugin (tests/e2e/conftest.py registers it), a session fixture wraps till.net.request
so that every reply the end-to-end suite receives from the agent through it is checked: the
percent-decoded path without its query must be a documented path (a `{name}` segment of a
templated one takes any segment), else the reply must be one the document gives for other paths
(`x-other-paths`); the method and the status must be documented
for the path, unless the reply is one of the HTTP front's that any request may get
(`x-front-replies`); the body must be of a documented media type, and a JSON or text body must
validate against its schema (JSON Schema 2020-12, `$ref`s resolved inside the document). A reply
that is not documented raises AssertionError in the test that made the request; one that a test
swallowed (a thread, a broad except) still fails that test's report. A reply from a stand-in
that the test process itself serves on the agent's port (an agent of another version, faked by
a test) is not the agent's and is not checked.

    python3 -m till.contract    checks the document itself (see check_document)
"""
import inspect
import json
import os
import sys
import threading

import pytest
import yaml
from jsonschema import Draft202012Validator, RefResolver

from . import net
from .paths import ROOT, project_version

API = ROOT / "docs" / "api.yaml"
METHODS = ("get", "put", "post", "delete", "options", "head", "patch", "trace")
HEX = "0123456789abcdefABCDEF"


def load(path=API):
    with open(path, encoding="utf-8") as f:
        return yaml.safe_load(f)


def decoded_path(target):
    """The path the agent routes on: an absolute target reduced to its path, the query cut off,
    percent escapes decoded; None when an escape is broken (the agent answers 400 then)."""
    for scheme in ("http://", "https://"):
        if target.startswith(scheme):
            slash = target.find("/", len(scheme))
            target = "/" if slash < 0 else target[slash:]
    raw = target.split("?", 1)[0].encode("utf-8", "surrogateescape")
    out = bytearray()
    i = 0
    while i < len(raw):
        if raw[i] != ord("%"):
            out.append(raw[i])
            i += 1
            continue
        pair = raw[i + 1:i + 3].decode("latin-1")
        if len(pair) < 2 or any(c not in HEX for c in pair):
            return None
        out.append(int(pair, 16))
        i += 3
    return out.decode("utf-8", "surrogateescape")


def listening_here(port):
    """Whether this process itself listens on the TCP port (Linux /proc): then what answers
    there is a stand-in of the test's, not dravok.exe, which runs in Wine's processes."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table, encoding="ascii") as f:
                rows = f.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            if fields[3] == "0A" and int(fields[1].rsplit(":", 1)[1], 16) == port:
                inodes.add(fields[9])
    if not inodes:
        return False
    for fd in os.listdir("/proc/self/fd"):
        try:
            link = os.readlink(f"/proc/self/fd/{fd}")
        except OSError:
            continue  # closed meanwhile
        if link.startswith("socket:[") and link[len("socket:["):-1] in inodes:
            return True
    return False


def media_type(content_type):
    return (content_type or "").split(";", 1)[0].strip().lower()


def is_json(media):
    return media == "application/json" or media.endswith("+json")


def where(error):
    """A validation error's place in the body, as $.a[0].b."""
    place = "$"
    for part in error.absolute_path:
        place += f"[{part}]" if isinstance(part, int) else f".{part}"
    return place


class Contract:
    def __init__(self, document):
        self.document = document
        self.resolver = RefResolver(base_uri="", referrer=document)
        self._validators = {}
        # The resolver keeps a stack of scopes while it follows $refs: one validation at a time.
        self._lock = threading.Lock()

    # ---- The document -----------------------------------------------------------------------

    def deref(self, node):
        """The node, with a chain of `$ref`s into this document followed."""
        seen = set()
        while isinstance(node, dict) and "$ref" in node:
            ref = node["$ref"]
            if not ref.startswith("#/") or ref in seen:
                raise ValueError(f"docs/api.yaml: cannot follow $ref {ref!r}")
            seen.add(ref)
            node = self.document
            for part in ref[2:].split("/"):
                part = part.replace("~1", "/").replace("~0", "~")
                if not isinstance(node, dict) or part not in node:
                    raise ValueError(f"docs/api.yaml: $ref {ref!r} leads nowhere")
                node = node[part]
        return node

    def validator(self, schema):
        key = id(schema)
        if key not in self._validators:
            self._validators[key] = (schema, Draft202012Validator(schema, resolver=self.resolver))
        return self._validators[key][1]

    def schema_errors(self, schema, value):
        with self._lock:
            errors = sorted(self.validator(schema).iter_errors(value), key=lambda e: [str(p) for p in e.path])
            return [f"at {where(e)}: {e.message}" for e in errors[:5]]

    # ---- A reply ----------------------------------------------------------------------------

    def candidates(self, method, path):
        """(why the method is not documented, or None; the responses documented for this
        method and path, by status; the HTTP front's responses, by status)."""
        front = self.document.get("x-front-replies", {}).get("responses", {})
        template = self.path_item(path)
        item = None if template is None else self.deref(self.document["paths"][template])
        if item is None:
            return None, self.document.get("x-other-paths", {}).get("responses", {}), front
        operation = item.get(method.lower())
        if operation is None:
            return f"method {method} is not documented for path {path!r}", {}, front
        return None, operation.get("responses", {}), front

    def path_item(self, path):
        """The document's path that `path` matches: itself, else a templated one of as many
        segments whose literal segments are equal (a `{name}` takes any one segment); None."""
        paths = self.document.get("paths", {})
        if path is None:
            return None
        if path in paths:
            return path
        segments = path.split("/")
        for template in paths:
            parts = template.split("/")
            if "{" in template and len(parts) == len(segments) and all(
                    (p.startswith("{") and p.endswith("}") and s) or p == s
                    for p, s in zip(parts, segments)):
                return template
        return None

    def response_problems(self, response, method, reply):
        """What does not fit one documented response; empty when the reply fits."""
        response = self.deref(response)
        content = response.get("content") or {}
        media = media_type(reply.header("Content-Type"))
        if content and media and media not in content:
            return [f"Content-Type {media!r} is not documented (documented: {sorted(content)})"]
        no_body = method.upper() == "HEAD" or reply.status in (204, 304) or reply.status < 200
        if no_body or not reply.body:
            if reply.body:
                return ["a body where HTTP allows none"]
            if content and not no_body and not response.get("x-body-optional"):
                return [f"no body, but the documented reply has one ({sorted(content)})"]
            return []
        if not content:
            return [f"a body ({media or 'no Content-Type'}), but the documented reply has none"]
        if not media:
            return ["a body without Content-Type"]
        schema = content[media].get("schema")
        if not is_json(media) and not media.startswith("text/"):
            # A picture: its media type is the whole of what the document says of it.
            return []
        try:
            text = reply.body.decode("utf-8")
        except UnicodeDecodeError as e:
            return [f"the body is not UTF-8: {e}"]
        if is_json(media):
            try:
                value = json.loads(text)
            except ValueError as e:
                return [f"the body is not JSON: {e}"]
        else:
            value = text
        if schema is None:
            return []
        return [f"body {problem}" for problem in self.schema_errors(schema, value)]

    def problems(self, method, target, reply):
        """Why this reply to this request is not documented; empty when it is."""
        path = decoded_path(target)
        refusal, responses, front = self.candidates(method, path)
        status = str(reply.status)
        documented = self.path_item(path) is not None
        found = []
        if status in responses and refusal is None:
            found.append(("documented reply" if documented else
                          "reply for other paths (x-other-paths)", responses[status]))
        if status in front:
            found.append(("front reply (x-front-replies)", front[status]))
        if not found:
            if refusal is not None:
                return [refusal]
            if not documented:
                return [f"path {path!r} is not documented and status {status} is not documented "
                        "for other paths (x-other-paths) nor as a front reply (x-front-replies)"]
            return [f"status {status} is not documented for {method.upper()} {path}"]
        problems = []
        for name, response in found:
            mismatch = self.response_problems(response, method, reply)
            if not mismatch:
                return []
            problems += [f"{name} {status}: {m}" for m in mismatch]
        return problems

    # ---- till.net.request -------------------------------------------------------------------

    def wrap(self, request, violations):
        """request, checking each reply of the agent; violations collects every failure."""
        signature = inspect.signature(request)

        def checked(*args, **kwargs):
            call = signature.bind(*args, **kwargs)
            call.apply_defaults()
            port = call.arguments["port"]
            stand_in = port == net.AGENT_PORT and listening_here(port)
            reply = request(*args, **kwargs)
            if port != net.AGENT_PORT or stand_in:
                return reply  # not the agent
            method, target = call.arguments["method"], call.arguments["path"]
            problems = self.problems(method, target, reply)
            if problems and listening_here(port):
                return reply  # a stand-in took the port while the request ran
            if problems:
                message = (f"reply not documented in docs/api.yaml: {method} {target} -> "
                           f"{reply.status} {reply.body[:300]!r}\n  " + "\n  ".join(problems))
                violations.record(message)
                raise AssertionError(message)
            return reply

        checked.__wrapped__ = request
        return checked


# ---- The document itself ------------------------------------------------------------------------


def walk(node, place="#"):
    """Every (place, dict) in the document."""
    if isinstance(node, dict):
        yield place, node
        for k, v in node.items():
            yield from walk(v, f"{place}/{k}")
    elif isinstance(node, list):
        for i, v in enumerate(node):
            yield from walk(v, f"{place}/{i}")


def check_document(document):
    """What can be checked without the OpenAPI 3.1 meta-schema: the version, that every `$ref`
    leads somewhere, that every schema is a valid JSON Schema 2020-12 schema, that every example
    fits its schema, that every path and operation has what the contract check reads, and that
    reply objects forbid undocumented fields. Returns a list of problems and a count of what was
    checked."""
    contract = Contract(document)
    problems = []
    counts = {"paths": 0, "operations": 0, "schemas": 0, "examples": 0}
    if not str(document.get("openapi", "")).startswith("3.1."):
        problems.append("openapi must be 3.1.x")
    # The description is of this agent: its version is the agent's, as callers compare them.
    if str(document.get("info", {}).get("version")) != project_version():
        problems.append(f"info.version must be the agent's version {project_version()}, not "
                        f"{document.get('info', {}).get('version')}")
    for place, node in walk(document):
        if "$ref" in node:
            try:
                contract.deref(node)
            except ValueError as e:
                problems.append(f"{place}: {e}")
    if problems:
        return problems, counts

    def schema_ok(place, schema):
        counts["schemas"] += 1
        try:
            Draft202012Validator.check_schema(schema)
        except Exception as e:  # SchemaError, with the meta-schema's message
            reason = getattr(e, "message", str(e))
            problems.append(f"{place}: not a JSON Schema 2020-12 schema: {reason}")
            return False
        return True

    def example_ok(place, schema, value):
        counts["examples"] += 1
        try:
            errors = contract.schema_errors(schema, value)
        except Exception as e:  # a schema that cannot be applied, with the validator's reason
            errors = [f"(the schema cannot be applied: {str(e).splitlines()[0]})"]
        for error in errors:
            problems.append(f"{place}: example does not fit its schema {error}")

    def media(place, media_object):
        schema = media_object.get("schema")
        if schema is None or not schema_ok(f"{place}/schema", schema):
            return
        if "example" in media_object:
            example_ok(f"{place}/example", schema, media_object["example"])
        for name, example in (media_object.get("examples") or {}).items():
            example = contract.deref(example)
            if "value" in example:
                example_ok(f"{place}/examples/{name}", schema, example["value"])

    for name, schema in document.get("components", {}).get("schemas", {}).items():
        schema_ok(f"#/components/schemas/{name}", schema)
    if problems:
        return problems, counts  # examples cannot be checked against broken schemas
    for place, node in walk(document):
        if place.endswith("/content") and isinstance(node, dict):
            for kind, media_object in node.items():
                media(f"{place}/{kind}", media_object)
        if "schema" in node and "in" in node and "example" in node:  # a parameter
            if schema_ok(f"{place}/schema", node["schema"]):
                example_ok(f"{place}/example", node["schema"], node["example"])

    operation_ids = set()
    for path, item in document.get("paths", {}).items():
        counts["paths"] += 1
        if not path.startswith("/"):
            problems.append(f"path {path!r} does not begin with /")
        for method, operation in contract.deref(item).items():
            if method not in METHODS:
                continue
            counts["operations"] += 1
            op_id = operation.get("operationId")
            if op_id in operation_ids:
                problems.append(f"{method} {path}: operationId {op_id!r} is used twice")
            operation_ids.add(op_id)
            if not operation.get("responses"):
                problems.append(f"{method} {path}: no responses")
            if method == "head":
                for status, response in operation.get("responses", {}).items():
                    if contract.deref(response).get("content"):
                        problems.append(f"head {path}: reply {status} has a body, HEAD has none")
    for place in ("x-front-replies", "x-other-paths"):
        if not document.get(place, {}).get("responses"):
            problems.append(f"{place}: no responses")

    # Every object in a reply must say which fields it has, so that a renamed or added one fails.
    def open_objects(schema, place, seen):
        schema = contract.deref(schema)
        if not isinstance(schema, dict) or id(schema) in seen:
            return
        seen.add(id(schema))
        if schema.get("type") == "object" and schema.get("additionalProperties") is not False:
            problems.append(f"{place}: a reply object without additionalProperties: false")
        for key in ("anyOf", "oneOf", "allOf", "prefixItems"):
            for i, part in enumerate(schema.get(key, [])):
                open_objects(part, f"{place}/{key}/{i}", seen)
        for name, part in schema.get("properties", {}).items():
            open_objects(part, f"{place}/properties/{name}", seen)
        if isinstance(schema.get("items"), dict):
            open_objects(schema["items"], f"{place}/items", seen)

    replies = [("#/components/responses", document.get("components", {}).get("responses", {})),
               ("#/paths", document.get("paths", {}))]
    for root, tree in replies:
        for place, node in walk(tree, root):
            if root == "#/paths" and "/responses/" not in place:
                continue  # request bodies may hold more than they document
            if place.endswith("/content"):
                for kind, media_object in node.items():
                    if is_json(kind) and "schema" in media_object:
                        open_objects(media_object["schema"], f"{place}/{kind}/schema", set())
    return problems, counts


# ---- The pytest plugin ------------------------------------------------------------------------


class Violations:
    """Undocumented replies, kept until the report of the test phase they happened in."""

    def __init__(self):
        self._lock = threading.Lock()
        self._items = []

    def record(self, message):
        with self._lock:
            self._items.append(message)

    def take(self):
        with self._lock:
            items, self._items = self._items, []
        return items


VIOLATIONS = Violations()


@pytest.fixture(scope="session", autouse=True)
def api_contract():
    """Every reply the agent gives through till.net.request during the run is held against
    docs/api.yaml."""
    document = load()
    problems, _ = check_document(document)
    if problems:
        pytest.fail("docs/api.yaml is not a usable contract:\n  " + "\n  ".join(problems))
    contract = Contract(document)
    with pytest.MonkeyPatch.context() as patch:
        patch.setattr(net, "request", contract.wrap(net.request, VIOLATIONS))
        yield contract


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    swallowed = VIOLATIONS.take()
    if swallowed and report.passed:
        report.outcome = "failed"
        report.longrepr = ("undocumented replies were received (and the AssertionError raised for "
                           "them did not reach the test):\n" + "\n".join(swallowed))


def main():
    problems, counts = check_document(load())
    for problem in problems:
        print(f"docs/api.yaml: {problem}", file=sys.stderr)
    if problems:
        return 1
    print("docs/api.yaml: {paths} paths, {operations} operations, {schemas} schemas and "
          "{examples} examples check out".format(**counts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
