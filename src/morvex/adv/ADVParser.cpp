// The engine's ADV parser and the objects it hands out. Parse reads the added files in
// order and raises the handle-object event once per feature, each handler with a reference
// of its own to the object; a refused file is logged with its position and the next one is
// read. TryParse does the same and tells whether every file was read whole.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "morvex/Location.h"
#include "morvex/Log.h"
#include "morvex/Values.h"
#include "morvex/adv/ADVReader.h"
#include "morvex/catalogue/adv_services.h"
#include "morvex/catalogue/adv_tags.h"
#include "morvex/shapes/ShapeGeometry.h"

namespace vx::morvex {

namespace {

// Level of the engine log's failure messages.
constexpr int32_t LOG_FAILED = 5;
// Parsing asks hasHandlers for this name and raises the event under it, so both have to use the
// same constant.
constexpr const char* HANDLE_OBJECT = "ADVParser_HandleObjectCallback";

// One feature as a handle object. It keeps the identifier, type and attributes in m_feature, while
// the geometry lives in a handle of its own, which can outlive this object when somebody else
// holds a reference.
class TMvxADVObject : public TMvxGenericObject {
public:
    // m_geometryRef starts with the one reference that newRef gives, and the destructor returns
    // it.
    explicit TMvxADVObject(TAdvFeature&& Afeature)
        : TMvxGenericObject(MVX_CLASS_TADVObject), m_feature(std::move(Afeature)),
          m_geometryRef(newRef<TMvxShapeGeometry>()) {
        auto geometry = shapeGeometryOf(m_geometryRef);
        TAdvGeometry& parts = m_feature.geometry;
        // Rings and lines are moved rather than copied, as their corner lists can be long; the
        // source lists hold emptied vectors afterwards.
        for (auto& ring : parts.polygons2D)
            geometry->add2D(TMvxShapeGeometry::Polygon2D, std::move(ring));
        for (auto& line : parts.polylines2D)
            geometry->add2D(TMvxShapeGeometry::Polyline2D, std::move(line));
        for (auto& ring : parts.polygons3D)
            geometry->add3D(TMvxShapeGeometry::Polygon3D, std::move(ring));
        for (auto& line : parts.polylines3D)
            geometry->add3D(TMvxShapeGeometry::Polyline3D, std::move(line));
        for (const MvxPoint2& p : parts.points2D)
            geometry->addPoint(p);
        for (const MvxPoint3& p : parts.points3D)
            geometry->addPoint(p);
        // Drops the emptied lists and the copied points, so that the feature doesn't hold its
        // geometry beside the handle.
        parts = {};
    }
    // Gives back this object's own reference. One that advObjectGeometry handed out still keeps
    // the geometry alive.
    ~TMvxADVObject() override { THandleTable::instance().release(m_geometryRef); }

    TAdvFeature m_feature;
    const int64_t m_geometryRef;
};

std::shared_ptr<TMvxADVObject> advObjectOf(MvxRef Aref) {
    return THandleTable::instance().get<TMvxADVObject>(Aref, MVX_CLASS_TADVObject);
}

// The parser behind a handle: a list of files and a switch, both guarded by m_lock. The list isn't
// emptied by a run, so a second parse reads the same files again.
class TMvxADVParser : public TMvxGenericObject {
public:
    TMvxADVParser() : TMvxGenericObject(MVX_CLASS_TADVParser) {}

    void addFile(std::string Apath) {
        std::lock_guard guard(m_lock);
        m_files.push_back(std::move(Apath));
    }
    void setAllAttributes(bool Aall) {
        std::lock_guard guard(m_lock);
        m_allAttributes = Aall;
    }
    // Works on copies taken under the lock and reads after letting it go. The mutex isn't
    // recursive, so a handler that calls addFile on this thread would otherwise block for good. A
    // file added meanwhile is left for the next run.
    bool parse() const {
        std::vector<std::string> files;
        bool all = false;
        {
            std::lock_guard guard(m_lock);
            files = m_files;
            all = m_allAttributes;
        }
        bool whole = true;
        for (const std::string& file : files) {
            TAdvFault fault;
            // Without a handler the file is only checked.
            TAdvDeliver deliver;
            // Asked anew for each file, so a handler attached between two files receives the
            // features of the later one.
            if (hasHandlers(HANDLE_OBJECT))
                deliver = [this](TAdvFeature& Afeature) { this->deliver(Afeature); };
            // A refusal doesn't take back features already raised: if the fault lies in the third
            // one, the first two have reached the handlers.
            if (!readAdvFile(file, all, deliver, fault)) {
                whole = false;
                logMessage(LOG_FAILED, "ADV parser: \"" + file + "\", line " + std::to_string(fault.line) +
                                           ", column " + std::to_string(fault.column) + ": " + fault.why +
                                           ".");
            }
        }
        return whole;
    }

private:
    // Moves the feature out of the reader's record into a new object and holds one reference for
    // the length of the event.
    void deliver(TAdvFeature& Afeature) const {
        const int64_t object =
            THandleTable::instance().add(std::make_shared<TMvxADVObject>(std::move(Afeature)));
        // The function given to raise adds a reference before it returns the handle, so a handler
        // can release its own without ending the object for the next.
        raise(HANDLE_OBJECT, [object] {
            THandleTable::instance().addRef(object);
            return object;
        });
        // Returns the reference that add gave; the object lives on if a handler kept its own.
        THandleTable::instance().release(object);
    }

