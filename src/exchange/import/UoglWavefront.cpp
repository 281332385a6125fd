/*
 * Reads Wavefront text, including extra keywords for parents, references, matrices and mappings,
 * and builds meshes, placements and bounds from it. One pass of the reader fills a vertex table
 * and a texture coordinate table shared by all contents, a material library, and per content a
 * list of face groups with one material each. After the pass, referenced contents are marked as
 * prototypes and texture names are anchored to a folder. Mesh building comes after that and reuses
 * one index buffer, so objects are built one after another. Table indices count from 1, and 0
 * stands for none.
 */
#include "exchange/import/UoglWavefront.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <utility>

#include "core/UCharSet.h"
#include "core/UDBSort.h"
#include "core/UEncodingEncoder.h"
#include "core/UParser.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "engine/binding/polygons.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglMatlib.h"
#include "scene/objects/UoglObject.h"

namespace vx {

namespace {

constexpr int32_t DELIMITER_BLANK = 3;
constexpr int32_t DELIMITER_COLON = 5;
// Texture coordinates closer than this share a mesh vertex.
constexpr double UV_EPS = 1e-8;
// A mapping scale below this keeps the group's factor.
constexpr double MIN_MAP_SCALE = 1e-8;

void logWarning(const std::string& Atext) {
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addWarning(Atext);
}

void logError(const std::string& Atext) {
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addError(Atext);
}

// Trimmed decimal or "$"-hexadecimal integer; 0 when invalid.
int64_t idOf(std::string_view Atext) {
    Atext = trimView(Atext);
    int64_t value = 0;
    int base = 10;
    if (!Atext.empty() && Atext.front() == '$') {
        Atext.remove_prefix(1);
        base = 16;
    }
    const char* end = Atext.data() + Atext.size();
    const auto [ptr, ec] = std::from_chars(Atext.data(), end, value, base);
    // The whole text has to be a number: "12" gives 12 and "$1F" gives 31, while "12a", an empty
    // text or a value too large for 64 bits gives 0.
    return (ec == std::errc() && ptr == end && !Atext.empty()) ? value : 0;
}

std::string unquoted(std::string_view Atext) {
    std::string text(Atext);
    stripQuotes(text, '"');
    return text;
}

// A number of the file that no mesh or matrix can hold: they keep single precision, and a
// value beyond it would turn into infinities and undefined comparisons while building.
struct TNumberOutOfRange {};

double checkedNumber(double Avalue) {
    // The test is negated so that NaN, which fails every comparison, is rejected too. A value such
    // as 1e39 throws, as single precision ends near 3.4e38.
    if (!(std::abs(Avalue) <= std::numeric_limits<float>::max()))
        throw TNumberOutOfRange{};
    return Avalue;
}

using TFaceTriangle = std::array<size_t, 3>;

// Whether the fan from the first corner covers the face exactly: seen along the face's
// normal it turns one way only and goes round once. A face whose points are not all read
// yet, or that has no area, keeps the fan, as nothing better can be made of it.
bool fanCoversFace(const TDBFloat3d& Apoints, const std::vector<ToglWavefrontCorner>& Acorners) {
    const size_t n = Acorners.size();
    std::vector<TFloat3d> p(n);
    for (size_t i = 0; i < n; ++i) {
        if (Acorners[i].v < 1 || Acorners[i].v > Apoints.maxind())
            return true;
        p[i] = *Apoints.getItemData(Acorners[i].v);
    }
    std::array<double, 3> normal{};
    // Newell's sum over the edges gives a normal that also works for concave or slightly bent
    // faces, with a length of twice the area. The square (0,0), (1,0), (1,1), (0,1) at z = 0 gets
    // 2 from its third edge and 0 from the others, so the normal is (0, 0, 2).
    for (size_t i = 0; i < n; ++i) {
        const TFloat3d& a = p[i];
        const TFloat3d& b = p[(i + 1) % n];
        normal[0] += (a.y - b.y) * (a.z + b.z);
        normal[1] += (a.z - b.z) * (a.x + b.x);
        normal[2] += (a.x - b.x) * (a.y + b.y);
    }
    // Seen along the largest component of the normal, counter-clockwise is the face's turn.
    const size_t axis = static_cast<size_t>(
        std::max_element(normal.begin(), normal.end(),
                         [](double Aa, double Ab) { return std::abs(Aa) < std::abs(Ab); }) -
        normal.begin());
    if (!(std::abs(normal[axis]) > 0))
        return true;
    const double turn = normal[axis] > 0 ? 1.0 : -1.0;
    auto plan = [axis](const TFloat3d& Ap) {
        const std::array<double, 3> c{Ap.x, Ap.y, Ap.z};
        // The two remaining axes are taken in cyclic order, which keeps the sense of rotation: for
        // axis 1 the plan is (z, x), not (x, z). Swapping them would turn every angle's sign
        // round.
        return TFloat2d{c[(axis + 1) % 3], c[(axis + 2) % 3]};
    };
    double total = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const TFloat2d a = plan(p[i]);
        const TFloat2d b = plan(p[(i + 1) % n]);
        const TFloat2d c = plan(p[(i + 2) % n]);
        const double ex = b.x - a.x, ey = b.y - a.y, fx = c.x - b.x, fy = c.y - b.y;
        // Two equal neighbouring corners leave an edge without direction, so no turn can be
        // measured and the face goes to the tessellator.
        if ((ex == 0 && ey == 0) || (fx == 0 && fy == 0))
            return false;
        // The signed turn from one edge to the next, from their cross and dot products. A negative
        // turn means a concave corner; the small allowance lets corners on a straight line pass
        // despite rounding.
        const double angle = std::atan2(turn * (ex * fy - ey * fx), ex * fx + ey * fy);
        if (angle < -1e-12)
            return false;
        total += angle;
    }
    // One round adds up to a full circle: a square has four turns of 90 degrees. A five-pointed
    // star also turns one way only, but its turns add up to two circles, so it is refused here.
    return std::abs(total - 2 * M_PI) < 1e-6;
}

// The engine's tessellation of a face that a fan would not cover, as triangles of its
// corners (0-based), turned as the face turns. Points the tessellator makes where edges
// meet are taken as the corner at their place; a face that crosses itself elsewhere gives
// no triangles.
std::vector<TFaceTriangle> tessellatedFace(const TDBFloat3d& Apoints,
                                           const std::vector<ToglWavefrontCorner>& Acorners) {
    const int32_t n = static_cast<int32_t>(Acorners.size());
    auto polygon = TPolygon3D::Factory::Get(n);
    auto tesselator = TPolygon3DTesselator::Factory::Get();
    // An empty result is no error for the caller, which then falls back to the plain fan.
    if (!polygon || !tesselator)
        return {};
    TBBox3d box;
    for (int32_t i = 0; i < n; ++i) {
        // The index needs no check here: the face arrives only after fanCoversFace returned false,
        // and that function returns true as soon as one corner is out of range.
        const TFloat3d& p = *Apoints.getItemData(Acorners[static_cast<size_t>(i)].v);
        polygon->Add(p);
        i == 0 ? box.init(p) : box.add(p);
    }
    tesselator->AddPolygon(polygon.get());
    if (!tesselator->Triangulate())
        return {};
    // The tolerance grows with the face, so large coordinates with coarser rounding still match.
    // With diameters that add up to 20 it is 2.1e-8.
    const double tolerance = 1e-9 * (1.0 + box.diamX() + box.diamY() + box.diamZ());
    auto cornerOf = [&](int32_t Apoint) -> int32_t {
        // Numbers below n are the polygon's own points in the order they were added, so they are
        // corner indices already. Higher numbers are points the tessellator made.
        if (Apoint < n)
            return Apoint;
        const TFloat3d p = tesselator->GetPointAt(Apoint);
        for (int32_t i = 0; i < n; ++i) {
            const TFloat3d& q = *Apoints.getItemData(Acorners[static_cast<size_t>(i)].v);
            if (std::abs(p.x - q.x) + std::abs(p.y - q.y) + std::abs(p.z - q.z) <= tolerance)
                return i;
        }
        return -1;
    };
    std::vector<TFaceTriangle> triangles;
    for (int32_t t = 0; t < tesselator->GetNumTriangles(); ++t) {
        int32_t a = 0, b = 0, c = 0;
        tesselator->GetTriangleAt(a, b, c, t);
        const std::array<int32_t, 3> corner{cornerOf(a), cornerOf(b), cornerOf(c)};
        // Triangles can only refer to corners of the file, so one point without a matching corner
        // makes the whole result unusable; a partial list would leave holes in the face.
        if (corner[0] < 0 || corner[1] < 0 || corner[2] < 0)
            return {};
        // The sweep may close a run of corners on one line with a triangle of no area.
        const TFloat3d& pa = *Apoints.getItemData(Acorners[static_cast<size_t>(corner[0])].v);
        const TFloat3d& pb = *Apoints.getItemData(Acorners[static_cast<size_t>(corner[1])].v);
        const TFloat3d& pc = *Apoints.getItemData(Acorners[static_cast<size_t>(corner[2])].v);
        const double ux = pb.x - pa.x, uy = pb.y - pa.y, uz = pb.z - pa.z;
        const double wx = pc.x - pa.x, wy = pc.y - pa.y, wz = pc.z - pa.z;
        // The cross product is a product of two lengths, hence the squared tolerance. If every
        // triangle is skipped, the list is empty and the caller uses the fan.
        if (std::abs(uy * wz - uz * wy) + std::abs(uz * wx - ux * wz) + std::abs(ux * wy - uy * wx) <=
            tolerance * tolerance)
            continue;
        triangles.push_back(
            {static_cast<size_t>(corner[0]), static_cast<size_t>(corner[1]), static_cast<size_t>(corner[2])});
    }
    return triangles;
}

} // namespace

