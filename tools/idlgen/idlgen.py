#!/usr/bin/env python3
"""Generates C++ records, XDR routines, exports, stubs and server tables from IDL units.

usage: idlgen.py [-I DIR]... --out-dir DIR [--depfile FILE] UNIT.idl...
Writes <Unit>.h, <Unit>.cpp and <Unit>.json (the manifest) of each unit into the output directory.
Several units in one run share the parsing of the files they import; each is still generated from
its own imports alone. The depfile names the first unit's header and every file any unit read.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from velmidl.errors import IdlError  # noqa: E402
from velmidl.model import Model  # noqa: E402
from velmidl.emit_cpp import CppEmitter  # noqa: E402
from velmidl import manifest  # noqa: E402


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as fh:
            if fh.read() == text:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as fh:
        fh.write(text)
    os.replace(tmp, path)


def write_depfile(depfile, output, model, unit, more=()):
    here = os.path.dirname(os.path.abspath(__file__))
    deps = sorted(set(u.path for u in model.import_closure(unit)) | set(more))
    deps += sorted(os.path.join(here, "velmidl", f) for f in os.listdir(os.path.join(here, "velmidl"))
                   if f.endswith(".py"))
    deps.append(os.path.abspath(__file__))
    esc = lambda p: p.replace(" ", "\\ ")
    outs = esc(os.path.abspath(output))
    write_if_changed(depfile, f"{outs}: " + " \\\n  ".join(esc(d) for d in deps) + "\n")


def main(argv=None):
    ap = argparse.ArgumentParser(description="Velm IDL code generator")
    ap.add_argument("unit", nargs="*")
    ap.add_argument("--catalogue", metavar="MODULES",
                    help="write VelmConfigCatalogue.h and VelmConfigUnits.h instead of a unit; "
                         "MODULES: comma-separated modules whose record units exist")
    ap.add_argument("--mirror", action="store_true",
                    help="write VelmAdmin's mirror of a configuration module (KDBMirror_<M>.h/.cpp)")
    ap.add_argument("-I", "--include-dir", action="append", default=[])
    ap.add_argument("--out-dir", required=True)
    ap.add_argument("--depfile")
    a = ap.parse_args(argv)
    if a.catalogue is not None:
        from velmidl import config_emit
        have = {m for m in a.catalogue.split(",") if m}
        os.makedirs(a.out_dir, exist_ok=True)
        write_if_changed(os.path.join(a.out_dir, "VelmConfigCatalogue.h"),
                         config_emit.catalogue_header(have))
        write_if_changed(os.path.join(a.out_dir, "VelmConfigUnits.h"), config_emit.units_header(have))
        return 0
    if not a.unit:
        ap.error("a unit is needed")
    if a.mirror:
        from velmidl import mirror_emit
    first = None
    read = set()
    for path in a.unit:
        try:
            model = Model()
            unit = model.load(path, a.include_dir)
            if a.mirror:
                outputs = dict(zip((".h", ".cpp"), mirror_emit.emit(model, unit)))
                name = "KDBMirror_" + unit.name[len("KDB_"):]
            else:
                em = CppEmitter(model, unit)
                outputs = {".h": em.header(), ".cpp": em.source(), ".json": manifest.dumps(unit)}
                name = unit.name
        except IdlError as e:
            print(str(e), file=sys.stderr)
            return 1
        except OSError as e:
            print(f"error: {e}", file=sys.stderr)
            return 1
        os.makedirs(a.out_dir, exist_ok=True)
        base = os.path.join(a.out_dir, name)
        for ext, text in outputs.items():
            write_if_changed(base + ext, text)
        read.update(u.path for u in model.import_closure(unit))
        if first is None:
            first = (base + ".h", model, unit)
    if a.depfile:
        write_depfile(a.depfile, first[0], first[1], first[2], read)
    return 0


if __name__ == "__main__":
    sys.exit(main())
