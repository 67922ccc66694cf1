#!/usr/bin/env python3
"""Checks the tool's JSON output against a schema, with Python's own reader.

usage: check_json.py SCHEMA [FILE] [--lines] [--get KEY]...

Reads one JSON document from FILE (standard input without one), or with
--lines one document per non-empty line, and checks each against SCHEMA.
The schemas use this part of JSON Schema: type, const, enum, properties,
required, additionalProperties, items, minItems, minimum, maximum, pattern,
and $ref to "#/$defs/NAME".
--get KEY prints the value of the top-level KEY of the (last) document as
JSON, one line per --get, after a successful check.
Exits 0 when every document fits, 1 with the reasons on standard error,
2 on a usage error.
"""
import json
import re
import sys

TYPES = {
    "object": lambda v: isinstance(v, dict),
    "array": lambda v: isinstance(v, list),
    "string": lambda v: isinstance(v, str),
    "boolean": lambda v: isinstance(v, bool),
    "null": lambda v: v is None,
    "integer": lambda v: isinstance(v, int) and not isinstance(v, bool),
    "number": lambda v: isinstance(v, (int, float)) and not isinstance(v, bool),
}


def check(value, schema, where, problems, root=None):
    root = root if root is not None else schema
    if "$ref" in schema:
        name = schema["$ref"].removeprefix("#/$defs/")
        schema = root["$defs"][name]
    if "type" in schema:
        kinds = schema["type"] if isinstance(schema["type"], list) else [schema["type"]]
        if not any(TYPES[k](value) for k in kinds):
            problems.append(f"{where}: {json.dumps(value)} is not {' or '.join(kinds)}")
            return
    if "const" in schema and value != schema["const"]:
        problems.append(f"{where}: {json.dumps(value)} is not {json.dumps(schema['const'])}")
    if "enum" in schema and value not in schema["enum"]:
        problems.append(f"{where}: {json.dumps(value)} is none of {json.dumps(schema['enum'])}")
    if TYPES["number"](value):
        if "minimum" in schema and value < schema["minimum"]:
            problems.append(f"{where}: {value} is below {schema['minimum']}")
        if "maximum" in schema and value > schema["maximum"]:
            problems.append(f"{where}: {value} is above {schema['maximum']}")
    if isinstance(value, str) and "pattern" in schema:
        if not re.search(schema["pattern"], value):
            problems.append(f"{where}: {json.dumps(value)} does not match {schema['pattern']}")
    if isinstance(value, list):
        if len(value) < schema.get("minItems", 0):
            problems.append(f"{where}: fewer than {schema['minItems']} items")
        if "items" in schema:
            for i, item in enumerate(value):
                check(item, schema["items"], f"{where}[{i}]", problems, root)
    if isinstance(value, dict):
        properties = schema.get("properties", {})
        for key in schema.get("required", []):
            if key not in value:
                problems.append(f"{where}: no key {json.dumps(key)}")
        extra = schema.get("additionalProperties", True)
        for key, item in value.items():
            if key in properties:
                check(item, properties[key], f"{where}.{key}", problems, root)
            elif extra is False:
                problems.append(f"{where}: unexpected key {json.dumps(key)}")
            elif isinstance(extra, dict):
                check(item, extra, f"{where}.{key}", problems, root)


def main(argv):
    args = argv[1:]
    lines = "--lines" in args
    args = [a for a in args if a != "--lines"]
    gets = []
    while "--get" in args:
        i = args.index("--get")
        if i + 1 >= len(args):
            print("--get needs a key", file=sys.stderr)
            return 2
        gets.append(args[i + 1])
        del args[i:i + 2]
    if not 1 <= len(args) <= 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(args[0], encoding="utf-8") as f:
        schema = json.load(f)
    if len(args) == 2:
        with open(args[1], encoding="utf-8") as f:
            text = f.read()
    else:
        text = sys.stdin.read()
    texts = [t for t in text.splitlines() if t.strip()] if lines else [text]
    if not texts:
        print("no document", file=sys.stderr)
        return 1
    problems = []
    document = None
    for n, t in enumerate(texts, 1):
        where = f"line {n}" if lines else "document"
        try:
            document = json.loads(t)
        except json.JSONDecodeError as e:
            problems.append(f"{where}: not JSON: {e}")
            continue
        check(document, schema, where, problems)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        return 1
    for key in gets:
        print(json.dumps(document.get(key) if isinstance(document, dict) else None))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