VX_REGISTER_CLASS(ToglTexCoords, TDBFloat2d)
VX_REGISTER_CLASS(ToglWavefrontGeometry, TDBAbstract)
VX_REGISTER_CLASS(ToglWavefrontFaces, TDBAbstract)
VX_REGISTER_ABSTRACT_CLASS(ToglWavefrontContent, TObject)
VX_REGISTER_CLASS(ToglWavefrontContentsWay, TDBAbstract)
VX_REGISTER_CLASS(ToglWavefrontContents, TDBObjectBase)
VX_REGISTER_ABSTRACT_CLASS(ToglWavefront, TObject)

void ToglTexCoords::getUV(int32_t Aind, double& uu, double& vv) const {
    const TFloat2d& uv = *getItemData(Aind);
    uu = uv.x;
    // The flip is applied on reading and the stored pair stays as it is, so changing the flag
    // affects all coordinates at once. A stored v of 0.25 is returned as 0.75.
    vv = m_invertV ? 1.0 - uv.y : uv.y;
}

ToglWavefrontFaces::~ToglWavefrontFaces() {
    // The items are released here because virtual calls made from a base destructor no longer
    // reach this class's resetItem.
    reset();
}

// A group owns its copy of the material name and its geometry, so both are freed with it.
void ToglWavefrontFaces::resetItem(void* Aitem) {
    auto* item = static_cast<ToglWavefrontFaceData*>(Aitem);
    freeTextCopy(item->material);
    delete item->geometry;
    item->geometry = nullptr;
}

int32_t ToglWavefrontFaces::add(std::string_view Amaterial) {
    // The record itself is only a local carrier: the name copy and the geometry pass to the list,
    // and resetItem frees them later.
    ToglWavefrontFaceData item{newTextCopy(Amaterial), 0, TFloat2d{}, TFloat2d{},
                               new ToglWavefrontGeometry(256)};
    return addItem(&item);
}

// Splits "wall:12" into the name "wall" and the id 12. A missing, invalid or non-positive id is
// replaced by the next automatic one, counted down through the caller's counter: -1, -2 and so on.
// Automatic ids are therefore negative and cannot collide with the positive ids of the file, and
// no content has the id 0.
ToglWavefrontContent::ToglWavefrontContent(std::string_view AnameId, int64_t& automaticObjectId) {
    m_name = getTokenQuoted(AnameId, 0, DELIMITER_COLON);
    const int64_t id = idOf(getTokenQuoted(AnameId, 1, DELIMITER_COLON));
    m_id = id > 0 ? id : --automaticObjectId;
    TMatrixHelper::ident(m_matrix);
}

