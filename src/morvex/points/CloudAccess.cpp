// A cloud access object's region and what it selects: the viewed cloud's points inside an
// aquarium, a ball or a cross section (docs/point-clouds.md), as points, coloured particles,
// a box, or a cross profile in section coordinates with the selection's version.

#include <cmath>
#include <vector>

#include "morvex/Arrays.h"
#include "morvex/Values.h"
#include "morvex/catalogue/point_clouds_services.h"
#include "morvex/catalogue/point_clouds_tags.h"
#include "morvex/points/PointClouds.h"

namespace vx::morvex {

namespace {

// A point with its colour.
struct TParticle {
    // Filled by selection(), which splits the cloud's packed colour into the three bytes and
    // copies the point as the cloud has it; a cross profile then overwrites the point with its
    // section coordinates.
    MvxPoint3 p;
    uint8_t r, g, b;
};

// Holds the result of one selection as a snapshot: newParticles fills it, then particlesCount and
// particlesDataAt read it without a lock. That works only as long as nothing changes the vector
// after the reference is out.
class TMvxCloudParticles : public TMvxGenericObject {
public:
    TMvxCloudParticles() : TMvxGenericObject(MVX_CLASS_TCloudParticles) {}
    std::vector<TParticle> particles; // set once, before the object is handed out
};

// The region: the whole cloud until one is set.
struct TRegion {
    // The kind decides which of the fields below inside() looks at. Each setter starts from a
    // fresh TRegion, so the fields of the other kinds keep their zero defaults.
    enum { Whole, Aquarium, Ball, Section } kind = Whole;
    MvxPoint2 corner{}, right{}, back{}; // aquarium floor: a corner and its two edges
    double ground = 0, lid = 0;
    MvxPoint3 centre{}; // ball centre, section support
    double radius = 0;
    MvxPoint2 along{}; // section direction, unit length (zero: selects nothing)
    // Distances from the support, entered as positive numbers: inside() negates behind,
    // rightLength and depth to get the lower bounds.
    double front = 0, behind = 0, left = 0, rightLength = 0, height = 0, depth = 0;
};

// Keeps the region and a counter that tells callers whether a selection they hold is out of date.
// The viewed cloud is not kept here but as the attribute CLOUD_VIEWED, so a new cloud has to be
// reported through changed().
class TMvxCloudAccess : public TMvxGenericObject {
public:
    TMvxCloudAccess() : TMvxGenericObject(MVX_CLASS_TCloudAccess) {}

