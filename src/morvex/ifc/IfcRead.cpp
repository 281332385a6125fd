// Reading an IFC file (IFC2X3 or IFC4) into the engine's model: the project's object tree by
// aggregation and containment, placements, the body geometry as triangle segments, surface
// styles, property sets, presentation layers and the length unit. What the reader does not
// know is logged with its entity name and id and left out (docs/ifc-subset.md).

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "morvex/Log.h"
#include "morvex/Values.h"
#include "morvex/catalogue/ifc_services.h"
#include "morvex/catalogue/ifc_tags.h"
#include "morvex/catalogue/values_services.h"
#include "morvex/ifc/IfcModel.h"
#include "morvex/ifc/StepFile.h"
#include "morvex/mesh/Mesh.h"
#include "morvex/polygons/Tessellation.h"

namespace vx::morvex {

namespace {

using TArgs = std::vector<TStepArg>;

// Nesting that real files never reach; deeper chains are taken for cycles.
constexpr int kMaxPlacementDepth = 64;
// The depth starts at 0 and the test is "greater than", so placements at depths 0 to 64 are
// resolved and the one at depth 65 ends the chain with the unit matrix. A cycle is therefore not
// detected as such; it simply runs into this bound, as does the recursion of the object tree and
// of mapped items with their own limits.
constexpr int kMaxTreeDepth = 128;
// An object deeper than this is still filled with its attributes and shape; it is its parts that
// are left out. Each level costs one nested fillObject call, so the value also bounds the stack
// that a file can make the reader use.
constexpr int kMaxMappingDepth = 16;
// Backs up m_booleansOpen, which catches a result that is its own operand. This bound is for long
// chains of distinct results, where each cut has the one before as its first operand. The count
// starts from the mapping depth at which the item was met, not from 0.
constexpr int kMaxBooleanDepth = 64;
// Messages about single entities stop after this many; a count follows.
constexpr int kMaxEntityMessages = 100;
// Corners of a circle profile.
constexpr int kCircleSegments = 48;

// IFC type names as the model gives them; others keep the file's upper-case spelling.
constexpr const char* kTypeNames[] = {"IfcProject",
                                      "IfcSite",
                                      "IfcBuilding",
                                      "IfcBuildingStorey",
                                      "IfcSpace",
                                      "IfcWall",
                                      "IfcWallStandardCase",
                                      "IfcSlab",
                                      "IfcRoof",
                                      "IfcBeam",
                                      "IfcColumn",
                                      "IfcDoor",
                                      "IfcWindow",
                                      "IfcStair",
                                      "IfcStairFlight",
                                      "IfcRamp",
                                      "IfcRailing",
                                      "IfcPlate",
                                      "IfcMember",
                                      "IfcCovering",
                                      "IfcCurtainWall",
                                      "IfcFooting",
                                      "IfcPile",
                                      "IfcBuildingElementProxy",
                                      "IfcFurnishingElement",
                                      "IfcFlowSegment",
                                      "IfcFlowTerminal",
                                      "IfcFlowFitting",
                                      "IfcElementAssembly",
                                      "IfcCivilElement",
                                      "IfcGeographicElement",
                                      "IfcBridge",
                                      "IfcBridgePart",
                                      "IfcRoad",
                                      "IfcFacility",
                                      "IfcFacilityPart",
                                      "IfcTransportElement",
                                      "IfcDistributionElement",
                                      "IfcOpeningElement",
                                      "IfcVirtualElement",
                                      "IfcReinforcingBar",
                                      "IfcBearing",
                                      "IfcCourse",
                                      "IfcEarthworksFill",
                                      "IfcWallElementedCase",
                                      "IfcSlabStandardCase",
                                      "IfcBeamStandardCase",
                                      "IfcColumnStandardCase",
                                      "IfcShadingDevice",
                                      "IfcChimney"};

// The cast to unsigned char inside the loop matters: toupper is undefined for negative values,
// which a plain char can hold for bytes above 127.
std::string upper(std::string_view Atext) {
    std::string out(Atext);
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string typeName(std::string_view AupperType) {
    // Built once, on the first call, by upper-casing the names of kTypeNames, so a new type needs
    // an entry in that table and nothing else. "IFCWALL" then gives "IfcWall", while a type not in
    // the table, say "IFCTENDON", comes back unchanged.
    static const std::unordered_map<std::string, std::string> names = [] {
        std::unordered_map<std::string, std::string> map;
        for (const char* name : kTypeNames)
            map.emplace(upper(name), name);
        return map;
    }();
    const auto it = names.find(std::string(AupperType));
    return it == names.end() ? std::string(AupperType) : it->second;
}

// STEP arguments are positional, and entities may carry fewer of them than the reader asks for.
// The readers below build on this null result, so an index past the end reads as a missing value
// and not as an access out of range.
const TStepArg* argAt(const TArgs& Aargs, size_t Aindex) {
    return Aindex < Aargs.size() ? &Aargs[Aindex] : nullptr;
}

// 0 stands for "no reference" throughout the reader: for an argument that is missing, null or of
// another kind alike. Callers either test for it or pass it on to a function that treats 0 as
// absent, such as placement, axisPlacement and direction.
int64_t refAt(const TArgs& Aargs, size_t Aindex) {
    const TStepArg* arg = argAt(Aargs, Aindex);
    return arg && arg->kind == TStepArg::Ref ? arg->integer : 0;
}

std::string textAt(const TArgs& Aargs, size_t Aindex) {
    const TStepArg* arg = argAt(Aargs, Aindex);
    // A value may come wrapped in its type, as in IFCLABEL('A'); one such layer is taken off
    // before the kind is tested. An empty string and an absent one cannot be told apart in the
    // result.
    if (arg && arg->kind == TStepArg::Typed && !arg->items.empty())
        arg = &arg->items[0];
    return arg && arg->kind == TStepArg::String ? arg->text : std::string();
}

double numberAt(const TArgs& Aargs, size_t Aindex, double Adefault) {
    const TStepArg* arg = argAt(Aargs, Aindex);
    // The same unwrapping as in textAt, for measures such as IFCLENGTHMEASURE(3.5). The default
    // stands for a missing argument as well as for one that is no number, so callers choose a
    // default that works in either case.
    if (arg && arg->kind == TStepArg::Typed && !arg->items.empty())
        arg = &arg->items[0];
    return arg && arg->isNumber() ? arg->number() : Adefault;
}

// The references of a list argument; others are left out.
std::vector<int64_t> refsAt(const TArgs& Aargs, size_t Aindex) {
    std::vector<int64_t> refs;
    const TStepArg* arg = argAt(Aargs, Aindex);
    if (arg && arg->kind == TStepArg::List)
        for (const TStepArg& item : arg->items)
            if (item.kind == TStepArg::Ref)
                refs.push_back(item.integer);
    return refs;
}

// Up to three numbers of a list argument (missing ones 0); false when it is no list of
// numbers.
bool tripleAt(const TArgs& Aargs, size_t Aindex, MvxPoint3& Apoint) {
    const TStepArg* arg = argAt(Aargs, Aindex);
    // More than three items fail and are not cut short, since such a list is no point. Two items
    // are accepted and leave z at 0, which is how plane points and directions pass through the
    // same code as spatial ones. Apoint is written only after all items have passed, so a caller's
    // default survives a failure.
    if (!arg || arg->kind != TStepArg::List || arg->items.empty() || arg->items.size() > 3)
        return false;
    double values[3] = {0, 0, 0};
    for (size_t i = 0; i < arg->items.size(); ++i) {
        if (!arg->items[i].isNumber())
            return false;
        values[i] = arg->items[i].number();
    }
    Apoint = {values[0], values[1], values[2]};
    return true;
}

MvxPoint3 sub(const MvxPoint3& Aa, const MvxPoint3& Ab) {
    return {Aa.x - Ab.x, Aa.y - Ab.y, Aa.z - Ab.z};
}
MvxPoint3 cross(const MvxPoint3& Aa, const MvxPoint3& Ab) {
    return {Aa.y * Ab.z - Aa.z * Ab.y, Aa.z * Ab.x - Aa.x * Ab.z, Aa.x * Ab.y - Aa.y * Ab.x};
}
double dot(const MvxPoint3& Aa, const MvxPoint3& Ab) {
    return Aa.x * Ab.x + Aa.y * Ab.y + Aa.z * Ab.z;
}
bool normalize(MvxPoint3& Av) {
    const double length = std::sqrt(dot(Av, Av));
    // Written as a negated "greater than" so that a NaN length fails too. On failure the vector
    // keeps its old value, which lets callers that ignore the result carry on with the vector they
    // had.
    if (!(length > 1e-12) || !std::isfinite(length))
        return false;
    Av = {Av.x / length, Av.y / length, Av.z / length};
    return true;
}

// The normal of a polygon, not of unit length, about which its corners run counter-clockwise
// (Newell's method, which also holds for a polygon not quite flat).
MvxPoint3 newellNormal(const TContour& Acontour) {
    MvxPoint3 normal{0, 0, 0};
    for (size_t i = 0; i < Acontour.size(); ++i) {
        const MvxPoint3& p = Acontour[i];
        const MvxPoint3& q = Acontour[(i + 1) % Acontour.size()];
        // Each edge adds its projected areas on the three coordinate planes, so the length of the
        // sum is twice the polygon's area. The unit square (0,0), (1,0), (1,1), (0,1) gives z = 0
        // + 0 + 2 + 0 = 2, positive for its counter-clockwise run. Collinear corners give zero,
        // which is how callers recognise a face without area through normalize.
        normal.x += (p.y - q.y) * (p.z + q.z);
        normal.y += (p.z - q.z) * (p.x + q.x);
        normal.z += (p.x - q.x) * (p.y + q.y);
    }
    return normal;
}

// The placement's matrix from its axes: z along Aaxis, x along Aref made square to z.
TIfcMatrix axesMatrix(const MvxPoint3& Aorigin, MvxPoint3 Aaxis, MvxPoint3 Aref) {
    if (!normalize(Aaxis))
        Aaxis = {0, 0, 1};
    // Takes from Aref its share along z, so that a reference direction which is merely roughly
    // sideways still gives square axes. With z = (0,0,1) and Aref = (1,0,1) the dot product is 1
    // and (1,0,0) remains. Aaxis has to be of unit length here, hence the normalising above.
    Aref = sub(Aref, {Aaxis.x * dot(Aref, Aaxis), Aaxis.y * dot(Aref, Aaxis), Aaxis.z * dot(Aref, Aaxis)});
    if (!normalize(Aref)) {
        // Any direction square to z.
        Aref = std::abs(Aaxis.x) < 0.9 ? cross({0, 1, 0}, Aaxis) : cross(Aaxis, {0, 0, 1});
        normalize(Aref);
    }
    // z cross x, in this order, gives a right-handed frame. addPrism relies on that: a mirrored
    // placement would turn its outward triangles inward.
    const MvxPoint3 y = cross(Aaxis, Aref);
    // Column by column, as TIfcMatrix wants it: the x, y and z axes, then the origin. Each group
    // of four here is one column, not a row, so the layout reads as the transpose of the written
    // matrix.
    return {Aref.x,  Aref.y,  Aref.z,  0, y.x,       y.y,       y.z,       0,
            Aaxis.x, Aaxis.y, Aaxis.z, 0, Aorigin.x, Aorigin.y, Aorigin.z, 1};
}

TIfcMatrix scaleMatrix(double Ax, double Ay, double Az) {
    return {Ax, 0, 0, 0, 0, Ay, 0, 0, 0, 0, Az, 0, 0, 0, 0, 1};
}

class TIfcReader {
public:
    // Astep is kept by reference and must outlive the reader. A reader serves one file and one
    // call of read: its maps and m_visited fill up as it goes and are not reset.
    TIfcReader(const TStepFile& Astep, std::string Aname) : m_step(Astep), m_name(std::move(Aname)) {}
    // Gives back the reader's own references: one per style material, one per layer in
    // m_layerOrder, one for each entry of a layer in m_itemLayers, and one per cached segment.
    // m_itemMaterial is left out because it borrows from m_styleMaterials. Whatever the finished
    // model uses, it holds through references of its own, taken while the objects were filled.
    ~TIfcReader() {
        for (auto& [id, material] : m_styleMaterials)
            mvx_Release(material);
        for (auto& [id, layers] : m_itemLayers)
            for (int64_t layer : layers)
                mvx_Release(layer);
        for (auto& [id, layer] : m_layerOrder)
            mvx_Release(layer);
        for (auto& [id, segments] : m_itemSegments)
            for (auto& segment : segments)
                mvx_Release(segment.geometry);
    }

    // The lookup tables have to be complete before the tree is walked: fillObject takes the unit,
    // children, property sets, materials, styles and layers from them as it meets each entity.
    // Returns a counted reference to the root for the caller to release, or 0 with an error
    // logged; the early exits come before any engine object is made.
    int64_t read() {
        const std::string& schema = m_step.schema();
        // Any schema name that begins with IFC4 counts as version 1, whereas IFC2X3 has to match
        // exactly. The number goes into the root's IfcVersion attribute; the argument positions
        // used further on are the same for both.
        const int32_t version = schema == "IFC2X3" ? 0 : schema.starts_with("IFC4") ? 1 : -1;
        if (version < 0) {
            logMessage(IFC_LOG_ERROR, "IFC " + m_name + ": the schema " + schema + " is not read");
            return 0;
        }
        const auto projects = m_step.idsOfType("IFCPROJECT");
        if (projects.empty()) {
            logMessage(IFC_LOG_ERROR, "IFC " + m_name + ": the file holds no project");
            return 0;
        }
        readUnits(projects[0]);
        readRelations();
        readStyles();
        readLayers();
        // The root is a TIfcFile filled from the project entity itself, so the project does not
        // appear as a child: its name, id and property sets sit on the file object, and its parts
        // become the file's children. Only the first IFCPROJECT is read.
        const int64_t root = makeObject(MVX_CLASS_TIfcFile);
        genericOf(root)->setInt("IfcVersion", version, false);
        for (auto& [id, layer] : m_layerOrder)
            genericOf(root)->addChild("PresentationLayer", layer);
        // Walks the whole tree from here. It has to run before reportUnreached, which goes by
        // m_visited and would otherwise report every product with a shape.
        fillObject(root, projects[0], 0);
        reportUnreached();
        if (m_skipped > kMaxEntityMessages)
            logMessage(IFC_LOG_WARNING, "IFC " + m_name + ": " +
                                            std::to_string(m_skipped - kMaxEntityMessages) +
                                            " more entities were left out or read in part");
        return root;
    }

private:
    struct TSegment {
        TIfcMatrix matrix;
        int64_t geometry;
    };

    std::optional<TArgs> args(int64_t Aid) const { return m_step.args(Aid); }
    std::string_view type(int64_t Aid) const {
        const TStepInstance* instance = m_step.find(Aid);
        return instance ? instance->type : std::string_view();
    }

    // A message about one entity, naming it and the file, as long as there have not been too
    // many.
    void skip(int64_t Aid, const std::string& Awhat) {
        // The counter goes on past the limit, and two places need that: read derives the number of
        // suppressed messages from it (130 skips log 100 and leave a count of 30), and
        // itemSegments compares it before and after reading an item to see whether something was
        // already reported.
        if (++m_skipped <= kMaxEntityMessages) {
            const std::string_view name = type(Aid);
            logMessage(IFC_LOG_WARNING,
                       "IFC " + m_name + ": " +
                           (name.empty() ? std::string("a missing entity") : typeName(name)) + " #" +
                           std::to_string(Aid) + " " + Awhat);
        }
    }

    // Products with a shape that no relation placed in the project's object tree. Only
    // instances that open with a text (a GlobalId) are parsed.
    void reportUnreached() {
        // Goes through all instances of the file, so the cheap tests come first: an entity already
        // visited, or one whose raw argument text does not open with a quote, is passed over
        // without being parsed. Points and faces, which make up the bulk of a file, drop out that
        // way.
        for (const int64_t id : m_step.ids()) {
            const TStepInstance& instance = *m_step.find(id);
            const size_t first = instance.args.find_first_not_of(" \t\r\n");
            if (m_visited.contains(id) || instance.type == "IFCPROJECT" || first == std::string_view::npos ||
                instance.args[first] != '\'')
                continue;
            const auto a = args(id);
            // Argument 6 of a product is its representation. Relations and property sets also open
            // with a GlobalId, and this test keeps them out, since nothing they hold there is a
            // product shape.
            if (a && a->size() > 6 && (*a)[0].kind == TStepArg::String &&
                type(refAt(*a, 6)) == "IFCPRODUCTDEFINITIONSHAPE")
                skip(id, "belongs to no object of the project's tree; it is left out");
        }
    }

    // Sets m_unit, the factor from file units to metres. When the project, its unit assignment or
    // a length unit cannot be found, the factor keeps its initial 1. Other units of the
    // assignment, such as those for area or angle, are passed over by their unit type.
    void readUnits(int64_t Aproject) {
        const auto project = args(Aproject);
        const auto assignment = project ? args(refAt(*project, 8)) : std::nullopt;
        if (!assignment)
            return;
        for (const int64_t unit : refsAt(*assignment, 0)) {
            const auto u = args(unit);
            if (!u || u->size() < 2 || (*u)[1].text != "LENGTHUNIT")
                continue;
            if (type(unit) != "IFCSIUNIT" || u->size() < 4) {
                skip(unit, "is a length unit the reader does not know; coordinates are taken as metres");
                continue;
            }
            static const std::unordered_map<std::string, double> prefixes = {
                {"MILLI", 1e-3}, {"CENTI", 1e-2}, {"DECI", 1e-1}, {"KILO", 1e3}};
            const auto it = prefixes.find((*u)[2].text);
            // A file in millimetres gives 0.001, so a coordinate of 2500 ends up as 2.5. A metre
            // without prefix is not in the table and gives 1. The factor is not applied to the
            // points but put into each segment's matrix by fillObject.
            m_unit = it == prefixes.end() ? 1.0 : it->second;
        }
    }

    void readRelations() {
        static const std::unordered_set<std::string_view> relations = {"IFCRELAGGREGATES",
                                                                       "IFCRELNESTS",
                                                                       "IFCRELCONTAINEDINSPATIALSTRUCTURE",
                                                                       "IFCRELVOIDSELEMENT",
                                                                       "IFCRELDEFINESBYPROPERTIES",
                                                                       "IFCRELASSOCIATESMATERIAL"};
        // One pass turns the relation entities, which point at both ends, into maps from the
        // object to what belongs to it. The pass order decides the order of children and property
        // sets, because entries are appended as the relations are met.
        for (const int64_t id : m_step.ids()) {
            const std::string_view t = type(id);
            if (!relations.contains(t))
                continue;
            const auto a = args(id);
            if (!a) {
                skip(id, "cannot be read; what it relates is left unrelated");
            } else if (t == "IFCRELAGGREGATES" || t == "IFCRELNESTS") {
                // The two ends lie the other way round in the two kinds of relation: aggregation
                // and nesting have the whole in argument 4 and the parts in 5, while containment
                // has the elements in 4 and the spatial structure in 5. Mixing them up would turn
                // the tree upside down.
                for (const int64_t child : refsAt(*a, 5))
                    m_children[refAt(*a, 4)].push_back(child);
            } else if (t == "IFCRELCONTAINEDINSPATIALSTRUCTURE") {
                for (const int64_t child : refsAt(*a, 4))
                    m_children[refAt(*a, 5)].push_back(child);
            } else if (t == "IFCRELVOIDSELEMENT") {
                // An opening belongs to the element it cuts, as its part.
                if (const int64_t opening = refAt(*a, 5))
                    m_children[refAt(*a, 4)].push_back(opening);
            } else if (t == "IFCRELDEFINESBYPROPERTIES") {
                for (const int64_t object : refsAt(*a, 4))
                    m_propertySets[object].push_back(refAt(*a, 5));
            } else {
                // Assigned and not appended: an object named by several material relations keeps
                // the one met last. Property sets, by contrast, accumulate.
                for (const int64_t object : refsAt(*a, 4))
                    m_materials[object] = refAt(*a, 5);
            }
        }
    }

    // The colour and transparency of a surface style, found through the style assignment
    // (IFC2X3) or directly (IFC4).
    bool surfaceStyle(int64_t Astyle, int Adepth, std::string& Aname, double Argba[4]) {
        const auto a = args(Astyle);
        // The depth limit ends a style assignment that names itself through its list. Style
        // assignments are the one case that recurses here, and in a proper file one level is
        // enough.
        if (!a || Adepth > 4)
            return false;
        const std::string_view t = type(Astyle);
        if (t == "IFCPRESENTATIONSTYLEASSIGNMENT") {
            for (const int64_t style : refsAt(*a, 0))
                if (surfaceStyle(style, Adepth + 1, Aname, Argba))
                    return true;
            return false;
        }
        if (t != "IFCSURFACESTYLE")
            return false;
        Aname = textAt(*a, 0);
        for (const int64_t element : refsAt(*a, 2)) {
            const std::string_view et = type(element);
            const auto e = args(element);
            if (!e || (et != "IFCSURFACESTYLERENDERING" && et != "IFCSURFACESTYLESHADING"))
                continue;
            const auto colour = args(refAt(*e, 0));
            if (!colour || colour->size() < 4)
                continue;
            // The colour's first argument is its name, so red, green and blue are arguments 1 to
            // 3. A component that is no number becomes 0.8, the same grey as the caller's initial
            // value, and clamping keeps values outside 0 to 1 from reaching the material.
            for (int i = 0; i < 3; ++i)
                Argba[i] = std::clamp(numberAt(*colour, size_t(i) + 1, 0.8), 0.0, 1.0);
            // The file gives transparency and the material wants opacity: a transparency of 0.3
            // becomes an alpha of 0.7. A shading without that argument reads as 0 and is fully
            // opaque.
            Argba[3] = 1.0 - std::clamp(numberAt(*e, 1, 0.0), 0.0, 1.0);
            return true;
        }
        return false;
    }

    // Fills m_itemMaterial, from which itemSegments later colours the geometry made for an item.
    // The first style of a styled item that yields a surface colour wins; styles for curves or
    // text fail in surfaceStyle and the loop goes on to the next.
    void readStyles() {
        for (const int64_t id : m_step.idsOfType("IFCSTYLEDITEM")) {
            const auto a = args(id);
            if (!a) {
                skip(id, "cannot be read; its item keeps no colour");
                continue;
            }
            const int64_t item = refAt(*a, 0);
            for (const int64_t style : refsAt(*a, 1)) {
                std::string name;
                double rgba[4] = {0.8, 0.8, 0.8, 1};
                if (!surfaceStyle(style, 0, name, rgba))
                    continue;
                // One engine material per style entity, shared by all the items that name it. The
                // placeholder 0 is replaced at once, so the map holds real references by the time
                // the destructor releases them.
                auto [it, added] = m_styleMaterials.emplace(style, 0);
                if (added)
                    it->second = newIfcMaterial(name, rgba[0], rgba[1], rgba[2], rgba[3]);
                m_itemMaterial[item] = it->second;
                break;
            }
        }
    }

    // Layers are made even when no item of theirs turns up in the tree, because read hangs all of
    // m_layerOrder below the root. The vector keeps the order in which they were met, which the
    // map by item could not.
    void readLayers() {
        for (const int64_t id : m_step.ids()) {
            const std::string_view t = type(id);
            if (t != "IFCPRESENTATIONLAYERASSIGNMENT" && t != "IFCPRESENTATIONLAYERWITHSTYLE")
                continue;
            const auto a = args(id);
            if (!a) {
                skip(id, "cannot be read; it is left out");
                continue;
            }
            const int64_t layer = newIfcLayer(textAt(*a, 0));
            m_layerOrder.emplace_back(id, layer);
            // An item can be on several layers and a layer can hold many items, so each pair takes
            // a reference of its own. The destructor matches this with one release per entry,
            // apart from the release for m_layerOrder.
            for (const int64_t item : refsAt(*a, 2)) {
                mvx_AddRef(layer);
                m_itemLayers[item].push_back(layer);
            }
        }
    }

    // The matrix from the placement's own coordinates to those of the file, in file units. A local
    // placement is multiplied onto the one it is relative to, recursively: a parent at (10,0,0)
    // and a child at (0,2,0) within it give an origin of (10,2,0) when neither is turned. 0,
    // meaning no placement, is the unit matrix.
    TIfcMatrix placement(int64_t Aid, int Adepth) {
        if (!Aid)
            return identityMatrix();
        // Storeys and buildings are the parent of many placements, so each entity is resolved once
        // and then taken from the map. The cache also keeps a placement the reader does not know
        // from being reported for each product that uses it.
        if (const auto it = m_placements.find(Aid); it != m_placements.end())
            return it->second;
        // This exit does not store its unit matrix, but the levels above it store what they made
        // of it. A cyclic chain is thus reported and resolved once and served from the cache
        // afterwards.
        if (Adepth > kMaxPlacementDepth) {
            skip(Aid, "is placed relative to itself; its placement is not read");
            return identityMatrix();
        }
        TIfcMatrix m = identityMatrix();
        const auto a = args(Aid);
        const std::string_view t = type(Aid);
        if (a && t == "IFCLOCALPLACEMENT")
            m = multiply(placement(refAt(*a, 0), Adepth + 1), axisPlacement(refAt(*a, 1)));
        else if (a && (t == "IFCAXIS2PLACEMENT3D" || t == "IFCAXIS2PLACEMENT2D"))
            m = axisPlacement(Aid);
        else
            skip(Aid, "is no placement the reader knows; the unit placement stands instead");
        m_placements[Aid] = m;
        return m;
    }

    // An unreadable point is reported and stands as the origin, so a polygon keeps its number of
    // corners and the caller needs no error path. tripleAt leaves p alone when it fails.
    MvxPoint3 point(int64_t Aid) {
        MvxPoint3 p{0, 0, 0};
        const auto a = args(Aid);
        if (!a || !tripleAt(*a, 0, p))
            skip(Aid, "is no point");
        return p;
    }

    // An Aid of 0 is an omitted optional direction and takes the default silently; a reference
    // that leads to no direction takes it with a message. The result is as long as the file gives
    // it, not normalised.
    MvxPoint3 direction(int64_t Aid, const MvxPoint3& Adefault) {
        MvxPoint3 d = Adefault;
        const auto a = Aid ? args(Aid) : std::nullopt;
        if (Aid && (!a || !tripleAt(*a, 0, d))) {
            skip(Aid, "is no direction; the default one stands instead");
            d = Adefault;
        }
        return d;
    }

    TIfcMatrix axisPlacement(int64_t Aid) {
        const auto a = Aid ? args(Aid) : std::nullopt;
        if (!a)
            return identityMatrix();
        const MvxPoint3 origin = point(refAt(*a, 0));
        // A plane placement has its reference direction in argument 1, where the spatial one has
        // its z axis. Reading one as the other would take the x direction for the normal, so the
        // type decides.
        if (type(Aid) == "IFCAXIS2PLACEMENT2D")
            return axesMatrix(origin, {0, 0, 1}, direction(refAt(*a, 1), {1, 0, 0}));
        return axesMatrix(origin, direction(refAt(*a, 1), {0, 0, 1}), direction(refAt(*a, 2), {1, 0, 0}));
    }

    // The matrix of a Cartesian transformation operator (mapped items).
    TIfcMatrix transformationOperator(int64_t Aid) {
        const auto a = args(Aid);
        if (!a)
            return identityMatrix();
        const std::string_view t = type(Aid);
        const MvxPoint3 x = direction(refAt(*a, 0), {1, 0, 0});
        const MvxPoint3 y = direction(refAt(*a, 1), {0, 1, 0});
        const MvxPoint3 origin = point(refAt(*a, 2));
        // The scale factor belongs to the operator as a whole. When it is omitted the result is 1,
        // and it is in turn the default for the separate y and z factors below.
        const double scale = numberAt(*a, 3, 1.0);
        const bool hasZ = t.find("3D") != std::string_view::npos;
        // Argument 4 is the third axis only for the 3D operators; in the plane variants that place
        // is either missing or holds the second scale. Without a given axis, z follows from x and
        // y as their cross product.
        MvxPoint3 z = hasZ ? direction(refAt(*a, 4), cross(x, y)) : MvxPoint3{0, 0, 1};
        MvxPoint3 ux = x, uy = y;
        normalize(ux), normalize(uy), normalize(z);
        TIfcMatrix axes = {ux.x, ux.y, ux.z, 0, uy.x,     uy.y,     uy.z,     0,
                           z.x,  z.y,  z.z,  0, origin.x, origin.y, origin.z, 1};
        const bool nonUniform = t.find("NONUNIFORM") != std::string_view::npos;
        // The non-uniform variants add their factors at the end: after the third axis for 3D, so
        // at 5 and 6, and directly after the first scale for 2D, so at 4. A factor that is omitted
        // equals the first scale.
        const double sy = nonUniform ? numberAt(*a, hasZ ? 5 : 4, scale) : scale;
        const double sz = nonUniform && hasZ ? numberAt(*a, 6, scale) : scale;
        // The scale is applied to the point first, then the axes and the origin, so the origin
        // itself is not scaled. With a scale of 2 and an origin of (10,0,0) the point (1,0,0) goes
        // to (12,0,0).
        return multiply(axes, scaleMatrix(scale, sy, sz));
    }

    // What became of a face: its triangles added, or left out as flat (its outer bound has
    // fewer than three corners or no area) or for a reason already reported.
    enum class TFaceRead { Added, Flat, LeftOut };

    // Adds a face's triangles: its outer bound and holes through the tessellator, a
    // triangle directly. Flat faces are left to the caller to count and report.
    TFaceRead addFace(int64_t Aface, TIfcMesh& Amesh) {
        const auto a = args(Aface);
        if (!a || type(Aface) != "IFCFACE") {
            skip(Aface, "is no face the reader knows; it is left out");
            return TFaceRead::LeftOut;
        }
        std::vector<TContour> contours;
        // Without a bound marked as the outer one, the first stands in for it. The index counts
        // contours kept, not bounds read, so a bound that was skipped does not shift it.
        size_t outer = 0;
        for (const int64_t bound : refsAt(*a, 0)) {
            const auto b = args(bound);
            const auto loop = b ? args(refAt(*b, 0)) : std::nullopt;
            if (!b || !loop || type(refAt(*b, 0)) != "IFCPOLYLOOP") {
                skip(bound, "is no polygon bound; it is left out");
                continue;
            }
            TContour contour;
            for (const int64_t p : refsAt(*loop, 0))
                contour.push_back(point(p));
            // The orientation flag F says that the loop is to be run backwards. For the outer
            // bound this decides which way the face looks; for holes the direction is settled
            // again further down.
            if (b->size() > 1 && (*b)[1].kind == TStepArg::Enum && (*b)[1].text == "F")
                std::reverse(contour.begin(), contour.end());
            if (type(bound) == "IFCFACEOUTERBOUND")
                outer = contours.size();
            contours.push_back(std::move(contour));
        }
        // Its bounds were reported one by one.
        if (contours.empty())
            return TFaceRead::LeftOut;
        if (contours[outer].size() < 3)
            return TFaceRead::Flat;
        // From here on contour 0 is the outer bound and the rest are holes, whatever their order
        // in the file. The normal is taken from it and the loop over the holes starts at 1.
        std::swap(contours[0], contours[outer]);
        MvxPoint3 normal = newellNormal(contours[0]);
        if (!normalize(normal))
            return TFaceRead::Flat;
        // Most faceted shapes are made of triangles, and for these the corners can be taken as
        // they are. The test comes after the one for the area, so a collapsed triangle does not
        // slip through.
        if (contours.size() == 1 && contours[0].size() == 3) {
            appendMesh(TTessellation{contours[0], {{0, 1, 2}}}, Amesh);
            return TFaceRead::Added;
        }
        // Holes wind the other way round, whatever the file says.
        for (size_t i = 1; i < contours.size(); ++i)
            if (dot(newellNormal(contours[i]), normal) > 0)
                std::reverse(contours[i].begin(), contours[i].end());
        // Holes that cover the whole face leave no area.
        const TTessellation t = tessellate(contours, normal);
        if (t.triangles.empty())
            return TFaceRead::Flat;
        appendMesh(t, Amesh);
        return TFaceRead::Added;
    }

    void addShell(int64_t Ashell, TIfcMesh& Amesh) {
        const auto a = args(Ashell);
        const std::string_view t = type(Ashell);
        if (!a || (t != "IFCCLOSEDSHELL" && t != "IFCOPENSHELL" && t != "IFCCONNECTEDFACESET")) {
            skip(Ashell, "is no shell the reader knows; it is left out");
            return;
        }
        // Flat faces are counted over the whole shell and reported in a single message, because a
        // finely faceted shape can hold thousands of them and would use up the message limit for
        // the entire file.
        size_t flat = 0;
        for (const int64_t face : refsAt(*a, 0))
            flat += addFace(face, Amesh) == TFaceRead::Flat ? 1 : 0;
        if (flat)
            skip(Ashell, "has " + std::to_string(flat) +
                             " faces with fewer than three corners or no area; they are left out");
    }

    // The points of an index list (1-based), of a spatial list or, when Aplan, of a plane one
    // too; false, with a message ending in Alost, when the list is no list of points.
    bool pointList(int64_t Aid, bool Aplan, const std::string& Alost, std::vector<MvxPoint3>& Apoints) {
        const auto a = args(Aid);
        const TStepArg* list = a ? argAt(*a, 0) : nullptr;
        const std::string_view t = type(Aid);
        if (!list || list->kind != TStepArg::List ||
            (t != "IFCCARTESIANPOINTLIST3D" && (!Aplan || t != "IFCCARTESIANPOINTLIST2D"))) {
            skip(Aid, "is no point list; " + Alost);
            return false;
        }
        // Stops at the first bad point instead of leaving it out, since the indices of the face
        // set count by position and all later ones would name the wrong point. Points read up to
        // then stay in Apoints, so on false its content is not to be used.
        for (const TStepArg& item : list->items) {
            MvxPoint3 p;
            if (!tripleAt(TArgs{item}, 0, p)) {
                skip(Aid, "holds a point that is no triple; " + Alost);
                return false;
            }
            Apoints.push_back(p);
        }
        return true;
    }

    // 0-based corners of an index list; corners naming no point make the whole polygon go.
    bool corners(const TStepArg& Alist, size_t AnumPoints, std::vector<int32_t>& Acorners) {
        Acorners.clear();
        if (Alist.kind != TStepArg::List)
            return false;
        for (const TStepArg& index : Alist.items) {
            // The file counts from 1: with 8 points, the indices 1 to 8 pass and become 0 to 7,
            // while 0 and 9 fail. On failure Acorners may hold the corners read so far, so it is
            // of use only after a true result.
            if (index.kind != TStepArg::Integer || index.integer < 1 || size_t(index.integer) > AnumPoints)
                return false;
            Acorners.push_back(int32_t(index.integer - 1));
        }
        return true;
    }

    void addTriangulatedFaceSet(int64_t Aid, const TArgs& Aargs, TIfcMesh& Amesh) {
        // The points go straight into Amesh and the file's indices count from its beginning, so
        // Amesh has to be empty on entry. itemSegments and operand both see to that by passing a
        // fresh mesh. Anyone who wants to add this to a filled mesh needs a mesh in between and
        // appendMesh, as addBoolean does it.
        if (!pointList(refAt(Aargs, 0), false, "its face set is left out", Amesh.points))
            return;
        // IFC4's order: coordinates, normals, closed, coordinate indices.
        const TStepArg* indices = argAt(Aargs, 3);
        if (!indices || indices->kind != TStepArg::List) {
            skip(Aid, "has no triangle list; it is left out");
            return;
        }
        // Triangles are checked one at a time: those with an index out of range or without exactly
        // three corners are dropped and the rest kept. One message gives their number.
        size_t dropped = 0;
        std::vector<int32_t> c;
        for (const TStepArg& triangle : indices->items) {
            if (corners(triangle, Amesh.points.size(), c) && c.size() == 3)
                Amesh.triangles.push_back({c[0], c[1], c[2]});
            else
                ++dropped;
        }
        if (dropped)
            skip(Aid, "names points it does not have in " + std::to_string(dropped) +
                          " triangles; they are left out");
    }

    void addPolygonalFaceSet(int64_t Aid, const TArgs& Aargs, TIfcMesh& Amesh) {
        // The points are read into a list of their own, since the tessellator works on contours of
        // coordinates and not on indices. Corners shared by neighbouring faces are therefore
        // repeated in the mesh.
        std::vector<MvxPoint3> points;
        if (!pointList(refAt(Aargs, 0), false, "its face set is left out", points))
            return;
        std::vector<int32_t> c;
        for (const int64_t face : refsAt(Aargs, 2)) {
            const auto f = args(face);
            std::vector<TContour> contours(1);
            if (!f || f->empty() || !corners((*f)[0], points.size(), c) || c.size() < 3) {
                skip(face, "is no polygon of its face set; it is left out");
                continue;
            }
            for (const int32_t i : c)
                contours[0].push_back(points[size_t(i)]);
            if (type(face) == "IFCINDEXEDPOLYGONALFACEWITHVOIDS" && f->size() > 1 &&
                (*f)[1].kind == TStepArg::List)
                for (const TStepArg& hole : (*f)[1].items) {
                    if (!corners(hole, points.size(), c)) {
                        skip(face,
                             "has a void naming points its face set does not have; the void is left out");
                        continue;
                    }
                    contours.emplace_back();
                    for (const int32_t i : c)
                        contours.back().push_back(points[size_t(i)]);
                }
            MvxPoint3 normal = newellNormal(contours[0]);
            if (!normalize(normal)) {
                skip(face, "has no area; it is left out");
                continue;
            }
            appendMesh(tessellate(contours, normal, TWindingRule::NonZero), Amesh);
        }
    }

    // The contours of a profile in its own plane, the outer one counter-clockwise and holes
    // clockwise; empty, with a message, for a profile the reader does not know or one that
    // encloses no area.
    std::vector<TContour> profile(int64_t Aid) {
        const auto a = args(Aid);
        const std::string_view t = type(Aid);
        std::vector<TContour> contours;
        if (!a) {
            skip(Aid, "is no profile");
            return contours;
        }
        if (t == "IFCRECTANGLEPROFILEDEF" || t == "IFCCIRCLEPROFILEDEF") {
            const TIfcMatrix m = refAt(*a, 2) ? axisPlacement(refAt(*a, 2)) : identityMatrix();
            TContour contour;
            if (t == "IFCRECTANGLEPROFILEDEF") {
                // The dimensions are full widths about the profile's centre. A rectangle of 4 by 2
                // has hx = 2 and hy = 1 and runs from (-2,-1) to (2,1), counter-clockwise.
                const double hx = numberAt(*a, 3, 0) / 2, hy = numberAt(*a, 4, 0) / 2;
                contour = {{-hx, -hy, 0}, {hx, -hy, 0}, {hx, hy, 0}, {-hx, hy, 0}};
            } else {
                const double r = numberAt(*a, 3, 0);
                for (int i = 0; i < kCircleSegments; ++i) {
                    // With 48 corners the step is 7.5 degrees. The corners lie on the circle, so
                    // the polygon is slightly smaller than the true disc. The last corner, at i =
                    // 47, does not repeat the first.
                    const double angle = 2 * std::numbers::pi * i / kCircleSegments;
                    contour.push_back({r * std::cos(angle), r * std::sin(angle), 0});
                }
            }
            for (MvxPoint3& p : contour)
                p = applyMatrix(m, p);
            contours.push_back(std::move(contour));
        } else if (t == "IFCARBITRARYCLOSEDPROFILEDEF" || t == "IFCARBITRARYPROFILEDEFWITHVOIDS") {
            // The outer curve goes first, so that contour 0 is the outline and the others its
            // voids. A profile without voids may share this path because argument 3 is then absent
            // and refsAt gives an empty list.
            std::vector<int64_t> curves{refAt(*a, 2)};
            for (const int64_t inner : refsAt(*a, 3))
                curves.push_back(inner);
            for (const int64_t curve : curves) {
                contours.emplace_back();
                if (!outline(curve, "the solid of its profile is left out", contours.back()))
                    return {};
                // A void without area is dropped and the solid kept, whereas an outer contour
                // without area costs the whole solid further down. The negated comparison also
                // catches an area of NaN.
                if (contours.size() > 1 && !(std::abs(planArea(contours.back())) > 0)) {
                    skip(curve, "encloses no area; it is no void of its profile");
                    contours.pop_back();
                }
            }
        } else {
            skip(Aid, "is no profile the reader knows; its solid is left out");
            return {};
        }
        if (!(std::abs(planArea(contours[0])) > 0)) {
            skip(Aid, "encloses no area; its solid is left out");
            return {};
        }
        // addPrism counts on these directions: they decide which way its side walls look. They are
        // set here by the signed area, so the direction the file gives its curves in does not
        // matter.
        for (size_t i = 0; i < contours.size(); ++i)
            turnInPlan(contours[i], i == 0);
        return contours;
    }

    // The corners of an outline in the plane, without the repeated first one of a closed
    // line: an IfcPolyline, or an IfcIndexedPolyCurve of line and arc segments over a list of
    // points (without segments, the points in order). False, with a message ending in Alost,
    // for any other curve or one that names points it does not have.
    bool outline(int64_t Aid, const std::string& Alost, TContour& Acontour) {
        const auto a = args(Aid);
        const std::string_view t = type(Aid);
        if (a && t == "IFCPOLYLINE") {
            for (const int64_t p : refsAt(*a, 0))
                Acontour.push_back(point(p));
        } else if (a && t == "IFCINDEXEDPOLYCURVE") {
            if (!indexedPolyCurve(Aid, *a, Alost, Acontour))
                return false;
        } else {
            skip(Aid, "is no outline the reader knows (polyline or indexed poly curve); " + Alost);
            return false;
        }
        // The comparison is exact, which works because a closed curve names its first point again
        // or a point with the same coordinates, and addArc ends on the given end point and not on
        // a computed one. A repeated corner left in would give a side wall of no width in
        // addPrism.
        if (Acontour.size() > 1 && Acontour.front().x == Acontour.back().x &&
            Acontour.front().y == Acontour.back().y)
            Acontour.pop_back();
        return true;
    }

    bool indexedPolyCurve(int64_t Aid, const TArgs& Aargs, const std::string& Alost, TContour& Acontour) {
        std::vector<MvxPoint3> points;
        if (!pointList(refAt(Aargs, 0), true, "its curve is no outline; " + Alost, points))
            return false;
        const TStepArg* segments = argAt(Aargs, 1);
        // Without segments the points themselves are the polyline in their listed order, so they
        // can be moved out. This applies to an omitted argument as well as to a null one.
        if (!segments || segments->kind == TStepArg::Null) {
            Acontour = std::move(points);
            return true;
        }
        if (segments->kind != TStepArg::List) {
            skip(Aid, "has segments that are no list; " + Alost);
            return false;
        }
        std::vector<int32_t> c;
        // The index of the corner on which the previous segment ended; -1 matches no corner, so
        // the first segment adds its start. Segments (1,2) and (2,3,4) thus add corner 2 once. A
        // segment that starts elsewhere adds its start too, which joins the gap by a straight
        // line.
        int32_t last = -1;
        for (const TStepArg& segment : segments->items) {
            const bool line = segment.kind == TStepArg::Typed && segment.text == "IFCLINEINDEX";
            const bool arc = segment.kind == TStepArg::Typed && segment.text == "IFCARCINDEX";
            // An arc needs exactly three corners: start, a point on the way and end. A line
            // segment may run through two or more. One bad segment gives up the entire curve,
            // because an outline with a piece missing would enclose a different area.
            if ((!line && !arc) || segment.items.empty() || !corners(segment.items[0], points.size(), c) ||
                c.size() < 2 || (arc && c.size() != 3)) {
                skip(Aid, "has a segment that is no line or arc through its points; " + Alost);
                return false;
            }
            // A segment starts where the one before it ends.
            if (c[0] != last)
                Acontour.push_back(points[size_t(c[0])]);
            if (arc)
                addArc(points[size_t(c[0])], points[size_t(c[1])], points[size_t(c[2])], Acontour);
            else
                for (size_t i = 1; i < c.size(); ++i)
                    Acontour.push_back(points[size_t(c[i])]);
            last = c.back();
        }
        return true;
    }

    // Adds the corners of the circular arc from Aa through Ab to Ac, Ac included and Aa not:
    // as many as a circle of kCircleSegments corners has along its sweep. Points on one line
    // give Ab and Ac.
    static void addArc(const MvxPoint3& Aa, const MvxPoint3& Ab, const MvxPoint3& Ac, TContour& Acontour) {
        // u and v are the start and the middle point as seen from the end point, and n is their
        // cross product. Its squared length nn becomes zero when the three points lie on one line,
        // and the divisions below then give infinities or NaN, which the test after the sweep
        // turns away before any of them is used.
        const MvxPoint3 u = sub(Aa, Ac), v = sub(Ab, Ac), n = cross(u, v);
        const double nn = dot(n, n);
        // The circle's centre (the circumcentre of the three points), and axes in its plane
        // that turn the way the arc runs.
        const MvxPoint3 w{dot(u, u) * v.x - dot(v, v) * u.x, dot(u, u) * v.y - dot(v, v) * u.y,
                          dot(u, u) * v.z - dot(v, v) * u.z};
        const MvxPoint3 m = cross(w, n);
        const MvxPoint3 centre{Ac.x + m.x / (2 * nn), Ac.y + m.y / (2 * nn), Ac.z + m.z / (2 * nn)};
        // x points from the centre to the start of the arc, and turn is the normal about which
        // start, middle and end run counter-clockwise. Angles measured from x towards y = turn
        // cross x therefore grow along the arc, whether it runs left or right in the plan.
        MvxPoint3 x = sub(Aa, centre), turn = cross(sub(Ab, Aa), sub(Ac, Ab));
        const double radius = std::sqrt(dot(x, x));
        normalize(x), normalize(turn);
        const MvxPoint3 y = cross(turn, x);
        // Brings the angle into the range above 0 and up to a full turn. atan2 gives a negative
        // value beyond half a turn: an end at -90 degrees becomes 270, so the arc takes the long
        // way round as its middle point asks for.
        const auto angle = [&](const MvxPoint3& Ap) {
            const MvxPoint3 d = sub(Ap, centre);
            const double a = std::atan2(dot(d, y), dot(d, x));
            return a > 0 ? a : a + 2 * std::numbers::pi;
        };
        const double sweep = angle(Ac);
        // nn equals the product of both squared lengths times the squared sine of the angle
        // between them, so the limit means a sine of about 1e-9 whatever the size of the arc. It
        // also covers an arc whose start and end coincide, where both sides are 0. The test must
        // come before the cast to int below, which is undefined for NaN.
        if (!(nn > 1e-18 * dot(u, u) * dot(v, v)) ||
            !std::isfinite(radius + sweep + centre.x + centre.y + centre.z)) {
            Acontour.push_back(Ab);
            Acontour.push_back(Ac);
            return;
        }
        // A quarter circle has 48 / 4 = 12 steps: 11 computed corners and the end point. The small
        // amount taken off keeps a quotient such as 12.0000000001 from being rounded up to 13.
        // Short arcs still get at least one step, which is the chord to the end point.
        const int steps =
            std::max(1, int(std::ceil(kCircleSegments * sweep / (2 * std::numbers::pi) - 1e-6)));
        for (int k = 1; k < steps; ++k) {
            const double t = sweep * k / steps, cs = std::cos(t) * radius, sn = std::sin(t) * radius;
            Acontour.push_back({centre.x + cs * x.x + sn * y.x, centre.y + cs * x.y + sn * y.y,
                                centre.z + cs * x.z + sn * y.z});
        }
        // The end point is taken as given and not computed from the angle, so the next segment and
        // the closing test in outline meet exactly the same coordinates.
        Acontour.push_back(Ac);
    }

    // The signed area of a contour's plan, positive counter-clockwise.
    static double planArea(const TContour& Acontour) {
        // The shoelace formula over x and y; z is not looked at. For (0,0), (2,0), (2,1) the sum
        // is 0 + 2 + 0, and half of it gives 1. Fewer than three corners, or none, give 0, which
        // callers take as "encloses nothing".
        double area = 0;
        for (size_t k = 0; k < Acontour.size(); ++k)
            area += Acontour[k].x * Acontour[(k + 1) % Acontour.size()].y -
                    Acontour[(k + 1) % Acontour.size()].x * Acontour[k].y;
        return area / 2;
    }

    // Turns a contour counter-clockwise in the plan (Acounter) or clockwise.
    static void turnInPlan(TContour& Acontour, bool Acounter) {
        if (Acounter != (planArea(Acontour) > 0))
            std::reverse(Acontour.begin(), Acontour.end());
    }

    void addExtrusion(int64_t Aid, const TArgs& Aargs, TIfcMesh& Amesh) {
        const std::vector<TContour> contours = profile(refAt(Aargs, 0));
        if (contours.empty())
            return;
        const TIfcMatrix position = axisPlacement(refAt(Aargs, 1));
        const MvxPoint3 d = direction(refAt(Aargs, 2), {0, 0, 1});
        const double depth = numberAt(Aargs, 3, 0);
        // The direction is in the profile's frame, so without a z part both caps would lie in the
        // same plane and the solid would have no volume. A slanted direction is allowed, and so is
        // one with negative z, which addPrism handles by flipping. A missing depth reads as 0 and
        // ends here as well.
        if (!(std::abs(d.z) > 1e-12) || !(depth > 0)) {
            skip(Aid, "is extruded along its profile or not at all; it is left out");
            return;
        }
        addPrism(contours, position, {d.x * depth, d.y * depth, d.z * depth}, Amesh);
    }

    // The closed solid of contours in the plane (the outer one counter-clockwise, holes
    // clockwise) swept by Aoffset, placed by Aposition.
    static void addPrism(const std::vector<TContour>& Acontours, const TIfcMatrix& Aposition,
                         const MvxPoint3& Aoffset, TIfcMesh& Amesh) {
        // With a downward sweep the cap called the bottom is in fact the upper one. Swapping two
        // corners of every triangle then keeps the normals pointing out of the solid, on which the
        // mesh Booleans depend.
        const bool flip = Aoffset.z < 0;
        const int32_t base = int32_t(Amesh.points.size());
        const TTessellation cap = tessellate(Acontours, {0, 0, 1});
        auto add = [&](int32_t Aa, int32_t Ab, int32_t Ac) {
            Amesh.triangles.push_back(flip ? std::array<int32_t, 3>{Aa, Ac, Ab}
                                           : std::array<int32_t, 3>{Aa, Ab, Ac});
        };
        // Taken from the tessellation and not from the contours, since the tessellator may add
        // points of its own. The mesh receives this many points for the bottom and then the same
        // number for the top, so bottom point k has its counterpart at k + n.
        const int32_t n = int32_t(cap.points.size());
        for (const MvxPoint3& p : cap.points)
            Amesh.points.push_back(applyMatrix(Aposition, p));
        for (const MvxPoint3& p : cap.points)
            Amesh.points.push_back(
                applyMatrix(Aposition, {p.x + Aoffset.x, p.y + Aoffset.y, p.z + Aoffset.z}));
        for (const auto& t : cap.triangles) {
            add(base + t[0], base + t[2], base + t[1]);             // bottom, facing down
            add(base + n + t[0], base + n + t[1], base + n + t[2]); // top
        }
        // The sides: the contours' points lead the tessellation's point list.
        int32_t start = base;
        // Each edge a to b of a contour gives two triangles up to the top edge. For a square with
        // base 0 and n = 4 the first edge gives (0,1,5) and (0,5,4); with two triangles for each
        // cap the box has 12. Holes run clockwise, so the same corner order makes their walls look
        // into the hole.
        for (const TContour& c : Acontours) {
            const int32_t count = int32_t(c.size());
            for (int32_t i = 0; i < count; ++i) {
                const int32_t a = start + i, b = start + (i + 1) % count;
                add(a, b, b + n);
                add(a, b + n, a + n);
            }
            start += count;
        }
    }

    // Adds the triangles of a geometric item other than a mapped one; false for an item the
    // reader does not know.
    bool addGeometry(int64_t Aid, const TArgs& Aargs, int Adepth, TIfcMesh& Amesh) {
        const std::string_view t = type(Aid);
        if (t == "IFCFACETEDBREP" || t == "IFCFACETEDBREPWITHVOIDS") {
            addShell(refAt(Aargs, 0), Amesh);
            for (const int64_t voidShell : refsAt(Aargs, 1))
                addShell(voidShell, Amesh);
        } else if (t == "IFCSHELLBASEDSURFACEMODEL" || t == "IFCFACEBASEDSURFACEMODEL") {
            for (const int64_t shell : refsAt(Aargs, 0))
                addShell(shell, Amesh);
        } else if (t == "IFCTRIANGULATEDFACESET") {
            addTriangulatedFaceSet(Aid, Aargs, Amesh);
        } else if (t == "IFCPOLYGONALFACESET") {
            addPolygonalFaceSet(Aid, Aargs, Amesh);
        } else if (t == "IFCEXTRUDEDAREASOLID") {
            addExtrusion(Aid, Aargs, Amesh);
        } else if (t == "IFCBOOLEANRESULT" || t == "IFCBOOLEANCLIPPINGRESULT") {
            addBoolean(Aid, Aargs, Adepth, Amesh);
        } else {
            return false;
        }
        return true;
    }

    // Appends a mesh's or a tessellation's triangles, their points after those already there.
    template <class Mesh>
    static void appendMesh(const Mesh& Afrom, TIfcMesh& Ato) {
        // Taken before the points are inserted: it is the index the first new point will get, and
        // each triangle is shifted by it. A mesh appended to 10 points turns its triangle (0,1,2)
        // into (10,11,12).
        const int32_t base = int32_t(Ato.points.size());
        Ato.points.insert(Ato.points.end(), Afrom.points.begin(), Afrom.points.end());
        for (const auto& t : Afrom.triangles)
            Ato.triangles.push_back({base + t[0], base + t[1], base + t[2]});
    }

    // A Boolean result, evaluated once however often it is named.
    void addBoolean(int64_t Aid, const TArgs& Aargs, int Adepth, TIfcMesh& Amesh) {
        // The cache is asked before the test for cycles, so a result named by several shapes is
        // copied and not mistaken for an operand of itself. A result that came out empty is cached
        // as well, which keeps its message from being repeated.
        if (const auto it = m_booleans.find(Aid); it != m_booleans.end()) {
            appendMesh(it->second, Amesh);
            return;
        }
        // The order of the two conditions matters: a result that is too deep is turned away before
        // it is entered in m_booleansOpen, so no entry stays behind. A failed insert means that
        // the result is being evaluated further up the call stack.
        if (Adepth > kMaxBooleanDepth || !m_booleansOpen.insert(Aid).second) {
            skip(Aid, "is an operand of itself or nested too deep; it is left out");
            return;
        }
        // Evaluated into a mesh of its own, because it is both stored for later use and appended
        // to what the caller already has.
        TIfcMesh result = booleanResult(Aid, Aargs, Adepth);
        m_booleansOpen.erase(Aid);
        appendMesh(result, Amesh);
        m_booleans[Aid] = std::move(result);
    }

    // The first operand cut by, joined with or met with the second through the engine's
    // mesh Booleans; a half space stands for its part of the first operand's surroundings.
    // A difference that cannot be evaluated keeps its first operand uncut, since a shape
    // somewhat too large shows more of the model than none.
    TIfcMesh booleanResult(int64_t Aid, const TArgs& Aargs, int Adepth) {
        static const std::unordered_map<std::string, TMeshOperation> operations = {
            {"DIFFERENCE", TMeshOperation::Difference},
            {"UNION", TMeshOperation::Union},
            {"INTERSECTION", TMeshOperation::Intersection}};
        const TStepArg* op = argAt(Aargs, 0);
        const auto operation =
            op && op->kind == TStepArg::Enum ? operations.find(op->text) : operations.end();
        if (operation == operations.end()) {
            skip(Aid, "names no Boolean operation; it is left out");
            return {};
        }
        const bool difference = operation->second == TMeshOperation::Difference;
        TIfcMesh first, second;
        if (!operand(refAt(Aargs, 1), Adepth, first) || first.triangles.empty())
            return {};
        const int64_t secondId = refAt(Aargs, 2);
        const std::string_view secondType = type(secondId);
        // A half space is unbounded and cannot be turned into a mesh on its own, so it is built to
        // the size of the first operand. For this reason the first operand has to be read before
        // the second.
        const bool read = secondType == "IFCHALFSPACESOLID" || secondType == "IFCBOXEDHALFSPACE" ||
                                  secondType == "IFCPOLYGONALBOUNDEDHALFSPACE"
                              ? halfSpace(secondId, first, second)
                              : operand(secondId, Adepth, second);
        // An empty second operand is a valid outcome, as for a half space that misses the body:
        // there is nothing to cut away or to join, and nothing to meet. These cases are settled
        // here without calling the mesh Boolean.
        if (read && second.triangles.empty())
            return operation->second == TMeshOperation::Intersection ? TIfcMesh{} : first;
        TIfcMesh result;
        if (read && meshBoolean({first.points, first.triangles}, {second.points, second.triangles},
                                operation->second, result.points, result.triangles))
            return result;
        // Reached when the second operand could not be read as well as when the mesh Boolean
        // failed. In the first case the operand has usually been reported already, and this
        // message adds what became of the result.
        skip(Aid, difference ? "cannot be evaluated; its first operand stands uncut"
                             : "cannot be evaluated; it is left out");
        return difference ? first : TIfcMesh{};
    }

    // The triangles of a Boolean operand; false for one the reader does not know.
    bool operand(int64_t Aid, int Adepth, TIfcMesh& Amesh) {
        // Passing the depth on plus one is what makes the limit in addBoolean count nested
        // results. Amesh is expected empty, as booleanResult passes it. A mapped item is not taken
        // as an operand, since addGeometry does not handle it.
        const auto a = args(Aid);
        if (a && addGeometry(Aid, *a, Adepth + 1, Amesh))
            return true;
        skip(Aid, "is no Boolean operand the reader knows");
        return false;
    }

    // The lowest and highest coordinates of the points in the frame of Aframe (a placement
    // of unit axes).
    static void extentIn(const TIfcMatrix& Aframe, const std::vector<MvxPoint3>& Apoints, MvxPoint3& Alow,
                         MvxPoint3& Ahigh) {
        // The frame's axes are columns of unit length and square to each other, so a dot product
        // with each gives the local coordinate directly and no inverse matrix is needed. With a
        // scaled frame the extents would come out wrong.
        const MvxPoint3 x{Aframe[0], Aframe[1], Aframe[2]}, y{Aframe[4], Aframe[5], Aframe[6]},
            z{Aframe[8], Aframe[9], Aframe[10]}, origin{Aframe[12], Aframe[13], Aframe[14]};
        const double big = std::numeric_limits<double>::max();
        // Starts from an inverted box that the first point replaces. With no points it stays
        // inverted, which callers avoid by not asking for the extent of an empty body.
        Alow = {big, big, big}, Ahigh = {-big, -big, -big};
        for (const MvxPoint3& p : Apoints) {
            const MvxPoint3 d = sub(p, origin);
            const MvxPoint3 local{dot(d, x), dot(d, y), dot(d, z)};
            Alow = {std::min(Alow.x, local.x), std::min(Alow.y, local.y), std::min(Alow.z, local.z)};
            Ahigh = {std::max(Ahigh.x, local.x), std::max(Ahigh.y, local.y), std::max(Ahigh.z, local.z)};
        }
    }

    // The part of a half space that can meet Abody, as a closed mesh: a box on the solid's
    // side of its plane reaching well past the body, and for a bounded half space only what
    // of it lies within the prism of its polygon. Empty when the half space misses the body;
    // false for a half space the reader does not know.
    bool halfSpace(int64_t Aid, const TIfcMesh& Abody, TIfcMesh& Amesh) {
        const auto a = args(Aid);
        const auto plane = a && type(refAt(*a, 0)) == "IFCPLANE" ? args(refAt(*a, 0)) : std::nullopt;
        if (!plane)
            return false;
        const TIfcMatrix frame = axisPlacement(refAt(*plane, 0));
        // The agreement flag says that the plane's normal points away from the solid.
        const TStepArg* flag = argAt(*a, 1);
        const bool below = flag && flag->kind == TStepArg::Enum && flag->text == "T";
        MvxPoint3 low, high;
        extentIn(frame, Abody.points, low, high);
        // In the plane's frame the solid fills z < 0 or z > 0. A body that lies entirely on the
        // other side, or just touches the plane, cannot meet it: Amesh stays empty and true is
        // returned, which booleanResult takes as "no effect" and not as a failure.
        if (below ? !(low.z < 0) : !(high.z > 0))
            return true;
        // Keeps the box's other five faces clear of the body, so that the plane alone cuts and no
        // faces coincide there. If the body measures 20 at its longest in this frame, the margin
        // is 1 + 2 = 3.
        const double margin = 1 + 0.1 * std::max({high.x - low.x, high.y - low.y, high.z - low.z});
        // One end lies exactly on the plane at 0, the other beyond the body. With the solid below
        // and the body reaching down to -5 with a margin of 3, the box runs from -8 to 0.
        const double bottom = below ? low.z - margin : 0, top = below ? 0 : high.z + margin;
        low = {low.x - margin, low.y - margin, 0}, high = {high.x + margin, high.y + margin, 0};
        const TContour base{low, {high.x, low.y, 0}, high, {low.x, high.y, 0}};
        // addPrism draws its contour at z = 0 of the placement, so the frame is first moved along
        // its normal to the bottom of the box. The sweep is then positive in either case and
        // nothing has to be flipped.
        addPrism({base}, multiply(frame, axesMatrix({0, 0, bottom}, {0, 0, 1}, {1, 0, 0})),
                 {0, 0, top - bottom}, Amesh);
        if (type(Aid) != "IFCPOLYGONALBOUNDEDHALFSPACE")
            return true;
        TContour boundary;
        if (!outline(refAt(*a, 3), "the half space it bounds is not evaluated", boundary) ||
            !(std::abs(planArea(boundary)) > 0))
            return false;
        turnInPlan(boundary, true);
        const TIfcMatrix position = axisPlacement(refAt(*a, 2));
        // Measured anew, as the polygon has a placement of its own that need not be parallel to
        // the plane. The prism must cover the body along this second z axis.
        extentIn(position, Abody.points, low, high);
        // Lengthens the prism beyond the body at both ends. For a body from 0 to 30 the reach is 1
        // + 3 = 4, and the prism starts at -4 and is 38 long.
        const double reach = 1 + 0.1 * (high.z - low.z);
        TIfcMesh prism, bounded;
        addPrism({boundary}, multiply(position, axesMatrix({0, 0, low.z - reach}, {0, 0, 1}, {1, 0, 0})),
                 {0, 0, high.z - low.z + 2 * reach}, prism);
        // The bounded half space is the part common to box and prism. It may come out empty when
        // the polygon lies beside the body, and booleanResult then leaves the first operand as it
        // is. A failed evaluation gives false instead, so the two outcomes stay apart.
        if (!meshBoolean({Amesh.points, Amesh.triangles}, {prism.points, prism.triangles},
                         TMeshOperation::Intersection, bounded.points, bounded.triangles))
            return false;
        Amesh = std::move(bounded);
        return true;
    }

    // The segments of one representation item in the item's own coordinates; cached by
    // item, so that mapped representations share their geometry.
    const std::vector<TSegment>& itemSegments(int64_t Aitem, int Adepth) {
        // The returned reference points into the map. It stays valid while other items are added,
        // since an unordered_map does not move its elements when it grows; a container without
        // that guarantee would break the loops over it.
        if (const auto it = m_itemSegments.find(Aitem); it != m_itemSegments.end())
            return it->second;
        std::vector<TSegment> segments;
        const auto a = args(Aitem);
        const std::string_view t = type(Aitem);
        TIfcMesh mesh;
        bool isMesh = true;
        if (!a) {
            skip(Aitem, "cannot be read");
            isMesh = false;
        } else if (t == "IFCMAPPEDITEM") {
            isMesh = false;
            const auto source = args(refAt(*a, 0));
            // The depth limit is what ends a representation that maps itself, as this path keeps
            // no set of open items.
            if (!source || Adepth > kMaxMappingDepth) {
                skip(Aitem, "maps nothing readable or maps itself; it is left out");
            } else {
                // A point of the mapped shape goes through the mapping origin first and then
                // through the operator that places this use of it. The product's placement and the
                // unit are left to fillObject.
                const TIfcMatrix m =
                    multiply(transformationOperator(refAt(*a, 1)), axisPlacement(refAt(*source, 0)));
                for (const int64_t item : representationItems(refAt(*source, 1)))
                    for (const TSegment& s : itemSegments(item, Adepth + 1)) {
                        // The geometry is shared and not copied: each use of a mapped shape has
                        // its own matrix and its own counted reference, and a window placed a
                        // hundred times keeps one mesh. The material belongs to the geometry, so
                        // it is shared along with it.
                        mvx_AddRef(s.geometry);
                        segments.push_back({multiply(m, s.matrix), s.geometry});
                    }
            }
        } else if (const int before = m_skipped; !addGeometry(Aitem, *a, Adepth, mesh)) {
            skip(Aitem, "is geometry the reader does not know; it is left out");
            isMesh = false;
        } else if (mesh.triangles.empty() && m_skipped == before) {
            // Said only when reading the item gave no message of its own, which the unchanged
            // m_skipped shows. Otherwise an empty shape would be reported twice, once with the
            // cause and once without.
            skip(Aitem, "holds no surface; it is left out");
        }
        if (isMesh && !mesh.triangles.empty()) {
            const int64_t geometry = newIfcGeometry(std::move(mesh));
            // setRef is given a borrowed material; the reader's own reference stays in
            // m_styleMaterials until the destructor. An item without a style gets no material at
            // all instead of a grey one.
            if (const auto material = m_itemMaterial.find(Aitem); material != m_itemMaterial.end())
                genericOf(geometry)->setRef("Material", material->second);
            segments.push_back({identityMatrix(), geometry});
        }
        // Stored even when empty, so an item that failed is neither read nor reported again. The
        // references in the segments now belong to the cache; fillObject hands the geometry to a
        // representation, which keeps a reference of its own.
        return m_itemSegments[Aitem] = std::move(segments);
    }

    std::vector<int64_t> representationItems(int64_t Arepresentation) {
        const auto a = args(Arepresentation);
        return a ? refsAt(*a, 3) : std::vector<int64_t>{};
    }

    // The body representations of a product shape: those named "Body", else all but the
    // ones for axes, footprints, boxes and annotations.
    std::vector<int64_t> bodyRepresentations(int64_t Ashape) {
        const auto a = args(Ashape);
        // Both lists are filled in one pass and the choice falls at the end, because a
        // representation named "Body" may come after others. If there is one, the rest are
        // ignored, so an alternative shape of the same product is not added on top of it.
        std::vector<int64_t> body, other;
        for (const int64_t representation : a ? refsAt(*a, 2) : std::vector<int64_t>{}) {
            const auto r = args(representation);
            if (!r) {
                skip(representation, "cannot be read; it is left out");
                continue;
            }
            const std::string identifier = textAt(*r, 1);
            if (identifier == "Body")
                body.push_back(representation);
            else if (identifier != "Axis" && identifier != "FootPrint" && identifier != "Box" &&
                     identifier != "Annotation" && identifier != "Profile")
                other.push_back(representation);
        }
        return body.empty() ? other : body;
    }

    void addLayersOf(TMvxGenericObject& Aobject, int64_t Aitem, std::unordered_set<int64_t>& Aseen) {
        // Aseen spans all representations and items of one object, as a layer may name a
        // representation as well as the items within it. The object then has the layer once. The
        // handles in m_itemLayers stay the reader's.
        if (const auto it = m_itemLayers.find(Aitem); it != m_itemLayers.end())
            for (const int64_t layer : it->second)
                if (Aseen.insert(layer).second)
                    Aobject.addChild("Layer", layer);
    }

    void fillProperties(TMvxGenericObject& Aobject, int64_t Aid) {
        const auto sets = m_propertySets.find(Aid);
        if (sets == m_propertySets.end())
            return;
        // A set that several objects share is built anew for each of them, so each engine object
        // has its own copy and changing one leaves the others alone. Other definitions that come
        // through the same relation, such as element quantities, are reported and left out.
        for (const int64_t set : sets->second) {
            const auto a = args(set);
            if (!a || type(set) != "IFCPROPERTYSET") {
                skip(set, "is no property set; it is left out");
                continue;
            }
            TGUID id = GUID_NULL;
            if (!globalIdToGuid(textAt(*a, 0), id))
                createGuid(id);
            // The handles for id and name are needed just for the call that makes the set and are
            // released right after it. The set itself goes to the object with adoptChild, which
            // takes over the reference, so there is no release for it here.
            const int64_t guid = mvx_Guid_Create(&id);
            const int64_t name = newText16(textAt(*a, 2));
            const int64_t propertySet = ifcPropertySetGet(guid, name);
            mvx_Release(guid), mvx_Release(name);
            for (const int64_t property : refsAt(*a, 4))
                if (const int64_t p = readProperty(property, 0)) {
                    genericOf(propertySet)->adoptChild("Property", p);
                }
            Aobject.adoptChild("PropertySet", propertySet);
        }
    }

    // A property as an engine property (0 when the reader does not know its kind).
    int64_t readProperty(int64_t Aid, int Adepth) {
        const auto a = args(Aid);
        const std::string_view t = type(Aid);
        if (!a || Adepth > 8) {
            skip(Aid, "cannot be read");
            return 0;
        }
        const int64_t name = newText16(textAt(*a, 0));
        int64_t property = 0;
        if (t == "IFCCOMPLEXPROPERTY") {
            // The complex property exists before its parts are read, and each part is adopted as
            // it comes. A part that cannot be read gives 0 and is left out, while the others stay.
            // The depth limit above ends a property that contains itself.
            property = ifcPropertyComplex(name, 0);
            for (const int64_t part : refsAt(*a, 3))
                if (const int64_t p = readProperty(part, Adepth + 1))
                    genericOf(property)->adoptChild("Property", p);
        } else if (t == "IFCPROPERTYSINGLEVALUE") {
            const TStepArg* value = argAt(*a, 2);
            const TStepArg* inner = value && value->kind == TStepArg::Typed ? &value->items[0] : value;
            const std::string valueType =
                value && value->kind == TStepArg::Typed ? value->text : std::string();
            // A property without a value is kept as a text property with no text, so that its name
            // is not lost.
            if (!inner || inner->kind == TStepArg::Null) {
                property = ifcPropertyUString(name, 0);
            } else if (inner->kind == TStepArg::Enum &&
                       (valueType == "IFCBOOLEAN" || valueType == "IFCLOGICAL")) {
                property = ifcPropertyBool(name, inner->text == "T" ? 1 : 0);
            } else if (inner->kind == TStepArg::Integer && inner->integer >= INT32_MIN &&
                       inner->integer <= INT32_MAX) {
                // An integer outside the 32-bit range falls through to the next test: 3000000000
                // is above 2147483647 and becomes a floating-point property instead of wrapping
                // round to a negative number.
                property = ifcPropertyInt32(name, int32_t(inner->integer));
            } else if (inner->isNumber()) {
                property = ifcPropertyFloat64(name, inner->number());
            } else if (inner->kind == TStepArg::String) {
                const int64_t text = newText16(inner->text);
                property = ifcPropertyUString(name, text);
                mvx_Release(text);
            } else {
                skip(Aid, "has a value the reader does not know; it is left out");
            }
        } else {
            skip(Aid, "is a property the reader does not know; it is left out");
        }
        // The single exit for all kinds, including those that were skipped and return 0. A new
        // branch must not return early, or the name would not be released.
        mvx_Release(name);
        return property;
    }

    // Fills the engine object Aref from the entity Aid and its children.
    // An unnamed site below the project with no shape, properties or material says nothing
    // of its own: it is the spatial root a writer had to add, and its parts take its place.
    bool isCarrierSite(int64_t Aid) const {
        // A site with property sets or a material would lose them if it gave way to its parts,
        // hence the look into both maps, which readRelations has to have filled before. The
        // placement is not tested: the parts refer to it themselves, so placement still takes it
        // into account.
        if (type(Aid) != "IFCSITE" || m_propertySets.contains(Aid) || m_materials.contains(Aid))
            return false;
        const auto a = args(Aid);
        return a && a->size() > 6 && textAt(*a, 2).empty() && refAt(*a, 6) == 0;
    }

    std::vector<int64_t> childrenOf(int64_t Aid) {
        if (type(Aid) != "IFCPROJECT")
            return m_children[Aid];
        // Starts a new list, because the parts of a carrier site move up into the place where the
        // site stood. Only sites directly below the project are treated so; for all other objects
        // the stored children are returned unchanged.
        std::vector<int64_t> out;
        for (const int64_t child : m_children[Aid]) {
            if (!isCarrierSite(child) || m_visited.contains(child)) {
                out.push_back(child);
                continue;
            }
            // The site gets no engine object, so it has to be marked here: a second relation
            // naming it would otherwise bring in its parts again. A site already marked is passed
            // on as a normal child, and fillObject reports it.
            m_visited.insert(child);
            const std::vector<int64_t>& parts = m_children[child];
            out.insert(out.end(), parts.begin(), parts.end());
        }
        return out;
    }

    // Works in a fixed order: attributes, properties and material, then the shape, then the
    // children by recursion. Aref stays the caller's; the function neither releases it nor hangs
    // it into its parent.
    void fillObject(int64_t Aref, int64_t Aid, int Adepth) {
        auto object = genericOf(Aref);
        const auto a = args(Aid);
        if (!a)
            return;
        // A new id replaces a malformed one because other parts of the engine go by the id of an
        // object. Such an object has a different id each time the file is read.
        TGUID guid = GUID_NULL;
        if (!globalIdToGuid(textAt(*a, 0), guid)) {
            skip(Aid, "has no well-formed GlobalId; it gets a new one");
            createGuid(guid);
        }
        setAttrGuid(*object, "Guid", guid);
        setAttrText(*object, "Name", textAt(*a, 2));
        // Proxies are the file's way of holding what has no IFC class, and their own type text
        // says more than the class name. All other objects keep the class name even if they carry
        // a type text.
        std::string objectType = typeName(type(Aid));
        if (objectType == "IfcBuildingElementProxy" && !textAt(*a, 4).empty())
            objectType = textAt(*a, 4);
        setAttrText(*object, "ObjectType", objectType);
        fillProperties(*object, Aid);
        // Takes over the name of a plain IFCMATERIAL; other material definitions add nothing. The
        // relation gives no colour, so a neutral grey is filled in. The colour of the surfaces
        // comes separately, through the styles on the geometry.
        if (const auto material = m_materials.find(Aid); material != m_materials.end()) {
            const auto m = args(material->second);
            if (m && type(material->second) == "IFCMATERIAL") {
                const int64_t ifcMaterial = newIfcMaterial(textAt(*m, 0), 0.8, 0.8, 0.8, 1);
                object->adoptRef("ObjectMaterial", ifcMaterial);
            }
        }
        // Products carry a placement and a shape; the project carries neither.
        if (type(Aid) != "IFCPROJECT" && a->size() > 6) {
            // The unit is the outermost factor and so scales the placement's translation as well
            // as the points. In millimetres, a point at 200 in a product placed at 5000 gives
            // 5200, and 0.001 makes it 5.2. The cached meshes stay in file units, which lets
            // products share them.
            const TIfcMatrix place =
                multiply(scaleMatrix(m_unit, m_unit, m_unit), placement(refAt(*a, 5), 0));
            const int64_t representation = makeObject(MVX_CLASS_TIfcRepresentation);
            auto target = ifcRepresentationOf(representation);
            std::unordered_set<int64_t> seenLayers;
            for (const int64_t body : bodyRepresentations(refAt(*a, 6))) {
                addLayersOf(*object, body, seenLayers);
                for (const int64_t item : representationItems(body)) {
                    addLayersOf(*object, item, seenLayers);
                    for (const TSegment& s : itemSegments(item, 0))
                        target->add(multiply(place, s.matrix), s.geometry);
                }
            }
            // An object without any segment gets no empty representation. addChild takes a
            // reference of its own, so the one from makeObject is released in either case.
            if (!target->segments().empty())
                object->addChild("Representation", representation);
            mvx_Release(representation);
        }
        // Marked before the children are walked, so an object that contains itself further down is
        // found as visited and not entered again. This also ends cycles in the relations long
        // before the depth limit does.
        m_visited.insert(Aid);
        if (Adepth > kMaxTreeDepth) {
            skip(Aid, "lies too deep in the object tree; its parts are left out");
            return;
        }
        for (const int64_t child : childrenOf(Aid)) {
            // Two relations may claim the same object, for instance an aggregation and a
            // containment. The first one reached in the walk keeps it, and the model remains a
            // tree.
            if (m_visited.count(child)) {
                skip(child, "is part of itself or of two objects; it is read once");
                continue;
            }
            const auto c = args(child);
            if (!c || c->empty() || (*c)[0].kind != TStepArg::String) {
                skip(child, "is no object; it is left out");
                continue;
            }
            // The child is filled completely before it is hung into its parent. adoptChild takes
            // over the reference from makeObject, so there is no release here.
            const int64_t childRef = makeObject(MVX_CLASS_TIfcObject);
            fillObject(childRef, child, Adepth + 1);
            object->adoptChild("Child", childRef);
        }
    }

    // Refers to the file parsed by readIfcText, which has to stay alive for as long as the reader
    // does.
    const TStepFile& m_step;
    const std::string m_name;
    // Metres per file unit; set by readUnits before any shape is read.
    double m_unit = 1.0;
    // Counts all calls of skip, including those whose message was suppressed.
    int m_skipped = 0;
    // From the whole to its parts, by entity id, gathered from aggregation, nesting, containment
    // and voids alike. childrenOf may add empty entries when it looks up an object without parts.
    std::unordered_map<int64_t, std::vector<int64_t>> m_children;
    std::unordered_map<int64_t, std::vector<int64_t>> m_propertySets;
    std::unordered_map<int64_t, int64_t> m_materials;
    std::unordered_map<int64_t, int64_t> m_styleMaterials; // style → engine material
    std::unordered_map<int64_t, int64_t> m_itemMaterial;   // item → engine material (borrowed)
    // Holds counted references, one for each pair of item and layer; the key may be a
    // representation as well as an item.
    std::unordered_map<int64_t, std::vector<int64_t>> m_itemLayers;
    std::vector<std::pair<int64_t, int64_t>> m_layerOrder;
    std::unordered_map<int64_t, TIfcMatrix> m_placements;
    // Owns one reference per segment, also for the segments that a mapped item shares with its
    // source.
    std::unordered_map<int64_t, std::vector<TSegment>> m_itemSegments;
    std::unordered_map<int64_t, TIfcMesh> m_booleans; // Boolean results evaluated
    std::unordered_set<int64_t> m_booleansOpen;       // Boolean results being evaluated
    // Entities that have become engine objects, and carrier sites that gave way to their parts.
    // Guards the walk against cycles and tells reportUnreached what the tree holds.
    std::unordered_set<int64_t> m_visited;
};

} // namespace

// Returns the counted reference from the reader, or 0 after logging why. The text has to stay
// unchanged and alive during the call; the parsed file and the reader are local and gone when it
// returns, leaving only engine objects behind.
int64_t readIfcText(std::string_view Atext, const std::string& Aname) {
    TStepFile step;
    std::string error;
    if (!step.parse(Atext, error)) {
        logMessage(IFC_LOG_ERROR, "IFC " + Aname + ": " + error);
        return 0;
    }
    // Broken instances do not stop the reading. Their number is reported here in one message, and
    // whatever refers to them later finds no arguments and is reported on its own.
    if (step.brokenCount() > 0)
        logMessage(IFC_LOG_WARNING, "IFC " + Aname + ": " + std::to_string(step.brokenCount()) +
                                        " entities cannot be read and are left out");
    // Declared after step and therefore destroyed before it, which keeps the reader's reference to
    // the parsed file valid to the end.
    TIfcReader reader(step, Aname);
    return reader.read();
}

int64_t readIfcFile(const std::string& Apath) {
    // Opened as binary so that the bytes reach the parser unchanged, without any translation of
    // line ends.
    std::ifstream in(Apath, std::ios::binary);
    if (!in) {
        logMessage(IFC_LOG_ERROR, "IFC " + Apath + ": the file cannot be opened");
        return 0;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // The string made here is a temporary that lives until the full expression ends, so the view
    // readIfcText receives stays valid for the whole reading. Storing that view in a variable
    // first would leave it dangling.
    return readIfcText(std::move(buffer).str(), Apath);
}

} // namespace vx::morvex
