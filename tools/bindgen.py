#!/usr/bin/env python3
"""Writes the engine binding from the catalogue files (see docs/binding-catalogue.md).

    bindgen.py morvex OUTDIR CATALOGUE... [--tests CATALOGUE...]
        C declarations, services and the library's dispatch
    bindgen.py engine OUTDIR CATALOGUE... [--tests CATALOGUE...]
        binding classes and their forwarding methods

Both modes read the same catalogue, so the two sides always agree on export names and
class tags. Each catalogue file (a family) gets files of its own, and the umbrella headers
include the families; catalogues after --tests are built only into tests and stay out of
the umbrellas. Output files are rewritten only when their content changes, so that a
change of one family rebuilds only that family and its users.
"""

import copy
import os
import re
import sys

# Value kinds: C++ parameter type, argument conversion, result conversion, out-slot holder,
# C++ value type.
VALUES = {
    "text": ("const std::string&", "text16", "takeText16", "TOutText16", "std::string"),
    "text8": ("const std::string&", "text8", "takeText8", "TOutText8", "std::string"),
    "guid": ("const TGUID&", "guid", "takeGuid", "TOutGuid", "TGUID"),
    "point2": ("const TFloat2d&", "point2", "takePoint2", "TOutPoint2", "TFloat2d"),
    "point3": ("const TFloat3d&", "point3", "takePoint3", "TOutPoint3", "TFloat3d"),
    "vector2": ("const TFloat2d&", "vector2", "takeVector2", "TOutVector2", "TFloat2d"),
    "vector3": ("const TFloat3d&", "vector3", "takeVector3", "TOutVector3", "TFloat3d"),
    "box2": ("const TBBox2d&", "box2", "takeBox2", "TOutBox2", "TBBox2d"),
    "box3": ("const TBBox3d&", "box3", "takeBox3", "TOutBox3", "TBBox3d"),
    "matrix": ("const TMatrix&", "matrix", "takeMatrix", "TOutMatrix", "TMatrix"),
    "datetime": ("const TSystemTime&", "dateTime", "takeDateTime", "TOutDateTime", "TSystemTime"),
    "vertex": ("const ToglVertexData&", "vertex", "takeVertex", None, "ToglVertexData"),
}
# Plain kinds: C++ type, C type, attribute-bag kind (None: no attribute can hold it).
PLAIN = {
    "int": ("int32_t", "int32_t", "Int"),
    "int64": ("int64_t", "int64_t", "Int"),
    "uint64": ("uint64_t", "uint64_t", "Int"),
    "uint": ("uint32_t", "uint32_t", "Int"),
    "ord": ("uint32_t", "uint32_t", "Int"),
    "double": ("double", "double", "Double"),
    "single": ("float", "float", "Double"),
    "bool": ("bool", "int32_t", "Int"),
    "byte": ("uint8_t", "uint8_t", "Int"),
    "uint16": ("uint16_t", "uint16_t", "Int"),
    "int8": ("int8_t", "int8_t", "Int"),
    "int16": ("int16_t", "int16_t", "Int"),
    # Memory the caller owns and the library reads or fills in place.
    "PDouble": ("double*", "double*", None),
    "PAnsiChar": ("const char*", "const char*", None),
    "PWideChar": ("const char16_t*", "const char16_t*", None),
    # Arrays of 32-bit indices and of 32-byte vertex records, read in place.
    "PInt32": ("const int32_t*", "const int32_t*", None),
    "PoglVertexData": ("const ToglVertexData*", "const void*", None),
}
# Engine arrays of plain and value items, served by the call runtime's own array exports:
# item kind -> (export prefix, engine class tag).
ITEM_ARRAYS = {
    "int": ("mvx_ArrayInt32", "MVX_CLASS_ARRAY_INT32"),
    "double": ("mvx_ArrayFloat64", "MVX_CLASS_ARRAY_FLOAT64"),
    "guid": ("mvx_ArrayGuid", "MVX_CLASS_ARRAY_GUID"),
    "text": ("mvx_ArrayUString", "MVX_CLASS_ARRAY_USTRING"),
    "point2": ("mvx_PointD2Array", "MVX_CLASS_POINTD2_ARRAY"),
    "point3": ("mvx_PointD3Array", "MVX_CLASS_POINTD3_ARRAY"),
}
# Event kinds written by hand in the binding: the program's callback type, the event map
# that serves it and the runtime's number of the kind. Other kinds are declared in a
# catalogue with 'eventkind'.
EVENTS = {
    "TreeChanged": ("TTreeChanged_Callback", "TTreeChangedMap", "MVX_EVENT_TREE_CHANGED"),
    "PropertyChanged": ("TPropertyChanged_Callback", "TPropertyChangedMap", "MVX_EVENT_PROPERTY_CHANGED"),
    "Changed": ("TChanged_Callback", "TChangedMap", "MVX_EVENT_CHANGED"),
    "Request": ("TRequestObject_Callback", "TRequestObjectMap", "MVX_EVENT_REQUEST"),
}
# Plain kinds an event may carry inside its 64-bit arguments (a count, memory the raiser
# owns for the call), with the cast that takes them out.
EVENT_PLAIN = {"int": "static_cast", "PDouble": "reinterpret_cast"}
# The trampoline of a declared kind by its number of arguments.
INVOKE_SUFFIX = {1: "", 2: "2", 3: "3"}
KINDS = ("object", "value", "array", "static")
# What answers a method in the library: a service, the attribute bag, a child list, the
# object's identity, a new empty object (factories), or the explicit generic answer.
ANSWERS = ("call", "attr", "child", "id", "make", "generic")
# Kinds of a declared property, numbered as the library's value types (TValueTypeEnum without
# its enumeration and invalid members come first); a cloud and an object reference follow.
PROPERTY_KINDS = {name: number for number, name in enumerate(
    ["Bool", "Enum", "UInt8", "UInt16", "UInt32", "UInt64", "Int8", "Int16", "Int32", "Int64", "Float32",
     "Float64", "PointD2", "PointD3", "VectorD2", "VectorD3", "Color4", "String", "UString", "Location", "Guid",
     "CalendarTime", None, "Cloud", "Object"]) if name}
