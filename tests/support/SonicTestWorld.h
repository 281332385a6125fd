#pragma once

// A small world model for the noise calculation's tests, since nothing in the program
// supplies one: flat or sloped ground, planned roads on a straight or a circular test
// axis (each with a road strip scene and a ground scene), a world scene with walls,
// buildings and waterways, road junction points and receiver points. Only for test
// programs of the noise library that have created the material registry.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "StationTestAxes.h"
#include "engine/UMorvexFrame.h"
#include "engine/binding/noise.h"
#include "geodesy/stationing/UDBSortFloat2d.h"
#include "geometry/UDBFloat3d.h"
#include "morvex/catalogue/noise_tags.h"
#include "noise/USonic.h"
#include "noise/USonicEmission.h"
#include "noise/USonicModelInterface.h"
#include "noise/USonicPlanningInterface.h"
#include "noise/USonicSceneNodeInterface.h"
#include "scene/graph/UGridInterface.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx::test {

// The plane z = base + slope.x * x + slope.y * y, defined everywhere; its profile between
// two positions is the straight line between their ground points.
class TSonicTestGround : public TGridInterface {
public:
    TSonicTestGround(double Abase, const TFloat2d& Aslope) : m_base(Abase), m_slope(Aslope) {}

    bool isDefined(double, double) const override { return true; }
    bool isDefined(const TFloat2d&) const override { return true; }
    double getHeight(double Ax, double Ay) const override { return m_base + m_slope.x * Ax + m_slope.y * Ay; }
    double getHeight(const TFloat2d& Apoint) const override { return getHeight(Apoint.x, Apoint.y); }
    bool getMinMax(TBBox2d& bounding) const override {
        bounding.init(makeFloat2d(-1e6, -1e6), makeFloat2d(1e6, 1e6));
        return true;
    }
    bool getMinMaxZ(TFloat2d& p) const override {
        p.init(m_base - 1e6, m_base + 1e6);
        return true;
    }
    bool getRegionId(TResourceId&, const TFloat2d&, int32_t) const override { return false; }
    bool TryCreateIntersectionPolyline(TDBFloat3d& polyline, const TFloat2d& Astart,
                                       const TFloat2d& Aend) const override {
        polyline.add(Astart, getHeight(Astart));
        polyline.add(Aend, getHeight(Aend));
        return true;
    }

    double m_base;
    TFloat2d m_slope;
};

// Triangle meshes placed as they are into a scene node; each call gives the new content.
class TSonicTestMeshes {
public:
    // A vertical wall from Aa to Ab between the heights Abottom and Atop.
    static ToglContentInterface* addWall(ToglSceneNode& Anode, const TFloat2d& Aa, const TFloat2d& Ab,
                                         double Abottom, double Atop) {
        auto [object, item] = newObject();
        addQuad(*object, item, makeFloat3d(Aa.x, Aa.y, Abottom), makeFloat3d(Ab.x, Ab.y, Abottom),
                makeFloat3d(Ab.x, Ab.y, Atop), makeFloat3d(Aa.x, Aa.y, Atop));
        return place(Anode, std::move(object));
    }
    // A closed box between the corners Amin and Amax (a building).
    static ToglContentInterface* addBox(ToglSceneNode& Anode, const TFloat3d& Amin, const TFloat3d& Amax) {
        auto [object, item] = newObject();
        const auto corner = [&](int Ak) {
            return makeFloat3d((Ak & 1) ? Amax.x : Amin.x, (Ak & 2) ? Amax.y : Amin.y,
                               (Ak & 4) ? Amax.z : Amin.z);
        };
        static constexpr int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                            {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& f : faces)
            addQuad(*object, item, corner(f[0]), corner(f[1]), corner(f[2]), corner(f[3]));
        return place(Anode, std::move(object));
    }
    // A horizontal rectangle at height Az (a water surface, a ground patch).
    static ToglContentInterface* addFlat(ToglSceneNode& Anode, const TFloat2d& Amin, const TFloat2d& Amax,
                                         double Az) {
        auto [object, item] = newObject();
        addQuad(*object, item, makeFloat3d(Amin.x, Amin.y, Az), makeFloat3d(Amax.x, Amin.y, Az),
                makeFloat3d(Amax.x, Amax.y, Az), makeFloat3d(Amin.x, Amax.y, Az));
        return place(Anode, std::move(object));
    }
    // The road surface along an axis from station Afrom to Ato, Ahalf wide to each side, at
    // the axis height raised by Alift, in pieces of Astep.
    static ToglContentInterface* addRoad(ToglSceneNode& Anode, TKMInterface& Aaxis, double Afrom, double Ato,
                                         double Ahalf, double Astep, double Alift) {
        auto [object, item] = newObject();
        const auto at = [&](double As, double At) {
            TFloat3d p{};
            Aaxis.get3dK(As, At, 0.0, p);
            p.z += Alift;
            return p;
        };
        for (double s = Afrom; s < Ato - 1e-9; s += Astep) {
            const double e = std::min(s + Astep, Ato);
            addQuad(*object, item, at(s, -Ahalf), at(e, -Ahalf), at(e, Ahalf), at(s, Ahalf));
        }
        return place(Anode, std::move(object));
    }

private:
    static std::pair<std::unique_ptr<ToglObject>, int32_t> newObject() {
        auto object = std::make_unique<ToglObject>(8);
        ToglColor color;
        color.initi(0x808080, 1.0f, true);
        const int32_t item = object->addTypedAndUse(OGL_FACE_TRIANGLES, oglMaterials->addC(color, 0, 0, 1));
        return {std::move(object), item};
    }
    // The quad A, B, C, D as two triangles split along A-C.
    static void addQuad(ToglObject& Aobject, int32_t Aitem, const TFloat3d& Aa, const TFloat3d& Ab,
                        const TFloat3d& Ac, const TFloat3d& Ad) {
        const int32_t a = Aobject.vertices().add(Aa, 0, 0);
        const int32_t b = Aobject.vertices().add(Ab, 0, 0);
        const int32_t c = Aobject.vertices().add(Ac, 0, 0);
        const int32_t d = Aobject.vertices().add(Ad, 0, 0);
        Aobject.getItemIndices(Aitem).addTriangle(true, a, b, c);
        Aobject.getItemIndices(Aitem).addTriangle(true, a, c, d);
    }
    static ToglContentInterface* place(ToglSceneNode& Anode, std::unique_ptr<ToglObject> Aobject) {
        Aobject->calcBounding();
        ToglContentInterface* content = Anode.getNode()->addObjectStaticIdent(std::move(Aobject));
        Anode.calcBound();
        return content;
    }
};

