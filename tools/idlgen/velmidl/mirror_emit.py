"""VelmAdmin's configuration mirror of one configuration module (`KDBMirror_<M>.h/.cpp`): a record
class per module record, a list class per element type of a dynamic array, a fixed-array class
per record vector, the variable holders, the module class and the unit routines `Load_<var>`,
`CheckArglist` and `DisposeArglist`. Driven by the module's records and the configuration
catalogue, like the library's clients.

Marks read from the module's definition:
- `@subclassed(record)`, `@subclassed(list)` or both on a record: VelmAdmin has a hand-written
  subclass of the record class (then named `<T>_Base`) or of the list class of its items
  (`<T>List_Base`); the hand-written unit registers it with `RegisterKDBClass`.
  `@subclassed(record)` on a selector record names its class `<T>_Base` likewise.
- `@max(N)` on a text field: the byte maximum the mirror cuts the text to when it writes it.
- the catalogue's `mirror_module_base`: the module class is `T<M>ModuleBase` under a hand-written
  subclass (accessors of `_Base` variables are then `__<var>`/`__Clone_<var>`), else `T<M>Module`.
"""

from . import catalogue
from .errors import IdlError
from .parser import parse_file

# Prim wire names → (mirror type, is bool)
_PRIM = {
    "int": "std::int32_t", "long": "std::int32_t", "u_int": "std::uint32_t", "u_long": "std::uint32_t",
    "short": "std::int16_t", "u_short": "std::uint16_t", "char": "std::int8_t", "u_char": "std::uint8_t",
    "bool": "bool", "float": "float", "double": "double", "hyper": "std::int64_t", "u_hyper": "std::uint64_t",
}
_UNSAFE_NAMES = {"NULL", "TRUE", "FALSE", "EOF", "ERROR", "DELETE", "IN", "OUT", "OPTIONAL", "min", "max",
                 "errno", "stdin", "stdout", "stderr", "linux", "unix", "signals", "slots", "emit"}
# Names a field may not take inside a mirror class.
_MEMBER_NAMES = {"Parent", "ClassName", "Equals", "Assign", "Compare", "CopyFromX", "CopyToX",
                 "GetFromEnvelope", "PutToEnvelope", "FreeEnvelope", "FreeToXMem", "CreateCopy",
                 "CreateFromX", "CreateInstance", "CheckFactory", "DoOnLoad", "DoOnSave",
                 "BeforeUpdate", "AfterUpdate", "AddError", "RemoveError", "ClearErrors", "CheckErrors",
                 "HasErrors", "KDBParent", "KDBClassName", "Wire", "Envelope", "ErrorList"}


_UNDERSCORED = {"type", "exports"}


class _Field:
    """One record field as the mirror sees it."""

    def __init__(self, name, kind, **kw):
        self.wire = name
        # A wire field named `type` or `exports` is `_type` or `_exports` in the mirror.
        if name in _UNDERSCORED:
            self.name = "_" + name
        else:
            self.name = name if name not in _MEMBER_NAMES else name + "_"
        self.kind = kind          # prim, bool, string, dbid, enum, record, varlist, scalarlist, fixed, scalarfixed, ctrl
        self.__dict__.update(kw)


