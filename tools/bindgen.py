#!/usr/bin/env python3
"""Writes the engine binding from the catalogue files (see docs/binding-catalogue.md).

    bindgen.py morvex OUTDIR CATALOGUE...   C declarations and the library's dispatch
    bindgen.py engine OUTDIR CATALOGUE...   binding classes and their forwarding methods

Both modes read the same catalogue, so the two sides always agree on export names and
class tags. Output files are rewritten only when their content changes, so that an
unchanged catalogue rebuilds nothing.
"""

import os
import re
import sys

FIRST_TAG = 1000

# Value kinds: C++ parameter type, argument conversion, result conversion, out-slot holder.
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
    "datetime": ("const TSystemTime&", "dateTime", "takeDateTime", None, "TSystemTime"),
}
# Plain kinds: C++ type, C type, attribute-bag kind.
PLAIN = {
    "int": ("int32_t", "int32_t", "Int"),
    "int64": ("int64_t", "int64_t", "Int"),
    "uint": ("uint32_t", "uint32_t", "Int"),
    "ord": ("uint32_t", "uint32_t", "Int"),
    "double": ("double", "double", "Double"),
    "bool": ("bool", "int32_t", "Int"),
    "byte": ("uint8_t", "uint8_t", "Int"),
    # A zero-ended UTF-16 text the library reads in place.
    "chars16": ("const char16_t*", "const char16_t*", None),
}
# Engine arrays of plain and value items, served by the call runtime's own array exports:
# item kind -> (export prefix, engine class tag).
ITEM_ARRAYS = {
    "int": ("mvx_ArrayInt32", "MVX_CLASS_ARRAY_INT32"),
    "double": ("mvx_ArrayFloat64", "MVX_CLASS_ARRAY_FLOAT64"),
    "guid": ("mvx_ArrayGuid", "MVX_CLASS_ARRAY_GUID"),
    "text": ("mvx_ArrayUString", "MVX_CLASS_ARRAY_USTRING"),
    "point3": ("mvx_PointD3Array", "MVX_CLASS_POINTD3_ARRAY"),
}
# Event kinds: the program's callback type and the event map that serves it.
EVENTS = {
    "TreeChanged": ("TTreeChanged_Callback", "TTreeChangedMap"),
    "PropertyChanged": ("TPropertyChanged_Callback", "TPropertyChangedMap"),
    "Changed": ("TChanged_Callback", "TChangedMap"),
    "Request": ("TRequestObject_Callback", "TRequestObjectMap"),
}
KINDS = ("object", "value", "array", "static", "extern")
# What answers a method in the library: a service, the attribute bag, a child list, the
# object's identity, a new empty object (factories), or the explicit generic answer.
ANSWERS = ("call", "attr", "child", "id", "make", "generic")


class CatalogueError(Exception):
    pass


class Param:
    def __init__(self, text, where):
        m = re.fullmatch(r"(\w+):(&?)(\w+)", text)
        if not m:
            raise CatalogueError(f"{where}: bad parameter '{text}'")
        self.name, self.out, self.type = m.group(1), bool(m.group(2)), m.group(3)


class Method:
    def __init__(self, words, where, export=None):
        self.static = self.factory = self.create = False
        while words and words[0] in ("static", "factory", "create"):
            setattr(self, words.pop(0), True)
        if self.create:
            # A public constructor: no name of its own, a new engine object as its result.
            words.insert(0, "Create")
        self.flags = {}
        while words and words[-1].startswith("!"):
            key, _, value = words.pop()[1:].partition("=")
            self.flags[key] = value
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
        self.where = where
        self.overload = ""
        # The export of the call runtime that serves the method (none: a catalogue export).
        self.export = export
        answers = [key for key in self.flags if key in ANSWERS]
        self.answer = answers[0] if answers else None
        if len(answers) > 1:
            raise CatalogueError(f"{where}: method '{self.name}' states more than one answer")
        if self.answer == "call" and not self.flags["call"]:
            raise CatalogueError(f"{where}: !call needs a function name")


class Class:
    def __init__(self, name, kind, item, where):
        self.name, self.kind, self.item, self.where = name, kind, item, where
        self.methods, self.facets, self.events = [], [], []
        self.tag = 0