// The world scene: it knows which of its contents are waterways.
class TSonicTestScene : public TSonicSceneNodeInterface {
public:
    using TSonicSceneNodeInterface::TSonicSceneNodeInterface;
    bool isElementWaterWay(ToglContentInterface* Acontent) override { return waterways.count(Acontent) > 0; }
    std::set<ToglContentInterface*> waterways;
};

// What an application's track object holds: the axis and the road's two scenes.
class TSonicTestTrack : public TObject {
public:
    TSonicTestTrack(ToglObjects& Aobjects, std::unique_ptr<TKMInterface> Aaxis)
        : axis(std::move(Aaxis)), planningScene(std::make_unique<ToglSceneNode>(&Aobjects, "road")),
          groundScene(std::make_unique<ToglSceneNode>(&Aobjects, "road ground")) {}

    std::unique_ptr<TKMInterface> axis;
    std::unique_ptr<ToglSceneNode> planningScene;
    std::unique_ptr<ToglSceneNode> groundScene;
};

class TSonicTestVirtualModel : public TSonicVirtualModelInterface {
public:
    explicit TSonicTestVirtualModel(TSonicTestTrack& Atrack) : m_track(Atrack) {}

    std::unique_ptr<TKMInterface> tryCreateKM() override { return m_track.axis->clone(); }
    std::unique_ptr<TSonicPlanningInterface> createPlanning() override {
        return std::make_unique<TSonicPlanningInterface>(tryCreateKM(), getPlanningScene(), getGroundScene());
    }
    // The ends of the axis.
    std::unique_ptr<TDBSortFloat> tryCreateStations() override {
        auto stations = std::make_unique<TDBSortFloat>();
        const TFloat2d defb = m_track.axis->getDefb();
        stations->add(defb.x);
        stations->add(defb.y);
        return stations;
    }
    ToglSceneNode* getPlanningScene() override { return m_track.planningScene.get(); }
    ToglSceneNode* getGroundScene() override { return m_track.groundScene.get(); }

private:
    TSonicTestTrack& m_track;
};

class TSonicTestWorld : public TSonicModelInterface {
public:
    TSonicTestWorld(ToglObjects& Aobjects, double Abase, const TFloat2d& Aslope)
        : ground(Abase, Aslope), world(std::make_unique<TSonicTestScene>(&Aobjects, "world")) {
        m_scene = world.get();
    }

    std::unique_ptr<TSonicVirtualModelInterface> createVirtualModel(TObject* Atrack) override {
        auto* track = dynamic_cast<TSonicTestTrack*>(Atrack);
        ++created;
        return track ? std::make_unique<TSonicTestVirtualModel>(*track) : nullptr;
    }
    ToglSceneNode* getScene() override { return world.get(); }
    std::unique_ptr<TGridInterface> createGround() override {
        return std::make_unique<TSonicTestGround>(ground.m_base, ground.m_slope);
    }