TAG_TABLE = "tags.txt"


class CatalogueError(Exception):
    pass


class Param:
    def __init__(self, text, where):
        m = re.fullmatch(r"(\w+):(&?)(\w+)", text)
        if not m:
            raise CatalogueError(f"{where}: bad parameter '{text}'")
        self.name, self.out, self.type = m.group(1), bool(m.group(2)), m.group(3)


def take_flags(words):
    flags = {}
    while words and words[-1].startswith("!"):
        key, _, value = words.pop()[1:].partition("=")
        flags[key] = value
    return flags


class Method:
    def __init__(self, words, where, export=None, doc=()):
        self.static = self.factory = self.create = False
        while words and words[0] in ("static", "factory", "create"):
            setattr(self, words.pop(0), True)
        if self.create:
            # A public constructor: no name of its own, a new engine object as its result.
            words.insert(0, "Create")
        self.flags = take_flags(words)
        self.result = None
        if "->" in words:
            at = words.index("->")
            if at != len(words) - 2:
                raise CatalogueError(f"{where}: one result type after '->'")
            self.result = words[at + 1]
            words = words[:at]
        if not words:
            raise CatalogueError(f"{where}: method without a name")
        self.name = words[0]
        self.params = [Param(w, where) for w in words[1:]]
        self.where, self.doc = where, list(doc)
        self.overload = ""
        # The export of the call runtime that serves the method (none: a catalogue export).
        self.export = export
        answers = [key for key in self.flags if key in ANSWERS]
        self.answer = answers[0] if answers else None
        if len(answers) > 1:
            raise CatalogueError(f"{where}: method '{self.name}' states more than one answer")
        if self.answer == "call" and not self.flags["call"]:
            raise CatalogueError(f"{where}: !call needs a function name")
        self.body = None
        # The set the method came with, for a class that names one.
        self.from_set = None

    @property
    def instance(self):
        return not (self.static or self.factory)


class Class:
    def __init__(self, name, kind, item, flags, where, family, doc):
        self.name, self.kind, self.item, self.where, self.family = name, kind, item, where, family
        self.make = flags.get("make")
        self.doc = list(doc)
        self.methods, self.facets, self.events, self.properties = [], [], [], []
        self.tag = 0


class Property:
    """A property a class declares: 'property NAME KIND [group=GROUP] [readonly] [predefined=N]
    [tokens=A,B,…]'. Its value lives in the attribute bag under its name."""

    def __init__(self, words, where):
        if len(words) < 3 or words[2] not in PROPERTY_KINDS:
            raise CatalogueError(f"{where}: expected 'property NAME KIND', KIND one of {', '.join(PROPERTY_KINDS)}")
        self.name, self.kind, self.where = words[1], words[2], where
        self.group, self.readonly, self.predefined, self.tokens = None, False, 0, []
        for option in words[3:]:
            key, _, value = option.partition("=")
            if key == "group" and value:
                self.group = value
            elif option == "readonly":
                self.readonly = True
            elif key == "predefined" and value.isdigit():
                self.predefined = int(value)
            elif key == "tokens" and re.fullmatch(r"-?\d+(,-?\d+)*", value):
                self.tokens = [int(t) for t in value.split(",")]
            else:
                raise CatalogueError(f"{where}: unknown property option '{option}'")


class OperationSet:
    """Methods and facets that many classes share, stated once; a class names the set."""

    def __init__(self, name, where):
        self.name, self.where, self.kind = name, where, "set"
        self.methods, self.facets, self.properties = [], [], []


class SetUse:
    """The line of a class that names operation sets: it stands, among the class's methods and
    facets, where the sets' own go."""

    def __init__(self, names, where):
        self.names, self.where = names, where


class Family:
    """One catalogue file: what it lists, in the order it lists it."""

    def __init__(self, path, test):
        self.path, self.test = path, test
        self.file = os.path.basename(path)
        self.stem = re.sub(r"\W", "_", os.path.splitext(self.file)[0])
        self.classes, self.enums, self.kinds, self.records, self.externs = [], [], [], [], []
        self.sets = []
        # Classes written wholly by hand (library and binding) that take only their tag from here.
        self.tagged = []


class EventKind:
    def __init__(self, name, args, where, family):
        self.name, self.args, self.where, self.family = name, args, where, family
        self.tag = 0


class Tagged:
    def __init__(self, name, where):
        self.name, self.where = name, where
        self.tag = 0


