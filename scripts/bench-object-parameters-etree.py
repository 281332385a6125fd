#!/usr/bin/python3
"""Filters the object library of src/geometry/UOLibraryObjectParameters_bench.cpp with
Python's xml.etree: 5,000 inventory entries, each with a "General" set (kind, material) and
a "Geometry" set (height, width); the masts, and the mast whose height is nearest 12.3.
Same entries, same sets, the tree parsed once beforehand as the resource manager holds its
inventory."""

import timeit
import xml.etree.ElementTree as ET

COUNT = 5000
GENERAL = "{A5736605-2BED-4389-A07B-FC574A1D7A89}"
GEOMETRY = "{6D58AB35-C579-4CA2-ABAD-81E75FF23A74}"


def inventory():
    root = ET.Element("inventory", name="library")
    folders = [ET.SubElement(root, "folder", name=f"Folder {f}") for f in range(50)]
    for i in range(COUNT):
        entry = ET.SubElement(folders[i % 50], "entry", name=f"COMPONENT_{i}")
        parameters = ET.SubElement(entry, "parameters")
        general = ET.SubElement(parameters, "parameterset", id=GENERAL, name="General", active="true",
                                type="TDBParameters")
        ET.SubElement(general, "parameter", name="Kind").text = "Mast" if i % 3 == 0 else "Portal"
        ET.SubElement(general, "parameter", name="Material").text = "Steel" if i % 2 == 0 else "Concrete"
        geometry = ET.SubElement(parameters, "parameterset", id=GEOMETRY, name="Geometry", active="true",
                                 type="TDBParameters")
        ET.SubElement(geometry, "parameter", name="Height", float=str(8 + i % 17))
        ET.SubElement(geometry, "parameter", name="Width", float=str(0.5 + i % 5))
    return ET.fromstring(ET.tostring(root))


def parameter(parameters, set_name, name):
    for s in parameters.iter("parameterset"):
        if s.get("name", "").upper() == set_name.upper():
            for p in s.iter("parameter"):
                if p.get("name") == name:
                    return p
            return None
    return None


def masts(root):
    ids = []
    for entry in root.iter("entry"):
        p = parameter(entry.find("parameters"), "General", "Kind")
        if p is not None and (p.text or "").upper() == "MAST":
            ids.append(entry.get("name"))
    return "|".join(ids)


def best(root, wanted):
    found, best_id, best_value = False, "", 0.0
    for entry in root.iter("entry"):
        parameters = entry.find("parameters")
        p = parameter(parameters, "General", "Kind")
        if p is None or (p.text or "").upper() != "MAST":
            continue
        h = parameter(parameters, "Geometry", "Height")
        if h is None or h.get("float") is None:
            continue
        value = float(h.get("float"))
        if not found or abs(value - wanted) < abs(best_value - wanted):
            found, best_id, best_value = True, entry.get("name"), value
    return best_id, best_value


tree = inventory()
for name, work in (("filterByParameter", lambda: masts(tree)), ("filterBestByParameter", lambda: best(tree, 12.3))):
    seconds = min(timeit.repeat(work, number=1, repeat=5))
    print(f"{name}: {seconds * 1e3:.2f} ms over {COUNT} entries")