ToglWavefrontContent::~ToglWavefrontContent() = default;

void ToglWavefrontContent::setParent(std::string_view Aid) {
    // An unreadable id becomes 0, which no content carries, so the lookup of the parent then finds
    // none.
    m_parent = idOf(Aid);
}

void ToglWavefrontContent::setReference(std::string_view Aid) {
    m_reference = idOf(Aid);
}

ToglWavefrontFaces& ToglWavefrontContent::getFaces() {
    // The list is created at the first face or mapping, so a content without either keeps a null
    // list, and readers such as getBounding test for that.
    if (!m_faces)
        m_faces = std::make_unique<ToglWavefrontFaces>(16);
    return *m_faces;
}

std::string ToglWavefrontContent::getContentName(bool AtrimPath) const {
    if (!AtrimPath)
        return m_name;
    // The number of separators is also the index of the last part: "house roof tile" has two, so
    // part 2, "tile", is returned.
    return getTokenQuoted(m_name, countDelimiterUnquoted(m_name, DELIMITER_BLANK), DELIMITER_BLANK);
}

std::string ToglWavefrontContent::getContentPath() const {
    // Joins every part but the last, so "house roof tile" gives "house roof" and a name of one
    // part gives an empty path.
    const int count = countDelimiterUnquoted(m_name, DELIMITER_BLANK);
    std::string path;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            path += ' ';
        path += getTokenQuoted(m_name, i, DELIMITER_BLANK);
    }
    return path;
}

std::string ToglWavefrontContent::trimParameters(std::string_view Aname) {
    // Without an '@' the search yields npos and substr keeps the whole text. "door@w=90" is cut to
    // "door", and trimToParameters returns the other piece, "@w=90", with its '@'.
    return std::string(Aname.substr(0, Aname.find('@')));
}

std::string ToglWavefrontContent::trimToParameters(std::string_view Aname) {
    const size_t at = Aname.find('@');
    return at == std::string_view::npos ? std::string() : std::string(Aname.substr(at));
}

std::string ToglWavefrontContent::makeSubName(std::string_view Aname) {
    std::string name = unquoted(trimView(Aname));
    // Quotes are taken off a second time because cutting at '@' can leave a name that was quoted
    // on its own, inside or before the parameters.
    name = unquoted(trimParameters(name));
    return std::string(trimView(name));
}

ToglWavefrontContentsWay::~ToglWavefrontContentsWay() {
    reset();
}

void ToglWavefrontContentsWay::resetItem(void* Aitem) {
    // Only the name copy is owned; the content pointer is borrowed from the contents list and may
    // be null.
    freeTextCopy(static_cast<ToglWavefrontContentsWayData*>(Aitem)->name);
}

int32_t ToglWavefrontContentsWay::add(std::string_view Aname, ToglWavefrontContent* Acontent) {
    ToglWavefrontContentsWayData item{newTextCopy(Aname), Acontent};
    return addItem(&item);
}

// Looks through the list in order, so with duplicate ids the first content wins. markPrototypes
// keeps the same rule, and the two have to agree on which content a reference means.
ToglWavefrontContent* ToglWavefrontContents::search(int64_t Aid) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getContent(i)->id() == Aid)
            return getContent(i);
    return nullptr;
}

ToglWavefrontContent* ToglWavefrontContents::search(std::string_view Aname) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getContent(i)->name() == Aname)
            return getContent(i);
    return nullptr;
}

ToglWavefrontContent* ToglWavefrontContents::getParent(const ToglWavefrontContent& Acontent) const {
    return search(Acontent.parent());
}

// Groups the list indices by parent id, in list order, with contents that have no parent under 0.
// Building it once spares the walk a scan of the whole list for every content.
ToglWavefrontContents::TChildIndex ToglWavefrontContents::childIndex() const {
    TChildIndex children;
    for (int32_t i = 1; i <= maxind(); ++i)
        children[getContent(i)->parent()].push_back(i);
    return children;
}

// Visits the nearest contents that are not null at or below Aind. Such a content ends its branch;
// only a null one passes the walk on to its children. The explicit stack keeps deep trees from
// exhausting the call stack, and the visited marks stop parent cycles. The marks need maxind + 1
// entries, because indices start at 1.
void ToglWavefrontContents::walk(int32_t Aind, const TChildIndex& Achildren, std::vector<char>& visited,
                                 const std::function<void(ToglWavefrontContent&)>& Avisit) const {
    std::vector<int32_t> stack{Aind};
    while (!stack.empty()) {
        const int32_t ind = stack.back();
        stack.pop_back();
        if (ind <= 0 || visited[static_cast<size_t>(ind)])
            continue;
        visited[static_cast<size_t>(ind)] = 1;
        ToglWavefrontContent& content = *getContent(ind);
        if (!content.isNull()) {
            Avisit(content);
            continue;
        }
        // Pushed backwards, so that the children come off the stack in list order.
        if (const auto found = Achildren.find(content.id()); found != Achildren.end())
            stack.insert(stack.end(), found->second.rbegin(), found->second.rend());
    }
}

void ToglWavefrontContents::markPrototypes() {
    const TChildIndex children = childIndex();
    std::unordered_map<int64_t, int32_t> firstOfId;
    // try_emplace leaves an existing entry alone, so the first content of a duplicated id is kept,
    // as in search.
    for (int32_t i = 1; i <= maxind(); ++i)
        firstOfId.try_emplace(getContent(i)->id(), i);
    // One set of marks serves all references: a prototype placed a thousand times is walked once,
    // not a thousand times.
    std::vector<char> visited(static_cast<size_t>(maxind()) + 1, 0);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglWavefrontContent& content = *getContent(i);
        if (!content.isReference())
            continue;
        // A reference to an id that does not occur marks nothing.
        if (const auto target = firstOfId.find(content.reference()); target != firstOfId.end())
            walk(target->second, children, visited,
                 [](ToglWavefrontContent& Amarked) { Amarked.setPrototype(true); });
    }
}

