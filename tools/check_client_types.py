#!/usr/bin/env python3
"""The client module's types (client/nimbrel.d.ts) held against the API description
(docs/api.yaml) with tools nobody here wrote: openapi-typescript makes the description's types,
and `tsc --strict` compiles

  - every request and reply example of the description as the module's own type for it, so a
    field the module's types lack (or type otherwise) fails;
  - every JavaScript example of the client's README, as a page would write it;
  - the agreement of both sets of types: what the module sends, the description accepts, and
    what the description says the agent answers, the module's types take, each with the same
    fields on both sides.

A last compile of an example with a field the types lack must fail, so that the check cannot
pass by checking nothing. Writes its files under build/client-types/.

Then the client as a package, as a web application's project gets it: `npm pack` of client/
(its version must be the agent's), the tarball installed with `npm install` into a throwaway
project without any registry, where node imports it by its name and `tsc --strict` compiles every
JavaScript example of the README against the installed package's own types.

Usage: tools/check_client_types.py
"""
import json
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import yaml

ROOT = Path(__file__).resolve().parents[1]
NODE_MODULES = ROOT / "tools" / "openapi" / "node_modules"
OUT = ROOT / "build" / "client-types"
MODULE = "../../client/nimbrel.js"

# The module's type of each operation's JSON request body.
REQUEST_TYPES = {
    "print": "N.PrintJob",
    "printPreview": 'Omit<N.PrintJob, "printer"> & { printer?: string }',
    "openDrawer": '{ printer: Parameters<N.Client["drawer"]>[0] }',
    "readScale": "N.ScaleSettings",
    "watchWeight": "N.WatchSettings",
    "watchDrawer": "N.DrawerWatchSettings",
    "sale": "N.Basket",
    "terminalTest": "N.TerminalSettings",
    "terminalCommand": "N.TerminalSettings & { cmd: N.TerminalCommand }",
}
# The module's type of what a call resolves with, per operation (its JSON replies of 200).
REPLY_TYPES = {
    "ping": 'Awaited<ReturnType<N.Client["ping"]>>',
    "health": "N.Health",
    "updateState": "N.UpdateState",
    "updateCheck": "N.UpdateState",
    "updateInstall": "N.UpdateState",
    "listPrinters": 'Awaited<ReturnType<N.Client["printers"]>>',
    "print": "N.PrintReply",
    "openDrawer": "N.PrintReply",
    "listHeld": 'Awaited<ReturnType<N.Client["held"]>>',
    "drawerStatus": 'Awaited<ReturnType<N.Client["drawerStatus"]>>',
    "printHeld": "N.PrintReply",
    "discardHeld": 'Awaited<ReturnType<N.Client["discardHeld"]>>',
    "listSerialPorts": 'Awaited<ReturnType<N.Client["scalePorts"]>>',
    "readScale": "N.ScaleReading",
    "sale": "N.TerminalReply",
    "terminalTest": "N.TerminalReply",
    "terminalCommand": "N.TerminalReply",
}
# (the module's type, the description's schema, which way): a request of the module must be
# one the description accepts, a reply of the description one the module's type takes, each
# with the same fields on both sides ("some fields": a reply that has only some of them).
AGREEMENTS = [
    ("N.PrintJob", 'S["PrintJob"]', "request"),
    ("N.ReceiptLine", 'S["PrintLine"]', "request"),
    ("N.ScaleSettings", 'S["ScaleRequest"]', "request"),
    ("N.WatchSettings", 'S["ScaleWatchRequest"]', "request"),
    # The module's settings carry the cashier, which only sales and commands use.
    ('Omit<N.TerminalSettings, "cashier" | "cashier_pwd">', 'S["ConnectionSettings"]', "request"),
    ("N.Basket", 'S["SaleRequest"]', "request"),
    ("N.SaleItem", 'NonNullable<S["SaleRequest"]["items"]>[number]', "request"),
    ("N.TerminalSettings & { cmd: N.TerminalCommand }", 'S["CommandRequest"]', "request"),
    ('Awaited<ReturnType<N.Client["ping"]>>', 'S["Ping"]', "reply"),
    ("N.Health", 'S["Health"]', "reply"),
    ("N.UpdateState", 'S["UpdateState"]', "reply"),
    ('Awaited<ReturnType<N.Client["printers"]>>', 'S["PrinterList"]', "reply"),
    ("N.PrintReply", 'S["PrintOk"]', "reply"),
    ('Awaited<ReturnType<N.Client["held"]>>', 'S["HeldList"]', "reply"),
    ("N.HeldReceipt", 'S["HeldList"]["held"][number]', "reply"),
    ('Awaited<ReturnType<N.Client["drawerStatus"]>>', 'S["DrawerStatus"]', "reply"),
    ("N.DrawerEvent", 'S["DrawerEvent"]', "reply"),
    ("N.DrawerWatchSettings", 'S["DrawerWatchRequest"]', "request"),
    ("N.DrawerState", 'S["DrawerState"]', "same"),
    ('Awaited<ReturnType<N.Client["scalePorts"]>>', 'S["SerialPortList"]', "reply"),
    ("N.PrintRefused", 'S["PrintRefused"]', "reply"),
    ("N.ScaleReading", 'S["ScaleReading"]', "reply"),
    ("N.WatchReading", 'S["ScaleReading"] | S["ScaleFailure"]', "reply"),
    ("N.TerminalReply", 'S["TerminalReply"]', "reply"),
    ("N.TerminalReply", 'S["ReleaseReply"]', "reply, some fields"),
    ("N.PrinterStatus", 'S["PrinterStatus"]', "same"),
    ("N.BarcodeType", 'NonNullable<S["PrintLine"]["barcode_type"]>', "same"),
    ("N.TerminalCommand", 'S["CommandRequest"]["cmd"]', "same"),
]
# The free names of the README's examples after the first (which makes `till` itself).
README_PRELUDE = """\
declare const till: N.Client;
declare const logoCanvas: HTMLCanvasElement;
declare const weightBox: HTMLElement;
declare const takeWeightButton: HTMLButtonElement;
declare const basket: N.Basket;
"""
HEADER = f'import type * as N from "{MODULE}";\nimport type {{ components }} from "./api";\n' \
         'type S = components["schemas"];\n'