    mutable std::mutex m_lock;
    std::vector<std::string> m_files;
    bool m_allAttributes = false;
};

// A generic object of another kind fails the cast and gives null.
std::shared_ptr<TMvxADVParser> advParserOf(MvxRef Aref) {
    return std::dynamic_pointer_cast<TMvxADVParser>(genericOf(Aref));
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeADVParser() {
    return std::make_shared<TMvxADVParser>();
}

// A path that resolves to nothing is left out silently and so doesn't count as a failed file
// later.
void advParserAddFile(MvxRef Aself, MvxRef AgmlFile) {
    const std::string path = resolvedPathOf(AgmlFile);
    if (auto self = advParserOf(Aself); self && !path.empty())
        self->addFile(path);
}

void advParserSetParseAllAttributes(MvxRef Aself, int32_t AallAttributes) {
    if (auto self = advParserOf(Aself))
        self->setAllAttributes(AallAttributes != 0);
}

// The result is dropped; failures show in the log.
void advParserParse(MvxRef Aself) {
    if (auto self = advParserOf(Aself))
        self->parse();
}

// With no file added the answer is 1, since nothing was refused; a handle that is no parser gives
// 0.
int32_t advParserTryParse(MvxRef Aself) {
    auto self = advParserOf(Aself);
    return self && self->parse() ? 1 : 0;
}

// A foreign handle still yields a new GUID handle, holding GUID_NULL. The bytes are copied, so the
// local may go.
MvxRef advObjectID(MvxRef Aself) {
    auto self = advObjectOf(Aself);
    const TGUID id = self ? self->m_feature.id : GUID_NULL;
    return mvx_Guid_Create(&id);
}

MvxRef advObjectType(MvxRef Aself) {
    auto self = advObjectOf(Aself);
    return newText16(self ? self->m_feature.type : "");
}

// The plan view of the box: heights are dropped and the state is carried over, so an empty
// geometry stays marked empty. A foreign handle gives a zeroed box with state 0.
MvxRef advObjectBBox2D(MvxRef Aself) {
    MvxBox2 plan{};
    if (auto self = advObjectOf(Aself)) {
        if (auto geometry = shapeGeometryOf(self->m_geometryRef)) {
            const MvxBox3 box = geometry->box();
            plan = MvxBox2{box.minX, box.maxX, box.minY, box.maxY, box.state};
        }
    }
    const MvxRef handle = mvx_Box2_Create();
    mvx_Box2_Fill(handle, &plan);
    return handle;
}

MvxRef advObjectGeometry(MvxRef Aself) {
    auto self = advObjectOf(Aself);
    if (!self)
        return 0;
    // The caller gets a reference of its own and has to release it; without this line its release
    // would take the object's reference away.
    THandleTable::instance().addRef(self->m_geometryRef);
    return self->m_geometryRef;
}

// Texts and numbers are counted and indexed separately: with text A, number B and text C, C is
// text 1 and B is number 0.
int32_t advObjectNumStringAttributes(MvxRef Aself) {
    auto self = advObjectOf(Aself);
    return self ? static_cast<int32_t>(self->m_feature.texts.size()) : 0;
}

void advObjectStringAttributeAt(MvxRef Aself, MvxRef* AaimName, MvxRef* AaimValue, int32_t Aindex) {
    auto self = advObjectOf(Aself);
    // A bad index or handle leaves both slots as they were.
    if (!self || Aindex < 0 || Aindex >= static_cast<int32_t>(self->m_feature.texts.size()))
        return;
    const auto& [name, value] = self->m_feature.texts[Aindex];
    replaceSlot(AaimName, newText16(name));
    replaceSlot(AaimValue, newText16(value));
}

int32_t advObjectNumInt32Attributes(MvxRef Aself) {
    auto self = advObjectOf(Aself);
    return self ? static_cast<int32_t>(self->m_feature.ints.size()) : 0;
}

void advObjectInt32AttributeAt(MvxRef Aself, MvxRef* AaimName, int32_t* AaimValue, int32_t Aindex) {
    auto self = advObjectOf(Aself);
    // A null target for the number also leaves the name slot unwritten.
    if (!self || !AaimValue || Aindex < 0 || Aindex >= static_cast<int32_t>(self->m_feature.ints.size()))
        return;
    const auto& [name, value] = self->m_feature.ints[Aindex];
    replaceSlot(AaimName, newText16(name));
    *AaimValue = value;
}

} // namespace vx::morvex