// Pairs each part of the name with the content it stands for, from the last part to the first. For
// "a b c" the part "c" gets the content itself, "b" its parent and "a" the parent of that. Where
// there is no parent link, a content named like the path, here "a b", takes its place.
void ToglWavefrontContents::getWay(ToglWavefrontContent& Acontent, ToglWavefrontContentsWay& way) const {
    const std::string& name = Acontent.name();
    ToglWavefrontContent* current = &Acontent;
    // Parent links may form cycles: a content stands for at most one token.
    for (int k = countDelimiterUnquoted(name, DELIMITER_BLANK); k >= 0; --k) {
        way.add(getTokenQuoted(name, k, DELIMITER_BLANK), current);
        // Once the chain has ended, the remaining parts are still recorded, each with a null
        // content, so the way has one entry per part.
        if (!current)
            continue;
        ToglWavefrontContent* next = getParent(*current);
        if (!next)
            next = search(current->getContentPath());
        // A content that is already on the way would close a cycle, so it is dropped and the chain
        // ends.
        for (int32_t i = 1; next && i <= way.maxind(); ++i)
            if (way.getItemData(i).content == next)
                next = nullptr;
        current = next;
    }
}

// The vertex number has to be the first key, as search does a binary search on it alone. Stability
// keeps entries of earlier groups ahead of equal new ones, so a pair that already has a mesh
// vertex is found first.
void ToglWavefrontObjectIndexBuffer::sort() {
    std::stable_sort(m_items.begin(), m_items.end(), [](const auto& Aa, const auto& Ab) {
        if (Aa.vert != Ab.vert)
            return Aa.vert < Ab.vert;
        if (Aa.tu != Ab.tu)
            return Aa.tu < Ab.tu;
        return Aa.tv < Ab.tv;
    });
}

// Jumps to the first entry of the vertex and then compares coordinates one by one. The first entry
// within the tolerance is returned, so u values 1e-9 apart end at the same entry and share a mesh
// vertex. The pointer leads into the buffer, which lets the caller store the new vertex number
// there.
ToglWavefrontObjectIndexBufferData* ToglWavefrontObjectIndexBuffer::search(int32_t Avert, double Atu,
                                                                           double Atv) {
    auto it = std::lower_bound(m_items.begin(), m_items.end(), Avert,
                               [](const auto& Aitem, int32_t Akey) { return Aitem.vert < Akey; });
    for (; it != m_items.end() && it->vert == Avert; ++it)
        if (std::abs(it->tu - Atu) < UV_EPS && std::abs(it->tv - Atv) < UV_EPS)
            return &*it;
    return nullptr;
}

// The state of one reading pass over a file.
class ToglWavefront::TReader {
public:
    TReader(ToglWavefront& Aowner, TParser& Aparser) : m_owner(Aowner), m(Aparser) {}