def parse_family(path, test):
    family = Family(path, test)
    current, doc = None, []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            where = f"{family.file}:{number}"
            if raw.strip().startswith("#"):
                doc.append(raw.strip()[1:].strip())
                continue
            line = raw.split("#", 1)[0].rstrip()
            if not line.strip():
                doc = []
                continue
            words = line.split()
            if not raw[0].isspace():
                current = None
                if words[0] == "enum":
                    family.enums.append((words[1], words[2:]))
                elif words[0] == "record" and len(words) == 3:
                    family.records.append((words[1], words[2]))
                elif words[0] == "extern" and len(words) == 3:
                    family.externs.append((words[1], words[2]))
                elif words[0] == "tag" and len(words) == 2:
                    family.tagged.append(Tagged(words[1], where))
                elif words[0] == "set" and len(words) == 2:
                    current = OperationSet(words[1], where)
                    family.sets.append(current)
                elif words[0] == "eventkind" and len(words) in (3, 4, 5):
                    family.kinds.append(EventKind(words[1], words[2:], where, family))
                elif words[0] == "class" and len(words) >= 3 and words[2] in KINDS:
                    flags = take_flags(words)
                    # Arrays name their item class.
                    item = words[3] if len(words) > 3 and words[2] == "array" else None
                    current = Class(words[1], words[2], item, flags, where, family, doc)
                    family.classes.append(current)
                else:
                    raise CatalogueError(f"{where}: expected 'class NAME KIND' or 'enum NAME VALUES'")
            elif current is None:
                raise CatalogueError(f"{where}: indented line outside a class")
            elif current.kind == "set" and words[0] in ("sets", "event", "create"):
                raise CatalogueError(f"{where}: a set holds methods and facets only")
            elif words[0] == "sets":
                use = SetUse(words[1:], where)
                current.methods.append(use)
                current.facets.append(use)
            elif words[0] == "facets":
                # NAME gives IsType_NAME / AsType_NAME on the class TNAME; NAME=CLASS names a
                # class of another name (where TNAME would clash with a program class).
                current.facets += [tuple(w.split("=", 1)) if "=" in w else (w, "T" + w) for w in words[1:]]
            elif words[0] == "property":
                current.properties.append(Property(words, where))
            elif words[0] == "event":
                # '!bare' names the pair NAME_AddHandler / NAME_RemHandler, without "On".
                flags = take_flags(words)
                prefix = "" if "bare" in flags else "On"
                current.events.append((words[1], words[2] if len(words) > 2 else words[1], prefix))
            else:
                method = Method(words, where, doc=doc)
                if method.create:
                    if current.kind != "value":
                        raise CatalogueError(f"{where}: only value classes have constructors")
                    if method.params and "call" not in method.flags:
                        raise CatalogueError(f"{where}: a constructor with parameters needs !call")
                    method.static, method.result = True, current.name
                if current.kind == "static":
                    method.static = True
                current.methods.append(method)
            doc = []
    return family


def read_tags(folder):
    """The checked-in tag table of a catalogue folder: number and name per line."""
    path = os.path.join(folder, TAG_TABLE)
    table = []
    if not os.path.exists(path):
        return path, table
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) != 2 or not line[0].isdigit():
                raise CatalogueError(f"{TAG_TABLE}:{number}: expected 'NUMBER NAME'")
            table.append((int(line[0]), line[1], f"{os.path.basename(folder)}/{TAG_TABLE}:{number}"))
    return path, table