def run(args, **kw):
    return subprocess.run(args, cwd=ROOT, text=True, capture_output=True, **kw)


def operations(document):
    for path, item in document["paths"].items():
        for method, op in item.items():
            if isinstance(op, dict) and "operationId" in op:
                yield path, method, op


def json_examples(media):
    if media is None:
        return
    if "example" in media:
        yield "example", media["example"]
    for name, example in (media.get("examples") or {}).items():
        if "value" in example:
            yield name, example["value"]


def deref(document, node):
    """The node with a chain of `$ref`s into the document followed."""
    while isinstance(node, dict) and "$ref" in node:
        target = document
        for part in node["$ref"][2:].split("/"):
            target = target[part]
        node = target
    return node


def examples_file(document):
    """The description's examples, each as a constant of the module's type for it."""
    out = [HEADER]
    count = 0
    for path, method, op in operations(document):
        op_id = op["operationId"]
        body = (op.get("requestBody") or {}).get("content", {}).get("application/json")
        if op_id in REQUEST_TYPES:
            for name, value in json_examples(body):
                count += 1
                out.append(f"// {method.upper()} {path} request, {name}\n"
                           f"export const request{count}: {REQUEST_TYPES[op_id]} = "
                           f"{json.dumps(value, ensure_ascii=False)};\n")
        if op_id in REPLY_TYPES:
            reply = deref(document, op.get("responses", {}).get("200", {}))
            media = (reply.get("content") or {}).get("application/json")
            for name, value in json_examples(media):
                count += 1
                out.append(f"// {method.upper()} {path} reply 200, {name}\n"
                           f"export const reply{count}: {REPLY_TYPES[op_id]} = "
                           f"{json.dumps(value, ensure_ascii=False)};\n")
    return "\n".join(out), count