    void run() {
        // Each round handles one line. Skipping to the next line afterwards means a handler may
        // leave the rest of its line unread, and lines with unknown keywords are passed over.
        while (!m.atEnd()) {
            const std::string keyword = m.getToChars(" \r\n");
            handle(keyword);
            m.skipLine();
        }
    }

private:
    std::string restOfLine() {
        // Takes everything up to the line end, because names and file names may contain blanks;
        // token stops at the first blank or tab.
        m.skipSpace();
        std::string line = m.getToChars("\r\n");
        return line;
    }
    std::string token() {
        m.skipSpace();
        return m.getToChars("\t\n\r ");
    }
    // A number out of range throws through the whole pass and ends it in loadFromASCII.
    double number() { return checkedNumber(m.getFloat()); }
    // Groups count from 1, so 0 means none is open and the next face or mapping opens one.
    void closeGroup() { m_group = 0; }
    void newContent(std::string_view AnameId) {
        m_content = m_owner.m_contents->getContent(
            m_owner.m_contents->addContent(std::make_unique<ToglWavefrontContent>(AnameId, m_autoId)));
        // The group index belongs to the previous content's face list and would point to the wrong
        // group, or to none, in the new one.
        closeGroup();
    }
    bool needContent() {
        if (m_content)
            return true;
        logWarning(resourceText("IDS_app_wavefrontload_syntax", {std::to_string(m.lineNumber())}));
        return false;
    }
    // Groups are opened only when something goes into them, so a material that is named but never
    // used leaves no empty group.
    void openGroup() {
        if (m_group == 0)
            m_group = m_content->getFaces().add(m_material);
    }
    // One "v/t/n" reference; the parts after the texture index are skipped.
    void reference(int32_t& v, int32_t& t) {
        v = m.getInt();
        // The texture part is optional: "12/7/3" gives vertex 12 and texture 7, while "12" alone
        // leaves the texture at 0, which means none.
        t = 0;
        if (m.sneakChar() == U'/') {
            m.skipChar();
            t = m.getInt();
        }
        m.skiptoChars(" \r\n");
    }
    void face() {
        // Faces may come before any object line. The id 0 is not valid, so this content receives
        // an automatic one.
        if (!m_content)
            newContent("unnamed:0");
        openGroup();
        ToglWavefrontGeometry& geometry = *m_content->getFaces().getItemData(m_group).geometry;
        // The first three references are read without looking ahead. A third index below 1 is
        // stored as it is, and getObject later draws that record as a line.
        m_corners.resize(3);
        for (ToglWavefrontCorner& corner : m_corners)
            reference(corner.v, corner.t);
        m.skipSpace();
        // More corners are read only while a digit follows, so a comment at the end of the line
        // stops the loop.
        while (m.sneakChar() >= U'0' && m.sneakChar() <= U'9') {
            ToglWavefrontCorner& corner = m_corners.emplace_back();
            reference(corner.v, corner.t);
            m.skipSpace();
        }
        auto add = [&](size_t Aa, size_t Ab, size_t Ac) {
            const ToglWavefrontCorner& a = m_corners[Aa];
            const ToglWavefrontCorner& b = m_corners[Ab];
            const ToglWavefrontCorner& c = m_corners[Ac];
            geometry.add(a.v, b.v, c.v, a.t, b.t, c.t);
        };
        // A triangle is always covered by its fan, so the costlier test is left to faces with four
        // or more corners.
        if (m_corners.size() > 3 && !fanCoversFace(*m_owner.m_vertices, m_corners)) {
            const std::vector<TFaceTriangle> triangles = tessellatedFace(*m_owner.m_vertices, m_corners);
            for (const auto& [a, b, c] : triangles)
                add(a, b, c);
            if (!triangles.empty())
                return;
        }
        // The fan around the first corner: five corners give the triangles (0,1,2), (0,2,3) and
        // (0,3,4). It also serves faces for which the tessellation gave nothing.
        for (size_t i = 2; i < m_corners.size(); ++i)
            add(0, i - 1, i);
    }
    void handle(const std::string& Akeyword) {
        ToglWavefront& w = m_owner;
        if (Akeyword == "v") {
            const double x = number();
            const double y = number();
            const double z = number();
            w.m_vertices->add(x, y, z);
        } else if (Akeyword == "vt") {
            const double u = number();
            double v = number();
            // The flip follows the material in force at this line, so the material has to be
            // chosen before its coordinates. It is stored in the table, unlike the inversion that
            // getUV applies.
            if (const PoglMatlibData material = w.m_matlib->getMaterial(m_material);
                material && material->invertv)
                v = 1.0 - v;
            w.m_texcoords->add(u, v);
        } else if (Akeyword == "f") {
            face();
        } else if (Akeyword == "usemtl") {
            m_material = restOfLine();
            // A group has a single material, so the next face has to start a new one.
            closeGroup();
        } else if (Akeyword == "m") {
            // This line carries the material itself; the name that import returns is what the
            // following faces refer to.
            m_material = w.m_matlib->import(restOfLine());
            closeGroup();
        } else if (Akeyword == "o" || (Akeyword == "g" && w.m_split)) {
            // Without splitting, a "g" line matches no branch and is ignored, and the faces go on
            // into the current content.
            newContent(restOfLine());
        } else if (Akeyword == "mtllib") {
            // The library is looked up beside the model file, not in the process's working folder.
            w.m_matlib->load(getFilePath(w.m_filename) + unquoted(restOfLine()));
        } else if (Akeyword == "d") {
            w.m_specials = restOfLine();
            // Inversion is switched off first, so it holds only if this line asks for it again.
            // The other options keep their values when the line does not name them.
            w.m_texcoords->setInvertV(false);
            w.applySpecials(w.m_specials);
        } else if (Akeyword == "#parent") {
            if (m_content)
                m_content->setParent(token());
        } else if (Akeyword == "#flat" || Akeyword == "#prototype" || Akeyword == "#objectID" ||
                   Akeyword == "#reference" || Akeyword == "#global_matrix" || Akeyword == "#mapping" ||
                   Akeyword == "#backfaceCulling") {
            if (needContent())
                handleContentLine(Akeyword);
        }
    }
    void handleContentLine(const std::string& Akeyword) {
        if (Akeyword == "#flat") {
            m_content->setFlat(true);
        } else if (Akeyword == "#prototype") {
            m_content->setPrototype(true);
        } else if (Akeyword == "#objectID") {
            m_content->setOId(strToGuid("{" + restOfLine() + "}"));
        } else if (Akeyword == "#reference") {
            m_content->setReference(token());
        } else if (Akeyword == "#global_matrix") {
            TMatrix matrix{};
            // The file gives three numbers for each of four columns. Entries 3, 7 and 11 stay 0
            // and entry 15 becomes 1, which makes the matrix affine; entries 12 to 14 are the
            // translation that getMatrix reads.
            for (const int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14})
                matrix[static_cast<size_t>(i)] = static_cast<float>(number());
            matrix[15] = 1.0f;
            m_content->setMatrix(matrix);
        } else if (Akeyword == "#mapping") {
            // The mapping is stored on the group and applied when the mesh is built, so it holds
            // for all faces of the open group, including those read before this line.
            openGroup();
            ToglWavefrontFaceData& group = m_content->getFaces().getItemData(m_group);
            group.mapmode = m.getInt();
            // Reads past an integer that is not used, to reach the offsets behind it.
            m.getInt();
            group.mapoffset.x = number();
            group.mapoffset.y = number();
            const double su = number();
            const double sv = number();
            // The scale is kept as its reciprocal, so getCornerUV can multiply: a scale of 4 is
            // stored as 0.25. A value near zero is left out, as dividing by it would give a huge
            // or infinite factor.
            if (std::abs(su) > MIN_MAP_SCALE)
                group.mapmul.x = 1.0 / su;
            if (std::abs(sv) > MIN_MAP_SCALE)
                group.mapmul.y = 1.0 / sv;
        } else if (Akeyword == "#backfaceCulling") {
            m_content->setBfcull(trimUpperCase(token()) == "ON" ? IMPORT_MATERIAL_CULL : 0);
        }
    }

    ToglWavefront& m_owner;
    TParser& m;
    // Borrowed from the owner's contents list; null until the first object or face line.
    ToglWavefrontContent* m_content = nullptr;
    int32_t m_group = 0;
    std::string m_material;
    int64_t m_autoId = 0;
    std::vector<ToglWavefrontCorner> m_corners;
};

// All tables exist from construction on, so the reader and the mesh building use them without null
// checks.
ToglWavefront::ToglWavefront(bool Asplit)
    : m_split(Asplit), m_matlib(std::make_unique<ToglMatlib>()),
      m_vertices(std::make_unique<TDBFloat3d>(1024)), m_texcoords(std::make_unique<ToglTexCoords>(1024)),
      m_contents(std::make_unique<ToglWavefrontContents>(64)) {}

ToglWavefront::~ToglWavefront() = default;

