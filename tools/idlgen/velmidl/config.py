"""Configuration modules: the change-flag wrappers, update arguments and the change-notification
interface are derived from the module's records and variables."""

from . import ast
from . import catalogue
from .errors import IdlError
from .model import (Field, Interface, Member, Server, Struct, Type, Union, Enum, has_ctor, owns)

# Plain field types and the base change-flag union that carries them.
BASE_WRAPPERS = {
    "int": "X_intUnion", "long": "X_longUnion", "u_int": "X_uintUnion", "u_long": "X_ulongUnion",
    "short": "X_shortUnion", "u_short": "X_ushortUnion", "char": "X_charUnion",
    "u_char": "X_ucharUnion", "bool": "X_boolUnion", "float": "X_floatUnion",
    "double": "X_doubleUnion",
}


def build_config(b, d):
    ns = d.namespace
    M = d.name
    holder = Server("IPC__" + M + "_Update", None, b.unit, d.loc)
    b.apply_annotations(holder, d.annotations, {"module", "hash", "e2s", "plain_update"})
    # @e2s on the module: every enumeration of it, its variables' included, has an exported text.
    texts = getattr(holder, "e2s", False)
    # @plain_update: the update argument is built like a plain record (no _Construct); every
    # variable's value must then own no memory.
    plain_update = getattr(holder, "plain_update", False)
    cat = catalogue.module(M)
    if cat is not None:
        # The catalogue drives a known module: annotations and variables, when written, agree.
        for what, given, want in (("@module", holder.module, cat.number),
                                  ("@hash", getattr(holder, "hash", None), cat.change_hash)):
            if given is not None and given != want:
                raise IdlError(d.loc, f"{what} of module {M} is {given:#x}, the catalogue says {want:#x}")
        holder.module, holder.hash = cat.number, cat.change_hash
    if holder.module is None or getattr(holder, "hash", None) is None:
        raise IdlError(d.loc, f"configuration module {M!r} needs @module(id) and @hash(value)")

    def sym(name, loc):
        return b.lookup(name, ns, loc)

    flag = sym("StateAfterUpdate", d.loc)
    wrappers = {}

    def make_wrapper(name, val_type, loc, val_name="val_", zero_val=False):
        u = b.declare(Union(name, ns, b.unit, loc))
        u.disc = Field("NewState", Type("named", decl=flag), loc)
        arm = Field(val_name, val_type, loc)
        u.cases = [(0, None), (1, arm)]
        u.exports = ["Construct", "Free", "Free_Clone"]
        if zero_val:
            u.inits.append(([val_name], "zero", loc))
        u.inits.append((["NewState"], 0, loc))
        return u

    def wrap(te, rec, fname, loc):
        """The change-flagged type of one record field or variable."""
        if te.kind == "prim":
            return Type("named", decl=sym(BASE_WRAPPERS[te.name], te.loc))
        if te.kind == "string":
            if te.bound is not None:
                raise IdlError(te.loc, "texts of configuration records have no maximum")
            return Type("named", decl=sym("XStringUnion", te.loc))
        if te.kind == "named":
            local = wrappers.get(te.name)
            if local is not None:
                return Type("named", decl=local)
            target = sym(te.name, te.loc)
            if target.qname == "DB_ID":
                return Type("named", decl=sym("X_DB_IDUnion", te.loc))
            if target.qname == "KDBRecordCtrl":
                # A table row's operation travels as it is, without a change flag.
                return Type("named", decl=target)
            if target.kind == "union" and target.disc and target.disc.name == "NewState":
                return Type("named", decl=target)
            raise IdlError(te.loc, f"{te.name!r} is neither a type of module {M} nor a "
                                   f"change-flagged base type")
        if te.kind in ("array", "vector"):
            if rec is None:
                raise IdlError(te.loc, "a variable holds one record, not an array")
            elem = wrap(te.elem, None, None, loc)
            wname = f"X_{M}_{rec}_{fname}"
            if te.kind == "array":
                bound = b.bound(te.bound, ns, te.loc, "an array maximum")
                return Type("named", decl=make_wrapper(
                    wname, Type("array", elem=elem, bound=bound), loc, "dynamic_array", True))
            n = b.bound(te.bound, ns, te.loc, "a fixed array size", False)
            fixed = b.declare(Struct(f"{M}_{rec}_{fname}", ns, b.unit, loc))
            fixed.fields = [Field("static_array", Type("vector", elem=elem, bound=n), loc)]
            fixed.exports = ["Free", "Free_Clone"] + (["Construct"] if owns(Type("named", decl=fixed)) else [])
            return Type("named", decl=make_wrapper(
                wname, Type("named", decl=fixed), loc, "static_array_wrapper",
                owns(Type("named", decl=fixed))))
        raise IdlError(te.loc, f"a {te.kind} field cannot be change-flagged")

    def selector_record(sub):
        """A record whose members are alternatives chosen by a plain enumeration of the module:
        the selector is not change-flagged, each member is; a selector value with no member
        codes nothing more (`default: void;`) or, without a default, is the union error."""
        dte = sub.disc.type
        wrapped = wrappers.get(dte.name) if dte.kind == "named" else None
        enum = wrapped.cases[1][1].type.decl if wrapped is not None else None
        if enum is None or enum.kind != "enum":
            raise IdlError(sub.disc.loc, f"the selector of {sub.name!r} is an enumeration of module {M}")
        for a in sub.annotations:
            if a.name != "subclassed":  # the mirror's mark of a hand-written subclass
                raise IdlError(a.loc, "a selector record takes no annotations but @subclassed")
        if isinstance(sub.default, tuple) and sub.default[0] == "arm":
            raise IdlError(sub.loc, f"the default of {sub.name!r} is void or absent")
        u = b.declare(Union(f"{M}_{sub.name}", ns, b.unit, sub.loc))
        u.disc = Field(sub.disc.name, Type("named", decl=enum), sub.disc.loc)
        seen_vals, seen_arms = set(), {sub.disc.name}
        for labels, arm, loc in sub.cases:
            f = None
            if arm is not None:
                if arm.name in seen_arms:
                    raise IdlError(arm.loc, f"duplicate arm name {arm.name!r}")
                seen_arms.add(arm.name)
                if arm.type.kind in ("array", "vector"):
                    raise IdlError(arm.loc, "a member of a selector record is not an array")
                if arm.annotations:
                    raise IdlError(arm.annotations[0].loc, "members of a selector record take no annotations")
                f = Field(arm.name, wrap(arm.type, None, None, arm.loc), arm.loc)
            for lab in labels:
                v = b.value(lab, ns, loc, enum=enum)
                if v in seen_vals:
                    raise IdlError(loc, f"case value {v} is listed twice")
                seen_vals.add(v)
                u.cases.append((v, f))
        u.default = "void" if sub.default is not None else None
        u.zero_arms = True
        u.exports = ["Construct", "Free", "Free_Clone"]
        return u

    for sub in d.decls:
        if sub.kind == "enum":
            e = b.decl(sub, prefix=M + "_")
            e.e2s = e.e2s or texts
            wrappers[sub.name] = make_wrapper(f"X_{M}_{sub.name}", Type("named", decl=e), sub.loc)
        elif sub.kind == "union":
            u = selector_record(sub)
            t = Type("named", decl=u)
            wrappers[sub.name] = make_wrapper(f"X_{M}_{sub.name}", t, sub.loc, zero_val=owns(t))
        else:
            rec = b.declare(Struct(f"{M}_{sub.name}", ns, b.unit, sub.loc))
            seen = set()
            for f in sub.fields:
                if f.name in seen:
                    raise IdlError(f.loc, f"duplicate field {f.name!r}")
                seen.add(f.name)
                secret = False
                for a in f.annotations:
                    if a.name == "max":
                        continue  # the mirror's byte maximum of a text; the wire takes any length
                    if a.name != "secret":
                        raise IdlError(a.loc, f"unknown field annotation @{a.name} (known: @secret, @max)")
                    secret = True
                rec.fields.append(Field(f.name, wrap(f.type, sub.name, f.name, f.loc), f.loc, secret))
            t = Type("named", decl=rec)
            rec.exports = (["Construct"] if owns(t) else []) + ["Free", "Free_Clone"]
            wrappers[sub.name] = make_wrapper(f"X_{M}_{sub.name}", t, sub.loc, zero_val=owns(t))

    variables = list(d.variables)
    change_lists = {}
    if cat is not None:
        derived = []
        for t in cat.tables:
            te = ast.TypeExpr("named", name=t.record, loc=d.loc)
            derived.append((t.name, te, d.loc))
            if t.change_list:
                change_lists[t.name] = t
        if variables:
            got = [(v, te.name if te.kind == "named" else None) for v, te, _ in variables]
            want = [(t.name, t.record) for t in cat.tables]
            if got != want:
                raise IdlError(d.loc, f"variables of module {M} differ from the catalogue: "
                                      f"{got} != {want}")
        variables = derived
    if not variables:
        raise IdlError(d.loc, f"configuration module {M!r} has no variables")
    inst = b.declare(Enum(f"{M}_Instances", ns, b.unit, d.loc))
    inst.e2s = texts
    upd = Union(f"{M}_Update_Arg", ns, b.unit, d.loc)
    upd.disc = Field("varID", Type("named", decl=inst), d.loc)
    upd.exports = (["Free", "Free_Clone"] if plain_update else ["Construct", "Free", "Free_Clone"])
    upd.zero_arms = not plain_update
    value_types = []
    for i, (vname, te, loc) in enumerate(variables):
        ct = change_lists.get(vname)
        en = ct.enumerator(M) if ct else f"inst_{M}_{vname}"
        if any(n == en for n, _ in inst.values):
            raise IdlError(loc, f"duplicate variable {vname!r}")
        inst.values.append((en, i))
        b.m.enumerators[f"{ns}::{en}" if ns else en] = (inst, i)
        if ct:
            # A list of record changes: `<M>_<T>_changes_` {chlist<>} of plain `<M>_<T>`.
            elem = sym(f"{M}_{ct.record}", loc)
            chl = b.m.symbols.get((f"{ns}::" if ns else "") + ct.value_type(M))
            if chl is None:
                chl = b.declare(Struct(ct.value_type(M), ns, b.unit, loc))
                chl.fields = [Field("chlist", Type("array", elem=Type("named", decl=elem)), loc)]
                chl.exports = ["Construct", "Free", "Free_Clone"]
            vt = Type("named", decl=chl)
            upd.cases.append((i, Field(ct.arm(M), vt, loc)))
        else:
            vt = wrap(te, None, None, loc)
            upd.cases.append((i, Field(f"{vname}_val", vt, loc)))
        value_types.append(vt)
    if plain_update and any(owns(vt) for vt in value_types):
        raise IdlError(d.loc, f"@plain_update: a variable of module {M} owns memory")
    b.declare(upd)
    lst = b.declare(Struct(f"{M}_Update_ArgList", ns, b.unit, d.loc))
    lst.fields = [Field("list", Type("array", elem=Type("named", decl=upd)), d.loc),
                  Field("transaction_", Type("named", decl=sym("TransactionDescription", d.loc)),
                        d.loc)]
    lst.exports = ["Construct", "Free", "Free_Clone"]

    # The change notification: module IPC__<M>_Update, interface 1 "Update", one-way RunUpdate.
    iface = Interface("Update", holder.name, b.unit, d.loc)
    iface.module, iface.iface_id, iface.hash = holder.module, 1, holder.hash
    iface.members = [Member("RunUpdate", 1, True, None, Type("named", decl=lst), d.loc)]
    b.declare(iface)
    srv = Server(holder.name, None, b.unit, d.loc)
    srv.module = holder.module
    srv.interfaces = [iface]
    b.declare(srv)

    if cat is not None:
        # The data manager's publisher: `IPC__<M>_Publisher::<M>_Write`, interface 2; members
        # 1..N read one table each, N+1 updates, N+2 and N+3 take the same list (never called).
        pub_name = f"IPC__{M}_Publisher"
        ticket = Type("named", decl=sym("KDB_ClientTicket", d.loc))
        pw = Interface(f"{M}_Write", pub_name, b.unit, d.loc)
        pw.module, pw.iface_id, pw.hash = cat.number, cat.PUBLISHER_INTERFACE, cat.publisher_hash
        arg_list = Type("named", decl=lst)
        result_int = Type("prim", prim="int")
        for (num, t), vt in zip(cat.read_members, value_types):
            pw.members.append(Member("Get_" + t.name, num, False, vt, ticket, d.loc))
        for k, name in enumerate(("Update", "UpdateAlt1", "UpdateAlt2")):
            pw.members.append(Member(name, cat.update_member + k, False, result_int, arg_list, d.loc))
        b.declare(pw)
        psrv = Server(pub_name, None, b.unit, d.loc)
        psrv.module = cat.number
        psrv.interfaces = [pw]
        b.declare(psrv)
        srv.catalogue = cat
    return srv