    TSonicTestGround ground;
    std::unique_ptr<TSonicTestScene> world;
    int created = 0;
};

// A road junction; counts the engine junction points it made.
class TSonicTestJunctionPoint : public TSonicJunctionPointInterface {
public:
    std::unique_ptr<TRoadJunctionPoint> createRoadJunctionPoint() override {
        ++made;
        return adoptRef<TRoadJunctionPoint>(mvx_Object_Create(MVX_CLASS_TRoadJunctionPoint));
    }
    std::atomic<int> made{0};
};

// A receiver point; the application may fail to give it.
class TSonicTestReceiver : public TSonicImmissionPointInterface {
public:
    TSonicTestReceiver(TSonicVirtualModelInterface* AvirtualModel, const TSonicImmission& Apoint)
        : TSonicImmissionPointInterface(AvirtualModel), point(Apoint) {}

    double getImmissionLocalHeight() override { return point.h; }
    bool tryGetPoint(TSonicImmission& Apoint) override {
        Apoint = point;
        return known;
    }

    TSonicImmission point;
    bool known = true;
};

// Numbers and points as the Python noise models read them: every digit a double holds.
inline std::string sonicNum(double Avalue) {
    std::ostringstream out;
    out.precision(17);
    out << Avalue;
    return out.str();
}
inline std::string sonicPoint3(const TFloat3d& Ap) {
    return "[" + sonicNum(Ap.x) + "," + sonicNum(Ap.y) + "," + sonicNum(Ap.z) + "]";
}

// The hull text ("null" for none) of the path from a source location to the receiver.
using TSonicHull = std::function<std::string(const TSonicEmissionLocation&, const TSonicImmission&)>;

// The cases of noise_section.py for every subsection the sources of Asonic send to a receiver
// Ah above Aground at Areceiver, as the emission walk finds them: the source's own walk, the
// ground plane's line and the hull Ahull gives (none without it). Sources of AsourceHeight and
// Alw; Acount, when given, counts the cases.
inline std::string sonicCases(TSonic& Asonic, const TGridInterface& Aground, const TFloat2d& Areceiver,
                              double Ah, int32_t Aguide, double AsourceHeight, double Alw,
                              const TSonicHull& Ahull, int* Acount = nullptr) {
    const double groundR = Aground.getHeight(Areceiver);
    TSonicImmission receiver;
    receiver.position = makeFloat3d(Areceiver.x, Areceiver.y, groundR + Ah);
    receiver.h = Ah;
    std::string cases;
    for (int32_t i = 1; i <= Asonic.getEmissionCount(); ++i) {
        TSonicEmissionInterface* emission = Asonic.getEmission(i);
        std::unique_ptr<TSonicPlanningInterface> planning = emission->virtualModel()->createPlanning();
        auto iterator = emission->getEmissionIterator(planning.get());
        if (!iterator->initEmission(receiver))
            continue;
        do {
            TSonicEmissionLocation at{};
            TFloat2d part{};
            std::unique_ptr<TEmissionPoint> point;
            if (!iterator->getLocation(at))
                continue;
            if (getDistance3d(at.position, receiver.position) > 2500)
                break;
            if (!iterator->getSubsection(part) || !iterator->getEmission(at, 1, Aguide, point))
                continue;
            if (Acount)
                ++*Acount;
            const TFloat2d source = makeFloat2d(at.position.x, at.position.y);
            const std::string hull = Ahull ? Ahull(at, receiver) : "null";
            cases += std::string(cases.empty() ? "" : ",") + "{\"source\": " + sonicPoint3(at.position) +
                     ", \"hS\": " + sonicNum(AsourceHeight) + ", \"tangent\": [" + sonicNum(at.tangent.x) +
                     "," + sonicNum(at.tangent.y) + "], \"length\": " + sonicNum(part.y - part.x) +
                     ", \"values\": [" + sonicNum(Alw) + "], \"guide\": " + std::to_string(Aguide) +
                     ", \"receiver\": " + sonicPoint3(makeFloat3d(Areceiver.x, Areceiver.y, groundR)) +
                     ", \"hR\": " + sonicNum(Ah) + ", \"terrain\": [" +
                     sonicPoint3(makeFloat3d(source.x, source.y, Aground.getHeight(source))) + "," +
                     sonicPoint3(makeFloat3d(Areceiver.x, Areceiver.y, groundR)) + "], \"hull\": " + hull +
                     ", \"water\": 0}";
        } while (iterator->nextEmission());
        iterator->doneEmission();
    }
    return "[" + cases + "]";
}

} // namespace vx::test