void ToglWavefront::applySpecials(const std::string& Atext) {
    std::string rest = Atext;
    // Takes its value from the same remaining text as the main loop, so an option's numbers are
    // consumed and not seen as options. For "LPA 0.5 M 1 1 2 T+" the loop meets only LPA, M and
    // T+, and sets the angle 0.5, the scale (1, 1, 2) and the inversion.
    auto number = [&rest] { return checkedNumber(strToFloat(cutToken(rest, DELIMITER_BLANK))); };
    auto sign = [](const std::string& Atoken, size_t Apos, char Ach) {
        return Atoken.size() > Apos && Atoken[Apos] == Ach;
    };
    while (!rest.empty()) {
        const std::string token = cutToken(rest, DELIMITER_BLANK);
        // Several blanks in a row give empty tokens, which have to be skipped before token[0] is
        // read.
        if (token.empty())
            continue;
        if (token == "XYZ") {
            m_sequence = 0;
        } else if (token == "XZY") {
            m_sequence = 1;
        } else if (token == "YXZ") {
            m_sequence = 2;
        } else if (token == "LPA") {
            m_importalphaxy = number();
        } else if (token[0] == 'C') {
            m_matlib->addGlobalFlags(IMPORT_MATERIAL_CULL);
        } else if (token[0] == 'D') {
            // "D" gives mode 2 and "D-" mode 3; a '-' in the third place, as in "D+-", sets
            // m_dirnormals. Mode 1, in which getObject works out the direction per triangle,
            // cannot be chosen here.
            m_dirfaces = sign(token, 1, '-') ? 3 : 2;
            m_dirnormals = sign(token, 2, '-');
        } else if (token[0] == 'M') {
            m_importscale.x = number();
            m_importscale.y = number();
            m_importscale.z = number();
        } else if (token[0] == 'N') {
            m_extnormals = sign(token, 1, '+');
        } else if (token[0] == 'O') {
            m_optimize = sign(token, 1, '+');
        } else if (token[0] == 'S') {
            m_fullexpand = sign(token, 1, '+');
        } else if (token[0] == 'T') {
            m_texcoords->setInvertV(sign(token, 1, '+'));
        } else if (token[0] == 'V') {
            m_importzero.x = number();
            m_importzero.y = number();
            m_importzero.z = number();
        } else {
            logWarning(resourceText("IDS_app_wavefrontload_obj_cmd", {token, m_filename}));
        }
    }
}