def parse(paths):
    classes, enums = [], []
    for path in sorted(paths):
        current = None
        with open(path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                where = f"{os.path.basename(path)}:{number}"
                line = raw.split("#", 1)[0].rstrip()
                if not line.strip():
                    continue
                words = line.split()
                if not raw[0].isspace():
                    current = None
                    if words[0] == "enum":
                        enums.append((words[1], words[2:]))
                    elif words[0] == "class" and len(words) >= 3 and words[2] in KINDS:
                        # Arrays name their item class; classes written by hand (extern) may
                        # name the export that makes an empty one.
                        item = words[3] if len(words) > 3 and words[2] in ("array", "extern") else None
                        current = Class(words[1], words[2], item, where)
                        classes.append(current)
                    else:
                        raise CatalogueError(f"{where}: expected 'class NAME KIND' or 'enum NAME VALUES'")
                elif current is None:
                    raise CatalogueError(f"{where}: indented line outside a class")
                elif words[0] == "facets":
                    current.facets += words[1:]
                elif words[0] == "event":
                    kind = words[2] if len(words) > 2 else words[1]
                    if kind not in EVENTS:
                        raise CatalogueError(f"{where}: unknown event kind '{kind}'")
                    current.events.append((words[1], kind))
                else:
                    method = Method(words, where)
                    if method.create:
                        if current.kind != "value":
                            raise CatalogueError(f"{where}: only value classes have constructors")
                        if method.params and "call" not in method.flags:
                            raise CatalogueError(f"{where}: a constructor with parameters needs !call")
                        method.static, method.result = True, current.name
                    current.methods.append(method)
    names = {c.name for c in classes}
    if len(names) != len(classes):
        raise CatalogueError("a class is listed twice")
    enum_names = {e[0] for e in enums}
    if names & enum_names:
        raise CatalogueError(f"listed both as class and enumeration: {sorted(names & enum_names)}")
    for tag, c in enumerate(classes, FIRST_TAG):
        c.tag = tag
        for facet in c.facets:
            if "T" + facet not in names:
                raise CatalogueError(f"{c.where}: facet '{facet}' names no class")
        # The constructor without parameters is always there (Create); the others count on.
        seen = {"Create": 1} if c.kind == "value" else {}
        if c.kind == "array" and c.item not in names and c.item not in ITEM_ARRAYS:
            raise CatalogueError(f"{c.where}: unknown array item '{c.item}'")
        for m in c.methods:
            for t in [p.type for p in m.params] + ([m.result] if m.result else []):
                if t not in VALUES and t not in PLAIN and t not in names and t not in enum_names:
                    raise CatalogueError(f"{m.where}: unknown type '{t}'")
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
    return classes, enums, enum_names


class Model:
    def __init__(self, paths):
        self.classes, self.enums, self.enum_names = parse(paths)
        self.by_name = {c.name: c for c in self.classes}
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

    def engine_tag(self, name):
        """The class tag of the engine objects that a catalogue class wraps."""
        c = self.by_name[name]
        if c.kind == "array" and c.item in ITEM_ARRAYS:
            return ITEM_ARRAYS[c.item][1]
        return f"MVX_CLASS_{name}"

    def is_class(self, t):
        return t in self.by_name

    def c_type(self, t, out=False):
        base = PLAIN[t][1] if t in PLAIN else "int32_t" if t in self.enum_names else "MvxRef"
        return base + "*" if out else base

    def export(self, c, m):
        return m.export or f"mvxg_{c.name}_{m.name}{m.overload}"

    def c_params(self, c, m):
        params = [] if (m.static or m.factory or c.kind == "static") else ["MvxRef Aself"]
        params += [f"{self.c_type(p.type, p.out)} {p.name}" for p in m.params]
        return ", ".join(params) or "void"

    def c_result(self, m):
        return self.c_type(m.result) if m.result else "void"


# ---------------------------------------------------------------------------------------
# The library's side: C declarations and the generic dispatch.


def child_key(c, name):
    """The child-list key behind GetNumX: the name that GetXAt or AddX of the class uses."""
    singles = {m.name[3:-2] for m in c.methods if m.name.startswith("Get") and m.name.endswith("At")}
    singles |= {m.name[3:] for m in c.methods if m.name.startswith("Add")}
    for candidate in (name, name[:-1], name[:-2]):
        if candidate in singles:
            return candidate
    return name[:-1] if name.endswith("s") else name


def self_args(c, m):
    return [] if (m.static or m.factory or c.kind == "static") else ["Aself"]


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
        kind = PLAIN[p.type][2] if p.type in PLAIN else "Int" if p.type in model.enum_names else "Ref"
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
    if m.name.startswith("Add") and len(m.params) == 1 and not m.params[0].out and r is None:
        return f'addChild(Aself, "{m.name[3:]}", {m.params[0].name})'
    return None


def generic_body(model, c, m):
    """The library's answer of a method as one call, or None for the generic answer."""
    if m.answer == "call":
        return f"{m.flags['call']}({', '.join(self_args(c, m) + [p.name for p in m.params])})"
    if m.answer == "generic":
        return None
    body = None
    instance = not (m.static or m.factory or c.kind == "static")
    if m.answer == "make" and m.factory and m.result and model.is_class(m.result):
        body = f"makeObject(MVX_CLASS_{m.result})"
    elif m.answer == "id" and instance and not m.params and m.name in ("GetObjectID", "GetGuid"):
        body = "objectIdOf(Aself)" if m.name == "GetObjectID" else "instanceGuidOf(Aself)"
    elif m.answer == "attr" and instance:
        body = attr_body(model, m)
    elif m.answer == "child" and instance:
        body = child_body(model, c, m)
    if body is None:
        raise CatalogueError(f"{m.where}: '!{m.answer}' does not fit method '{m.name}'")
    return body


def write_morvex(model, out):
    h = ["#pragma once", "// Generated from the binding catalogue; do not edit.", "",
         '#include "morvex/morvex.h"', "", "#ifdef __cplusplus", 'extern "C" {', "#endif", "",
         "enum {"]
    h += [f"    MVX_CLASS_{c.name} = {c.tag}," for c in model.classes]
    h += ["};", "",
          "/* A new engine object of a catalogue class, with nothing set (0 for other tags). */",
          "MvxRef mvx_Object_Create(int32_t AclassTag);",
          "/* The catalogue name of a class tag (null for others). */",
          "const char* mvx_ClassName(int32_t AclassTag);", ""]
    d = ["// Generated from the binding catalogue; do not edit.", "",
         '#include "morvex/MorvexCatalogue.h"', '#include "morvex/generic/GenericObject.h"',
         '#include "morvex/generic/Services.h"', "", "namespace vx::morvex {", "",
         "// The classes each catalogue class can act as, besides itself.",
         "const TClassInfo* classInfo(int32_t AclassTag) {"]
    for c in model.classes:
        facets = ", ".join(f"MVX_CLASS_T{f}" for f in c.facets)
        d.append(f"    static const int32_t f{c.tag}[] = {{{facets + ', ' if facets else ''}0}};")
    d.append("    static const TClassInfo infos[] = {")
    d += [f'        {{"{c.name}", f{c.tag}}},' for c in model.classes]
    d += ["    };",
          f"    if (AclassTag < {FIRST_TAG} || AclassTag >= {FIRST_TAG + len(model.classes)})",
          "        return nullptr;", f"    return &infos[AclassTag - {FIRST_TAG}];", "}", "",
          "// Value classes and arrays whose empty objects a module of the library makes.",
          "int64_t makeModuleObject(int32_t AclassTag) {", "    switch (AclassTag) {"]
    for c in model.classes:
        default = next((m for m in c.methods if m.create and not m.params), None)
        if default and "call" in default.flags:
            d += [f"    case MVX_CLASS_{c.name}:", f"        return {default.flags['call']}();"]
        elif c.kind == "array":
            d += [f"    case MVX_CLASS_{c.name}:", f"        return {placeholder(model, c.name)};"]
    d += ["    default:", "        return 0;", "    }", "}", "",
          "} // namespace vx::morvex", "", "using namespace vx::morvex;", "", 'extern "C" {', ""]
    for c in model.classes:
        h.append(f"/* {c.name} */")
        if c.kind == "value":
            default = next((m for m in c.methods if m.create and not m.params), None)
            body = f"{default.flags['call']}()" if default and "call" in default.flags else f"makeObject(MVX_CLASS_{c.name})"
            h.append(f"MvxRef mvxg_{c.name}_Create(void);")
            d += [f"MvxRef mvxg_{c.name}_Create(void) {{", f"    return {body};", "}", ""]
        for m in c.methods:
            if m.export or (m.create and not m.params):
                continue
            sig = f"{model.c_result(m)} {model.export(c, m)}({model.c_params(c, m)})"
            h.append(sig + ";")
            body = m.body
            d.append(sig + " {")
            if body is None:
                d.append("    // Nothing gives this call a meaning: the generic answer.")
                used = self_args(c, m) + [p.name for p in m.params]
                d += [f"    (void){u};" for u in used]
                if m.result:
                    d.append("    return 0;")
            else:
                cast = f"static_cast<{model.c_result(m)}>" if m.result else ""
                d.append(f"    {'return ' if m.result else ''}{cast}({body});")
            d += ["}", ""]
        for e, kind in c.events:
            for op in ("AddHandler", "RemHandler"):
                sig = f"void mvxg_{c.name}_On{e}_{op}(MvxRef Aself, MvxRef Acallback)"
                h.append(sig + ";")
                fn = "addHandler" if op == "AddHandler" else "removeHandler"
                d += [sig + " {", f'    {fn}(Aself, "{kind}", Acallback);', "}", ""]
        h.append("")
    h += ["#ifdef __cplusplus", "}", "#endif", ""]
    d += ['} // extern "C"', ""]
    emit(out, "morvex/MorvexCatalogue.h", h)
    emit(out, "morvex/MorvexDispatch.cpp", d)
    emit(out, "generic-answers.txt", generic_answers(model))


def generic_answers(model):
    """One line per method that gives the generic answer: where it is listed, class and name."""
    lines = [f"{m.where} {c.name}.{m.name}" for c in model.classes for m in c.methods if m.answer == "generic"]
    return lines + [""] if lines else []


# ---------------------------------------------------------------------------------------
# The program's side: binding classes.


def cpp_type(model, t):
    if t in PLAIN:
        return PLAIN[t][0]
    if t in model.enum_names:
        return t
    if t in VALUES:
        return VALUES[t][4]
    return f"std::unique_ptr<{t}>"


def cpp_param(model, p):
    if p.out:
        return f"{cpp_type(model, p.type)}& {p.name}"
    if p.type in VALUES:
        return f"{VALUES[p.type][0]} {p.name}"
    if model.is_class(p.type):
        return f"const {p.type}* {p.name}"
    return f"{cpp_type(model, p.type)} {p.name}"


def placeholder(model, t):
    c = model.by_name[t]
    if c.kind == "extern":
        return f"{c.item}()" if c.item else "0"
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
    static = "static " if (m.static or m.factory or c.kind == "static") and not qualified else ""
    owner = f"{c.name}::{'Factory::' if m.factory else ''}" if qualified else ""
    const = " const" if not (m.static or m.factory or c.kind == "static") and m.name.startswith(("Get", "Is", "Has", "Can", "As", "Serialize")) else ""
    return f"{static}{result} {owner}{m.name}({params}){const}"


def method_body(model, c, m):
    lines, args, after = [], [], []
    if not (m.static or m.factory or c.kind == "static"):
        args.append("m_classID")
    needs_values = any(p.type in VALUES and not p.out for p in m.params)
    if needs_values:
        lines.append("    TValueArgs args;")
    for p in m.params:
        if p.out:
            holder = VALUES[p.type][3] if p.type in VALUES else None
            if p.type in VALUES:
                lines.append(f"    {holder} {p.name}_out;")
            elif model.is_class(p.type):
                lines.append(f"    TOutObject<{p.type}> {p.name}_out({placeholder(model, p.type)});")
            else:
                lines.append(f"    {model.c_type(p.type)} {p.name}_out = static_cast<{model.c_type(p.type)}>({p.name});")
            args.append(f"{p.name}_out.slot()" if p.type in VALUES or model.is_class(p.type) else f"&{p.name}_out")
            if p.type in VALUES or model.is_class(p.type):
                after.append(f"    {p.name} = {p.name}_out.take();")
            else:
                after.append(f"    {p.name} = static_cast<{cpp_type(model, p.type)}>({p.name}_out);")
        elif p.type in VALUES:
            args.append(f"args.{VALUES[p.type][1]}({p.name})")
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
        lines.append(f"    {call};")
        lines += after
        return lines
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
        lines.append(f"    auto result = {expr};")
        lines += after
        lines.append("    return result;")
    else:
        lines.append(f"    return {expr};")
    return lines


def write_engine(model, out):
    h = ["#pragma once", "// Generated from the binding catalogue; do not edit.", "",
         "#include <cstdint>", "#include <memory>", "#include <string>", "",
         '#include "engine/UMorvexArrays.h"', '#include "engine/UMorvexFrame.h"',
         '#include "engine/UMorvexObjectEvents.h"',
         '#include "morvex/MorvexCatalogue.h"', "", "namespace vx {", ""]
    for name, values in model.enums:
        h.append(f"enum {name} : uint32_t {{")
        h += [f"    {name}_{v} = {i}," for i, v in enumerate(values)]
        h += [f"    {name}_NUM = {len(values)}", "};", ""]
    h += [f"class {c.name};" for c in model.classes if c.kind not in ("static", "extern")] + [""]
    s = ["// Generated from the binding catalogue; do not edit.", "",
         '#include "engine/MorvexBinding.h"', "", "namespace vx {", ""]
    for c in model.classes:
        if c.kind == "extern":
            continue
        if c.kind == "static":
            h.append(f"class {c.name} {{")
            h.append("public:")
            h.append(f"    {c.name}() = delete;")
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
            h += [f"        {method_decl(model, c, m, False)};" for m in factories]
            h.append("    };")
        for m in c.methods:
            if m.create and not m.params:
                continue
            if not m.factory:
                h.append(f"    {method_decl(model, c, m, False)};")
            if "hand" in m.flags:
                continue
            init = " : TMorvexWrapper(0)" if m.create else ""
            s.append(method_decl(model, c, m, True) + init + " {")
            s += method_body(model, c, m)
            s += ["}", ""]
        for f in c.facets:
            h.append(f"    bool IsType_{f}() const {{ return asBool(mvx_IsType(m_classID, MVX_CLASS_T{f})); }}")
            h.append(f"    std::unique_ptr<T{f}> AsType_{f}() const;")
            s += [f"std::unique_ptr<T{f}> {c.name}::AsType_{f}() const {{",
                  f"    return adoptRef<T{f}>(mvx_AsType(m_classID, MVX_CLASS_T{f}));", "}", ""]
        for e, kind in c.events:
            callback, events = EVENTS[kind]
            for op in ("AddHandler", "RemHandler"):
                h.append(f"    void On{e}_{op}(const {callback}& AcallbackFunction);")
            s += [f"void {c.name}::On{e}_AddHandler(const {callback}& AcallbackFunction) {{",
                  f"    {events}::AddTo(m_classID, AcallbackFunction, &mvxg_{c.name}_On{e}_AddHandler);", "}", "",
                  f"void {c.name}::On{e}_RemHandler(const {callback}& AcallbackFunction) {{",
                  f"    {events}::RemoveFrom(m_classID, AcallbackFunction, &mvxg_{c.name}_On{e}_RemHandler);", "}", ""]
        h += ["};", ""]
    h += ["} // namespace vx", ""]
    s += ["} // namespace vx", ""]
    emit(out, "engine/MorvexBinding.h", h)
    emit(out, "engine/MorvexBinding.cpp", s)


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
    try:
        model = Model(argv[3:])
    except CatalogueError as error:
        sys.stderr.write(f"catalogue: {error}\n")
        return 1
    (write_morvex if argv[1] == "morvex" else write_engine)(model, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