class Model:
    def __init__(self, paths, test_paths=()):
        self.families = [parse_family(p, False) for p in sorted(paths)]
        self.families += [parse_family(p, True) for p in sorted(test_paths)]
        self.classes = [c for f in self.families for c in f.classes]
        listed = set()
        for c in self.classes + [t for f in self.families for t in f.tagged]:
            if c.name in listed:
                raise CatalogueError(f"{c.where}: class '{c.name}' is listed twice")
            listed.add(c.name)
        self.by_name = {c.name: c for c in self.classes}
        self.sets = {}
        for s in [s for f in self.families for s in f.sets]:
            if s.name in self.sets:
                raise CatalogueError(f"{s.where}: set '{s.name}' is listed twice")
            self.sets[s.name] = s
        for c in self.classes:
            self.expand_sets(c)
        self.enum_family = {e[0]: f for f in self.families for e in f.enums}
        self.enum_names = set(self.enum_family)
        if set(self.by_name) & self.enum_names:
            raise CatalogueError(
                f"listed both as class and enumeration: {sorted(set(self.by_name) & self.enum_names)}")
        self.records = {name: header for f in self.families for name, header in f.records}
        self.externs = {name: (header, f) for f in self.families for name, header in f.externs}
        self.kinds = {k.name: k for f in self.families for k in f.kinds}
        clash = (set(self.records) | set(self.externs)) & (set(self.by_name) | self.enum_names)
        if clash:
            raise CatalogueError(f"listed twice: {sorted(clash)}")
        for k in self.kinds.values():
            if k.name in EVENTS:
                raise CatalogueError(f"{k.where}: event kind '{k.name}' is built in")
            for t in k.args:
                if t not in VALUES and t not in EVENT_PLAIN and not self.is_class(t):
                    raise CatalogueError(f"{k.where}: an event argument is a class, a value kind, int or "
                                         f"PDouble, not '{t}'")
        for c in self.classes:
            self.check_class(c)
        # Arrays of plain and value items read and add through the call runtime's exports.
        for c in self.classes:
            if c.kind == "array" and c.item in ITEM_ARRAYS:
                prefix = ITEM_ARRAYS[c.item][0]
                c.methods[:0] = [Method(["GetAt", "Aindex:int", "->", c.item], c.where, f"{prefix}_GetAt"),
                                 Method(["Add", f"AnewItem:{c.item}"], c.where, f"{prefix}_Add")]
        # Every answer is worked out now, so that both sides refuse a method that does not fit.
        for c in self.classes:
            for m in c.methods:
                if not m.export and not (m.create and not m.params):
                    m.body = generic_body(self, c, m)
        self.assign_tags()

    def expand_sets(self, c):
        """Puts the methods and facets of each set the class names where the class names it.
        Each method becomes the class's own, marked with the line that names the set, so its
        export, its overload number and its place in the generic answers are the class's."""
        methods, facets, named, properties = [], [], set(), []
        for m in c.methods:
            if not isinstance(m, SetUse):
                methods.append(m)
                continue
            for name in m.names:
                if name not in self.sets:
                    raise CatalogueError(f"{m.where}: unknown set '{name}'")
                if name in named:
                    raise CatalogueError(f"{m.where}: set '{name}' is named twice")
                named.add(name)
                properties += self.sets[name].properties
                for sm in self.sets[name].methods:
                    own = copy.copy(sm)
                    own.where = m.where
                    own.from_set = name
                    methods.append(own)
        for x in c.facets:
            facets += [f for name in x.names for f in self.sets[name].facets] if isinstance(x, SetUse) else [x]
        for m in [m for m in methods if m.from_set]:
            twin = next((o for o in methods if o is not m and o.name == m.name), None)
            if twin:
                raise CatalogueError(f"{twin.where}: '{m.name}' comes with set '{m.from_set}' and is listed again")
        c.methods, c.facets = methods, facets
        c.properties = properties + c.properties
        seen = set()
        for p in c.properties:
            if p.name in seen:
                raise CatalogueError(f"{p.where}: '{c.name}' declares property '{p.name}' twice")
            seen.add(p.name)

    def assign_tags(self):
        """Tags come from the checked-in tables; a new name is appended there, never numbered here."""
        tables = {}
        for f in self.families:
            folder = os.path.dirname(os.path.abspath(f.path))
            if folder not in tables:
                tables[folder] = read_tags(folder)
        numbers, names = {}, {}
        for path, table in tables.values():
            for number, name, where in table:
                if number in numbers:
                    raise CatalogueError(f"{where}: tag {number} is given twice (also {numbers[number]})")
                if name in names:
                    raise CatalogueError(f"{where}: '{name}' has two tags")
                numbers[number], names[name] = where, number
        next_tag = max(numbers, default=999) + 1
        for f in self.families:
            path = tables[os.path.dirname(os.path.abspath(f.path))][0]
            for named in f.classes + f.kinds + f.tagged:
                if named.name not in names:
                    raise CatalogueError(f"{named.where}: '{named.name}' has no tag; append the line "
                                         f"'{next_tag} {named.name}' to {path}")
                named.tag = names[named.name]

    def check_class(self, c):
        for facet, cls in c.facets:
            if cls not in self.by_name:
                raise CatalogueError(f"{c.where}: facet '{facet}' names no class")
        for e, kind, _ in c.events:
            if kind not in EVENTS and kind not in self.kinds:
                raise CatalogueError(f"{c.where}: unknown event kind '{kind}'")
        if c.kind == "array" and c.item not in self.by_name and c.item not in ITEM_ARRAYS:
            raise CatalogueError(f"{c.where}: unknown array item '{c.item}'")
        # The constructor without parameters is always there (Create); the others count on.
        seen = {"Create": 1} if c.kind == "value" else {}
        for m in c.methods:
            for p in m.params:
                self.check_type(p.type, m.where)
                if p.type in self.records:
                    continue
            if m.result:
                self.check_type(m.result, m.where)
                if m.result in self.records:
                    raise CatalogueError(f"{m.where}: a record crosses by reference only, not as a result")
            if m.create and "call" not in m.flags:
                raise CatalogueError(f"{m.where}: a constructor needs !call")
            if not m.answer:
                raise CatalogueError(f"{m.where}: method '{m.name}' states no answer "
                                     "(!call=, !attr, !child, !id, !make or !generic)")
            if m.create and not m.params:
                continue
            count = seen.get(m.name, 0)
            seen[m.name] = count + 1
            if count:
                m.overload = str(count + 1)

    def check_type(self, t, where):
        if t not in VALUES and t not in PLAIN and t not in self.by_name and t not in self.enum_names \
                and t not in self.records and t not in self.externs:
            raise CatalogueError(f"{where}: unknown type '{t}'")

    def engine_tag(self, name):
        """The class tag of the engine objects that a catalogue class wraps."""
        c = self.by_name[name]
        if c.kind == "array" and c.item in ITEM_ARRAYS:
            return ITEM_ARRAYS[c.item][1]
        return f"MVX_CLASS_{name}"

    def is_class(self, t):
        """A wrapper class: one of the catalogue or one written by hand (extern)."""
        return t in self.by_name or t in self.externs

    def c_type(self, t, out=False):
        if t in self.records:
            return f"{t}*" if out else f"const {t}*"
        base = PLAIN[t][1] if t in PLAIN else "int32_t" if t in self.enum_names else "MvxRef"
        return base + "*" if out else base

    def export(self, c, m):
        return m.export or f"mvxg_{c.name}_{m.name}{m.overload}"

    def c_params(self, c, m):
        params = ["MvxRef Aself"] if m.instance else []
        params += [f"{self.c_type(p.type, p.out)} {p.name}" for p in m.params]
        return ", ".join(params) or "void"

    def c_result(self, m):
        return self.c_type(m.result) if m.result else "void"

    def used_types(self, c):
        """Every type name the methods, facets, items and events of class c mention."""
        types = set()
        for m in c.methods:
            types.update(p.type for p in m.params)
            if m.result:
                types.add(m.result)
        types.update(cls for _, cls in c.facets)
        if c.item:
            types.add(c.item)
        for _, kind, _ in c.events:
            if kind in self.kinds:
                types.update(self.kinds[kind].args)
        return types

    def family_of(self, t):
        if t in self.by_name:
            return self.by_name[t].family
        if t in self.enum_family:
            return self.enum_family[t]
        if t in self.kinds:
            return self.kinds[t].family
        return None


# ---------------------------------------------------------------------------------------
# The library's side: C declarations, service declarations and the generic dispatch.


def child_key(c, name):
    """The child-list key behind GetNumX: the name that GetXAt or AddX of the class uses."""
    singles = {m.name[3:-2] for m in c.methods if m.name.startswith("Get") and m.name.endswith("At")}
    singles |= {m.name[3:] for m in c.methods if m.name.startswith("Add")}
    plural_y = name[:-3] + "y" if name.endswith("ies") else name
    for candidate in (name, name[:-1], name[:-2], plural_y):
        if candidate in singles:
            return candidate
    return name[:-1] if name.endswith("s") else name


def attr_body(model, m):
    """The attribute-bag call of a Get/TryGet/Set method, None when the method has no such shape."""
    r = m.result
    bag = None if r is None else PLAIN[r][2] if r in PLAIN else "Int" if r in model.enum_names else "Ref"
    outs = [p for p in m.params if p.out]
    for prefix in ("TryGet", "Get"):
        if m.name.startswith(prefix) and len(m.params) == 1 and outs and r in (None, "bool") \
                and (outs[0].type in VALUES or model.is_class(outs[0].type)):
            return f'tryGetAttrInto(Aself, "{m.name[len(prefix):]}", {outs[0].name})'
        if m.name.startswith(prefix) and not m.params and bag:
            return f'getAttr{bag}(Aself, "{m.name[len(prefix):]}")'
    if m.name.startswith("Set") and len(m.params) == 1 and not m.params[0].out and r is None:
        p = m.params[0]
        kind = PLAIN[p.type][2] if p.type in PLAIN else "Int" if p.type in model.enum_names else \
            "Ref" if p.type in VALUES or model.is_class(p.type) else None
        if kind:
            return f'setAttr{kind}(Aself, "{m.name[3:]}", {p.name})'
    return None