int32_t ToglWavefront::loadFromASCII(const std::string& Afilename) {
    m_filename = Afilename;
    m_specials.clear();
    m_matlib->reset();
    m_droppedFaces = 0;
    // Opening the file once beforehand tells a file that cannot be opened from one with bad
    // content, which returns another code.
    if (!std::ifstream(Afilename, std::ios::binary).is_open())
        return RESULT_CANNOT_OPEN;
    int32_t result = 0;
    // Declared outside the try block, so that the handler can still ask for the line at which
    // reading stopped.
    TParser parser(Afilename, DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
    try {
        TReader(*this, parser).run();
    } catch (const TNumberOutOfRange&) {
        logError(
            resourceText("IDS_app_wavefrontload_range", {Afilename, std::to_string(parser.lineNumber())}));
        result = RESULT_BAD_FORM;
    } catch (const std::exception&) {
        result = RESULT_BAD_FORM;
    }
    // Runs after the pass because a reference may stand before its target in the file. It also
    // runs after a failed pass, on the contents read so far.
    m_contents->markPrototypes();
    anchorTextures();
    return result;
}

// Puts the library's folder, or the model's folder if the library has no path, before relative
// texture names: "wood.png" under "models/" becomes "models/wood.png". Names starting with '/' and
// empty names stay as they are. It is meant to run once per load, since a relative result would
// get the folder a second time.
void ToglWavefront::anchorTextures() {
    const std::string folder = m_matlib->path().empty() ? getFilePath(m_filename) : m_matlib->path();
    auto anchored = [&folder](const char* Atex) {
        return Atex && *Atex && Atex[0] != '/' ? folder + Atex : std::string();
    };
    for (int32_t i = 1; i <= m_matlib->maxind(); ++i) {
        const ToglMatlibData& r = *m_matlib->getItemData(i);
        if (r.texMode == MATLIB_TEX_FILE)
            if (const std::string tex = anchored(r.tex); !tex.empty())
                m_matlib->setTexture(i, tex, MATLIB_TEX_FILE);
        if (r.texModeAlpha == MATLIB_TEX_FILE)
            if (const std::string tex = anchored(r.texAlpha); !tex.empty())
                m_matlib->setTextureAlpha(i, tex, MATLIB_TEX_FILE);
    }
}

int32_t ToglWavefront::takeDroppedFaces() {
    // Returns the count and sets it to 0 in one step. Until it is taken, the count adds up over
    // all objects built.
    return std::exchange(m_droppedFaces, 0);
}

void ToglWavefront::getCornerUV(const ToglWavefrontFaceData& Agroup, int32_t At, double& uu,
                                double& vv) const {
    uu = 0.0;
    vv = 0.0;
    // An index beyond the coordinates read counts as none.
    if (At <= 0 || At > m_texcoords->maxind())
        return;
    m_texcoords->getUV(At, uu, vv);
    // The offset is added before scaling: u = 2 with offset 1 and factor 0.25 gives 0.75. In other
    // modes the coordinates pass unchanged.
    if (Agroup.mapmode == 1) {
        uu = (uu + Agroup.mapoffset.x) * Agroup.mapmul.x;
        vv = (vv + Agroup.mapoffset.y) * Agroup.mapmul.y;
    }
}

ToglMaterial* ToglWavefront::getFaceMaterial(const std::string& Aname, int32_t Abfcull,
                                             ToglImportTextureGeneratorInterface* Atexgen,
                                             const ToglMakeMaterialFunc& AonMakeMaterial) {
    ToglMaterial* material = nullptr;
    // Having no generator is a normal case and leads silently to the default material; only a
    // material that could not be made is logged.
    if (Atexgen) {
        material = m_matlib->makeMaterial(Aname, Abfcull, Atexgen);
        if (!material)
            logError(resourceText("IDS_app_wavefrontload_matcmd", {Aname, m_filename}));
    }
    if (!material)
        material = oglMaterials->getDefaultMat();
    // The callback also sees the default material, so the caller learns of every material that a
    // group uses.
    if (AonMakeMaterial)
        AonMakeMaterial(material);
    return material;
}

std::unique_ptr<ToglObject> ToglWavefront::getObject(const ToglWavefrontContent& Acontent,
                                                     ToglImportTextureGeneratorInterface* Atexturegen,
                                                     const ToglTransformVertexFunc& AtransformVertex,
                                                     const ToglMakeMaterialFunc& AonMakeMaterial) {
    if (!Acontent.hasFaces()) {
        logWarning(resourceText(TEXT_OBJ_CONTENT_WITHOUT_FACES,
                                {unquoted(Acontent.getContentName(true)), m_filename}));
        return nullptr;
    }
    auto object = std::make_unique<ToglObject>(8);
    ToglVertices& vertices = object->vertices();
    const int32_t count = m_vertices->maxind();
    auto inside = [count](int32_t Ai) { return Ai >= 1 && Ai <= count; };
    auto makeVertex = [&](int32_t Ai, double Au, double Av) {
        // Works on a copy, because the vertex table is shared by all contents and has to keep the
        // file's coordinates.
        TFloat3d point = *m_vertices->getItemData(Ai);
        if (AtransformVertex)
            AtransformVertex(point);
        return vertices.add(point, static_cast<float>(Au), static_cast<float>(Av));
    };
    auto corner = [&](const ToglWavefrontFaceData& Agroup, int32_t Ai, int32_t At) {
        double u = 0.0;
        double v = 0.0;
        getCornerUV(Agroup, At, u, v);
        if (m_fullexpand)
            return makeVertex(Ai, u, v);
        // The result is not tested for null: each corner that gets here was checked by inside and
        // was added to the buffer with the same coordinates before the sort.
        ToglWavefrontObjectIndexBufferData* pair = m_buffer.search(Ai, u, v);
        // Mesh vertices count from 1, so 0 marks a pair that has no vertex yet. It is made at
        // first use and shared by later corners.
        if (pair->vind == 0)
            pair->vind = makeVertex(Ai, u, v);
        return pair->vind;
    };
    const ToglWavefrontFaces& faces = *Acontent.faces();
    for (int32_t g = 1; g <= faces.maxind(); ++g) {
        const ToglWavefrontFaceData& group = faces.getItemData(g);
        const ToglWavefrontGeometry& geometry = *group.geometry;
        ToglMaterial* material =
            getFaceMaterial(group.material, Acontent.bfcull(), Atexturegen, AonMakeMaterial);
        const int32_t records = geometry.maxind();
        // First pass over the group: it collects every vertex and coordinate pair, so the buffer
        // is sorted once and not after each insertion. Entries of earlier groups stay in it, which
        // lets groups of one object share vertices.
        if (!m_fullexpand) {
            m_buffer.reserve(static_cast<size_t>(records) * 3);
            for (int32_t r = 1; r <= records; ++r) {
                const ToglWavefrontGeometryData& d = geometry.getItemData(r);
                for (const auto [vi, ti] : {std::pair{d.va, d.ta}, {d.vb, d.tb}, {d.vc, d.tc}}) {
                    if (!inside(vi))
                        continue;
                    double u = 0.0;
                    double v = 0.0;
                    getCornerUV(group, ti, u, v);
                    m_buffer.add(vi, u, v);
                }
            }
            m_buffer.sort();
        }
        // Makes room for the worst case of three new vertices per record; the surplus is given
        // back at the end.
        vertices.checkIncDimension(records * 3);
        ToglObjectIndices* lines = nullptr;
        ToglObjectIndices* triangles = nullptr;
        for (int32_t r = 1; r <= records; ++r) {
            const ToglWavefrontGeometryData& d = geometry.getItemData(r);
            // A record without a third vertex is a line: (4, 9, 0) joins vertices 4 and 9.
            const bool isLine = d.vc < 1;
            // Checked before any corner is made, so a dropped record leaves no stray vertex
            // behind. The caller gets the number through takeDroppedFaces.
            if (!inside(d.va) || !inside(d.vb) || (!isLine && !inside(d.vc))) {
                ++m_droppedFaces;
                continue;
            }
            const int32_t a = corner(group, d.va, d.ta);
            const int32_t b = corner(group, d.vb, d.tb);
            if (isLine) {
                // The index lists are created at first need, so a group made only of triangles
                // adds no empty line list, and the reverse.
                if (!lines) {
                    lines = &object->getItemIndices(object->addTypedAndUse(OGL_FACE_LINES, material));
                    lines->checkIncDimension(records * 2);
                }
                lines->addLine(a, b);
                continue;
            }
            const int32_t c = corner(group, d.vc, d.tc);
            if (!triangles) {
                triangles = &object->getItemIndices(object->addTypedAndUse(OGL_FACE_TRIANGLES, material));
                triangles->checkIncDimension(records * 3);
            }
            // Mode 3 sets the flag for every triangle, and mode 1 sets it where the triangle runs
            // counter-clockwise in x and y. For (0,0), (1,0), (0,1) the product is 1, so the flag
            // is true. The transformed vertices are used, so the turn is that of the finished
            // mesh.
            bool dir = m_dirfaces == 3;
            if (m_dirfaces == 1) {
                const ToglVertexData& pa = *vertices.getItemData(a);
                const ToglVertexData& pb = *vertices.getItemData(b);
                const ToglVertexData& pc = *vertices.getItemData(c);
                dir = (static_cast<double>(pb.x - pa.x) * (pc.y - pa.y) -
                       static_cast<double>(pb.y - pa.y) * (pc.x - pa.x)) > 0.0;
            }
            triangles->addTriangle(dir, a, b, c);
        }
    }
    // The stored vertex numbers belong to this object only and would be wrong for the next one.
    m_buffer.clear();
    vertices.setDimension(vertices.maxind());
    for (int32_t i = 1; i <= object->maxind(); ++i)
        object->getItemIndices(i).setDimension(object->getItemIndices(i).maxind());
    object->calcNormals(m_dirnormals, m_extnormals, m_sharpEdges);
    if (m_fullexpand || m_optimize)
        object->optimize();
    // Comes last, so the bounds are those of the finished mesh.
    object->calcBounding();
    return object;
}

void ToglWavefront::getMatrix(const ToglWavefrontContent& Acontent,
                              const ToglTransformVertexFunc& AtransformVertex, TMatrix& matrix) const {
    // The frame's linear part: scale per source axis, then the axis order, then the plan
    // rotation. The prototypes carry the axis order alone, so it is undone on their side.
    auto order = [this](const std::array<double, 3>& Av) -> std::array<double, 3> {
        switch (m_sequence) {
        case 0:
            return Av;
        case 1:
            return {Av[0], Av[2], Av[1]};
        default:
            return {Av[1], Av[0], Av[2]};
        }
    };
    // An angle this close to zero is taken as exactly zero, so the cosine is 1 and the sine 0 and
    // no rounding noise enters the matrix.
    const double alpha = std::abs(m_importalphaxy) > 1e-8 ? m_importalphaxy : 0.0;
    const double c = std::cos(alpha);
    const double s = std::sin(alpha);
    auto frame = [&](const std::array<double, 3>& Av) -> std::array<double, 3> {
        // The scale comes before the reordering because its factors belong to the file's axes; the
        // other way round, y and z factors would change places in order 1.
        const std::array<double, 3> p =
            order({Av[0] * m_importscale.x, Av[1] * m_importscale.y, Av[2] * m_importscale.z});
        return {c * p[0] - s * p[1], s * p[0] + c * p[1], p[2]};
    };
    const TMatrix& m = Acontent.matrix();
    // Column j of the placement is the frame applied to the content's matrix applied to
    // the file axis that the prototype's axis j came from; each of the three axis orders
    // is its own inverse.
    for (int j = 0; j < 3; ++j) {
        // With order 1, an identity matrix, unit scale and no angle, j = 1 picks the file's z
        // axis, so the column is (0, 0, 1). The frame swaps it back to (0, 1, 0), and the
        // placement is the identity again.
        std::array<double, 3> unit{};
        unit[static_cast<size_t>(j)] = 1.0;
        const std::array<double, 3> axis = order(unit);
        std::array<double, 3> column{};
        for (int r = 0; r < 3; ++r)
            column[static_cast<size_t>(r)] = m[static_cast<size_t>(r)] * axis[0] +
                                             m[static_cast<size_t>(4 + r)] * axis[1] +
                                             m[static_cast<size_t>(8 + r)] * axis[2];
        const std::array<double, 3> placed = frame(column);
        for (int r = 0; r < 3; ++r)
            matrix[static_cast<size_t>(4 * j + r)] = static_cast<float>(placed[static_cast<size_t>(r)]);
        matrix[static_cast<size_t>(4 * j + 3)] = 0.0f;
    }
    TFloat3d translation{m[12], m[13], m[14]};
    // The translation is a point and takes the caller's full transform, offsets included; the
    // columns above are directions and must not be shifted.
    if (AtransformVertex)
        AtransformVertex(translation);
    matrix[12] = static_cast<float>(translation.x);
    matrix[13] = static_cast<float>(translation.y);
    matrix[14] = static_cast<float>(translation.z);
    matrix[15] = 1.0f;
}

// Measures the vertices that faces use, not the whole table, so unused vertices do not widen the
// box. If no point is found it returns false and leaves bounding untouched.
bool ToglWavefront::getBounding(const ToglTransformVertexFunc& AtransformVertex, TBBox3d& bounding) {
    bool found = false;
    const int32_t count = m_vertices->maxind();
    auto addPoints = [&](const ToglWavefrontContent& Acontent, const auto& Aplace) {
        const ToglWavefrontFaces* faces = Acontent.faces();
        for (int32_t g = 1; faces && g <= faces->maxind(); ++g) {
            const ToglWavefrontGeometry& geometry = *faces->getItemData(g).geometry;
            for (int32_t r = 1; r <= geometry.maxind(); ++r) {
                const ToglWavefrontGeometryData& d = geometry.getItemData(r);
                for (const int32_t vi : {d.va, d.vb, d.vc}) {
                    // Leaves out the missing third vertex of a line as well as indices beyond the
                    // table.
                    if (vi < 1 || vi > count)
                        continue;
                    TFloat3d p = *m_vertices->getItemData(vi);
                    Aplace(p);
                    if (found)
                        bounding.add(p);
                    else
                        bounding.init(p);
                    found = true;
                }
            }
        }
    };
    for (int32_t i = 1; i <= m_contents->getContentCount(); ++i) {
        const ToglWavefrontContent& content = *m_contents->getContent(i);
        // A prototype does not count at its own place; it is measured through each reference that
        // places it.
        if (content.prototype())
            continue;
        if (!content.isReference()) {
            addPoints(content, [&](TFloat3d& Apoint) {
                if (AtransformVertex)
                    AtransformVertex(Apoint);
            });
            continue;
        }
        // An instance covers the prototypes it places, where the mesh loads put them.
        ToglWavefrontContent* target = m_contents->search(content.reference());
        if (!target)
            continue;
        TMatrix matrix{};
        getMatrix(content, AtransformVertex, matrix);
        m_contents->visitDescendants(*target, [&](ToglWavefrontContent& Aprototype) {
            // Only contents that markPrototypes has marked are part of the placement.
            if (!Aprototype.prototype())
                return;
            addPoints(Aprototype, [&](TFloat3d& Apoint) {
                // The axis order has to come first, because getMatrix builds its columns for
                // vertices already reordered. With order 1 and a pure shift of 10 in x, (1, 2, 3)
                // becomes (1, 3, 2) and then (11, 3, 2).
                orderAxes(Apoint);
                // A new point is built from the old values and assigned as a whole; writing x
                // first would spoil the sums for y and z.
                Apoint = TFloat3d{
                    matrix[0] * Apoint.x + matrix[4] * Apoint.y + matrix[8] * Apoint.z + matrix[12],
                    matrix[1] * Apoint.x + matrix[5] * Apoint.y + matrix[9] * Apoint.z + matrix[13],
                    matrix[2] * Apoint.x + matrix[6] * Apoint.y + matrix[10] * Apoint.z + matrix[14]};
            });
        });
    }
    return found;
}

// Turns (1, 2, 3) into (1, 3, 2) for order 1 and into (2, 1, 3) for any other order but 0. The
// order function in getMatrix has to swap the same axes, or instances would be placed wrongly.
void ToglWavefront::orderAxes(TFloat3d& vertex) const {
    if (m_sequence == 1)
        std::swap(vertex.y, vertex.z);
    else if (m_sequence != 0)
        std::swap(vertex.x, vertex.y);
}

} // namespace vx