def readme_files(module=MODULE):
    """Each ```js block of the client's README as a module of its own, importing the client as
    `module` (whether the block names the file or the package)."""
    text = (ROOT / "client" / "README.md").read_text(encoding="utf-8")
    blocks = re.findall(r"^```js\n(.*?)^```", text, re.S | re.M)
    files = []
    for i, block in enumerate(blocks, 1):
        code = block.replace('"./nimbrel.js"', f'"{module}"').replace('"nimbrel-client"',
                                                                     f'"{module}"')
        prelude = f'import type * as N from "{module}";\n'
        if "createClient(" not in code:
            prelude += README_PRELUDE
        files.append((f"readme_{i}.ts", prelude + code + "\nexport {};\n"))
    return files


def agreement_file():
    lines = [HEADER,
             "type Extends<A, B> = [A] extends [B] ? true : false;",
             "type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;",
             "function agrees<T extends true>(what: string): T | void { return void what; }", ""]
    for mine, theirs, way in AGREEMENTS:
        what = json.dumps(f"{mine} / {theirs}")
        if way == "same":
            lines.append(f"agrees<Same<{mine}, {theirs}>>({what});")
            continue
        sender, taker = (mine, theirs) if way == "request" else (theirs, mine)
        lines.append(f"agrees<Extends<{sender}, {taker}>>({what});")
        if way.endswith("some fields"):
            continue
        lines.append(f"agrees<Same<keyof ({mine}), keyof ({theirs})>>({what} + \" fields\");")
    return "\n".join(lines) + "\n"