    void setRegion(const TRegion& Aregion) {
        std::lock_guard guard(m_regionLock);
        m_region = Aregion;
        ++m_version;
    }
    // Returns a copy, so the lock is not held while a whole cloud is tested against the region.
    TRegion region() const {
        std::lock_guard guard(m_regionLock);
        return m_region;
    }
    void changed() {
        std::lock_guard guard(m_regionLock);
        ++m_version;
    }
    int64_t version() const {
        std::lock_guard guard(m_regionLock);
        return m_version;
    }

private:
    mutable std::mutex m_regionLock;
    TRegion m_region;
    int64_t m_version = 0;
};

// Null when the reference is not a cloud access; the callers test for that before they use it.
std::shared_ptr<TMvxCloudAccess> accessOf(int64_t Aref) {
    return THandleTable::instance().get<TMvxCloudAccess>(Aref, MVX_CLASS_TCloudAccess);
}

// Section coordinates of Ap: along the direction, to its left, above the support.
MvxPoint3 sectionCoordinates(const TRegion& Aregion, const MvxPoint3& Ap) {
    // Turns the offset from the support so that the direction becomes the x axis; this keeps
    // distances only because the direction has unit length. With support (10, 20, 5), direction
    // (0, 1) and point (9, 23, 6) the offset is (-1, 3, 1) and the result (3, 1, 1): 3 ahead, 1 to
    // the left, 1 above.
    const double dx = Ap.x - Aregion.centre.x, dy = Ap.y - Aregion.centre.y;
    return MvxPoint3{dx * Aregion.along.x + dy * Aregion.along.y,
                     -dx * Aregion.along.y + dy * Aregion.along.x, Ap.z - Aregion.centre.z};
}

// Points exactly on a border count as inside for each shape.
bool inside(const TRegion& Aregion, const MvxPoint3& Ap) {
    switch (Aregion.kind) {
    case TRegion::Whole:
        return true;
    case TRegion::Aquarium: {
        const MvxPoint2 u = Aregion.right, v = Aregion.back;
        // Solves q = a*u + b*v for the point's offset q from the corner, so the floor may be any
        // parallelogram, turned or skewed, and its corners may run either way round. With u = (4,
        // 0), v = (0, 2) and q = (1, 1), det is 8, a is 0.25 and b is 0.5: inside.
        const double det = u.x * v.y - u.y * v.x;
        // Parallel or zero edges span no floor; without this exit the next step would divide by
        // zero.
        if (det == 0)
            return false;
        const double qx = Ap.x - Aregion.corner.x, qy = Ap.y - Aregion.corner.y;
        const double a = (qx * v.y - qy * v.x) / det, b = (u.x * qy - u.y * qx) / det;
        return a >= 0 && a <= 1 && b >= 0 && b <= 1 && Ap.z >= Aregion.ground && Ap.z <= Aregion.lid;
    }
    case TRegion::Ball: {
        const double dx = Ap.x - Aregion.centre.x, dy = Ap.y - Aregion.centre.y, dz = Ap.z - Aregion.centre.z;
        // The sign has to be tested apart, since squaring loses it: a radius of -2 would otherwise
        // select like 2.
        return Aregion.radius >= 0 && dx * dx + dy * dy + dz * dz <= Aregion.radius * Aregion.radius;
    }
    case TRegion::Section: {
        // With a zero direction the first two section coordinates are 0 for every point, so the
        // test below would look at the height alone.
        if (Aregion.along.x == 0 && Aregion.along.y == 0)
            return false;
        const MvxPoint3 s = sectionCoordinates(Aregion, Ap);
        return s.x >= -Aregion.behind && s.x <= Aregion.front && s.y >= -Aregion.rightLength &&
               s.y <= Aregion.left && s.z >= -Aregion.depth && s.z <= Aregion.height;
    }
    }
    // Reached only if kind holds none of the enumerators, as each case returns.
    return false;
}

// The viewed cloud's particles inside the region; false without a viewed cloud.
bool selection(int64_t Aaccess, const TRegion& Aregion, std::vector<TParticle>& Aselected) {
    // This reference is given back as soon as points and colours are copied out; the loop works on
    // the copies.
    const int64_t cloud = getAttrRef(Aaccess, CLOUD_VIEWED);
    if (cloud == 0)
        return false;
    const std::vector<MvxPoint3> points = cloudPoints(cloud);
    const std::vector<int32_t> colours = cloudColours(cloud);
    mvx_Release(cloud);
    for (size_t i = 0; i < points.size(); ++i) {
        if (!inside(Aregion, points[i]))
            continue;
        // Colours pair with points by index and are packed as 0xRRGGBB: 0xFF8000 gives 255, 128,
        // 0. Points beyond the end of the colour list become white.
        const uint32_t rgb = i < colours.size() ? static_cast<uint32_t>(colours[i]) : 0xFFFFFFu;
        Aselected.push_back(TParticle{points[i], static_cast<uint8_t>(rgb >> 16),
                                      static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
    }
    // True also when no point lies inside: an empty selection is a result, a missing cloud is not.
    return true;
}

// Selects with the region as it stands now. A caller that needs the region again afterwards takes
// its own copy and uses the overload above, as cloudAccessCrossProfile does.
bool selection(int64_t Aaccess, std::vector<TParticle>& Aselected) {
    auto access = accessOf(Aaccess);
    return access && selection(Aaccess, access->region(), Aselected);
}

// The particles are moved in before the reference is returned, so no holder sees the object half
// filled. The caller owns the reference.
int64_t newParticles(std::vector<TParticle> Aparticles) {
    const int64_t ref = makeObject(MVX_CLASS_TCloudParticles);
    if (auto particles = THandleTable::instance().get<TMvxCloudParticles>(ref, MVX_CLASS_TCloudParticles))
        particles->particles = std::move(Aparticles);
    return ref;
}

// Puts Aref into the out slot, giving back what was there.
void putInto(int64_t* Aslot, int64_t Aref) {
    // The slot takes over the caller's reference to Aref, so the caller must not release it
    // afterwards.
    mvx_Release(*Aslot);
    *Aslot = Aref;
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeCloudAccess() {
    return std::make_shared<TMvxCloudAccess>();
}

std::shared_ptr<TMvxGenericObject> makeCloudParticles() {
    return std::make_shared<TMvxCloudParticles>();
}

// Called when a property naming the viewed cloud is set. That can happen on objects of other
// classes too, which are ignored here.
void cloudAccessChanged(int64_t Aaccess) {
    if (auto access = accessOf(Aaccess))
        access->changed();
}

// The result of selection() is not needed: without a cloud or a selected point the list is empty
// and the box stays in its initial, empty state.
MvxRef cloudAccessBox(MvxRef Aself) {
    std::vector<TParticle> selected;
    selection(Aself, selected);
    MvxBox3 box{};
    for (const TParticle& particle : selected)
        widenBox3(box, particle.p);
    return newBox3(box);
}

// 0 means no access or no viewed cloud; a region that selects nothing gives an object with count
// 0.
MvxRef cloudAccessParticles(MvxRef Aself) {
    std::vector<TParticle> selected;
    return selection(Aself, selected) ? newParticles(std::move(selected)) : 0;
}

int32_t cloudAccessPoints(MvxRef Aself, MvxRef* aimPoints) {
    std::vector<TParticle> selected;
    if (!selection(Aself, selected))
        return 0;
    // An array already in the slot is refilled in place; anything else there is released and
    // replaced by a new array. The slot is left alone when the function returns 0.
    auto points = valueOf<TMvxPointD3Array>(*aimPoints);
    if (!points) {
        putInto(aimPoints, mvx_PointD3Array_Create());
        points = valueOf<TMvxPointD3Array>(*aimPoints);
    }
    points->clear();
    points->reserve(static_cast<int32_t>(selected.size()));
    for (const TParticle& particle : selected)
        points->add(particle.p);
    return 1;
}

void cloudAccessSetAquarium(MvxRef Aself, double Aheight_Ground, double Aheight_Lid,
                            MvxRef AcornerDownLeftFront_withoutZ, MvxRef AcornerDownRightFront_withoutZ,
                            MvxRef AcornerDownLeftBack_withoutZ) {
    // If any argument cannot be read, the old region and version stay as they are; the other
    // region setters do the same.
    auto access = accessOf(Aself);
    const MvxPoint2* corner = mvx_Point2_Read(AcornerDownLeftFront_withoutZ);
    const MvxPoint2* right = mvx_Point2_Read(AcornerDownRightFront_withoutZ);
    const MvxPoint2* back = mvx_Point2_Read(AcornerDownLeftBack_withoutZ);
    if (!access || !corner || !right || !back)
        return;
    TRegion region;
    region.kind = TRegion::Aquarium;
    region.corner = *corner;
    // The two further corners are stored as edges from the first: corner (10, 10) and right corner
    // (14, 10) give the edge (4, 0).
    region.right = MvxPoint2{right->x - corner->x, right->y - corner->y};
    region.back = MvxPoint2{back->x - corner->x, back->y - corner->y};
    region.ground = Aheight_Ground;
    region.lid = Aheight_Lid;
    access->setRegion(region);
}

void cloudAccessSetBall(MvxRef Aself, MvxRef Acenter, double Aradius) {
    auto access = accessOf(Aself);
    const MvxPoint3* centre = mvx_Point3_Read(Acenter);
    if (!access || !centre)
        return;
    TRegion region;
    region.kind = TRegion::Ball;
    region.centre = *centre;
    region.radius = Aradius;
    access->setRegion(region);
}

void cloudAccessSetCrossSection(MvxRef Aself, MvxRef Asupport, MvxRef Adirection, double Afront_width,
                                double Aback_width, double Aleft_lenght, double Aright_lenght, double Aheight,
                                double Adeepness) {
    auto access = accessOf(Aself);
    const MvxPoint3* support = mvx_Point3_Read(Asupport);
    const MvxPoint2* direction = mvx_Vector2_Read(Adirection);
    if (!access || !support || !direction)
        return;
    TRegion region;
    region.kind = TRegion::Section;
    region.centre = *support;
    // Scaling to unit length keeps the widths and lengths in the cloud's own units, however long
    // the given vector is: (3, 4) becomes (0.6, 0.8). A zero vector leaves the direction zero.
    const double length = std::hypot(direction->x, direction->y);
    if (length > 0)
        region.along = MvxPoint2{direction->x / length, direction->y / length};
    region.front = Afront_width;
    region.behind = Aback_width;
    region.left = Aleft_lenght;
    region.rightLength = Aright_lenght;
    region.height = Aheight;
    region.depth = Adeepness;
    access->setRegion(region);
}

int64_t cloudAccessCrossProfile(MvxRef Aself, MvxRef* aimParticles) {
    auto access = accessOf(Aself);
    if (!access)
        return 0;
    // The version is read before the region and the cloud. If either changes in between, the
    // caller gets newer particles with an older version and sees a difference next time; the other
    // order could pass off old particles as current.
    const int64_t version = access->version();
    const TRegion region = access->region();
    std::vector<TParticle> selected;
    // The version comes back here too, with the slot untouched, so the return value does not tell
    // whether there is a profile.
    if (region.kind != TRegion::Section || !selection(Aself, region, selected))
        return version;
    // Uses the same region copy that selected the points; reading it again could mix two regions.
    for (TParticle& particle : selected)
        particle.p = sectionCoordinates(region, particle.p);
    const int64_t raw = newParticles(std::move(selected));
    const int64_t profile = makeObject(MVX_CLASS_TCloudParticles_InhomogeneousAffineCoordinates);
    setAttrRef(profile, "RawCoordinates", raw);
    // The profile's attribute keeps the raw particles, so the creating reference is given back.
    mvx_Release(raw);
    putInto(aimParticles, profile);
    return version;
}

int32_t particlesCount(MvxRef Aself) {
    auto self = THandleTable::instance().get<TMvxCloudParticles>(Aself, MVX_CLASS_TCloudParticles);
    return self ? static_cast<int32_t>(self->particles.size()) : 0;
}

void particlesDataAt(MvxRef Aself, double* aimX, double* aimY, double* aimZ, uint8_t* aimR, uint8_t* aimG,
                     uint8_t* aimB, int32_t Aindex) {
    // For another class of object or an index outside the list, all six outputs keep their values.
    auto self = THandleTable::instance().get<TMvxCloudParticles>(Aself, MVX_CLASS_TCloudParticles);
    if (!self || Aindex < 0 || static_cast<size_t>(Aindex) >= self->particles.size())
        return;
    const TParticle& particle = self->particles[Aindex];
    *aimX = particle.p.x, *aimY = particle.p.y, *aimZ = particle.p.z;
    *aimR = particle.r, *aimG = particle.g, *aimB = particle.b;
}

} // namespace vx::morvex