def child_body(model, c, m):
    """The child-list call of a GetNum/GetAt/Add method, None when the method has no such shape."""
    r = m.result
    ins = [p for p in m.params if not p.out]
    if m.name.startswith("GetNum") and not m.params and r in PLAIN and PLAIN[r][2] == "Int":
        return f'childCount(Aself, "{child_key(c, m.name[6:])}")'
    if m.name.startswith("Get") and m.name.endswith("At") and len(ins) == 1 and len(m.params) == 1 \
            and r is not None and (model.is_class(r) or r in VALUES):
        return f'childAt(Aself, "{m.name[3:-2]}", {ins[0].name})'
    if m.name.startswith("Add") and len(m.params) == 1 and not m.params[0].out and r is None \
            and (model.is_class(m.params[0].type) or m.params[0].type in VALUES):
        return f'addChild(Aself, "{m.name[3:]}", {m.params[0].name})'
    return None


def generic_body(model, c, m):
    """The library's answer of a method as one call, or None for the generic answer."""
    if m.answer == "call":
        args = (["Aself"] if m.instance else []) + [p.name for p in m.params]
        return f"{m.flags['call']}({', '.join(args)})"
    if m.answer == "generic":
        return None
    body = None
    if m.answer == "make" and m.factory and m.result and m.result in model.by_name:
        body = f"makeObject(MVX_CLASS_{m.result})"
    elif m.answer == "id" and m.instance and not m.params and m.name in ("GetObjectID", "GetGuid"):
        body = "objectIdOf(Aself)" if m.name == "GetObjectID" else "instanceGuidOf(Aself)"
    elif m.answer == "attr" and m.instance:
        body = attr_body(model, m)
    elif m.answer == "child" and m.instance:
        body = child_body(model, c, m)
    if body is None:
        raise CatalogueError(f"{m.where}: '!{m.answer}' does not fit method '{m.name}'")
    return body


def doc_lines(prefix, doc, where):
    return [f"{prefix}{line}".rstrip() for line in doc] + [f"{prefix}{where}"]


def tags_header(f):
    return f"morvex/catalogue/{f.stem}_tags.h"


def morvex_header(f):
    return f"morvex/catalogue/{f.stem}.h"


def services_header(f):
    return f"morvex/catalogue/{f.stem}_services.h"


def binding_header(f):
    return f"engine/binding/{f.stem}.h"


def includes(paths):
    return [f'#include "{p}"' for p in sorted(set(paths))]


def record_headers(model, types):
    return [model.records[t] for t in types if t in model.records]


def family_types(model, f):
    return set().union(*[model.used_types(c) for c in f.classes]) | \
        {a for k in f.kinds for a in k.args}


def write_morvex_family(model, f, out):
    generated = f"// Generated from {f.file}; do not edit."
    t = ["#pragma once", generated, "", "#ifdef __cplusplus", 'extern "C" {', "#endif", "", "enum {"]
    for c in f.classes + f.tagged:
        t.append(f"    MVX_CLASS_{c.name} = {c.tag}, /* {c.where} */")
    for k in f.kinds:
        t.append(f"    MVX_EVENT_{k.name} = {k.tag}, /* {k.where} */")
    t += ["};", "", "#ifdef __cplusplus", "}", "#endif", ""]
    emit(out, tags_header(f), t)

    types = family_types(model, f)
    h = ["#pragma once", generated, "", '#include "morvex/morvex.h"']
    h += includes([tags_header(f)] + record_headers(model, types))
    h += ["", "#ifdef __cplusplus", 'extern "C" {', "#endif", ""]
    s = ["#pragma once", generated, "// The library's services behind the family's exports.", "",
         "#include <cstdint>", "#include <memory>", ""]
    s += includes(["morvex/generic/GenericObject.h", "morvex/morvex.h"] + record_headers(model, types))
    s += ["", "namespace vx::morvex {", ""]
    d = [generated, ""]
    other_tags = [tags_header(model.family_of(x)) for x in types | {cls for c in f.classes for _, cls in c.facets}
                  if x in model.by_name]
    d += includes([morvex_header(f), services_header(f), "morvex/generic/GenericObject.h"] + other_tags)
    d += ["", "using namespace vx::morvex;", "", 'extern "C" {', ""]
    for c in f.classes:
        h += doc_lines("// ", c.doc, f"{c.where} {c.name}")
        if c.make:
            s += [f"// {c.where}: the object behind a new {c.name}.",
                  f"std::shared_ptr<TMvxGenericObject> {c.make}();"]
        if c.kind == "value":
            default = next((m for m in c.methods if m.create and not m.params), None)
            body = f"{default.flags['call']}()" if default else f"makeObject(MVX_CLASS_{c.name})"
            h.append(f"MvxRef mvxg_{c.name}_Create(void);")
            d += [f"MvxRef mvxg_{c.name}_Create(void) {{", f"    return {body};", "}", ""]
            if default:
                s += [f"// {default.where}", f"MvxRef {default.flags['call']}();"]
        for m in c.methods:
            if m.export or (m.create and not m.params):
                continue
            sig = f"{model.c_result(m)} {model.export(c, m)}({model.c_params(c, m)})"
            h += doc_lines("// ", m.doc, m.where)
            h.append(sig + ";")
            if m.answer == "call" and not m.flags["call"].startswith("mvx_"):
                args = (["MvxRef Aself"] if m.instance else []) + \
                    [f"{model.c_type(p.type, p.out)} {p.name}" for p in m.params]
                s += doc_lines("// ", m.doc, f"{m.where} {c.name}.{m.name}")
                s.append(f"{model.c_result(m)} {m.flags['call']}({', '.join(args)});")
            d += [f"// {m.where}", sig + " {"]
            if m.body is None:
                d.append("    // Nothing gives this call a meaning: the generic answer.")
                used = (["Aself"] if m.instance else []) + [p.name for p in m.params]
                d += [f"    (void){u};" for u in used]
                if m.result:
                    d.append("    return 0;")
            else:
                cast = f"static_cast<{model.c_result(m)}>" if m.result else ""
                d.append(f"    {'return ' if m.result else ''}{cast}({m.body});")
            d += ["}", ""]
        for e, kind, prefix in c.events:
            number = EVENTS[kind][2] if kind in EVENTS else f"MVX_EVENT_{kind}"
            for op in ("AddHandler", "RemHandler"):
                sig = f"void mvxg_{c.name}_{prefix}{e}_{op}(MvxRef Aself, MvxRef Acallback)"
                h.append(sig + ";")
                fn = "addHandler" if op == "AddHandler" else "removeHandler"
                d += [sig + " {", f'    {fn}(Aself, "{kind}", {number}, Acallback);', "}", ""]
        h.append("")
    h += ["#ifdef __cplusplus", "}", "#endif", ""]
    s += ["} // namespace vx::morvex", ""]
    d += ['} // extern "C"', ""]
    # A family of tags only has no classes for the library to know.
    if f.classes:
        d += class_table(model, f)
    emit(out, morvex_header(f), h)
    emit(out, services_header(f), s)
    emit(out, f"morvex/catalogue/{f.stem}.cpp", d)