class MirrorEmitter:
    def __init__(self, model, unit):
        self.model, self.unit = model, unit
        self.cfg = next((d for d in unit.decls if d.kind == "server" and getattr(d, "catalogue", None)), None)
        if self.cfg is None:
            raise IdlError(None, f"{unit.name}: not a module of the configuration catalogue")
        self.cat = self.cfg.catalogue
        self.M = self.cat.name
        fa = parse_file(unit.path)
        cdecl = next(d for d in fa.decls if d.kind == "config")
        self.subclassed = {}       # record name -> {"record", "list"}
        self.maxima = {}           # (record, field) -> int
        for sub in cdecl.decls:
            for a in sub.annotations:
                if a.name != "subclassed" or sub.kind not in ("struct", "union"):
                    if sub.kind == "struct" and a.name != "subclassed":
                        raise IdlError(a.loc, f"unknown record annotation @{a.name} (known: @subclassed)")
                    continue
                what = set()
                for _, v in a.args:
                    if not (isinstance(v, tuple) and v[0] == "ref" and v[1] in ("record", "list")):
                        raise IdlError(a.loc, "@subclassed takes record, list or both")
                    what.add(v[1])
                self.subclassed[sub.name] = what or {"record"}
            if sub.kind == "struct":
                for f in sub.fields:
                    for a in f.annotations:
                        if a.name == "max":
                            if f.type.kind != "string" or len(a.args) != 1 or not isinstance(a.args[0][1], int):
                                raise IdlError(a.loc, "@max(N) is for text fields")
                            self.maxima[(sub.name, f.name)] = a.args[0][1]
        self.decls = {d.name: d for d in unit.decls}
        M = self.M
        # A row of a table of rows is only its record class (below), not a structure of its own.
        row_records = {f"{M}_{t.record}" for t in self.cat.tables if t.change_list}
        self.records = [d for d in unit.decls if d.kind == "struct" and d.name.startswith(M + "_")
                        and f"X_{d.name}" in self.decls and not self._is_fixed_struct(d)
                        and d.name not in row_records]
        self.enums = [d for d in unit.decls if d.kind == "enum" and d.name.startswith(M + "_")
                      and d.name != f"{M}_Instances"]
        self.selectors = [d for d in unit.decls if d.kind == "union" and d.name.startswith(M + "_")
                          and d.disc is not None and d.disc.name != "NewState" and d.name != f"{M}_Update_Arg"]
        self.lists = {}            # element record short name -> True
        self.scalar_lists = {}     # class name -> (V, X)
        self.fixed = {}            # class name -> (element short, N)
        self.scalar_fixed = {}     # class name -> (V, X)
        self.fields = {r.name: self._fields(r) for r in self.records}
        # Tables of rows: a record class filed by identity and record id, its editor and table.
        self.rows = []             # (row short name, row fields without the identity, id and operation)
        for t in self.cat.tables:
            if t.change_list:
                d = self.decls[f"{M}_{t.record}"]
                rf = self._fields(d)
                if [f.kind for f in rf[:2]] != ["dbid", "prim"] or rf[-1].kind != "ctrl":
                    raise IdlError(d.loc, f"{d.name}: a row is its identity, its record id, its fields and its operation")
                self.rows.append((t.record, rf[2:-1]))
        self.sel_fields = {u.name: self._selector_fields(u) for u in self.selectors}

    # ---- naming ----
    def short(self, qname):
        return qname[len(self.M) + 1:]

    def rec_class(self, short):
        return short + "_Base" if "record" in self.subclassed.get(short, ()) else short

    def list_class(self, short):
        return short + "List_Base" if "list" in self.subclassed.get(short, ()) else short + "List"

    def enum_class(self, short):
        return short

    def enum_type(self, d):
        vals = [v for _, v in d.values]
        return "std::uint8_t" if all(0 <= v <= 255 for v in vals) else "std::int32_t"

    @staticmethod
    def enum_value(n):
        s = n[1:] if n.startswith("x") and len(n) > 1 and (n[1].isalpha() or n[1] == "_") else n
        return n if s in _UNSAFE_NAMES else s

    def _is_fixed_struct(self, d):
        return len(d.fields) == 1 and d.fields[0].name == "static_array" and d.fields[0].type.kind == "vector"

    # ---- field analysis ----
    def _wrapper_arm(self, w):
        return [f for _, f in w.cases if f][0]

    def _scalar(self, wrapper):
        """(mirror type, wire union) of an element wrapper that is a change-flagged scalar or enum."""
        arm = self._wrapper_arm(wrapper)
        t = arm.type
        if t.kind == "prim":
            return _PRIM[t.prim], "::" + wrapper.qname
        if t.kind == "named" and t.decl.kind == "enum":
            return self.enum_class(self.short(t.decl.name)), "::" + wrapper.qname
        return None

    def _field(self, rec_short, f):
        t = f.type
        if t.kind != "named":
            raise IdlError(f.loc, f"{rec_short}.{f.name}: unexpected field type")
        w = t.decl
        if w.qname == "KDBRecordCtrl":
            return _Field(f.name, "ctrl")
        if w.qname == "XStringUnion":
            return _Field(f.name, "string", max=self.maxima.get((rec_short, f.name)))
        if w.qname == "X_DB_IDUnion":
            return _Field(f.name, "dbid")
        arm = self._wrapper_arm(w)
        at = arm.type
        if arm.name == "val_":
            if at.kind == "prim":
                return _Field(f.name, "bool" if at.prim == "bool" else "prim", ctype=_PRIM[at.prim])
            d = at.decl
            if d.kind == "enum":
                return _Field(f.name, "enum", ctype=self.enum_class(self.short(d.name)), wire_enum="::" + d.qname)
            if d.kind in ("struct", "union"):
                s = self.short(d.name)
                cls = self.rec_class(s)
                return _Field(f.name, "record", ctype=cls, rec=s, base="record" in self.subclassed.get(s, ()))
        if arm.name == "dynamic_array":
            ew = at.elem.decl
            earm = self._wrapper_arm(ew)
            if earm.type.kind == "named" and earm.type.decl.kind == "struct" and ew.name.startswith(f"X_{self.M}_"):
                s = self.short(earm.type.decl.name)
                self.lists[s] = True
                return _Field(f.name, "varlist", ctype=self.list_class(s), rec=s, max=at.bound if at.bound is not None else -1,
                              base="list" in self.subclassed.get(s, ()), elem="::" + ew.qname)
            sc = self._scalar(ew)
            if sc:
                if sc == ("std::int32_t", "::X_intUnion"):
                    cls = "TIntegerVarArray"
                elif self._wrapper_arm(ew).type.kind == "named":
                    # A list of bare enumeration values, named after its enumeration.
                    cls = f"{sc[0]}List"
                    self.scalar_lists[cls] = sc
                else:
                    cls = f"TScalarVarArray<{sc[0]}, {sc[1]}>"
                return _Field(f.name, "scalarlist", ctype=cls, elem=sc[1])
        if arm.name == "static_array_wrapper":
            vec = at.decl.fields[0].type
            n = vec.bound
            ew = vec.elem.decl
            earm = self._wrapper_arm(ew)
            if earm.type.kind == "named" and earm.type.decl.kind == "struct":
                s = self.short(earm.type.decl.name)
                cls = f"{self.rec_class(s)}FixedArray"
                self.fixed[cls] = (s, ew)
                return _Field(f.name, "fixed", ctype=cls, rec=s, n=n)
            sc = self._scalar(ew)
            if sc:
                named = {("std::int32_t", "::X_intUnion"): "TIntegerFixedArray",
                         ("std::uint32_t", "::X_ulongUnion"): "TLongwordFixedArray",
                         ("std::uint8_t", "::X_ucharUnion"): "TByteFixedArray"}
                cls = named.get(sc, f"TScalarFixedArray<{sc[0]}, {sc[1]}>")
                if sc not in named and earm.type.kind == "named":
                    # A fixed array of enumeration values, named after its enumeration.
                    cls = f"{sc[0]}FixedArray"
                    self.scalar_fixed[cls] = sc
                return _Field(f.name, "scalarfixed", ctype=cls, n=n, named=sc in named)
        raise IdlError(f.loc, f"{rec_short}.{f.name}: the mirror has no class for this field")

    def _fields(self, rec):
        return [self._field(self.short(rec.name), f) for f in rec.fields]

    def _selector_fields(self, u):
        out = []
        for v, f in u.cases:
            if f is None:
                continue
            mf = self._field(self.short(u.name), f)
            mf.case = v
            out.append(mf)
        return out

    # ---- variables ----
    def variables(self):
        out = []
        for i, t in enumerate(self.cat.tables):
            if t.change_list:
                continue
            out.append((i, t, self.rec_class(t.record), t.record))
        return out

    def table_variables(self):
        """(ordinal, variable, table class, editor class) of each table of rows."""
        return [(i, t, t.record, f"{t.record}TableEditor") for i, t in enumerate(self.cat.tables) if t.change_list]

    def module_class(self):
        return f"T{self.M}ModuleBase" if self.cat.mirror_module_base else f"T{self.M}Module"

    # ---- emission ----
    def header(self):
        M = self.M
        o = [f"// Generated by tools/idlgen: the configuration mirror of module {M}. Do not edit.",
             "#pragma once", "", '#include "kdb/KDBMirrorRuntime.h"'] + (['#include "kdb/KDBTable.h"'] if self.rows else []) + ["",
             "// Record fields may bear the names of Qt's keyword macros.",
             '#pragma push_macro("slots")', '#pragma push_macro("signals")', '#pragma push_macro("emit")',
             "#undef slots", "#undef signals", "#undef emit", "",
             f'#include "KDB_{M}.h"', "",
             f"namespace KDB_{M} {{", ""]
        for e in self.enums:
            s = self.short(e.name)
            vals = ", ".join(f"{self.enum_value(n)} = {v}" for n, v in e.values)
            o.append(f"enum class {self.enum_class(s)} : {self.enum_type(e)} {{ {vals} }};")
        o.append("")
        for r in self.records:
            o.append(f"class {self.rec_class(self.short(r.name))};")
        for u in self.selectors:
            o.append(f"class {self.rec_class(self.short(u.name))};")
        for s in self.lists:
            o.append(f"class {self.list_class(s)};")
        for cls in self.fixed:
            o.append(f"class {cls};")
        o.append("")
        for cls, (v, x) in self.scalar_fixed.items():
            o += [f"// A fixed-length array of {v} values, made directly with its element count.",
                  f"class {cls} : public TScalarFixedArray<{v}, {x}> {{",
                  "public:",
                  "  using TScalarFixedArray::TScalarFixedArray;",
                  "};", ""]
        for cls, (v, x) in self.scalar_lists.items():
            o += [f"// A plain list of {v} values: no factory, no maximum, the values themselves as items.",
                  f"class {cls} : public TScalarVarArray<{v}, {x}> {{",
                  "public:",
                  "  using TScalarVarArray::TScalarVarArray;",
                  "};", ""]
        for r in self.records:
            o += self.record_decl(r)
        for u in self.selectors:
            o += self.selector_decl(u)
        for s in self.lists:
            o += self.list_decl(s)
        for cls, (s, ew) in self.fixed.items():
            o += self.fixed_decl(cls, s, ew)
        if self.rows:
            o += ["// A found row as its class: none stays none, a row of another class is a bad cast.",
                  "template <class R>",
                  "R* KDBRowAs(TKDBRecord* row) {",
                  "  return row ? &dynamic_cast<R&>(*row) : nullptr;",
                  "}", ""]
        for row, fields in self.rows:
            o += self.row_decl(row, fields)
        o += self.module_decl()
        o += ["", f"}}  // namespace KDB_{M}", "",
              '#pragma pop_macro("emit")', '#pragma pop_macro("signals")', '#pragma pop_macro("slots")', ""]
        return "\n".join(o)

    def _member_decl(self, f):
        k = f.kind
        if k == "prim":
            return f"  {f.ctype} {f.name} = 0;"
        if k == "bool":
            return f"  bool {f.name} = false;"
        if k == "string":
            return f"  QString {f.name};" + (f"  // at most {f.max} bytes sent" if f.max is not None else "")
        if k == "dbid":
            return f"  ::DB_ID {f.name}{{0, 0}};"
        if k == "enum":
            return f"  {f.ctype} {f.name}{{}};"
        if k == "ctrl":
            return f"  ::KDBRecordCtrl {f.name}{{xNoOp}};"
        prefix = "Base_" if getattr(f, "base", False) else ""
        return f"  {f.ctype}* {prefix}{f.name} = nullptr;"

    def _setter(self, f):
        """The store-only setter of a scalar or text field of a row; none for a child object."""
        t = {"prim": getattr(f, "ctype", None), "bool": "bool", "string": "QString", "dbid": "::DB_ID",
             "enum": getattr(f, "ctype", None)}.get(f.kind)
        if t is None:
            return None
        arg = f"const {t}&" if f.kind in ("string", "dbid") else t
        return f"  void Set{f.name}({arg} value) {{ {self._mname(f)} = value; }}"

    def _mname(self, f):
        return ("Base_" if getattr(f, "base", False) else "") + f.name

    def _owned(self, fields):
        return [f for f in fields if f.kind in ("record", "varlist", "scalarlist", "fixed", "scalarfixed")]

    def _needs_check(self, short, seen=None):
        """A class checks its factory when it is a _Base class or holds one."""
        seen = seen or set()
        if short in seen:
            return False
        seen.add(short)
        if short in self.subclassed:
            return True
        fields = self.fields.get(f"{self.M}_{short}") or self.sel_fields.get(f"{self.M}_{short}") or []
        for f in fields:
            if f.kind in ("record", "varlist", "fixed") and (f.rec in self.subclassed or self._needs_check(f.rec, seen)):
                return True
        return False

    def _object_macro(self, short):
        """The class declares its own CheckFactory when it checks a factory beyond its own."""
        return "VELM_KDB_OBJECT_OWN_CHECK" if self._needs_check(short) else "VELM_KDB_OBJECT"

    def record_decl(self, r):
        s = self.short(r.name)
        cls = self.rec_class(s)
        fields = self.fields[r.name]
        base_fields = [f for f in fields if getattr(f, "base", False)]
        other = [f for f in fields if not getattr(f, "base", False)]
        o = [f"// Mirror of {r.name}.",
             f"class {cls} : public TKDBObject {{",
             f"  {self._object_macro(s)}({cls})",
             "public:",
             f"  using Wire = ::{r.name};",
             f"  using Envelope = ::X_{r.name};",
             f"  explicit {cls}(TKDBObject* parent);"]
        if self._owned(fields):
            o.append(f"  ~{cls}() override;")
        o += [f"  {cls}(const {cls}&) = delete;",
              f"  {cls}& operator=(const {cls}&) = delete;", ""]
        o += [self._member_decl(f) for f in base_fields + other]
        o += ["",
              "  void GetFromEnvelope(const Envelope& env);",
              "  void PutToEnvelope(Envelope& env);",
              "  void CopyFromX(const Wire& rec);",
              "  void CopyToX(Wire& rec);",
              "  static void FreeEnvelope(Envelope& env);",
              "  static void FreeToXMem(Wire& rec);",
              "  bool Equals(const TKDBObject& other) const override;",
              "  void Assign(const TKDBObject& other) override;",
              f"  static {cls}* CreateCopy(const {cls}& src, TKDBObject* parent);",
              f"  static {cls}* CreateFromX(const Wire& rec, TKDBObject* parent);"]
        if self._needs_check(s):
            o.append("  static void CheckFactory();")
        o += ["};", ""]
        return o

    def _sel_getter_t(self, f):
        if f.kind == "record":
            return f"{f.ctype}*"
        return "const ::DB_ID&" if f.kind == "dbid" else f.ctype

    def selector_decl(self, u):
        s = self.short(u.name)
        cls = self.rec_class(s)
        fields = self.sel_fields[u.name]
        disc = self.enum_class(self.short(u.disc.type.decl.name))
        for f in fields:
            if f.kind not in ("prim", "dbid", "record"):
                raise IdlError(u.loc, f"{u.name}.{f.name}: a selector member is a number, an identity or a record")
        o = [f"// Mirror of the selector record {u.name}: the selector and the member of its kind. A",
             "// member-carrying kind is reached only through its member's setter; a record member is",
             "// owned exactly while its kind is selected.",
             f"class {cls} : public TKDBObject {{",
             f"  {self._object_macro(s)}({cls})",
             "public:",
             f"  using Wire = ::{u.name};",
             f"  using Envelope = ::X_{u.name};",
             f"  explicit {cls}(TKDBObject* parent);",
             f"  ~{cls}() override;",
             f"  {cls}(const {cls}&) = delete;",
             f"  {cls}& operator=(const {cls}&) = delete;", "",
             f"  {disc} Get_{u.disc.name}() const {{ return F_{u.disc.name}; }}",
             "  // A kind without a member; a member-carrying kind raises EKDBMissingMember.",
             f"  void Set_{u.disc.name}({disc} value);"]
        for f in fields:
            t = self._sel_getter_t(f)
            o.append(f"  // Raises EKDBInvalidSelector unless the selector names this member.")
            o.append(f"  {t} Get{f.name}() const;")
            o.append(f"  // Selects the member's kind" + (" and takes the object." if f.kind == "record" else "."))
            o.append(f"  void Set{f.name}({t} value);")
        o += ["  // Frees the owned member object, if any.",
              "  void FreeCurrentField();", "",
              "  void GetFromEnvelope(const Envelope& env);",
              "  void PutToEnvelope(Envelope& env);",
              "  void CopyFromX(const Wire& rec);",
              "  void CopyToX(Wire& rec);",
              "  static void FreeEnvelope(Envelope& env);",
              "  static void FreeToXMem(Wire& rec);",
              "  bool Equals(const TKDBObject& other) const override;",
              "  void Assign(const TKDBObject& other) override;",
              f"  static {cls}* CreateCopy(const {cls}& src, TKDBObject* parent);",
              f"  static {cls}* CreateFromX(const Wire& rec, TKDBObject* parent);"]
        if self._needs_check(s):
            o.append("  static void CheckFactory();")
        o += ["", "private:", f"  {disc} F_{u.disc.name}{{}};"]
        for f in fields:
            if f.kind == "record":
                o.append(f"  {f.ctype}* F{f.name} = nullptr;")
            else:
                o.append(self._member_decl(f).replace(f" {f.name}", f" F{f.name}", 1))
        o += ["};", ""]
        return o

    def list_decl(self, s):
        cls = self.list_class(s)
        item = self.rec_class(s)
        env = f"::X_{self.M}_{s}"
        return [f"class {cls} : public TKDBObjectList {{",
                f"  VELM_KDB_LIST({cls})",
                "public:",
                "  using TKDBObjectList::TKDBObjectList;",
                f"  {item}* GetItem(int index) const;",
                f"  {item}* operator[](int index) const {{ return GetItem(index); }}",
                f"  void CopyFromX(std::uint32_t len, const {env}* val);",
                f"  void CopyToX(std::uint32_t& len, {env}*& val);",
                f"  static void FreeToXMem(std::uint32_t& len, {env}*& val);",
                "  void Assign(const TKDBObjectList& other) override;",
                "};", ""]

    def fixed_decl(self, cls, s, ew):
        item = self.rec_class(s)
        env = "::" + ew.qname
        return [f"class {cls} : public TFixedArray {{",
                f"  VELM_KDB_FIXED_ARRAY({cls})",
                "public:",
                f"  {cls}(TKDBObject* parent, int count);",
                f"  ~{cls}() override;",
                f"  {item}* GetItem(int index) const;",
                f"  // Assigns into the array's own element.",
                f"  void SetItem(int index, const {item}& value);",
                f"  {item}* operator[](int index) const {{ return GetItem(index); }}",
                f"  void CopyFromX(const {env}* items, int high);",
                f"  void CopyToX({env}* items, int high);",
                f"  static void FreeToXMem({env}* items, int high);",
                "  bool Equals(const TKDBObject& other) const override;",
                "  void Assign(const TKDBObject& other) override;",
                f"  int IndexOf(const {item}& value) const;",
                "private:",
                f"  std::vector<{item}*> FArray;",
                "};", ""]

    # ---- tables of rows ----
    def row_decl(self, row, fields):
        M = self.M
        rec, ed, tab, ptr, df = f"{row}Record", f"{row}TableEditor", row, f"{row}RecordPointer", f"{row}TableDef"
        o = [f"// A row of table {row}: filed under its identity (index 0) and its record id (index 1);",
             "// its pending operation is the record's status.",
             f"class {rec} : public TKDBRecord {{",
             f"  VELM_KDB_OBJECT({rec})",
             "public:",
             f"  using Wire = ::{M}_{row};",
             "  // Under a table, a new row takes the table's next temporary identity.",
             f"  explicit {rec}(TKDBObject* parent);"]
        if self._owned(fields):
            o.append(f"  ~{rec}() override;")
        o += [f"  {rec}(const {rec}&) = delete;", f"  {rec}& operator=(const {rec}&) = delete;", "",
              "  const ::DB_ID& RecId__() const { return FRecId__; }",
              "  std::int32_t RecId() const { return FRecId; }",
              "  // Files the row again under the new record id (the row must be in its table).",
              "  void SetRecId(std::int32_t value);"]
        o += [self._member_decl(f) for f in fields]
        setters = [self._setter(f) for f in fields if self._setter(f)]
        if setters:
            o += ["  // The setters only store: an edit is marked by the editor's WData."] + setters
        o += ["",
              "  void CopyFromX(const Wire& rec);",
              "  void CopyToX(Wire& rec);",
              "  static void FreeToXMem(Wire& rec);",
              "  bool Equals(const TKDBObject& other) const override;",
              "  void Assign(const TKDBObject& other) override;",
              "  void AddToIndices() override;",
              "  void RemoveFromIndices() override;",
              f"  static {rec}* CreateFromX(const Wire& rec, TKDBObject* parent);", "",
              "private:",
              "  ::DB_ID FRecId__{0, 0};",
              "  std::int32_t FRecId = 0;",
              "};", "",
              f"// The table {row} as one variable of the module; edits go through its editors.",
              f"const TKDBTableDef& {df}();", "",
              "// An editor's entry for one row: the row, and its edit copy made on the first write.",
              f"class {ptr} : public TKDBRecordPointer {{",
              "public:",
              "  using TKDBRecordPointer::TKDBRecordPointer;",
              f"  {rec}* Data() const {{ return static_cast<{rec}*>(GetData()); }}",
              f"  {rec}* WData() {{ return static_cast<{rec}*>(GetWData()); }}",
              "};", "",
              f"class {ed} : public TKDBTableEditor {{",
              f"  VELM_KDB_OBJECT({ed})",
              "public:",
              f"  explicit {ed}(TKDBObject* parent) : TKDBTableEditor(parent, {df}()) {{}}",
              "  // The entry at index: the table's rows in identity order, then the rows added here.",
              f"  {ptr}* GetRecord(int index) const {{ return static_cast<{ptr}*>(&RecordRef(index)); }}",
              f"  {ptr}* Items(int index) const {{ return GetRecord(index); }}",
              f"  {rec}* Item(int index) const {{ return GetRecord(index)->Data(); }}",
              f"  {rec}* AddRecord() {{ return &dynamic_cast<{rec}&>(*TKDBTableEditor::AddRecord()); }}",
              f"  {rec}* FindByRecId__(const ::DB_ID& id) {{ return KDBRowAs<{rec}>(FindRecord(id, 0)); }}",
              f"  {rec}* FindByRecId(std::int32_t id) {{ return KDBRowAs<{rec}>(FindRecord(id, 1)); }}",
              "  // The rows with a pending operation, in identity order, as a change list whose block",
              "  // FreeEnvelope releases.",
              f"  void PutToEnvelope(::{M}_{row}_changes_& dst);",
              f"  static void FreeEnvelope(::{M}_{row}_changes_& dst);",
              "};", "",
              f"class {tab} : public TKDBTable {{",
              f"  VELM_KDB_OBJECT({tab})",
              "public:",
              f"  explicit {tab}(TKDBObject* parent) : TKDBTable(parent, {df}()) {{}}",
              f"  {ed}* CreateTableEditor() {{ return &dynamic_cast<{ed}&>(*TKDBTable::CreateTableEditor()); }}",
              f"  {rec}* FindByRecId__(const ::DB_ID& id) {{ return KDBRowAs<{rec}>(FindRecord(id, 0)); }}",
              f"  {rec}* FindByRecId(std::int32_t id) {{ return KDBRowAs<{rec}>(FindRecord(id, 1)); }}",
              "  // Replaces the rows with those of the list; open editors are reloaded.",
              f"  void GetFromEnvelope(const ::{M}_{row}_changes_& src);",
              "};", ""]
        return o

    def row_src(self, row, fields):
        M = self.M
        rec, ed, tab, ptr, df = f"{row}Record", f"{row}TableEditor", row, f"{row}RecordPointer", f"{row}TableDef"
        o = self._ctor_dtor(rec, fields, "TKDBRecord",
                            ["  // Table() asserts that the parent is a table or a table editor.",
                             "  FRecId__ = Table().GenTemponaryDB_ID();"])
        o += [f"void {rec}::SetRecId(std::int32_t value) {{",
              "  Table().IndexSet().MoveData(1, FRecId, value, this);",
              "  FRecId = value;", "}", "",
              f"void {rec}::AddToIndices() {{",
              "  Table().IndexSet().AddData(0, FRecId__, this);",
              "  Table().IndexSet().AddData(1, FRecId, this);", "}", "",
              f"void {rec}::RemoveFromIndices() {{",
              "  Table().IndexSet().DeleteData(0, FRecId__, this);",
              "  Table().IndexSet().DeleteData(1, FRecId, this);", "}", "",
              f"void {rec}::CopyFromX(const Wire& rec) {{",
              "  SetStatus(xNoOp);",
              "  if (rec.RecId__.NewState == sau_Changed) FRecId__ = rec.RecId__.val_;",
              "  if (rec.RecId.NewState == sau_Changed) FRecId = rec.RecId.val_;"]
        for f in fields:
            o += ["  " + x for x in self._copy_from(f, f"rec.{f.wire}", self._mname(f))]
        o += ["  DoOnLoad();", "}", "",
              f"void {rec}::CopyToX(Wire& rec) {{",
              "  rec.RecId__.NewState = sau_Changed;", "  rec.RecId__.val_ = FRecId__;",
              "  rec.RecId.NewState = sau_Changed;", "  rec.RecId.val_ = FRecId;"]
        for f in fields:
            o += ["  " + x for x in self._copy_to(f, self._mname(f), f"rec.{f.wire}")]
        o += ["  rec._ctrl_ = _ctrl_();", "  DoOnSave();", "}", "",
              f"void {rec}::FreeToXMem(Wire& rec) {{"]
        body = []
        for f in fields:
            body += ["  " + x for x in self._free(f, f"rec.{f.wire}")]
        o += body or ["  (void)rec;"]
        o += ["}", "",
              f"bool {rec}::Equals(const TKDBObject& other) const {{",
              f"  auto* o = dynamic_cast<const {rec}*>(&other);",
              "  if (!o) return false;",
              "  if (!(FRecId__.boxID == o->FRecId__.boxID && FRecId__.dbID == o->FRecId__.dbID)) return false;",
              "  if (FRecId != o->FRecId) return false;"]
        for f in fields:
            m = self._mname(f)
            o.append(f"  if (!({self._equals(f, m, 'o->' + m)})) return false;")
        o += ["  return true;", "}", "",
              f"void {rec}::Assign(const TKDBObject& other) {{",
              "  if (&other == this) return;",
              f"  auto& o = dynamic_cast<const {rec}&>(other);",
              "  TKDBRecord::Assign(other);",
              "  FRecId__ = o.FRecId__;",
              "  FRecId = o.FRecId;"]
        for f in fields:
            m = self._mname(f)
            o.append("  " + self._assign(f, m, "o." + m))
        o += ["}", "",
              f"{rec}* {rec}::CreateFromX(const Wire& rec, TKDBObject* parent) {{",
              f"  std::unique_ptr<{rec}> made(CreateInstance(parent));",
              "  made->CopyFromX(rec);", "  return made.release();", "}", "",
              f"const TKDBTableDef& {df}() {{",
              f'  static const TKDBTableDef def{{"{row}", &KDBObjectClass<{rec}>(), &KDBObjectClass<{ed}>(), {{itDB_ID, itInteger}},',
              f"                                 [](TKDBTableEditor* e, TKDBRecord* r) -> TKDBRecordPointer* {{ return new {ptr}(e, r); }}}};",
              "  return def;", "}", "",
              f"void {ed}::PutToEnvelope(::{M}_{row}_changes_& dst) {{",
              "  const std::vector<TKDBRecord*> changed = PendingChanges();",
              "  dst.chlist.len = 0;",
              f"  dst.chlist.val = static_cast<::{M}_{row}*>(KDBAllocBlock(changed.size(), sizeof(::{M}_{row})));",
              "  for (TKDBRecord* r : changed) {",
              f"    static_cast<{rec}*>(r)->CopyToX(dst.chlist.val[dst.chlist.len]);",
              "    ++dst.chlist.len;",
              "  }", "}", "",
              f"void {ed}::FreeEnvelope(::{M}_{row}_changes_& dst) {{",
              f"  for (std::uint32_t i = 0; i < dst.chlist.len; ++i) {rec}::FreeToXMem(dst.chlist.val[i]);",
              "  KDBFreeBlock(dst.chlist.val);",
              "  dst.chlist.val = nullptr;",
              "  dst.chlist.len = 0;", "}", "",
              f"void {tab}::GetFromEnvelope(const ::{M}_{row}_changes_& src) {{",
              "  Clear();",
              "  for (std::uint32_t i = 0; i < src.chlist.len; ++i) {",
              f"    std::unique_ptr<{rec}> row({rec}::CreateFromX(src.chlist.val[i], this));",
              "    PutRecord(row.get());",
              "    row.release();",
              "  }",
              "  ReloadEditors();", "}", ""]
        return o

    def module_decl(self):
        M = self.M
        mc = self.module_class()
        vs = self.variables()
        n = len(self.cat.tables)
        o = [f"// Variables of the module, in the order of {M}_Instances.",
             f"enum T{M}Var : int {{ " + ", ".join(f"var_{t.name} = {i}" for i, t in enumerate(self.cat.tables)) + " };",
             f"using T{M}VarSet = TKDBVarSet<{n}>;",
             f"using T{M}NotifyMsgs = std::array<std::uint16_t, {n}>;", "",
             f"class T{M}Variable {{",
             "public:",
             f"  virtual ~T{M}Variable() = default;",
             f"  virtual ::{M}_Instances InstanceID() const = 0;",
             "  virtual bool Kosher(const TKDBObject* obj) const = 0;",
             "  virtual bool Equals(const TKDBObject* obj) const = 0;",
             "  virtual void Load() = 0;",
             "  // Back to the values of a new variable (before a load from another system); the",
             "  // live object stays, and copies made of it still name this variable.",
             "  virtual void Reset() = 0;",
             f"  virtual void CopyToUpdate(::{M}_Update_Arg& arg, TKDBObject* obj) const = 0;",
             "  virtual TKDBObject* Current() const = 0;",
             "  // A copy of the current value that the caller owns.",
             "  virtual TKDBObject* Clone() const = 0;",
             "  // Reads a wire envelope of the variable into obj (of the variable's class).",
             "  virtual void GetFromEnvelope(TKDBObject* obj, const void* envelope) const = 0;",
             "};", ""]
        done = set()
        for i, t, cls, rec in vs:
            vb = f"{rec}_VariableBase" if cls.endswith("_Base") else f"{rec}_Variable"
            if vb not in done:
                done.add(vb)
                o += [f"// A copy of a variable that remembers what it was copied from.",
                      f"class {vb} : public {cls} {{",
                      f"  VELM_KDB_OBJECT({vb})",
                      "public:",
                      f"  using {cls}::{cls};",
                      f"  const {cls}* FSource = nullptr;",
                      "  void Assign(const TKDBObject& other) override;",
                      "};", ""]
            o += [f"class T{M}_{t.name} : public T{M}Variable {{",
                  "public:",
                  f"  T{M}_{t.name}();",
                  f"  ~T{M}_{t.name}() override;",
                  f"  ::{M}_Instances InstanceID() const override {{ return ::{t.enumerator(M)}; }}",
                  "  bool Kosher(const TKDBObject* obj) const override;",
                  "  bool Equals(const TKDBObject* obj) const override;",
                  "  void Load() override;",
                  "  void Reset() override;",
                  f"  void CopyToUpdate(::{M}_Update_Arg& arg, TKDBObject* obj) const override;",
                  f"  TKDBObject* Current() const override {{ return F{t.name}; }}",
                  "  TKDBObject* Clone() const override;",
                  "  void GetFromEnvelope(TKDBObject* obj, const void* envelope) const override;",
                  f"  {cls}* F{t.name};",
                  "};", ""]
        for i, t, tab, ed in self.table_variables():
            o += [f"// The variable of table {tab}: the module's table, read whole and sent as an editor's changes.",
                  f"class T{M}_{t.name} : public T{M}Variable {{",
                  "public:",
                  f"  T{M}_{t.name}();",
                  f"  ~T{M}_{t.name}() override;",
                  f"  ::{M}_Instances InstanceID() const override {{ return ::{t.enumerator(M)}; }}",
                  "  bool Kosher(const TKDBObject* obj) const override;",
                  "  // A table is never compared with what is queued (an assertion).",
                  "  bool Equals(const TKDBObject* obj) const override;",
                  "  void Load() override;",
                  "  void Reset() override;",
                  "  // obj is an editor of the table: its changed rows are sent.",
                  f"  void CopyToUpdate(::{M}_Update_Arg& arg, TKDBObject* obj) const override;",
                  f"  TKDBObject* Current() const override {{ return F{t.name}; }}",
                  "  // A table has no copy: it is edited through an editor (an assertion).",
                  "  TKDBObject* Clone() const override;",
                  "  void GetFromEnvelope(TKDBObject* obj, const void* envelope) const override;",
                  f"  ::KDB_{M}::{tab}* F{t.name};",
                  "};", ""]
        o += [f"class {mc} : public TKDBModule {{",
              "public:",
              f"  static constexpr const char* KDBClassName = \"{mc}\";",
              f"  static constexpr const char* ModuleName = \"{M}\";",
              f"  static constexpr int VarCount = {n};",
              "  TKDBUpdateOptions Options() const { return FOptions; }",
              "  // Whether the variable was sent and waits for its reload.",
              "  bool Updated(int var) const { return FUpdated[std::size_t(var)]; }",
              "  std::uint16_t NotifyMsg(int var) const { return FNotifyMsgs[std::size_t(var)]; }"]
        for i, t, cls, rec in vs:
            pre = "__" if cls.endswith("_Base") and self.cat.mirror_module_base else ""
            o += [f"  {cls}* {pre}{t.name}() const;",
                  f"  // A new copy the caller owns and hands to QueueForUpdate after editing.",
                  f"  {cls}* {pre}Clone_{t.name}() const;"]
        for i, t, tab, ed in self.table_variables():
            o += [f"  // The module's table {tab}; edit it through its CreateTableEditor.",
                  f"  ::KDB_{M}::{tab}* {t.name}() const;"]
        o += [f"  ::{M}_Instances GetVariableID(const TKDBObject* obj) const;",
              "  // The holder of a variable.",
              f"  T{M}Variable* Holder(int var) const {{ return var >= 0 && var < VarCount ? FVars[std::size_t(var)] : nullptr; }}",
              "  void RefreshAll() override;",
              "  void ReloadAnew() override;",
              "  void RefreshChanged() override;",
              f"  void RefreshSet(T{M}VarSet vars);",
              "  void RefreshVariable(int var) override { RefreshSet({var}); }",
              "  // Sends the edited copies as one update of the transaction; copies equal to the",
              "  // current values are left out. The copies stay the caller's.",
              "  void QueueForUpdate(const ::TransactionDescription& transaction, std::initializer_list<TKDBObject*> objects);",
              "  void QueueForUpdate(const ::TransactionDescription& transaction, const std::vector<TKDBObject*>& objects);",
              "  static void CheckFactory();", "",
              "protected:",
              f"  {mc}() = default;",
              "  void InitSingleton() override;",
              "  void DoneSingleton() override;",
              "  void CreateVariables();",
              "  void Reload(std::size_t var);",
              "  TKDBUpdateOptions FOptions;",
              f"  std::array<T{M}Variable*, {n}> FVars{{}};",
              f"  std::array<bool, {n}> FUpdated{{}};",
              f"  T{M}NotifyMsgs FNotifyMsgs{{}};",
              "};", ""]
        o += [f"using TGeneratedModule = {mc};", ""]
        for i, t, cls, rec in vs:
            o.append(f"void Load_{t.name}({cls}* obj);")
        for i, t, tab, ed in self.table_variables():
            o.append(f"void Load_{t.name}(::KDB_{M}::{tab}* obj);")
        o += [f"void CheckArglist(const ::{M}_Update_ArgList& list, ::{M}_Instances id);",
              f"void DisposeArglist(::{M}_Update_ArgList& list);"]
        return o

    # ---- source ----
    def source(self):
        M = self.M
        o = [f"// Generated by tools/idlgen: the configuration mirror of module {M}. Do not edit.",
             f'#include "KDBMirror_{M}.h"', "", "#include <cstring>", "#include <memory>", "",
             '#pragma push_macro("slots")', '#pragma push_macro("signals")', '#pragma push_macro("emit")',
             "#undef slots", "#undef signals", "#undef emit", "",
             '#include "uilib/KDB_Clients.h"', "",
             f"namespace KDB_{M} {{", "",
             "// A broken invariant of this unit's holders and fixed arrays names the unit.",
             f"constexpr const char kUnitAssertion[] = \"Assertion failure (KDB_{M})\";", ""]
        for r in self.records:
            o += self.record_src(r)
        for u in self.selectors:
            o += self.selector_src(u)
        for s in self.lists:
            o += self.list_src(s)
        for cls, (s, ew) in self.fixed.items():
            o += self.fixed_src(cls, s, ew)
        for row, fields in self.rows:
            o += self.row_src(row, fields)
        o += self.module_src()
        o += [f"}}  // namespace KDB_{M}", "",
              "namespace {",
              f"const bool kdb_{M}_added = (TKDBModulesList::Get().AddNewModule(), true);",
              "}", "",
              '#pragma pop_macro("emit")', '#pragma pop_macro("signals")', '#pragma pop_macro("slots")', ""]
        return "\n".join(o)

    def _create(self, f):
        m = self._mname(f)
        if f.kind == "record":
            return f"  {m} = {f.ctype}::CreateInstance(this);"
        if f.kind == "varlist":
            return f"  {m} = {f.ctype}::CreateInstance(this, {f.max});"
        if f.kind == "scalarlist":
            return f"  {m} = new {f.ctype}(this);"
        if f.kind == "fixed":
            return f"  {m} = {f.ctype}::CreateInstance(this, {f.n});"
        if f.kind == "scalarfixed":
            return f"  {m} = " + (f"{f.ctype}::CreateInstance(this, {f.n});" if f.named else f"new {f.ctype}(this, {f.n});")
        return None

    def _ctor_dtor(self, cls, fields, base="TKDBObject", first=()):
        owned = self._owned(fields)
        o = [f"{cls}::{cls}(TKDBObject* parent) : {base}(parent) {{"] + list(first)
        if owned:
            o.append("  try {")
            o += ["  " + self._create(f) for f in owned]
            o.append("  } catch (...) {")
            o += [f"    delete {self._mname(f)};" for f in reversed(owned)]
            o += ["    throw;", "  }"]
        o.append("}")
        if owned:
            o += ["", f"{cls}::~{cls}() {{"] + [f"  delete {self._mname(f)};" for f in reversed(owned)] + ["}"]
        return o + [""]

    def _copy_from(self, f, src, dst):
        """Reads wire field `src` into mirror member `dst`."""
        k = f.kind
        if k in ("prim",):
            return [f"if ({src}.NewState == sau_Changed) {dst} = {src}.val_;"]
        if k == "bool":
            return [f"if ({src}.NewState == sau_Changed) {dst} = {src}.val_ != 0;"]
        if k == "string":
            return [f"if ({src}.NewState == sau_Changed) {dst} = KDBStrFromX({src}.val_);"]
        if k == "dbid":
            return [f"if ({src}.NewState == sau_Changed) {dst} = {src}.val_;"]
        if k == "enum":
            return [f"if ({src}.NewState == sau_Changed) {dst} = static_cast<{f.ctype}>({src}.val_);"]
        if k == "ctrl":
            return [f"{dst} = {src};"]
        if k == "record":
            return [f"{dst}->GetFromEnvelope({src});"]
        if k in ("varlist", "scalarlist"):
            return [f"if ({src}.NewState == sau_Changed) {dst}->CopyFromX({src}.dynamic_array.len, {src}.dynamic_array.val);"]
        if k in ("fixed",):
            return [f"if ({src}.NewState == sau_Changed) {dst}->CopyFromX({src}.static_array_wrapper.static_array, {f.n} - 1);"]
        if k == "scalarfixed":
            return [f"if ({src}.NewState == sau_Changed) {dst}->CopyFromX({src}.static_array_wrapper.static_array, {f.n});"]
        raise AssertionError(k)

    def _copy_to(self, f, src, dst):
        k = f.kind
        if k in ("prim", "bool", "dbid"):
            return [f"{dst}.NewState = sau_Changed;", f"{dst}.val_ = {src};"]
        if k == "string":
            mx = f.max if f.max is not None else -1
            return [f"{dst}.NewState = sau_Changed;", f"{dst}.val_ = nullptr;", f"{dst}.val_ = KDBStrToX({src}, {mx});"]
        if k == "enum":
            return [f"{dst}.NewState = sau_Changed;",
                    f"{dst}.val_ = static_cast<std::remove_reference_t<decltype({dst}.val_)>>({src});"]
        if k == "ctrl":
            return [f"{dst} = {src};"]
        if k == "record":
            return [f"{src}->PutToEnvelope({dst});"]
        if k in ("varlist", "scalarlist"):
            # Through locals: the packed record's fields cannot be bound to references.
            return [f"{dst}.NewState = sau_Changed;", "{",
                    "  std::uint32_t len = 0;",
                    f"  {f.elem}* val = nullptr;",
                    f"  {dst}.dynamic_array.len = 0;",
                    f"  {dst}.dynamic_array.val = nullptr;",
                    f"  {src}->CopyToX(len, val);",
                    f"  {dst}.dynamic_array.len = len;",
                    f"  {dst}.dynamic_array.val = val;", "}"]
        if k == "fixed":
            return [f"{dst}.NewState = sau_Changed;",
                    f"{src}->CopyToX({dst}.static_array_wrapper.static_array, {f.n} - 1);"]
        if k == "scalarfixed":
            return [f"{dst}.NewState = sau_Changed;",
                    f"{src}->CopyToX({dst}.static_array_wrapper.static_array, {f.n});"]
        raise AssertionError(k)

    def _free(self, f, dst):
        k = f.kind
        if k == "string":
            return [f"if ({dst}.NewState == sau_Changed) {{", f"  KDBStrFree({dst}.val_);", f"  {dst}.val_ = nullptr;", "}"]
        if k == "record":
            return [f"{f.ctype}::FreeEnvelope({dst});"]
        if k in ("varlist", "scalarlist"):
            return [f"if ({dst}.NewState == sau_Changed) {{",
                    f"  std::uint32_t len = {dst}.dynamic_array.len;",
                    f"  {f.elem}* val = {dst}.dynamic_array.val;",
                    f"  {f.ctype}::FreeToXMem(len, val);",
                    f"  {dst}.dynamic_array.len = 0;",
                    f"  {dst}.dynamic_array.val = nullptr;", "}"]
        if k == "fixed":
            return [f"if ({dst}.NewState == sau_Changed) {f.ctype}::FreeToXMem({dst}.static_array_wrapper.static_array, {f.n} - 1);"]
        return []

    def _equals(self, f, a, b):
        k = f.kind
        if k in ("prim", "bool", "enum", "string"):
            return f"{a} == {b}"
        if k == "dbid":
            return f"{a}.boxID == {b}.boxID && {a}.dbID == {b}.dbID"
        if k == "ctrl":
            return f"{a}.operation == {b}.operation"
        return f"{a}->Equals(*{b})"

    def _assign(self, f, dst, src):
        if f.kind in ("prim", "bool", "enum", "string", "dbid", "ctrl"):
            return f"{dst} = {src};"
        return f"{dst}->Assign(*{src});"

    def _common_src(self, cls, short, wire_fields_src):
        env = "Envelope"
        o = [f"void {cls}::GetFromEnvelope(const {env}& env) {{",
             "  if (env.NewState == sau_Changed) CopyFromX(env.val_);", "}", "",
             f"void {cls}::PutToEnvelope({env}& env) {{",
             "  env.NewState = sau_Changed;", "  CopyToX(env.val_);", "}", "",
             f"void {cls}::FreeEnvelope({env}& env) {{",
             "  if (env.NewState == sau_Changed) FreeToXMem(env.val_);", "}", "",
             f"{cls}* {cls}::CreateCopy(const {cls}& src, TKDBObject* parent) {{",
             f"  std::unique_ptr<{cls}> made(CreateInstance(parent));",
             "  made->Assign(src);", "  return made.release();", "}", "",
             f"{cls}* {cls}::CreateFromX(const Wire& rec, TKDBObject* parent) {{",
             f"  std::unique_ptr<{cls}> made(CreateInstance(parent));",
             "  made->CopyFromX(rec);", "  return made.release();", "}", ""]
        if self._needs_check(short):
            o.append(f"void {cls}::CheckFactory() {{")
            if short in self.subclassed and "record" in self.subclassed[short]:
                o.append(f"  AssertRegistration(KDBObjectClass<{cls}>());")
            done = set()
            for f in wire_fields_src:
                if f.kind in ("record", "varlist", "fixed") and f.rec not in done:
                    # The item class first, then its list class.
                    if self._needs_check(f.rec):
                        o.append(f"  {self.rec_class(f.rec)}::CheckFactory();")
                    if "list" in self.subclassed.get(f.rec, ()) and f.kind == "varlist":
                        o.append(f"  {f.ctype}::CheckFactory();")
                    done.add(f.rec)
            o += ["}", ""]
        return o

    def record_src(self, r):
        s = self.short(r.name)
        cls = self.rec_class(s)
        fields = self.fields[r.name]
        o = self._ctor_dtor(cls, fields)
        o.append(f"void {cls}::CopyFromX(const Wire& rec) {{")
        for f in fields:
            o += ["  " + x for x in self._copy_from(f, f"rec.{f.wire}", self._mname(f))]
        o += ["  DoOnLoad();", "}", "",
              f"void {cls}::CopyToX(Wire& rec) {{"]
        for f in fields:
            o += ["  " + x for x in self._copy_to(f, self._mname(f), f"rec.{f.wire}")]
        o += ["  DoOnSave();", "}", "",
              f"void {cls}::FreeToXMem(Wire& rec) {{"]
        body = []
        for f in fields:
            body += ["  " + x for x in self._free(f, f"rec.{f.wire}")]
        o += body or ["  (void)rec;"]
        o += ["}", "",
              f"bool {cls}::Equals(const TKDBObject& other) const {{",
              f"  auto* o = dynamic_cast<const {cls}*>(&other);",
              "  if (!o) return false;"]
        # Every field in wire order, nested objects and lists at their own places.
        for f in fields:
            m = self._mname(f)
            o.append(f"  if (!({self._equals(f, m, 'o->' + m)})) return false;")
        o += ["  return true;", "}", "",
              f"void {cls}::Assign(const TKDBObject& other) {{",
              "  if (&other == this) return;",
              f"  auto& o = dynamic_cast<const {cls}&>(other);"]
        if not fields:
            o.append("  (void)o;")
        for f in fields:
            m = self._mname(f)
            o.append("  " + self._assign(f, m, "o." + m))
        o += ["}", ""]
        o += self._common_src(cls, s, fields)
        return o

    def selector_src(self, u):
        s = self.short(u.name)
        cls = self.rec_class(s)
        fields = self.sel_fields[u.name]
        dn = "F_" + u.disc.name
        disc = self.enum_class(self.short(u.disc.type.decl.name))
        names = {v: self.enum_value(n) for n, v in u.disc.type.decl.values}
        objs = [f for f in fields if f.kind == "record"]
        o = [f"{cls}::{cls}(TKDBObject* parent) : TKDBObject(parent) {{}}", "",
             f"{cls}::~{cls}() {{ FreeCurrentField(); }}", "",
             f"void {cls}::FreeCurrentField() {{"]
        for f in objs:
            o += [f"  delete F{f.name};", f"  F{f.name} = nullptr;"]
        o += ["}", "",
              f"void {cls}::Set_{u.disc.name}({disc} value) {{",
              "  switch (int(value)) {"]
        for f in fields:
            o.append(f"    case {f.case}: throw EKDBMissingMember(\"{cls}\", \"{names[f.case]}\");")
        o += ["    default: break;", "  }", "  FreeCurrentField();", f"  {dn} = value;", "}", ""]
        for f in fields:
            t = self._sel_getter_t(f)
            o += [f"{t} {cls}::Get{f.name}() const {{",
                  f"  if (int({dn}) != {f.case}) throw EKDBInvalidSelector(\"{cls}\", \"{f.name}\");",
                  f"  return F{f.name};", "}", "",
                  f"void {cls}::Set{f.name}({t} value) {{"]
            if f.kind == "record":
                # Checked first: a null member would otherwise pass as "the same object" when the
                # route holds none and leave the selector naming a member that is not there.
                o.append(f"  KDBAssert(value != nullptr, \"{cls}: a member object is required\");")
                o += [f"  if (value == F{f.name}) {{", f"    {dn} = static_cast<{disc}>({f.case});", "    return;", "  }"]
            o += ["  FreeCurrentField();", f"  {dn} = static_cast<{disc}>({f.case});", f"  F{f.name} = value;", "}", ""]
        o += [f"void {cls}::CopyFromX(const Wire& rec) {{",
              f"  switch (int(rec.{u.disc.name})) {{"]
        for f in fields:
            w = f"rec.{f.wire}"
            o.append(f"    case {f.case}:")
            if f.kind == "record":
                o.append(f"      Set{f.name}({f.ctype}::CreateFromX({w}.val_, this));")
            else:
                o.append(f"      if ({w}.NewState == sau_Changed) Set{f.name}({w}.val_);")
            o.append("      break;")
        o += ["    default:", "      FreeCurrentField();",
              f"      {dn} = static_cast<{disc}>(rec.{u.disc.name});", "      break;",
              "  }", "  DoOnLoad();", "}", "",
              f"void {cls}::CopyToX(Wire& rec) {{",
              f"  rec.{u.disc.name} = static_cast<std::remove_reference_t<decltype(rec.{u.disc.name})>>({dn});",
              f"  switch (int({dn})) {{"]
        for f in fields:
            o.append(f"    case {f.case}:")
            o += ["      " + x for x in self._copy_to(f, "F" + f.name, f"rec.{f.wire}")]
            o.append("      break;")
        o += ["    default: break;", "  }", "  DoOnSave();", "}", "",
              f"void {cls}::FreeToXMem(Wire& rec) {{", f"  switch (int(rec.{u.disc.name})) {{"]
        for f in fields:
            fr = self._free(f, f"rec.{f.wire}")
            if fr:
                o.append(f"    case {f.case}:")
                o += ["      " + x for x in fr]
                o.append("      break;")
        o += ["    default: break;", "  }", "}", "",
              f"bool {cls}::Equals(const TKDBObject& other) const {{",
              f"  auto* o = dynamic_cast<const {cls}*>(&other);",
              f"  if (!o || o->{dn} != {dn}) return false;",
              f"  switch (int({dn})) {{"]
        for f in fields:
            if f.kind == "record":
                o.append(f"    case {f.case}: return F{f.name} && o->F{f.name} && F{f.name}->Equals(*o->F{f.name});")
            else:
                o.append(f"    case {f.case}: return {self._equals(f, 'F' + f.name, 'o->F' + f.name)};")
        o += ["    default: return true;", "  }", "}", "",
              f"void {cls}::Assign(const TKDBObject& other) {{",
              "  if (&other == this) return;",
              f"  auto& o = dynamic_cast<const {cls}&>(other);",
              f"  switch (int(o.{dn})) {{"]
        for f in fields:
            o.append(f"    case {f.case}:")
            if f.kind == "record":
                o += ["      FreeCurrentField();",
                      f"      Set{f.name}({f.ctype}::CreateInstance(this));",
                      f"      if (o.F{f.name}) F{f.name}->Assign(*o.F{f.name});"]
            else:
                o.append(f"      Set{f.name}(o.F{f.name});")
            o.append("      break;")
        o += ["    default:", "      FreeCurrentField();", f"      {dn} = o.{dn};", "      break;", "  }", "}", ""]
        o += self._common_src(cls, s, fields)
        return o

    def list_src(self, s):
        cls = self.list_class(s)
        item = self.rec_class(s)
        env = f"::X_{self.M}_{s}"
        return [f"{item}* {cls}::GetItem(int index) const {{ return static_cast<{item}*>(Items(index)); }}", "",
                f"void {cls}::CopyFromX(std::uint32_t len, const {env}* val) {{",
                "  ResetList(*this, int(len));",
                "  for (std::uint32_t i = 0; i < len; ++i) {",
                "    if (val[i].NewState != sau_Changed) continue;",
                f"    std::unique_ptr<{item}> made({item}::CreateFromX(val[i].val_, Parent()));",
                "    if (Add(made.get()) >= 0) made.release();",
                "  }", "}", "",
                f"void {cls}::CopyToX(std::uint32_t& len, {env}*& val) {{",
                "  len = std::uint32_t(Count());",
                f"  val = len ? static_cast<{env}*>(KDBAllocBlock(len, sizeof({env}))) : nullptr;",
                "  for (std::uint32_t i = 0; i < len; ++i) GetItem(int(i))->PutToEnvelope(val[i]);",
                "}", "",
                f"void {cls}::FreeToXMem(std::uint32_t& len, {env}*& val) {{",
                f"  for (std::uint32_t i = 0; i < len && val; ++i) {item}::FreeEnvelope(val[i]);",
                "  KDBFreeBlock(val);", "  val = nullptr;", "  len = 0;", "}", "",
                f"void {cls}::Assign(const TKDBObjectList& other) {{",
                "  if (&other == this) return;",
                "  ResetList(*this, other.Count());",
                "  for (int i = 0; i < other.Count(); ++i) {",
                f"    std::unique_ptr<{item}> made({item}::CreateCopy(dynamic_cast<const {item}&>(*other.Items(i)), Parent()));",
                "    if (Add(made.get()) >= 0) made.release();",
                "  }", "}", ""]

    def fixed_src(self, cls, s, ew):
        item = self.rec_class(s)
        env = "::" + ew.qname
        return [f"{cls}::{cls}(TKDBObject* parent, int count) : TFixedArray(parent, count) {{",
                "  FArray.reserve(std::size_t(Count()));",
                "  try {",
                f"    for (int i = 0; i < Count(); ++i) FArray.push_back({item}::CreateInstance(parent));",
                "  } catch (...) {",
                "    for (auto* p : FArray) delete p;",
                "    throw;", "  }", "}", "",
                f"{cls}::~{cls}() {{", "  for (auto* p : FArray) delete p;", "}", "",
                f"{item}* {cls}::GetItem(int index) const {{", "  KDBAssert(index >= 0 && index < Count(), kUnitAssertion);",
                "  return FArray[std::size_t(index)];", "}", "",
                f"void {cls}::SetItem(int index, const {item}& value) {{", "  KDBAssert(index >= 0 && index < Count(), kUnitAssertion);",
                "  FArray[std::size_t(index)]->Assign(value);", "}", "",
                f"void {cls}::CopyFromX(const {env}* items, int high) {{",
                "  KDBAssert(Count() == high + 1, kUnitAssertion);",
                "  for (int i = 0; i <= high; ++i) FArray[std::size_t(i)]->GetFromEnvelope(items[i]);", "}", "",
                f"void {cls}::CopyToX({env}* items, int high) {{",
                "  KDBAssert(Count() == high + 1, kUnitAssertion);",
                "  for (int i = 0; i <= high; ++i) FArray[std::size_t(i)]->PutToEnvelope(items[i]);", "}", "",
                f"void {cls}::FreeToXMem({env}* items, int high) {{",
                f"  for (int i = 0; i <= high; ++i) {item}::FreeEnvelope(items[i]);", "}", "",
                f"bool {cls}::Equals(const TKDBObject& other) const {{",
                f"  auto* o = dynamic_cast<const {cls}*>(&other);",
                "  if (!o || o->Count() != Count()) return false;",
                "  for (int i = 0; i < Count(); ++i)",
                "    if (!FArray[std::size_t(i)]->Equals(*o->FArray[std::size_t(i)])) return false;",
                "  return true;", "}", "",
                f"void {cls}::Assign(const TKDBObject& other) {{",
                "  if (&other == this) return;",
                f"  auto& o = dynamic_cast<const {cls}&>(other);",
                "  for (int i = 0; i < Count(); ++i) SetItem(i, *o.GetItem(i));", "}", "",
                f"int {cls}::IndexOf(const {item}& value) const {{",
                "  for (int i = 0; i < Count(); ++i)",
                "    if (FArray[std::size_t(i)]->Equals(value)) return i;",
                "  return -1;", "}", ""]

    def module_src(self):
        M = self.M
        mc = self.module_class()
        vs = self.variables()
        o = []
        done = set()
        for i, t, cls, rec in vs:
            vb = f"{rec}_VariableBase" if cls.endswith("_Base") else f"{rec}_Variable"
            wire = f"::X_{M}_{t.record}"
            if vb not in done:
                done.add(vb)
                o += [f"void {vb}::Assign(const TKDBObject& other) {{",
                      f"  {cls}::Assign(other);",
                      f"  auto* v = dynamic_cast<const {vb}*>(&other);",
                      "  FSource = v ? v->FSource : nullptr;",
                      f"  if (!FSource) FSource = dynamic_cast<const {cls}*>(&other);", "}", ""]
            o += [f"T{M}_{t.name}::T{M}_{t.name}() : F{t.name}({cls}::CreateInstance(nullptr)) {{}}", "",
                  f"T{M}_{t.name}::~T{M}_{t.name}() {{ delete F{t.name}; }}", "",
                  f"bool T{M}_{t.name}::Kosher(const TKDBObject* obj) const {{ return dynamic_cast<const {cls}*>(obj) != nullptr; }}", "",
                  f"bool T{M}_{t.name}::Equals(const TKDBObject* obj) const {{",
                  "  KDBAssert(Kosher(obj), kUnitAssertion);",
                  f"  return F{t.name}->Equals(*obj);", "}", "",
                  f"void T{M}_{t.name}::Load() {{ Load_{t.name}(F{t.name}); }}", "",
                  f"void T{M}_{t.name}::Reset() {{",
                  f"  std::unique_ptr<{cls}> fresh({cls}::CreateInstance(nullptr));",
                  f"  F{t.name}->Assign(*fresh);",
                  "  // Assign made the live value a copy of the temporary: it is nobody's copy.",
                  f"  if (auto* v = dynamic_cast<{vb}*>(F{t.name})) v->FSource = nullptr;", "}", "",
                  f"TKDBObject* T{M}_{t.name}::Clone() const {{ return {cls}::CreateCopy(*F{t.name}, nullptr); }}", "",
                  f"void T{M}_{t.name}::GetFromEnvelope(TKDBObject* obj, const void* envelope) const {{",
                  "  KDBAssert(Kosher(obj), kUnitAssertion);",
                  f"  static_cast<{cls}*>(obj)->GetFromEnvelope(*static_cast<const {wire}*>(envelope));", "}", "",
                  f"void T{M}_{t.name}::CopyToUpdate(::{M}_Update_Arg& arg, TKDBObject* obj) const {{",
                  f"  arg.varID = ::{t.enumerator(M)};",
                  f"  static_cast<{cls}*>(obj)->PutToEnvelope(arg.{t.arm(M)});", "}", "",
                  f"void Load_{t.name}({cls}* obj) {{",
                  f"  {wire} env;",
                  "  std::memset(static_cast<void*>(&env), 0, sizeof env);",
                  f"  KDBEnvelopeGuard<{wire}> guard(env, &{wire}_Free);",
                  f"  KDB_{M}Get_{t.name}(&env);",
                  "  obj->GetFromEnvelope(env);", "}", ""]
            pre = "__" if cls.endswith("_Base") and self.cat.mirror_module_base else ""
            o += [f"{cls}* {mc}::{pre}{t.name}() const {{",
                  f"  return static_cast<T{M}_{t.name}*>(FVars[{i}])->F{t.name};", "}", "",
                  f"{cls}* {mc}::{pre}Clone_{t.name}() const {{",
                  f"  return {cls}::CreateCopy(*{pre}{t.name}(), nullptr);", "}", ""]
        for i, t, tab, ed in self.table_variables():
            wire = f"::{t.value_type(M)}"
            hc = f"T{M}_{t.name}"
            o += [f"{hc}::{hc}() : F{t.name}(::KDB_{M}::{tab}::CreateInstance(nullptr)) {{}}", "",
                  f"{hc}::~{hc}() {{ delete F{t.name}; }}", "",
                  f"bool {hc}::Kosher(const TKDBObject* obj) const {{ return dynamic_cast<const ::KDB_{M}::{tab}*>(obj) != nullptr; }}", "",
                  f"bool {hc}::Equals(const TKDBObject*) const {{ KDBAssertFailed(kUnitAssertion); }}", "",
                  f"void {hc}::Load() {{ Load_{t.name}(F{t.name}); }}", "",
                  f"void {hc}::Reset() {{ F{t.name}->Clear(); }}", "",
                  f"TKDBObject* {hc}::Clone() const {{ KDBAssertFailed(kUnitAssertion); }}", "",
                  f"void {hc}::GetFromEnvelope(TKDBObject* obj, const void* envelope) const {{",
                  "  KDBAssert(Kosher(obj), kUnitAssertion);",
                  f"  static_cast<::KDB_{M}::{tab}*>(obj)->GetFromEnvelope(*static_cast<const {wire}*>(envelope));", "}", "",
                  f"void {hc}::CopyToUpdate(::{M}_Update_Arg& arg, TKDBObject* obj) const {{",
                  f"  arg.varID = ::{t.enumerator(M)};",
                  f"  dynamic_cast<{ed}&>(*obj).PutToEnvelope(arg.{t.arm(M)});", "}", "",
                  f"void Load_{t.name}(::KDB_{M}::{tab}* obj) {{",
                  f"  {wire} env;",
                  "  std::memset(static_cast<void*>(&env), 0, sizeof env);",
                  f"  KDBEnvelopeGuard<{wire}> guard(env, &{wire}_Free);",
                  f"  KDB_{M}Get_{t.name}(&env);",
                  "  obj->GetFromEnvelope(env);", "}", "",
                  f"::KDB_{M}::{tab}* {mc}::{t.name}() const {{",
                  f"  return &dynamic_cast<::KDB_{M}::{tab}&>(*FVars[{i}]->Current());", "}", ""]
        o += [f"void CheckArglist(const ::{M}_Update_ArgList& list, ::{M}_Instances id) {{",
              "  for (std::uint32_t i = 0; i < list.list.len; ++i)",
              f"    if (list.list.val[i].varID == id) throw EKDBDuplicatedVariable(QStringLiteral(\"{M}\"));",
              "}", "",
              f"void DisposeArglist(::{M}_Update_ArgList& list) {{",
              "  for (std::uint32_t i = 0; i < list.list.len; ++i) {",
              f"    ::{M}_Update_Arg& a = list.list.val[i];",
              "    switch (a.varID) {"]
        for i, t, cls, rec in vs:
            o.append(f"      case ::{t.enumerator(M)}: {cls}::FreeEnvelope(a.{t.arm(M)}); break;")
        for i, t, tab, ed in self.table_variables():
            o.append(f"      case ::{t.enumerator(M)}: {ed}::FreeEnvelope(a.{t.arm(M)}); break;")
        o += ["      default: break;", "    }", "  }", "  list.list.len = 0;",
              "  list.transaction_.ValType = trid_NULL;", "}", "",
              f"void {mc}::InitSingleton() {{",
              "  TKDBModule::InitSingleton();",
              "  FOptions = {kuoCompareB4Saving};",
              "  CheckFactory();",
              "  CreateVariables();", "}", "",
              f"void {mc}::CheckFactory() {{"]
        # One check per variable, in variable order (a class held by two variables is checked twice).
        for _, _, cls, rec in vs:
            if cls.endswith("_Base") or self._needs_check(rec):
                o.append(f"  {cls}::CheckFactory();")
        o += ["}", "",
              f"void {mc}::CreateVariables() {{"]
        for i, t in enumerate(self.cat.tables):
            o.append(f"  FVars[{i}] = new T{M}_{t.name}();")
        o += ["}", "",
              f"void {mc}::DoneSingleton() {{",
              "  for (auto*& v : FVars) {", "    delete v;", "    v = nullptr;", "  }",
              "  TKDBModule::DoneSingleton();", "}", "",
              f"void {mc}::Reload(std::size_t var) {{",
              "  if (!FVars[var]) return;",
              "  FVars[var]->Load();",
              "  if (FOptions.Contains(kuoNotify) && FNotifyMsgs[var] != 0) KDBNotifyAllForms(FNotifyMsgs[var]);", "}", "",
              f"void {mc}::RefreshAll() {{",
              "  for (std::size_t i = 0; i < FVars.size(); ++i) {", "    Reload(i);", "    FUpdated[i] = false;", "  }", "}", "",
              f"void {mc}::ReloadAnew() {{",
              "  for (auto* v : FVars)", "    if (v) v->Reset();", "  RefreshAll();", "}", "",
              f"void {mc}::RefreshChanged() {{",
              "  for (std::size_t i = 0; i < FVars.size(); ++i)",
              "    if (FUpdated[i]) {", "      Reload(i);", "      FUpdated[i] = false;", "    }", "}", "",
              f"void {mc}::RefreshSet(T{M}VarSet vars) {{",
              "  for (std::size_t i = 0; i < FVars.size(); ++i)",
              "    if (vars.Contains(int(i))) Reload(i);", "}", "",
              f"::{M}_Instances {mc}::GetVariableID(const TKDBObject* obj) const {{"]
        for i, t, cls, rec in vs:
            if cls.endswith("_Base"):
                o += [f"  if (auto* v = dynamic_cast<const {rec}_VariableBase*>(obj); v && v->FSource == "
                      f"static_cast<T{M}_{t.name}*>(FVars[{i}])->F{t.name})",
                      f"    return ::{t.enumerator(M)};"]
        tvs = {i: (t, tab, ed) for i, t, tab, ed in self.table_variables()}
        svs = {i: (t, cls) for i, t, cls, rec in vs}
        for i in range(len(self.cat.tables)):
            if i in svs:
                t, cls = svs[i]
                o.append(f"  if (dynamic_cast<const {cls}*>(obj)) return ::{t.enumerator(M)};")
            else:
                t, tab, ed = tvs[i]
                o += [f"  if (auto* e = dynamic_cast<const {ed}*>(obj)) {{",
                      "    // Only an editor of the module's own table stands for the variable.",
                      f"    if (&e->OwnerTable() == static_cast<T{M}_{t.name}*>(FVars[{i}])->F{t.name}) return ::{t.enumerator(M)};",
                      f"    throw EKDBNotAVariable(QStringLiteral(\"{M}\"));",
                      "  }"]
        o += [f"  throw EKDBNotAVariable(QStringLiteral(\"{M}\"));", "}", "",
              f"void {mc}::QueueForUpdate(const ::TransactionDescription& transaction, std::initializer_list<TKDBObject*> objects) {{",
              "  QueueForUpdate(transaction, std::vector<TKDBObject*>(objects));", "}", "",
              f"void {mc}::QueueForUpdate(const ::TransactionDescription& transaction, const std::vector<TKDBObject*>& objects) {{",
              f"  std::array<::{M}_Update_Arg, VarCount> args;",
              "  std::memset(static_cast<void*>(args.data()), 0, sizeof args);",
              f"  ::{M}_Update_ArgList list;",
              "  std::memset(static_cast<void*>(&list), 0, sizeof list);",
              "  list.list.val = args.data();",
              "  list.transaction_ = transaction;",
              "  struct Dispose {",
              f"    ::{M}_Update_ArgList& l;",
              "    ~Dispose() { DisposeArglist(l); }",
              "  } dispose{list};",
              "  for (TKDBObject* obj : objects) {",
              "    ::" + M + "_Instances id = GetVariableID(obj);",
              "    CheckArglist(list, id);",
              "    auto* holder = FVars[std::size_t(id)];",
              "    if (FOptions.Contains(kuoCompareB4Saving) && holder->Equals(obj)) continue;",
              "    // Counted first, so what a failed write allocated is still released.",
              "    ::" + M + "_Update_Arg& arg = args[list.list.len++];",
              "    arg.varID = id;",
              "    holder->CopyToUpdate(arg, obj);",
              "    FUpdated[std::size_t(id)] = true;", "  }",
              f"  if (list.list.len > 0) KDB_{M}Update(&list);", "}", ""]
        return o


def emit(model, unit):
    em = MirrorEmitter(model, unit)
    return em.header(), em.source()
