"""Checks a written IFC file against the STEP grammar and the IFC rules a reader relies on.

Usage: ifc_step_check.py PATH. Prints one line "schema=S instances=N products=P triangles=T
psets=K styles=Y" when the file is sound, else the faults found, one a line, and exits 1:
instances that do not follow "#id=TYPE(args);", duplicate ids, references to missing ids,
GlobalIds that are malformed or repeated, a header without schema.
"""

import re
import sys

ALPHABET = set("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$")
# Entities whose first attribute is a GlobalId.
ROOTED = re.compile(r"^IFC(PROJECT|SITE|BUILDING|BUILDINGSTOREY|WALL|WALLSTANDARDCASE|OPENINGELEMENT|SLAB|BEAM|COLUMN|MEMBER|PLATE|RAILING|"
                    r"COVERING|FOOTING|BUILDINGELEMENTPROXY|REL[A-Z]+|PROPERTYSET)$")
PRODUCT = re.compile(r"^IFC(SITE|BUILDING|BUILDINGSTOREY|WALL|WALLSTANDARDCASE|OPENINGELEMENT|SLAB|BEAM|COLUMN|MEMBER|PLATE|RAILING|COVERING|"
                     r"FOOTING|BUILDINGELEMENTPROXY)$")


def split_statements(text):
    """Statements ended by ';' outside of string literals."""
    out, start, i, n = [], 0, 0, len(text)
    while i < n:
        c = text[i]
        if c == "'":
            i += 1
            while i < n:
                if text[i] == "'" and i + 1 < n and text[i + 1] == "'":
                    i += 2
                    continue
                if text[i] == "'":
                    break
                i += 1
        elif c == ";":
            out.append(text[start:i].strip())
            start = i + 1
        i += 1
    return out


def main(path):
    text = open(path, encoding="ascii").read()
    faults = []
    statements = split_statements(text)
    if not statements or statements[0] != "ISO-10303-21" or statements[-1] != "END-ISO-10303-21":
        faults.append("not framed as an exchange file")
    schema = re.search(r"FILE_SCHEMA\(\('([A-Z0-9]+)'\)\)", text)
    if not schema:
        faults.append("no schema")
    data = statements[statements.index("DATA") + 1:statements.index("ENDSEC", statements.index("DATA"))]
    instances = {}
    for s in data:
        m = re.fullmatch(r"#(\d+)=([A-Z0-9]+)\((.*)\)", s, re.S)
        if not m:
            faults.append("malformed: " + s[:60])
            continue
        if m.group(1) in instances:
            faults.append("duplicate id #" + m.group(1))
        instances[m.group(1)] = (m.group(2), m.group(3))
    guids = set()
    counts = {"products": 0, "triangles": 0, "psets": 0, "styles": 0}
    for ident, (kind, args) in instances.items():
        bare = re.sub(r"'(?:[^']|'')*'", "''", args)
        for r in re.findall(r"#(\d+)", bare):
            if r not in instances:
                faults.append("#%s refers to missing #%s" % (ident, r))
        if ROOTED.match(kind):
            g = re.match(r"'([^']*)'", args)
            if not g or len(g.group(1)) != 22 or not set(g.group(1)) <= ALPHABET or g.group(1)[0] not in "0123":
                faults.append("#%s has a malformed GlobalId" % ident)
            elif g.group(1) in guids:
                faults.append("#%s repeats GlobalId %s" % (ident, g.group(1)))
            else:
                guids.add(g.group(1))
        if PRODUCT.match(kind):
            counts["products"] += 1
        if kind == "IFCPOLYLOOP" and len(re.findall(r"#\d+", args)) == 3:
            counts["triangles"] += 1
        if kind == "IFCPROPERTYSET":
            counts["psets"] += 1
        if kind == "IFCSTYLEDITEM":
            counts["styles"] += 1
    if faults:
        print("\n".join(faults))
        sys.exit(1)
    print("schema=%s instances=%d products=%d triangles=%d psets=%d styles=%d" % (
        schema.group(1), len(instances), counts["products"], counts["triangles"], counts["psets"], counts["styles"]))


if __name__ == "__main__":
    main(sys.argv[1])