def class_table(model, f):
    """What the library knows of each class of the family, and the family's registration."""
    d = ["namespace {", "", "// What the library knows of each class of the family."]
    for c in f.classes:
        facets = ", ".join(f"MVX_CLASS_{cls}" for _, cls in c.facets)
        d.append(f"const int32_t facets{c.tag}[] = {{{facets + ', ' if facets else ''}0}};")
        if not c.properties:
            continue
        rows = []
        for i, p in enumerate(c.properties):
            tokens = "nullptr"
            if p.tokens:
                tokens = f"tokens{c.tag}_{i}"
                d.append(f"const int32_t {tokens}[] = {{{', '.join(map(str, p.tokens))}}};")
            group = f'"{p.group}"' if p.group else "nullptr"
            rows.append(f'    {{"{p.name}", {PROPERTY_KINDS[p.kind]} /* {p.kind} */, {group}, '
                        f'{str(p.readonly).lower()}, {p.predefined}, {tokens}, {len(p.tokens)}}}, // {p.where}')
        d += [f"const vx::morvex::TPropertyInfo properties{c.tag}[] = {{"] + rows + ["    {}", "};"]
    d += ["", f"const vx::morvex::TClassInfo classes[] = {{"]
    for c in f.classes:
        default = next((m for m in c.methods if m.create and not m.params), None)
        if default:
            module = f"&{default.flags['call']}"
        elif c.kind == "array":
            module = f"[]() -> int64_t {{ return {placeholder(model, c.name)}; }}"
        else:
            module = "nullptr"
        make = f"&{c.make}" if c.make else "nullptr"
        properties = f"properties{c.tag}" if c.properties else "nullptr"
        d.append(f'    {{"{c.name}", MVX_CLASS_{c.name}, facets{c.tag}, {module}, {make}, {properties}}},')
    d += ["};", "", "} // namespace", ""]
    if f.test:
        d += ["namespace {", "",
              "// Built only into tests: the family joins the library's classes when the test starts.",
              "const bool registered = (vx::morvex::registerClasses(classes, sizeof(classes) / sizeof(classes[0])), true);",
              "", "} // namespace", ""]
    else:
        d += ["namespace vx::morvex {", "", f"void registerFamily_{f.stem}();",
              f"void registerFamily_{f.stem}() {{",
              "    registerClasses(classes, sizeof(classes) / sizeof(classes[0]));", "}", "",
              "} // namespace vx::morvex", ""]
    return d


def write_morvex(model, out):
    for f in model.families:
        write_morvex_family(model, f, out)
    production = [f for f in model.families if not f.test]
    u = ["#pragma once", "// Generated from the binding catalogue; do not edit.", ""]
    u += includes([morvex_header(f) for f in production]) + [""]
    r = ["// Generated from the binding catalogue; do not edit.", "",
         '#include "morvex/generic/GenericObject.h"', "", "namespace vx::morvex {", ""]
    registered = [f for f in production if f.classes]
    r += [f"void registerFamily_{f.stem}();" for f in registered]
    r += ["", "void registerCatalogueClasses() {"] + [f"    registerFamily_{f.stem}();" for f in registered]
    r += ["}", "", "} // namespace vx::morvex", ""]
    emit(out, "morvex/MorvexCatalogue.h", u)
    emit(out, "morvex/MorvexClasses.cpp", r)
    emit(out, "generic-answers.txt", generic_answers(model))


def generic_answers(model):
    """One line per method of the program's catalogue that gives the generic answer."""
    lines = [f"{m.where} {c.name}.{m.name}" for c in model.classes if not c.family.test
             for m in c.methods if m.answer == "generic"]
    return lines + [""] if lines else []


# ---------------------------------------------------------------------------------------
# The program's side: binding classes.


def cpp_type(model, t):
    if t in PLAIN:
        return PLAIN[t][0]
    if t in model.enum_names or t in model.records:
        return t
    if t in VALUES:
        return VALUES[t][4]
    return f"std::unique_ptr<{t}>"


def cpp_param(model, p):
    if p.out:
        return f"{cpp_type(model, p.type)}& {p.name}"
    if p.type in VALUES:
        return f"{VALUES[p.type][0]} {p.name}"
    if p.type in model.records:
        return f"const {p.type}& {p.name}"
    if model.is_class(p.type):
        return f"const {p.type}* {p.name}"
    return f"{cpp_type(model, p.type)} {p.name}"


