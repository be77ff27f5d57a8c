#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the LiveKit engine's protocol as a FileDescriptorSet, read from the wheel's *_pb2.py files.

Each *_pb2.py passes its serialized FileDescriptorProto as one bytes literal to AddSerializedFile;
a FileDescriptorSet is those messages as repeated field 1. The modules are parsed, never imported,
so no protobuf runtime of the wheel's version is needed.

Usage: livekit_descriptors.py PROTO_DIR OUT.pb
Prints the .proto names it wrote, one a line, dependencies first.
"""
import ast
import pathlib
import sys


def descriptor_bytes(module: pathlib.Path) -> bytes:
    tree = ast.parse(module.read_text(encoding="utf-8"), str(module))
    for node in ast.walk(tree):
        if (
            isinstance(node, ast.Call)
            and isinstance(node.func, ast.Attribute)
            and node.func.attr == "AddSerializedFile"
            and node.args
        ):
            value = ast.literal_eval(node.args[0])
            if isinstance(value, bytes):
                return value
    raise SystemExit(f"{module}: no AddSerializedFile(b'...') literal")


def varint(n: int) -> bytes:
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        out.append(byte | (0x80 if n else 0))
        if not n:
            return bytes(out)


def read_varint(data: bytes, pos: int) -> tuple[int, int]:
    shift = value = 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, pos


def name_and_deps(desc: bytes) -> tuple[str, list[str]]:
    """Fields 1 (name) and 3 (dependency) of a FileDescriptorProto."""
    name, deps, pos = "", [], 0
    while pos < len(desc):
        key, pos = read_varint(desc, pos)
        field, wire = key >> 3, key & 7
        if wire == 0:
            _, pos = read_varint(desc, pos)
        elif wire == 2:
            length, pos = read_varint(desc, pos)
            chunk = desc[pos : pos + length]
            pos += length
            if field == 1:
                name = chunk.decode()
            elif field == 3:
                deps.append(chunk.decode())
        elif wire == 1:
            pos += 8
        elif wire == 5:
            pos += 4
        else:
            raise SystemExit(f"unexpected wire type {wire} in a descriptor")
    return name, deps


def main() -> None:
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    proto_dir, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    modules = sorted(proto_dir.glob("*_pb2.py"))
    if not modules:
        raise SystemExit(f"{proto_dir}: no *_pb2.py files")
    files = {}
    for module in modules:
        desc = descriptor_bytes(module)
        name, deps = name_and_deps(desc)
        files[name] = (desc, deps)

    # Dependencies first, as protoc's --descriptor_set_in wants them resolvable.
    ordered, seen = [], set()

    def visit(name: str) -> None:
        if name in seen:
            return
        seen.add(name)
        if name not in files:
            raise SystemExit(f"missing dependency {name}")
        for dep in files[name][1]:
            visit(dep)
        ordered.append(name)

    for name in sorted(files):
        visit(name)
    blob = b"".join(b"\x0a" + varint(len(files[n][0])) + files[n][0] for n in ordered)
    out.parent.mkdir(parents=True, exist_ok=True)
    if not out.exists() or out.read_bytes() != blob:
        out.write_bytes(blob)
    print("\n".join(ordered))


if __name__ == "__main__":
    main()