def tsc(files, cwd=ROOT):
    args = ["node", str(NODE_MODULES / "typescript" / "bin" / "tsc"), "--strict", "--noEmit",
            "--target", "es2022", "--module", "es2022", "--moduleResolution", "bundler",
            "--lib", "es2022,dom", "--skipLibCheck", "false"] + [str(f) for f in files]
    return subprocess.run(args, cwd=cwd, text=True, capture_output=True)


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(dravok VERSION ([0-9.]+)", text).group(1)


def check_package():
    """npm pack, an offline install into a throwaway project, and the README there; answers
    what was checked."""
    package = json.loads((ROOT / "client" / "package.json").read_text(encoding="utf-8"))
    if package["version"] != project_version():
        sys.exit(f"client/package.json has version {package['version']}, the agent "
                 f"{project_version()}: they must be the same")
    with tempfile.TemporaryDirectory(prefix="nimbrel-client-") as tmp:
        tmp = Path(tmp)
        # No registry is asked: the package has no dependencies, and npm's cache is our own.
        npm = ["npm", "--offline", "--no-audit", "--no-fund", "--loglevel=error",
               f"--cache={tmp / 'npm-cache'}"]
        packed = subprocess.run(npm + ["pack", "--pack-destination", str(tmp), "--json"],
                                cwd=ROOT / "client", text=True, capture_output=True)
        if packed.returncode != 0:
            sys.exit(f"npm pack failed:\n{packed.stdout}{packed.stderr}")
        tarball = tmp / json.loads(packed.stdout)[0]["filename"]
        project = tmp / "kasa-ekrani"
        project.mkdir()
        (project / "package.json").write_text(json.dumps(
            {"name": "kasa-ekrani", "private": True, "type": "module"}), encoding="utf-8")
        installed = subprocess.run(npm + ["install", "--ignore-scripts", str(tarball)],
                                   cwd=project, text=True, capture_output=True)
        if installed.returncode != 0:
            sys.exit(f"npm install of {tarball.name} failed:\n{installed.stdout}"
                     f"{installed.stderr}")
        took = json.loads((project / "package.json").read_text(encoding="utf-8"))
        if "nimbrel-client" not in took.get("dependencies", {}):
            sys.exit(f"npm install did not add nimbrel-client to the project: {took}")
        # Node resolves it by its name through the package's exports.
        loaded = subprocess.run(
            ["node", "--input-type=module", "-e",
             'const m = await import("nimbrel-client"); console.log(typeof m.createClient, '
             'typeof m.AgentError, m.DEFAULT_BASE);'], cwd=project, text=True,
            capture_output=True)
        if loaded.stdout.split() != ["function", "function", "http://127.0.0.1:17788"]:
            sys.exit(f"node could not import the installed package:\n{loaded.stdout}"
                     f"{loaded.stderr}")
        files = readme_files("nimbrel-client")
        for name, text in files:
            (project / name).write_text(text, encoding="utf-8")
        checked = tsc([name for name, _ in files], cwd=project)
        if checked.returncode != 0:
            sys.exit("the README's examples do not compile against the installed package:\n" +
                     checked.stdout + checked.stderr)
        # Its types are the ones checked: a job with a field they lack fails.
        (project / "must_fail.ts").write_text(
            'import { createClient } from "nimbrel-client";\n'
            'await createClient().print({ printr: "Kasa", lines: [] });\nexport {};\n',
            encoding="utf-8")
        refused = tsc(["must_fail.ts"], cwd=project)
        if refused.returncode == 0 or "printr" not in refused.stdout:
            sys.exit("tsc took a job with a field the installed types lack:\n" +
                     refused.stdout + refused.stderr)
        return f"{tarball.name} installed offline, imported by node, {len(files)} README examples"


def with_source(error):
    """tsc's error line, with the line of the generated file it names."""
    m = re.match(r"(build/client-types/[\w.]+)\((\d+),\d+\)", error)
    if not m:
        return error
    source = (ROOT / m.group(1)).read_text(encoding="utf-8").splitlines()[int(m.group(2)) - 1]
    return f"{error}\n    {source.strip()[:300]}"


def main():
    document = yaml.safe_load((ROOT / "docs" / "api.yaml").read_text(encoding="utf-8"))
    if OUT.exists():
        shutil.rmtree(OUT)
    OUT.mkdir(parents=True)
    generated = run(["node", str(NODE_MODULES / "openapi-typescript" / "bin" / "cli.js"),
                     "docs/api.yaml", "--default-non-nullable", "false",
                     "-o", str(OUT / "api.d.ts")])
    if generated.returncode != 0:
        sys.exit(f"openapi-typescript failed:\n{generated.stdout}{generated.stderr}")
    examples, count = examples_file(document)
    files = {"examples.ts": examples, "agreement.ts": agreement_file()}
    files.update(readme_files())
    for name, text in files.items():
        (OUT / name).write_text(text, encoding="utf-8")
    checked = tsc([OUT / name for name in files])
    if checked.returncode != 0:
        sys.exit("the client's types and the API description disagree (tsc --strict):\n" +
                 "\n".join(with_source(line) for line in checked.stdout.splitlines()) +
                 checked.stderr)

    # The check must be able to fail: a sale example with a field the types lack.
    (OUT / "must_fail.ts").write_text(
        f'import type * as N from "{MODULE}";\n'
        'export const basket: N.Basket = {"amount": 25, "departmens": {"20": "1"}};\n',
        encoding="utf-8")
    refused = tsc([OUT / "must_fail.ts"])
    if refused.returncode == 0 or "departmens" not in refused.stdout:
        sys.exit("tsc took a basket with a field the types lack: the check checks nothing\n" +
                 refused.stdout + refused.stderr)
    print(f"client/nimbrel.d.ts: {count} examples of docs/api.yaml, "
          f"{len(files) - 2} README examples and {len(AGREEMENTS)} type agreements check out")
    print(f"client package: {check_package()} check out")


if __name__ == "__main__":
    main()