def placeholder(model, t):
    if t in model.externs:
        return "0"
    c = model.by_name[t]
    if c.kind == "value":
        return f"mvxg_{t}_Create()"
    if c.kind == "array" and c.item in ITEM_ARRAYS:
        return f"{ITEM_ARRAYS[c.item][0]}_Create()"
    if c.kind == "array":
        return f"mvx_ArrayObject_Create({model.engine_tag(c.item)})"
    return "0"


def method_decl(model, c, m, qualified):
    params = ", ".join(cpp_param(model, p) for p in m.params)
    if m.create:
        explicit = "explicit " if len(m.params) == 1 and not qualified else ""
        return f"{explicit}{c.name}::{c.name}({params})" if qualified else f"{explicit}{c.name}({params})"
    result = cpp_type(model, m.result) if m.result else "void"
    static = "static " if not m.instance and not qualified else ""
    owner = f"{c.name}::{'Factory::' if m.factory else ''}" if qualified else ""
    const = " const" if m.instance and m.name.startswith(("Get", "Is", "Has", "Can", "As", "Serialize")) else ""
    return f"{static}{result} {owner}{m.name}({params}){const}"


def method_body(model, c, m):
    lines, args, after = [], [], []
    if m.instance:
        args.append("m_classID")
    if any(p.type in VALUES and not p.out for p in m.params):
        lines.append("    TValueArgs args;")
    for p in m.params:
        slot = p.type in VALUES or model.is_class(p.type)
        if p.out and p.type in model.records:
            args.append(f"&{p.name}")
        elif p.out:
            if p.type in VALUES:
                lines.append(f"    {VALUES[p.type][3]} {p.name}_out;")
            elif model.is_class(p.type):
                lines.append(f"    TOutObject<{p.type}> {p.name}_out({placeholder(model, p.type)});")
            else:
                lines.append(f"    {model.c_type(p.type)} {p.name}_out = static_cast<{model.c_type(p.type)}>({p.name});")
            args.append(f"{p.name}_out.slot()" if slot else f"&{p.name}_out")
            if slot:
                after.append(f"    {p.name} = {p.name}_out.take();")
            else:
                after.append(f"    {p.name} = static_cast<{cpp_type(model, p.type)}>({p.name}_out);")
        elif p.type in VALUES:
            args.append(f"args.{VALUES[p.type][1]}({p.name})")
        elif p.type in model.records:
            args.append(f"&{p.name}")
        elif model.is_class(p.type):
            args.append(f"refOf({p.name})")
        elif p.type == "bool":
            args.append(f"{p.name} ? 1 : 0")
        elif p.type in model.enum_names:
            args.append(f"static_cast<int32_t>({p.name})")
        else:
            args.append(p.name)
    call = f"{model.export(c, m)}({', '.join(args)})"
    if m.create:
        return lines + [f"    m_classID = {call};"]
    r = m.result
    if r is None:
        return lines + [f"    {call};"] + after
    if r in VALUES:
        expr = f"{VALUES[r][2]}({call})"
    elif model.is_class(r):
        expr = f"adoptRef<{r}>({call})"
    elif r == "bool":
        expr = f"asBool({call})"
    elif r in model.enum_names:
        expr = f"static_cast<{r}>({call})"
    else:
        expr = call
    if after:
        return lines + [f"    auto result = {expr};"] + after + ["    return result;"]
    return lines + [f"    return {expr};"]


def event_names(model, kind):
    if kind in EVENTS:
        return EVENTS[kind][:2]
    return f"T{kind}_Callback", f"T{kind}Map"


def event_arg(model, t):
    if t in EVENT_PLAIN:
        return PLAIN[t][0]
    return f"const {t}&" if model.is_class(t) else f"const {VALUES[t][4]}&"


