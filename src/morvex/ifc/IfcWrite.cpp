// Writing the engine's IFC model as an IFC2X3 or IFC4 file: the object tree as spatial
// elements and building elements, each segment as a faceted B-rep (a shell-based surface
// model when its mesh is open), surface styles, property sets, presentation layers and the
// geo-referencing. The text goes to a temporary file beside the target, which replaces the
// target only once everything was written.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "morvex/Log.h"
#include "morvex/Values.h"
#include "morvex/catalogue/ifc_tags.h"
#include "morvex/catalogue/values_services.h"
#include "morvex/ifc/IfcModel.h"
#include "morvex/ifc/StepFile.h"

namespace vx::morvex {

namespace {

// The writer makes one pass over the model and emits each numbered line as soon as its text is
// complete, so a line refers only to ids already given out. write() first puts down the owner
// history, the placement and the geometric context, whose ids stay in members because almost
// everything later refers to them. It then walks the tree through children() and product(), which
// call each other; product() draws on shape(), segment() and style() for geometry and on
// propertySets() for data. Layer assignments come last, since their contents are gathered during
// the walk. The used ids, written objects and known styles are kept per writer, so one TIfcWriter
// serves one file.
constexpr int kMaxTreeDepth = 256;

// The kind decides how an object is tied to its parent in children(): by containment, by
// aggregation, or as a void cut into an element. It also decides which attributes product() fills
// in.
enum TEntityKind { SPATIAL, ELEMENT, OPENING };
struct TEntityInfo {
    const char* type;
    TEntityKind kind;
    int args2x3, args4; // number of attributes in each version
};
// The entities the writer names; any other object type becomes a proxy that keeps its type
// as the proxy's object type.
constexpr TEntityInfo kEntities[] = {{"IfcSite", SPATIAL, 14, 14},
                                     {"IfcBuilding", SPATIAL, 12, 12},
                                     {"IfcBuildingStorey", SPATIAL, 10, 10},
                                     {"IfcWall", ELEMENT, 8, 9},
                                     {"IfcWallStandardCase", ELEMENT, 8, 9},
                                     {"IfcSlab", ELEMENT, 9, 9},
                                     {"IfcBeam", ELEMENT, 8, 9},
                                     {"IfcColumn", ELEMENT, 8, 9},
                                     {"IfcMember", ELEMENT, 8, 9},
                                     {"IfcPlate", ELEMENT, 8, 9},
                                     {"IfcRailing", ELEMENT, 9, 9},
                                     {"IfcCovering", ELEMENT, 9, 9},
                                     {"IfcFooting", ELEMENT, 9, 9},
                                     {"IfcOpeningElement", OPENING, 8, 9},
                                     {"IfcBuildingElementProxy", ELEMENT, 9, 9}};

// The match is exact, including case. Whatever is not found gets the last row of the table, so
// IfcBuildingElementProxy must remain last when rows are added.
const TEntityInfo& entityOf(const std::string& AobjectType) {
    for (const TEntityInfo& info : kEntities)
        if (AobjectType == info.type)
            return info;
    return kEntities[std::size(kEntities) - 1];
}

std::string upper(const std::string& Atext) {
    std::string out = Atext;
    // The cast is needed because toupper is undefined for negative values, which a plain char may
    // hold.
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string ref(int64_t Aid) {
    return "#" + std::to_string(Aid);
}

// Ids 3 and 7 give "(#3,#7)". An empty vector would give "()", so callers check that there is
// something to list before they write the relation or set around it.
std::string refList(const std::vector<int64_t>& Aids) {
    std::string out = "(";
    for (size_t i = 0; i < Aids.size(); ++i)
        out += (i ? "," : "") + ref(Aids[i]);
    return out + ")";
}

// In a STEP file "$" marks an attribute as unset, which differs from an empty string. Use this
// only for optional attributes; required ones go through stepString directly.
std::string optionalText(const std::string& Atext) {
    return Atext.empty() ? "$" : stepString(Atext);
}

class TIfcWriter {
public:
    // Version 1 selects IFC4 and every other value IFC2X3. The stream is held by reference and
    // must outlive the writer.
    TIfcWriter(std::ostream& Aout, int32_t Aversion) : m_out(Aout), m_ifc4(Aversion == 1) {}

    void write(TMvxGenericObject& Aroot, const std::string& Afilename, const TIfcMatrix& AprojectToWorld) {
        header(Afilename);
        const int64_t person = entity("IFCPERSON($,$,'',$,$,$,$,$)");
        const int64_t organisation = entity("IFCORGANIZATION($,'VireoModel',$,$,$)");
        const int64_t owner =
            entity("IFCPERSONANDORGANIZATION(" + ref(person) + "," + ref(organisation) + ",$)");
        const int64_t application =
            entity("IFCAPPLICATION(" + ref(organisation) + ",'1','VireoModel','VireoModel')");
        // This has to precede every rooted entity, since each of them names m_ownerHistory; the
        // same goes for m_origin and m_context below and the placements and shapes that use them.
        m_ownerHistory = entity("IFCOWNERHISTORY(" + ref(owner) + "," + ref(application) + ",$," +
                                (m_ifc4 ? ".NOCHANGE." : ".ADDED.") + ",$,$,$," +
                                std::to_string(int64_t(std::time(nullptr))) + ")");
        const int64_t metre = entity("IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)");
        const int64_t units = entity("IFCUNITASSIGNMENT((" + ref(metre) + "))");
        const int64_t origin = entity("IFCCARTESIANPOINT((0.,0.,0.))");
        m_origin = entity("IFCAXIS2PLACEMENT3D(" + ref(origin) + ",$,$)");
        m_context = entity("IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05," + ref(m_origin) + ",$)");
        // The model's own id is the first to pass through globalId(), so the project keeps it even
        // if an object further down carries the same one.
        const int64_t project = entity("IFCPROJECT(" + globalId(attrGuid(Aroot, "Guid")) + "," +
                                       ref(m_ownerHistory) + "," + optionalText(attrText(Aroot, "Name")) +
                                       ",$,$,$,$,(" + ref(m_context) + ")," + ref(units) + ")");
        geoReference(project, AprojectToWorld);
        propertySets(Aroot, project);
        // A project decomposes only into spatial elements, and readers look for a site or a
        // building to start from: building parts hanging straight from the model go into an
        // unnamed site of their own, which the reader folds away again.
        bool elementAtTop = false;
        // childObjects() is used here rather than the raw child list so that the children of a
        // nested project count as top-level objects, just as they will in children().
        for (const auto& child : childObjects(Aroot, 0))
            elementAtTop = elementAtTop || entityOf(attrText(*child, "ObjectType")).kind != SPATIAL;
        int64_t top = project;
        if (elementAtTop) {
            // The 14 attributes match the IfcSite row of the table. Once this site exists, all
            // top-level objects go below it, spatial ones as well: those are aggregated while the
            // building parts are contained.
            top = entity("IFCSITE(" + newGlobalId() + "," + ref(m_ownerHistory) + ",$,$,$," +
                         ref(entity("IFCLOCALPLACEMENT($," + ref(m_origin) + ")")) +
                         ",$,$,.ELEMENT.,$,$,$,$,$)");
            entity("IFCRELAGGREGATES(" + newGlobalId() + "," + ref(m_ownerHistory) + ",$,$," + ref(project) +
                   ",(" + ref(top) + "))");
        }
        // The parent counts as SPATIAL even when it is the project. That is sound because the
        // project is the parent only if all top-level children are spatial, and those are
        // aggregated, never contained.
        children(Aroot, top, SPATIAL, 0);
        layers();
        m_out << "ENDSEC;\nEND-ISO-10303-21;\n";
    }

private:
    // Ids start at 1, which leaves 0 free to mean "nothing written" in property(), style(),
    // segment() and shape(). A nested call inside the argument finishes its own line before this
    // one begins, so lines never interleave.
    int64_t entity(const std::string& Atext) {
        const int64_t id = ++m_next;
        m_out << '#' << id << '=' << Atext << ";\n";
        return id;
    }

    void header(const std::string& Afilename) {
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
        m_out << "ISO-10303-21;\nHEADER;\n"
              << "FILE_DESCRIPTION(('ViewDefinition [" << (m_ifc4 ? "ReferenceView" : "CoordinationView")
              << "]'),'2;1');\n"
              << "FILE_NAME(" << stepString(Afilename) << ",'" << stamp
              << "',(''),(''),'VireoModel','VireoModel','');\n"
              << "FILE_SCHEMA(('" << (m_ifc4 ? "IFC4" : "IFC2X3") << "'));\nENDSEC;\nDATA;\n";
    }

    // The id's text; a null id or one already written is renewed, since ids must be unique.
    std::string globalId(TGUID Aguid) {
        // The insertion is part of the test: a non-null id is registered the moment it is checked,
        // and the loop ends once an insertion succeeds. If two objects share a guid, the first
        // keeps it and the second gets a new one.
        while (Aguid == GUID_NULL || !m_guids.insert(guidToGlobalId(Aguid)).second)
            createGuid(Aguid);
        return "'" + guidToGlobalId(Aguid) + "'";
    }

    std::string newGlobalId() { return globalId(GUID_NULL); }

    // The file's system to the world: a map conversion in IFC4, a property set of the
    // project in IFC2X3 (which has no map conversion).
    void geoReference(int64_t Aproject, const TIfcMatrix& Am) {
        // An identity matrix means there is nothing to convert, so no geo-reference is written at
        // all.
        if (Am == identityMatrix())
            return;
        // The length of the transformed x axis in the horizontal plane is the scale, and dividing
        // by it leaves the direction. With Am[0] = 0 and Am[1] = 2 the scale is 2 and the axis is
        // (0, 1), a quarter turn.
        const double scale = std::hypot(Am[0], Am[1]);
        // Written as a negation so that a NaN scale is turned away together with zero, before the
        // divisions below.
        if (!(scale > 0))
            return;
        if (m_ifc4) {
            const int64_t crs = entity("IFCPROJECTEDCRS('Target',$,$,$,$,$,$)");
            entity("IFCMAPCONVERSION(" + ref(m_context) + "," + ref(crs) + "," + stepReal(Am[12]) + "," +
                   stepReal(Am[13]) + "," + stepReal(Am[14]) + "," + stepReal(Am[0] / scale) + "," +
                   stepReal(Am[1] / scale) + "," + stepReal(scale) + ")");
            return;
        }
        // The names repeat the attributes of IFC4's map conversion, so both versions carry the
        // same six numbers.
        const std::pair<const char*, double> values[] = {{"Eastings", Am[12]},
                                                         {"Northings", Am[13]},
                                                         {"OrthogonalHeight", Am[14]},
                                                         {"XAxisAbscissa", Am[0] / scale},
                                                         {"XAxisOrdinate", Am[1] / scale},
                                                         {"Scale", scale}};
        std::vector<int64_t> properties;
        for (const auto& [name, value] : values)
            properties.push_back(entity("IFCPROPERTYSINGLEVALUE(" + stepString(name) + ",$,IFCREAL(" +
                                        stepReal(value) + "),$)"));
        const int64_t set = entity("IFCPROPERTYSET(" + newGlobalId() + "," + ref(m_ownerHistory) +
                                   ",'ePSet_MapConversion',$," + refList(properties) + ")");
        entity("IFCRELDEFINESBYPROPERTIES(" + newGlobalId() + "," + ref(m_ownerHistory) + ",$,$,(" +
               ref(Aproject) + ")," + ref(set) + ")");
    }

    // Returns the id of the written property, or 0 if there was nothing to write, in which case
    // the caller must leave it out of its list. Value types other than 0 to 3 are taken as complex
    // properties made of nested ones.
    int64_t property(TMvxGenericObject& Aproperty, int Adepth) {
        const std::string name = stepString(attrText(Aproperty, "Name"));
        switch (Aproperty.getInt("ValueType")) {
        case 0:
            return entity("IFCPROPERTYSINGLEVALUE(" + name + ",$,IFCBOOLEAN(" +
                          (Aproperty.getInt("Bool") ? ".T." : ".F.") + "),$)");
        case 1:
            return entity("IFCPROPERTYSINGLEVALUE(" + name + ",$,IFCINTEGER(" +
                          std::to_string(Aproperty.getInt("Int32")) + "),$)");
        case 2:
            return entity("IFCPROPERTYSINGLEVALUE(" + name + ",$,IFCREAL(" +
                          stepReal(Aproperty.getDouble("Float64")) + "),$)");
        case 3: {
            const std::string value = attrText(Aproperty, "UString");
            // Labels hold at most 255 characters; longer values are texts.
            return entity("IFCPROPERTYSINGLEVALUE(" + name + ",$," +
                          (value.size() > 255 ? "IFCTEXT(" : "IFCLABEL(") + stepString(value) + "),$)");
        }
        default: {
            std::vector<int64_t> parts;
            // The limit also ends a property that contains itself. Top-level properties have depth
            // 0; a complex one at depth 8 reads no parts, returns 0 and drops out of its parent,
            // which may in turn become empty and drop out too.
            if (Adepth < 8)
                for (int64_t part : Aproperty.children("Property"))
                    if (auto p = genericOf(part))
                        parts.push_back(property(*p, Adepth + 1));
            // A complex property needs at least one part.
            if (parts.empty())
                return 0;
            // The name is written twice because a complex property also requires a usage name.
            return entity("IFCCOMPLEXPROPERTY(" + name + ",$," + name + "," + refList(parts) + ")");
        }
        }
    }

    void propertySets(TMvxGenericObject& Aobject, int64_t Aentity) {
        for (int64_t setRef : Aobject.children("PropertySet")) {
            auto set = genericOf(setRef);
            if (!set)
                continue;
            // In the loop below the local variable hides the method of the same name, hence the
            // call through this->.
            std::vector<int64_t> properties;
            for (int64_t p : set->children("Property"))
                if (auto property = genericOf(p))
                    if (const int64_t id = this->property(*property, 0))
                        properties.push_back(id);
            // A property set needs at least one property.
            if (properties.empty())
                continue;
            // The set keeps its own id on first use. A set shared by several objects is written
            // again for each of them, and globalId() then gives the later copies new ids.
            const int64_t id =
                entity("IFCPROPERTYSET(" + globalId(attrGuid(*set, "ID")) + "," + ref(m_ownerHistory) + "," +
                       optionalText(attrText(*set, "Name")) + ",$," + refList(properties) + ")");
            entity("IFCRELDEFINESBYPROPERTIES(" + newGlobalId() + "," + ref(m_ownerHistory) + ",$,$,(" +
                   ref(Aentity) + ")," + ref(id) + ")");
        }
    }

    // The style item of a material, shared by all segments that use it.
    int64_t style(int64_t Amaterial) {
        auto material = genericOf(Amaterial);
        if (!material)
            return 0;
        // Looked up by object address rather than by the reference passed in, so different
        // references that lead to the same material object find one style.
        const auto known = m_styles.find(material.get());
        if (known != m_styles.end())
            return known->second;
        // The reference from getRef is released once the components are read. Without a colour the
        // material becomes an opaque light grey, 0.8 in each channel.
        const int64_t colourRef = material->getRef("SolidColor");
        const double r = colourRef ? color4GetRed(colourRef) : 0.8,
                     g = colourRef ? color4GetGreen(colourRef) : 0.8,
                     b = colourRef ? color4GetBlue(colourRef) : 0.8,
                     a = colourRef ? color4GetAlpha(colourRef) : 1.0;
        mvx_Release(colourRef);
        const int64_t colour =
            entity("IFCCOLOURRGB($," + stepReal(std::clamp(r, 0.0, 1.0)) + "," +
                   stepReal(std::clamp(g, 0.0, 1.0)) + "," + stepReal(std::clamp(b, 0.0, 1.0)) + ")");
        // IFC stores transparency, the complement of alpha: an alpha of 0.25 is written as 0.75,
        // and an opaque colour as 0. The clamps keep the values within the 0 to 1 that IFC allows.
        const int64_t rendering =
            entity("IFCSURFACESTYLERENDERING(" + ref(colour) + "," + stepReal(1.0 - std::clamp(a, 0.0, 1.0)) +
                   ",$,$,$,$,$,$,.NOTDEFINED.)");
        const int64_t surface = entity("IFCSURFACESTYLE(" + optionalText(attrText(*material, "Name")) +
                                       ",.BOTH.,(" + ref(rendering) + "))");
        // IFC2X3 requires a style assignment between the styled item and the surface style,
        // whereas IFC4 can refer to the surface style directly.
        const int64_t styleId =
            m_ifc4 ? surface : entity("IFCPRESENTATIONSTYLEASSIGNMENT((" + ref(surface) + "))");
        return m_styles[material.get()] = styleId;
    }

    // One segment in the file's coordinates: its points once each, its triangles as faces.
    // Returns the item and whether its mesh is closed.
    std::pair<int64_t, bool> segment(const TIfcMesh& Amesh, const TIfcMatrix& Am) {
        // Welding maps each distinct position to one index and compares the coordinates exactly,
        // with no tolerance. It has to happen for the closedness test to work: meshes often repeat
        // a corner for each face, and unwelded neighbours would share no edge.
        std::map<std::array<double, 3>, int32_t> weld;
        std::vector<int32_t> index(Amesh.points.size());
        std::vector<int64_t> pointIds;
        for (size_t i = 0; i < Amesh.points.size(); ++i) {
            const MvxPoint3 p = applyMatrix(Am, Amesh.points[i]);
            // The candidate index is the current size of pointIds, which is where the new point
            // lands if the insertion succeeds. If the position is already known, emplace leaves
            // the map alone and returns the earlier entry.
            const auto [it, added] =
                weld.emplace(std::array<double, 3>{p.x, p.y, p.z}, int32_t(pointIds.size()));
            if (added)
                pointIds.push_back(entity("IFCCARTESIANPOINT((" + stepReal(p.x) + "," + stepReal(p.y) + "," +
                                          stepReal(p.z) + "))"));
            index[i] = it->second;
        }
        std::vector<int64_t> faces;
        // Edges are stored with their direction, and in a multiset so that one walked twice the
        // same way can be counted.
        std::multiset<std::pair<int32_t, int32_t>> edges;
        for (const auto& t : Amesh.triangles) {
            const int32_t a = index[size_t(t[0])], b = index[size_t(t[1])], c = index[size_t(t[2])];
            // A triangle that welding made degenerate has no face.
            if (a == b || b == c || a == c)
                continue;
            edges.insert({a, b}), edges.insert({b, c}), edges.insert({c, a});
            const int64_t loop = entity("IFCPOLYLOOP((" + ref(pointIds[size_t(a)]) + "," +
                                        ref(pointIds[size_t(b)]) + "," + ref(pointIds[size_t(c)]) + "))");
            const int64_t bound = entity("IFCFACEOUTERBOUND(" + ref(loop) + ",.T.)");
            faces.push_back(entity("IFCFACE((" + ref(bound) + "))"));
        }
        if (faces.empty())
            return {0, false};
        // Closed: every edge is walked once each way.
        bool closed = true;
        // Two triangles (0,1,2) and (0,2,3) share 2-0 and 0-2, but 0-1 has no 1-0, so they form an
        // open sheet; a tetrahedron's 12 directed edges all pair up. An edge used twice in the
        // same direction, as when a neighbour is wound the other way, also makes the mesh count as
        // open.
        for (const auto& [a, b] : edges)
            closed = closed && edges.count({a, b}) == 1 && edges.count({b, a}) == 1;
        if (closed)
            return {entity("IFCFACETEDBREP(" + ref(entity("IFCCLOSEDSHELL(" + refList(faces) + ")")) + ")"),
                    true};
        return {entity("IFCSHELLBASEDSURFACEMODEL((" + ref(entity("IFCOPENSHELL(" + refList(faces) + ")")) +
                       "))"),
                false};
    }

    // The shape of an object (0 without geometry).
    int64_t shape(TMvxGenericObject& Aobject, std::vector<int64_t>& Arepresentations) {
        // Solids and surfaces are kept apart because a representation declares one type for all
        // its items. An object with both gets two body representations in one product shape, and
        // Arepresentations hands their ids back to product() for the layers.
        std::vector<int64_t> breps, surfaces;
        for (int64_t representationRef : Aobject.children("Representation")) {
            auto representation = ifcRepresentationOf(representationRef);
            if (!representation)
                continue;
            for (const auto& s : representation->segments()) {
                auto geometry = ifcGeometryOf(s.geometry);
                const auto [item, closed] = segment(*geometry->m_mesh, s.localToGlobal);
                if (!item)
                    continue;
                (closed ? breps : surfaces).push_back(item);
                const int64_t material = geometry->getRef("Material");
                // The style is attached to the segment's item, not to the object, so segments of
                // one object can differ in colour. Without a material style() returns 0 and the
                // item stays unstyled.
                if (const int64_t styleId = style(material))
                    entity("IFCSTYLEDITEM(" + ref(item) + ",(" + ref(styleId) + "),$)");
                mvx_Release(material);
            }
        }
        if (!breps.empty())
            Arepresentations.push_back(entity("IFCSHAPEREPRESENTATION(" + ref(m_context) + ",'Body','Brep'," +
                                              refList(breps) + ")"));
        if (!surfaces.empty())
            Arepresentations.push_back(entity("IFCSHAPEREPRESENTATION(" + ref(m_context) +
                                              ",'Body','SurfaceModel'," + refList(surfaces) + ")"));
        if (Arepresentations.empty())
            return 0;
        return entity("IFCPRODUCTDEFINITIONSHAPE($,$," + refList(Arepresentations) + ")");
    }

    // The children of Aobject, those of a project among them in its place: the file has one
    // project, the model's root (a model read from IFC holds the project it was read from).
    std::vector<std::shared_ptr<TMvxGenericObject>> childObjects(TMvxGenericObject& Aobject, int Adepth) {
        // A nested project vanishes from the tree and its children move up one level, in order.
        // The depth limit stops projects that contain one another from recursing without end.
        std::vector<std::shared_ptr<TMvxGenericObject>> out;
        for (int64_t childRef : Aobject.children("Child")) {
            auto child = genericOf(childRef);
            if (!child)
                continue;
            if (attrText(*child, "ObjectType") != "IfcProject") {
                out.push_back(std::move(child));
            } else if (Adepth < kMaxTreeDepth) {
                auto inner = childObjects(*child, Adepth + 1);
                out.insert(out.end(), inner.begin(), inner.end());
            }
        }
        return out;
    }

    // Writes the children of Aobject below the entity Aparent.
    void children(TMvxGenericObject& Aobject, int64_t Aparent, TEntityKind AparentKind, int Adepth) {
        if (Adepth > kMaxTreeDepth)
            return;
        std::vector<int64_t> aggregated, contained;
        for (const auto& child : childObjects(Aobject, Adepth)) {
            // The object is marked before product() descends into it, so a cycle that leads back
            // to it ends here too.
            if (!m_written.insert(child.get()).second)
                continue; // an object is written once, even when a tree holds it twice
            // By the time this returns, the child and its whole subtree are in the file; only the
            // relation to the parent is still to be written.
            const auto [id, kind] = product(*child, Adepth);
            // An opening cuts its parent only when that parent is an element; elsewhere it is
            // handled like any other building part. Anything non-spatial below a spatial parent is
            // contained, and the rest is aggregated, for example a storey in a building or a plate
            // within a wall.
            if (kind == OPENING && AparentKind == ELEMENT)
                entity("IFCRELVOIDSELEMENT(" + newGlobalId() + "," + ref(m_ownerHistory) + ",$,$," +
                       ref(Aparent) + "," + ref(id) + ")");
            else
                (AparentKind == SPATIAL && kind != SPATIAL ? contained : aggregated).push_back(id);
        }
        if (!aggregated.empty())
            entity("IFCRELAGGREGATES(" + newGlobalId() + "," + ref(m_ownerHistory) + ",$,$," + ref(Aparent) +
                   "," + refList(aggregated) + ")");
        if (!contained.empty())
            entity("IFCRELCONTAINEDINSPATIALSTRUCTURE(" + newGlobalId() + "," + ref(m_ownerHistory) +
                   ",$,$," + refList(contained) + "," + ref(Aparent) + ")");
    }

    std::pair<int64_t, TEntityKind> product(TMvxGenericObject& Aobject, int Adepth) {
        const std::string objectType = attrText(Aobject, "ObjectType");
        const TEntityInfo& info = entityOf(objectType);
        // Differs only when entityOf() fell back to the last row. An "IfcDoor" is thus written as
        // IFCBUILDINGELEMENTPROXY with 'IfcDoor' as its object type, while a genuine proxy leaves
        // that attribute unset.
        const bool proxy = objectType != info.type;
        std::vector<int64_t> representations;
        const int64_t shapeId = shape(Aobject, representations);
        // Each object gets an identity placement that is not relative to its parent, because
        // segment() has already moved the points into the file's coordinates. A parent's placement
        // on top would shift the geometry a second time.
        const int64_t placement = entity("IFCLOCALPLACEMENT($," + ref(m_origin) + ")");
        std::string text = "IFC" + upper(info.type).substr(3) + "(" + globalId(attrGuid(Aobject, "Guid")) +
                           "," + ref(m_ownerHistory) + "," + optionalText(attrText(Aobject, "Name")) + ",$," +
                           (proxy ? optionalText(objectType) : "$") + "," + ref(placement) + "," +
                           (shapeId ? ref(shapeId) : "$");
        // Seven attributes are in the text so far, and the loop fills up to the count the schema
        // demands, as STEP attributes go by position. Index 8 of a spatial element is its
        // composition type, so a storey with 10 attributes ends in ",$,.ELEMENT.,$" and an IFC2X3
        // wall with 8 in a single ",$".
        const int count = m_ifc4 ? info.args4 : info.args2x3;
        for (int i = 7; i < count; ++i)
            text += info.kind == SPATIAL && i == 8 ? ",.ELEMENT." : ",$";
        const int64_t id = entity(text + ")");
        // Layers list representations, not objects, so an object with no geometry adds nothing and
        // creates no layer entry.
        for (int64_t layer : Aobject.children("Layer"))
            for (int64_t representation : representations)
                m_layerItems[layer].push_back(representation);
        if (const int64_t material = Aobject.getRef("ObjectMaterial")) {
            const int64_t m = entity("IFCMATERIAL(" + stepString(attrText(*genericOf(material), "Name")) +
                                     (m_ifc4 ? ",$,$)" : ")"));
            entity("IFCRELASSOCIATESMATERIAL(" + newGlobalId() + "," + ref(m_ownerHistory) + ",$,$,(" +
                   ref(id) + ")," + ref(m) + ")");
            mvx_Release(material);
        }
        // Sets and children come after the object's own line because their relations need its id.
        propertySets(Aobject, id);
        children(Aobject, id, info.kind, Adepth + 1);
        return {id, info.kind};
    }

    // Layers that hold at least one representation, in the order objects named them.
    void layers() {
        // Entries arise only when a representation is added, so no list here is empty. A layer
        // reference that yields no object still gets its assignment, under an empty name.
        for (const auto& [layerRef, items] : m_layerItems) {
            auto layer = genericOf(layerRef);
            entity("IFCPRESENTATIONLAYERASSIGNMENT(" + stepString(layer ? attrText(*layer, "Name") : "") +
                   ",$," + refList(items) + ",$)");
        }
    }

    std::ostream& m_out;
    const bool m_ifc4;
    int64_t m_next = 0;
    int64_t m_ownerHistory = 0, m_origin = 0, m_context = 0;
    // Holds the ids in their encoded text form, for objects, property sets and relations alike,
    // since uniqueness applies to the whole file.
    std::unordered_set<std::string> m_guids;
    std::unordered_set<const TMvxGenericObject*> m_written;
    // Maps a material to the id that styled items refer to: the surface style in IFC4, the style
    // assignment in IFC2X3.
    std::unordered_map<const TMvxGenericObject*, int64_t> m_styles;
    std::map<int64_t, std::vector<int64_t>> m_layerItems;
};

} // namespace

bool writeIfcFile(int64_t Aroot, const std::string& Apath, const TIfcMatrix& AprojectToWorld,
                  int32_t Aversion) {
    auto root = genericOf(Aroot);
    if (!root)
        return false;
    const std::filesystem::path target(Apath);
    // Keeping the temporary file in the target's directory keeps both on one file system, which
    // the rename below needs.
    const std::filesystem::path part = target.string() + ".part";
    {
        // Binary mode prevents line ends from being translated. The enclosing block ensures the
        // stream is gone before the rename.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) {
            logMessage(IFC_LOG_ERROR, "IFC " + Apath + ": the file cannot be created");
            return false;
        }
        TIfcWriter writer(out, Aversion);
        writer.write(*root, target.filename().string(), AprojectToWorld);
        // Closing flushes what is still buffered, so a full disk may show only now. The state must
        // therefore be tested after close(); the stream keeps any earlier write error until then
        // as well.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            logMessage(IFC_LOG_ERROR, "IFC " + Apath + ": the file could not be written completely");
            return false;
        }
    }
    std::error_code error;
    // An existing target is replaced by the rename, and until this point it has not been touched.
    // If the rename fails, the temporary file is removed and the old target is left as it was.
    std::filesystem::rename(part, target, error);
    if (error) {
        std::filesystem::remove(part, error);
        logMessage(IFC_LOG_ERROR, "IFC " + Apath + ": the written file cannot replace the target");
        return false;
    }
    return true;
}

} // namespace vx::morvex
