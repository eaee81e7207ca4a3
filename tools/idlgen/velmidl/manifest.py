"""Manifest of one unit: types, sizes for 32- and 64-bit pointers, exports, call ids."""

import json

from .model import owns, size_of, Type


def _export_names(d):
    prefix = f"{d.namespace}::" if d.namespace else ""
    return [f"{prefix}{d.name}_{e}" for e in d.exports]


def _kind(t):
    """[kind, target] of a member type: prim and its name, string, or enum/record and the
    qualified name of the declaration an alias stands for."""
    if t is None:
        return None
    tt = t.target()
    if tt.kind == "prim":
        return ["prim", tt.prim]
    if tt.kind == "string":
        return ["string", None]
    return ["enum" if tt.decl.kind == "enum" else "record", tt.decl.qname]


def build(unit):
    types, enums, exports, ifaces, servers = [], [], [], [], []
    for d in unit.types():
        if d.kind == "enum":
            enums.append({"name": d.qname, "values": [[n, v] for n, v in d.values],
                          "e2s": d.e2s, "s2e": d.s2e})
            if d.e2s:
                exports.append(f"{d.namespace + '::' if d.namespace else ''}__E2S_{d.name}")
            continue
        t = Type("named", decl=d)
        entry = {"name": d.qname, "kind": d.kind, "size32": size_of(t, 4),
                 "size64": size_of(t, 8), "owns": owns(t), "exports": list(d.exports)}
        if d.kind == "struct":
            entry["fields"] = [[f.name, f.type.describe()] for f in d.fields]
        elif d.kind == "union":
            entry["discriminant"] = [d.disc.name, d.disc.type.describe()]
            entry["cases"] = [[v, f.name if f else None] for v, f in d.cases]
            entry["default"] = (None if d.default is None else
                                "void" if d.default == "void" else d.default.name)
        types.append(entry)
        exports.extend(_export_names(d))
    for i in unit.interfaces():
        ifaces.append({
            "name": i.qname, "module": i.module, "id": i.iface_id, "hash": i.hash,
            "member_count": len(i.members),
            "members": [{"name": m.name, "number": m.number, "oneway": m.oneway,
                         "call_id": i.call_id(m),
                         "arg": m.arg.describe() if m.arg else None,
                         "result": m.result.describe() if m.result else None,
                         "arg_kind": _kind(m.arg), "result_kind": _kind(m.result)}
                        for m in i.members]})
    config, library_exports = None, []
    for s in unit.servers():
        servers.append({"name": s.name, "module": s.module,
                        "interfaces": [i.qname for i in s.interfaces]})
        cat = getattr(s, "catalogue", None)
        if cat is not None:
            M = cat.name
            config = {"module": M, "number": cat.number, "publisher_hash": cat.publisher_hash,
                      "change_hash": cat.change_hash, "served": cat.served,
                      "update_member": cat.update_member, "member_count": cat.member_count,
                      "tables": [{"name": t.name, "number": n - 1, "member": n,
                                  "call_id": cat.call_id(n), "enumerator": t.enumerator(M),
                                  "value_type": t.value_type(M), "arm": t.arm(M)}
                                 for n, t in cat.read_members]}
            # The read and update clients live in the server-call library, not in the records.
            library_exports += [f"KDB_{M}Get_{t.name}" for t in cat.tables] + [f"KDB_{M}Update"]
    out = {"unit": unit.name, "typedesc": unit.typedesc, "types": types, "enums": enums, "exports": exports,
           "interfaces": ifaces, "servers": servers}
    if config is not None:
        out["config"] = config
        out["library_exports"] = library_exports
    return out


def dumps(unit):
    return json.dumps(build(unit), indent=1, sort_keys=False) + "\n"