def write_engine_family(model, f, out):
    generated = f"// Generated from {f.file}; do not edit."
    types = family_types(model, f)
    others = {model.family_of(t) for t in types} - {None, f}
    h = ["#pragma once", generated, "", "#include <cstdint>", "#include <memory>", "#include <string>", ""]
    h += includes(["engine/UMorvexArrays.h", "engine/UMorvexFrame.h", "engine/UMorvexObjectEvents.h",
                   morvex_header(f)]
                  + [tags_header(o) for o in others]
                  # Event kinds of another family give this one's handlers their callback type.
                  + [binding_header(model.kinds[k].family) for c in f.classes for _, k, _ in c.events
                     if k in model.kinds and model.kinds[k].family is not f]
                  + [model.externs[t][0] for t in types if t in model.externs]
                  + (["core/UoglVertexData.h"] if any(p.type == "PoglVertexData" for c in f.classes
                                                      for m in c.methods for p in m.params) else []))
    h += ["", "namespace vx {", ""]
    for name, values in f.enums:
        h.append(f"enum {name} : uint32_t {{")
        h += [f"    {name}_{v} = {i}," for i, v in enumerate(values)]
        h += [f"    {name}_NUM = {len(values)}", "};", ""]
    h += [f"enum {t} : uint32_t;" for t in sorted(types) if t in model.enum_names and model.enum_family[t] is not f]
    h += [f"class {t};" for t in sorted(types | {c.name for c in f.classes})
          if t in model.by_name and model.by_name[t].kind != "static"] + [""]
    s = [generated, "", "#include <utility>", ""]
    s += includes([binding_header(f)] + [binding_header(o) for o in others] +
                  [morvex_header(o) for o in others]) + ["", "namespace vx {", ""]
    for k in f.kinds:
        args = ", ".join(event_arg(model, t) for t in k.args)
        callback, events = event_names(model, k.name)
        h += [f"// {k.where}", f"using {callback} = TMorvexMethod<{args}>;",
              f"using {events} = TObjectEventMap<{callback}, MVX_EVENT_{k.name}>;",
              "template <>",
              f"int32_t {events}::invoke{INVOKE_SUFFIX[len(k.args)]}(int64_t Acallback, "
              + ", ".join(f"int64_t Aargument{i + 1}" for i in range(len(k.args))) + ");", ""]
        s += ["// Each argument is the handler's for the call only and goes back afterwards.", "template <>",
              f"int32_t {events}::invoke{INVOKE_SUFFIX[len(k.args)]}(int64_t Acallback, "
              + ", ".join(f"int64_t Aargument{i + 1}" for i in range(len(k.args))) + ") {"]
        checks, passed = [], []
        for i, t in enumerate(k.args, 1):
            if t in EVENT_PLAIN:
                s.append(f"    {PLAIN[t][0]} const argument{i} = {EVENT_PLAIN[t]}<{PLAIN[t][0]}>(Aargument{i});")
                passed.append(f"argument{i}")
            elif model.is_class(t):
                s.append(f"    const std::unique_ptr<{t}> argument{i} = adoptRef<{t}>(Aargument{i});")
                checks.append(f"argument{i}")
                passed.append(f"*argument{i}")
            else:
                s.append(f"    const {VALUES[t][4]} argument{i} = {VALUES[t][2]}(Aargument{i});")
                passed.append(f"argument{i}")
        s += [f"    {callback} method;",
              f"    if ({' && '.join(checks + ['TSlot::find(Acallback, method)'])})",
              f"        method({', '.join(passed)});", "    return 1;", "}", ""]
    for c in f.classes:
        h += doc_lines("// ", c.doc, c.where)
        if c.kind == "static":
            h += [f"class {c.name} {{", "public:", f"    {c.name}() = delete;"]
        elif c.kind == "array" and c.item in ITEM_ARRAYS:
            h += [f"class {c.name} : public TMorvexArray {{", "public:",
                  f"    {c.name}() : TMorvexArray({ITEM_ARRAYS[c.item][0]}_Create()) {{}}",
                  f"    {c.name}(TMorvexAdopt Akey, int64_t AclassID) : TMorvexArray(Akey, AclassID) {{}}"]
        elif c.kind == "array":
            base = f"TArray_Object<{c.item}, {model.engine_tag(c.item)}>"
            h += [f"class {c.name} : public {base} {{", "public:", f"    using {base}::TArray_Object;"]
        elif c.kind == "value":
            h += [f"class {c.name} : public TMorvexWrapper {{", "public:",
                  f"    {c.name}() : TMorvexWrapper(mvxg_{c.name}_Create()) {{}}",
                  f"    {c.name}(TMorvexAdopt Akey, int64_t AclassID) : TMorvexWrapper(Akey, AclassID) {{}}"]
        else:
            h += [f"class {c.name} : public TMorvexObject<{c.name}> {{", "public:",
                  f"    {c.name}(TMorvexAdopt Akey, int64_t AclassID) : TMorvexObject(Akey, AclassID) {{}}"]
        factories = [m for m in c.methods if m.factory]
        if factories:
            h.append("    struct Factory {")
            for m in factories:
                h += doc_lines("        // ", m.doc, m.where)
                h.append(f"        {method_decl(model, c, m, False)};")
            h.append("    };")
        for m in c.methods:
            if m.create and not m.params:
                continue
            if not m.factory:
                h += doc_lines("    // ", m.doc, m.where)
                h.append(f"    {method_decl(model, c, m, False)};")
            if "hand" in m.flags:
                continue
            init = " : TMorvexWrapper(0)" if m.create else ""
            s += [f"// {m.where}", method_decl(model, c, m, True) + init + " {"]
            s += method_body(model, c, m)
            s += ["}", ""]
        for x, cls in c.facets:
            h.append(f"    bool IsType_{x}() const {{ return asBool(mvx_IsType(m_classID, MVX_CLASS_{cls})); }}")
            h.append(f"    std::unique_ptr<{cls}> AsType_{x}() const;")
            s += [f"std::unique_ptr<{cls}> {c.name}::AsType_{x}() const {{",
                  f"    return adoptRef<{cls}>(mvx_AsType(m_classID, MVX_CLASS_{cls}));", "}", ""]
        for e, kind, prefix in c.events:
            callback, events = event_names(model, kind)
            name = f"{prefix}{e}"
            for op in ("AddHandler", "RemHandler"):
                h.append(f"    void {name}_{op}(const {callback}& AcallbackFunction);")
            s += [f"void {c.name}::{name}_AddHandler(const {callback}& AcallbackFunction) {{",
                  f"    {events}::AddTo(m_classID, AcallbackFunction, &mvxg_{c.name}_{name}_AddHandler);", "}", "",
                  f"void {c.name}::{name}_RemHandler(const {callback}& AcallbackFunction) {{",
                  f"    {events}::RemoveFrom(m_classID, AcallbackFunction, &mvxg_{c.name}_{name}_RemHandler);", "}", ""]
        h += ["};", ""]
    h += ["} // namespace vx", ""]
    s += ["} // namespace vx", ""]
    emit(out, binding_header(f), h)
    emit(out, f"engine/binding/{f.stem}.cpp", s)


def write_engine(model, out):
    for f in model.families:
        write_engine_family(model, f, out)
    u = ["#pragma once", "// Generated from the binding catalogue; do not edit.", ""]
    u += includes([binding_header(f) for f in model.families if not f.test]) + [""]
    emit(out, "engine/MorvexBinding.h", u)


def emit(out, name, lines):
    path = os.path.join(out, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    text = "\n".join(lines)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) < 4 or argv[1] not in ("morvex", "engine"):
        sys.stderr.write(__doc__)
        return 2
    paths, tests = argv[3:], []
    if "--tests" in paths:
        at = paths.index("--tests")
        paths, tests = paths[:at], paths[at + 1:]
    try:
        model = Model(paths, tests)
    except CatalogueError as error:
        sys.stderr.write(f"catalogue: {error}\n")
        return 1
    (write_morvex if argv[1] == "morvex" else write_engine)(model, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
