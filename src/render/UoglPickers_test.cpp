/*
 * Checks the pickers against independent answers: nearest hits computed by numpy, points in a
 * shape judged by shapely, and scenes small enough to work out by hand. The random scene lists its
 * triangles and text boxes while it is being built, with the content each should be reported for.
 * That list goes to Python as text, and the candidate numbers that come back are looked up in it.
 * Fixed seeds make scenes and rays repeat from run to run. Pickers are freed before the scene they
 * point into.
 */
#include "render/UoglPickers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingOglEngine.h"
#include "SceneTestKinds.h"
#include "SceneTestObjects.h"
#include "SceneTestPlacements.h"
#include "TestSupport.h"
#include "scene/graph/UAnalyzerRay.h"
#include "scene/graph/UoglContentGroup.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglContentText.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglInstanzStatic.h"

namespace vx {
namespace {

using test::translation;

// Seventeen significant digits bring a double back exactly when it is read again, so Python works
// with the same coordinates. The longest such text has 24 characters and fits the buffer.
std::string num(double Avalue) {
    char text[40];
    std::snprintf(text, sizeof(text), "%.17g", Avalue);
    return text;
}

// describe() later writes the origin and direction as the ray stores them, so a distance t found
// by Python can be put straight into the ray's get().
ToglRay rayOD(const TFloat3d& Aorigin, const TFloat3d& Adirection) {
    ToglRay ray;
    ray.initOD(Aorigin, Adirection);
    return ray;
}

// A seeded scene of every kind the analysis walks, with what a ray may hit listed beside
// it: every triangle in its object's own coordinates with the placement that moves it,
// every text's box, and who each is reported for.
class TSeededScene {
public:
    // Who a hit is reported for: by the scene walk (1), and by walking each content of a
    // node by itself (2), where a collapsed group answers for its members.
    struct TLabels {
        ToglContentInterface* content1 = nullptr;
        ToglContentInterface* content2 = nullptr;
        ToglContentInterface* sub2 = nullptr;
        ToglSceneNodeInterface* node = nullptr;
        // False for whatever sits in the hidden node and for the hidden instance. Such candidates
        // are still listed, so that the ray tests can show they are passed over.
        bool visible = true;
    };
    struct TPlacement {
        TMatrix matrix;
        TLabels labels;
    };
    // Refers to its placement by 0-based index; the corners are not yet moved by the matrix, which
    // is left to the Python side.
    struct TTriangle {
        int placement;
        TFloat3d corners[3];
    };
    struct TBox {
        TBBox3d box;
        TLabels labels;
    };

    // Builds five nodes below the root and a sixth below the hidden one. Each receives 10
    // placements of 12 triangles and one text, which makes 720 triangles and 6 boxes in all.
    TSeededScene(ToglObjects& Aobjects, uint32_t Aseed) : m_objects(Aobjects), m_random(Aseed) {
        for (int i = 0; i < 4; ++i)
            m_shared.push_back(m_objects.add(randomMesh(makeFloat3d(0, 0, 0))));
        root = std::make_unique<ToglSceneNode>(&m_objects, "root");
        ToglSceneNode* hidden = nullptr;
        for (int i = 0; i < 5; ++i) {
            auto node = std::make_unique<ToglSceneNode>(&m_objects, "n" + std::to_string(i));
            // The third node is labelled as hidden before it is actually hidden; the two must name
            // the same node, or the expected hits would be wrong.
            fill(*node, i != 2);
            if (i == 2) {
                node->getNode()->setVisible(false);
                hidden = node.get();
            }
            root->addChild(std::move(node));
        }
        // A hidden node's children are shown on their own account.
        auto below = std::make_unique<ToglSceneNode>(&m_objects, "below");
        fill(*below, true);
        hidden->addChild(std::move(below));
        // Comes last, when the whole tree is in place, so that the bounds take in every content.
        root->calcBound();
    }

    // The scene's triangles, boxes and rays for the Python side.
    std::string describe(const std::vector<ToglRay>& Arays) const {
        std::ostringstream out;
        out << "P " << placements.size() << "\n";
        for (const TPlacement& p : placements) {
            for (float v : p.matrix)
                out << num(v) << " ";
            out << (p.labels.visible ? 1 : 0) << "\n";
        }
        out << "T " << triangles.size() << "\n";
        for (const TTriangle& t : triangles) {
            out << t.placement;
            for (const TFloat3d& c : t.corners)
                out << " " << num(c.x) << " " << num(c.y) << " " << num(c.z);
            out << "\n";
        }
        out << "B " << boxes.size() << "\n";
        for (const TBox& b : boxes)
            out << num(b.box.min.x) << " " << num(b.box.min.y) << " " << num(b.box.min.z) << " "
                << num(b.box.max.x) << " " << num(b.box.max.y) << " " << num(b.box.max.z) << " "
                << (b.labels.visible ? 1 : 0) << "\n";
        // The scene walk's content of every candidate, triangles first, as a number.
        out << "L";
        // The numbers follow the order of the candidates, so entry i here is the content of
        // candidate i in Python.
        for (const TTriangle& t : triangles)
            out << " " << contentNumber(placements[t.placement].labels.content1);
        for (const TBox& b : boxes)
            out << " " << contentNumber(b.labels.content1);
        out << "\nR " << Arays.size() << "\n";
        for (const ToglRay& r : Arays)
            out << num(r.m_origin.x) << " " << num(r.m_origin.y) << " " << num(r.m_origin.z) << " "
                << num(r.m_direction.x) << " " << num(r.m_direction.y) << " " << num(r.m_direction.z) << "\n";
        return out.str();
    }

    // Candidates count through the triangles and then on through the boxes, as Python joins the
    // two. With 720 triangles, candidate 722 is boxes[2], the text of the hidden node.
    const TLabels& labelsOf(int Acandidate) const {
        const int triangleCount = static_cast<int>(triangles.size());
        return Acandidate < triangleCount ? placements[triangles[Acandidate].placement].labels
                                          : boxes[Acandidate - triangleCount].labels;
    }

    // Used to turn down ray origins within a text box. From there the entry into the box lies
    // behind the ray, and the half-way distance that numpy takes could be negative.
    bool insideABox(const TFloat3d& Ap) const {
        for (const TBox& b : boxes)
            if (Ap.x >= b.box.min.x && Ap.x <= b.box.max.x && Ap.y >= b.box.min.y && Ap.y <= b.box.max.y &&
                Ap.z >= b.box.min.z && Ap.z <= b.box.max.z)
                return true;
        return false;
    }

    std::unique_ptr<ToglSceneNode> root;
    std::vector<TPlacement> placements;
    std::vector<TTriangle> triangles;
    std::vector<TBox> boxes;
    // The nodes in the order of the walk, with whether their own contents are shown.
    std::vector<std::pair<ToglSceneNode*, bool>> nodes;

private:
    double uniform(double Aa, double Ab) { return std::uniform_real_distribution<double>(Aa, Ab)(m_random); }

    // Twelve triangles with corners spread over a cube of 4 units at Aoffset. They all go into one
    // item, which is why addPlacement() reads item 1 only.
    std::unique_ptr<ToglObject> randomMesh(const TFloat3d& Aoffset) {
        auto object = std::make_unique<ToglObject>(8);
        ToglColor color;
        color.initi(0x3366CC, 1.0f, true);
        const int32_t item = object->addTypedAndUse(OGL_FACE_TRIANGLES, oglMaterials->addC(color, 0, 0, 1));
        for (int t = 0; t < 12; ++t) {
            int32_t corners[3];
            for (int32_t& corner : corners)
                corner = object->vertices().add(Aoffset.x + uniform(0, 4), Aoffset.y + uniform(0, 4),
                                                Aoffset.z + uniform(0, 4), 0, 0);
            object->getItemIndices(item).addTriangle(true, corners[0], corners[1], corners[2]);
        }
        // Done after the last vertex, as the bounds have to enclose all of them.
        object->calcBounding();
        return object;
    }

    // A turn about z with one scale for x and y, another scale for z, and a shift. At 90 degrees
    // and scale 2, m[1] is 2 and m[4] is -2, so (1, 0, 0) goes to (0, 2, 0) before the shift.
    TMatrix randomMatrix() {
        const double angle = uniform(0, 2 * M_PI);
        const double scale = uniform(0.5, 2);
        TMatrix m{};
        m[0] = static_cast<float>(scale * std::cos(angle));
        m[1] = static_cast<float>(scale * std::sin(angle));
        m[4] = -m[1];
        m[5] = m[0];
        m[10] = static_cast<float>(uniform(0.5, 2));
        // The shift is in elements 12 to 14, so the matrix is stored column by column; the Python
        // side transposes it for that reason.
        m[12] = static_cast<float>(uniform(-30, 30));
        m[13] = static_cast<float>(uniform(-30, 30));
        m[14] = static_cast<float>(uniform(-5, 5));
        m[15] = 1;
        return m;
    }

    TFloat3d randomOffset() { return makeFloat3d(uniform(-30, 30), uniform(-30, 30), uniform(-5, 5)); }

    static TMatrix identity() {
        TMatrix m{};
        m[0] = m[5] = m[10] = m[15] = 1;
        return m;
    }

    // Records one placed mesh for the expected hits. Aobject is only read here, so a shared mesh
    // is listed again for each of its placements.
    void addPlacement(const ToglObject& Aobject, const TMatrix& Amatrix, const TLabels& Alabels) {
        const int index = static_cast<int>(placements.size());
        placements.push_back({Amatrix, Alabels});
        // Three indices make a triangle and both indices and vertices count from 1, so 36 indices
        // give triangles starting at 1, 4 and so on up to 34.
        for (int32_t i = 1; i <= Aobject.getItemIndices(1).maxind(); i += 3) {
            TTriangle t{index, {}};
            for (int c = 0; c < 3; ++c)
                t.corners[c] =
                    Aobject.vertices().getItemData(Aobject.getItemIndices(1).getIndex(i + c))->getVertex3d();
            triangles.push_back(t);
        }
    }

    ToglObject* randomShared() {
        return m_shared[std::uniform_int_distribution<size_t>(0, m_shared.size() - 1)(m_random)];
    }

    // Fills a group's list with singles and a nested group of one single; labels as seen
    // from a group that is collapsed (Acollapsed) at the top of a node's list.
    void fillGroup(ToglContents& Alist, ToglContentGroup* Atop, bool Acollapsed, const TLabels& Abase,
                   int Adepth) {
        for (int i = 0; i < 2; ++i) {
            ToglObject* object = randomShared();
            const TMatrix matrix = randomMatrix();
            Alist.addStaticSingle(object, matrix);
            // The content just added is the last one, and the list is 1-based, so the count is its
            // index.
            ToglContentInterface* member = Alist.getContent(Alist.getContentCount());
            TLabels labels = Abase;
            labels.content1 = member;
            // Atop is handed down unchanged, so members of the nested group answer to the
            // outermost group as well.
            labels.content2 = Acollapsed ? Atop : member;
            labels.sub2 = Acollapsed ? member : nullptr;
            addPlacement(*object, matrix, labels);
        }
        // Stops after one nested level. With two singles on each level, a group brings 4
        // placements.
        if (Adepth > 0)
            return;
        auto nested = std::make_unique<ToglContentGroup>();
        // Whether the nested group is expanded is left to chance and has no part in the labels,
        // which depend on the top group alone.
        nested->setExpand(uniform(0, 1) < 0.5);
        fillGroup(*nested->group(), Atop, Acollapsed, Abase, Adepth + 1);
        // Has to wait for the members and come before the group is moved into the list, where the
        // outer bounds rely on it.
        nested->calcBound();
        Alist.addContent(std::move(nested));
    }

    // Adds one content of each of the six kinds and records at once what a ray may hit in it.
    // Anything added to a node without such a record would show up as a hit that numpy does not
    // know.
    void fill(ToglSceneNode& Anode, bool Avisible) {
        nodes.emplace_back(&Anode, Avisible);
        ToglContents& contents = *Anode.getNode()->contents();
        TLabels base;
        base.node = &Anode;
        base.visible = Avisible;
        // Labels for a content that is reported as itself in both walks.
        auto plain = [&](ToglContentInterface* Acontent) {
            TLabels labels = base;
            labels.content1 = labels.content2 = Acontent;
            return labels;
        };
        for (int kind = 0; kind < 6; ++kind) {
            switch (kind) {
            case 0: { // a shared object where its own coordinates put it
                ToglObject* object = m_objects.add(randomMesh(randomOffset()));
                // The mesh was already made at its random offset, so the recorded placement leaves
                // it where it is.
                addPlacement(*object, identity(), plain(contents.addStaticIdent(object)));
                break;
            }
            case 1: { // a shared object placed
                ToglObject* object = randomShared();
                const TMatrix matrix = randomMatrix();
                addPlacement(*object, matrix, plain(contents.addStaticSingle(object, matrix)));
                break;
            }
            case 2: { // instances, one of them hidden
                ToglObject* object = randomShared();
                auto multi = std::make_unique<ToglContentMulti>(object);
                for (int i = 1; i <= 3; ++i)
                    multi->addInstance(randomMatrix());
                multi->data()->m_instances->setVisibleInd(2, false);
                multi->calcBound();
                // The plain pointer is taken before the move and stays valid, because only the
                // ownership goes to the list.
                ToglContentMulti* added = multi.get();
                contents.addContent(std::move(multi));
                for (int i = 1; i <= 3; ++i) {
                    TLabels labels = plain(added);
                    // Matches setVisibleInd(2, false) above: the second of the three instances is
                    // listed but must not be hit.
                    labels.visible = Avisible && i != 2;
                    // The matrix is read back from the stored instance, so the expected triangles
                    // use exactly what the picker uses.
                    addPlacement(*object, added->data()->m_instances->getItemData(i)->m_matrix, labels);
                }
                break;
            }
            case 3: { // an object of its own
                auto own = randomMesh(randomOffset());
                // The reference is to the mesh itself and not to the pointer, so it still holds
                // after own has been moved into the contents.
                const ToglObject& mesh = *own;
                addPlacement(mesh, identity(), plain(contents.addStaticObject(std::move(own))));
                break;
            }
            case 4: { // a group, expanded or collapsed, with a nested group
                auto group = std::make_unique<ToglContentGroup>();
                const bool collapsed = uniform(0, 1) < 0.5;
                group->setExpand(!collapsed);
                // The group's address goes into the labels before the group is moved; it stays the
                // same inside the list.
                fillGroup(*group->group(), group.get(), collapsed, base, 0);
                group->calcBound();
                contents.addContent(std::move(group));
                break;
            }
            default: { // a text label along a line, so that its box is what the line spans
                const TFloat3d from = randomOffset();
                auto label = std::make_unique<ToglContentText>("label", from,
                                                               makeFloat3d(from.x + uniform(0.5, 3),
                                                                           from.y + uniform(0.5, 3),
                                                                           from.z + uniform(0.5, 3)));
                label->addFlags(TEXT_FLAG_LINE_CENTER);
                ToglContentInterface* text = label.get();
                contents.addContent(std::move(label));
                // The expected box is the label's own, so this checks how a box is hit and not how
                // the text is measured.
                boxes.push_back({*text->getBoundBox(), plain(text)});
                break;
            }
            }
        }
    }

    // Python only asks whether two of these numbers are equal, to find the nearest hit of another
    // content. The modulus keeps them within the range of int.
    int contentNumber(const ToglContentInterface* Acontent) const {
        return static_cast<int>(reinterpret_cast<uintptr_t>(Acontent) % 1000000007u);
    }

    ToglObjects& m_objects;
    std::mt19937 m_random;
    std::vector<ToglObject*> m_shared;
};

// numpy's nearest hit in front of each ray among the shown candidates (triangles by
// Möller and Trumbore, text boxes half-way through), and the nearest of another content:
// per ray "candidate t next t2" (-1 for none), then the hit triangle's corners in the world.
const char* const NEAREST_HITS = R"(import sys
import numpy as np
sys.path.insert(0, sys.argv[2])
from raytriangles import hits
lines = open(sys.argv[1]).read().split('\n')
pos = 0
def section():
    global pos
    n = int(lines[pos].split()[1]); rows = [list(map(float, l.split())) for l in lines[pos + 1:pos + 1 + n]]
    pos += 1 + n
    return rows
P = np.array(section()); T = np.array(section()); B = np.array(section()).reshape(-1, 7)
labels = np.array(lines[pos].split()[1:], dtype=np.int64); pos += 1
R = np.array(section())
M = P[:, :16].reshape(-1, 4, 4).transpose(0, 2, 1)
place = T[:, 0].astype(int)
def world(k):
    local = T[:, 1 + 3 * k:4 + 3 * k]
    m = M[place]
    return np.einsum('nij,nj->ni', m[:, :3, :3], local) + m[:, :3, 3]
A, Bc, C = world(0), world(1), world(2)
shown = np.concatenate([P[place, 16] > 0, B[:, 6] > 0])
e1 = Bc - A; e2 = C - A
for o, d in zip(R[:, :3], R[:, 3:]):
    tt = hits(o, d, A, e1, e2)
    with np.errstate(divide='ignore', invalid='ignore'):
        lo = np.full(len(B), -1.7e308); hi = np.full(len(B), 1.7e308); box = np.ones(len(B), bool)
        for a in range(3):
            if abs(d[a]) > 1e-8:
                t0 = (B[:, a] - o[a]) / d[a]; t1 = (B[:, 3 + a] - o[a]) / d[a]
                t0, t1 = np.minimum(t0, t1), np.maximum(t0, t1)
                box &= ~((t1 < lo) | (t0 > hi)); lo = np.maximum(lo, t0); hi = np.minimum(hi, t1)
            else:
                box &= (o[a] >= B[:, a]) & (o[a] <= B[:, 3 + a])
        box &= (lo < 1.7e308) & (hi > 0)
    tb = np.where(box, (lo + hi) / 2, np.inf)
    allt = np.where(shown, np.concatenate([tt, tb]), np.inf)
    i = int(np.argmin(allt))
    if not np.isfinite(allt[i]):
        print(-1, 0, -1, 0, *([0] * 9)); continue
    other = np.where(labels != labels[i], allt, np.inf)
    j = int(np.argmin(other))
    corners = [0.0] * 9 if i >= len(T) else [*A[i], *Bc[i], *C[i]]
    print(i, repr(allt[i]), j if np.isfinite(other[j]) else -1, repr(other[j]) if np.isfinite(other[j]) else 0,
          *map(repr, corners))
)";

// One line of numpy's answer, 13 numbers long. candidate and next are -1 when there is no hit or
// no hit of another content, and the corners are all zero for a text box.
struct TExpectedHit {
    int candidate = -1;
    double t = 0;
    int next = -1;
    double t2 = 0;
    TFloat3d corners[3];
};

// The two arguments become sys.argv[1], the scene file, and sys.argv[2], the directory from which
// the script imports its triangle test.
std::vector<TExpectedHit> nearestHits(const test::TTempDir& Adir, const TSeededScene& Ascene,
                                      const std::vector<ToglRay>& Arays) {
    const std::string file = Adir.write("scene.txt", Ascene.describe(Arays));
    std::istringstream lines(test::runPython(NEAREST_HITS, {file, VX_SOURCE_DIR "/tests/support/python"}));
    std::vector<TExpectedHit> hits;
    TExpectedHit hit;
    // Each pass fills all the fields of hit, so nothing is carried over from the ray before.
    // Output that breaks off early gives a shorter list, which the caller notices by its size.
    while (lines >> hit.candidate >> hit.t >> hit.next >> hit.t2) {
        for (TFloat3d& c : hit.corners)
            lines >> c.x >> c.y >> c.z;
        hits.push_back(hit);
    }
    return hits;
}

// The tolerance grows with the expected value but never falls below 1e-9; with a largest
// coordinate of 50 it is 5e-8.
bool near(const TFloat3d& Aa, const TFloat3d& Ab) {
    const double scale = std::max({1.0, std::fabs(Ab.x), std::fabs(Ab.y), std::fabs(Ab.z)});
    return std::fabs(Aa.x - Ab.x) <= 1e-9 * scale && std::fabs(Aa.y - Ab.y) <= 1e-9 * scale &&
           std::fabs(Aa.z - Ab.z) <= 1e-9 * scale;
}

class Pickers : public test::SceneKindsTest {};

// Puts every ray to the picker twice, first with everything allowed and then with the content just
// hit refused, and once to an analyser that is given the contents one by one. All three answers
// are compared with numpy's.
TEST_F(Pickers, RaysPickWhatNumpysNearestHitNames) {
    for (const uint32_t seed : {7u, 52u}) {
        SCOPED_TRACE(seed);
        TSeededScene scene(objects, seed);
        // Rays have a generator of their own, so changing how they are drawn leaves the scene as
        // it is.
        std::mt19937 random(seed + 1000);
        std::uniform_real_distribution<double> unit(-1, 1);
        std::vector<ToglRay> rays;
        while (rays.size() < 1000) {
            // Most rays aim at a point of some triangle, the others anywhere in the scene.
            TFloat3d target = makeFloat3d(30 * unit(random), 30 * unit(random), 3 + 8 * unit(random));
            // The remainder gives a fixed mix: of ten rays, six aim near a triangle from afar, one
            // aims anywhere from afar and three start inside the scene.
            if (rays.size() % 10 < 6) {
                const auto& t = scene.triangles[std::uniform_int_distribution<size_t>(
                    0, scene.triangles.size() - 1)(random)];
                // The point is moved by up to one unit on each axis in the mesh's own coordinates
                // and placed afterwards, so near misses occur besides hits.
                TMatrixHelper::multiply(scene.placements[t.placement].matrix, t.corners[0].x + unit(random),
                                        t.corners[0].y + unit(random), t.corners[0].z + unit(random), target);
            }
            TFloat3d origin;
            TFloat3d direction;
            // Directions are scaled by 0.5 to 3.5, so distances come in many units. With a factor
            // of 2, a far ray reaches its target at t = 50.
            const double length = 0.5 + std::fabs(unit(random)) * 3;
            if (rays.size() % 10 < 7) {
                // From far outside towards a point of the scene.
                const TFloat3d from = makeFloat3d(unit(random), unit(random), unit(random));
                origin =
                    makeFloat3d(target.x + 100 * from.x, target.y + 100 * from.y, target.z + 100 * from.z);
                direction = makeFloat3d(-from.x * length, -from.y * length, -from.z * length);
            } else {
                // From inside the scene in any direction: what lies behind does not count.
                origin = target;
                direction = makeFloat3d(unit(random) * length, unit(random) * length, unit(random) * length);
            }
            // A rejected origin does not raise the count, so the same place in the mix is drawn
            // again and the proportions hold.
            if (!scene.insideABox(origin))
                rays.push_back(rayOD(origin, direction));
        }
        const std::vector<TExpectedHit> expected = nearestHits(dir, scene, rays);
        // Has to stop the test, since the loop below indexes expected by ray.
        ASSERT_EQ(expected.size(), rays.size());

        ToglPickers pickers;
        pickers.setPickers(true, scene.root.get());
        TAnalyzerRayIntersectionImaginar analyzer;
        int hits = 0;
        int boxes = 0;
        int refusedWithNext = 0;
        for (size_t r = 0; r < rays.size(); ++r) {
            SCOPED_TRACE(r);
            const TExpectedHit& e = expected[r];
            // Lifts the refusal left behind by the previous ray, which may have ended the loop
            // body early.
            pickers.setOnContentPickAllow(nullptr);
            ASSERT_EQ(pickers.pick(rays[r], true), e.candidate >= 0);
            ToglPickersResult& results = *pickers.results();
            if (e.candidate < 0)
                continue;
            ++hits;
            const TSeededScene::TLabels& labels = scene.labelsOf(e.candidate);
            ASSERT_EQ(results.getCount(), 1);
            // Points into the result list, so it must not be read after the second pick further
            // down has emptied and refilled that list.
            const ToglPickersResultDBData& result = *results.getData(1);
            EXPECT_EQ(result.first, labels.content1);
            // The scene walk names the member of a collapsed group directly, so no second content
            // is expected here.
            EXPECT_EQ(result.second, nullptr);
            EXPECT_EQ(result.scene, labels.node);
            TFloat3d point;
            rays[r].get(e.t, point);
            EXPECT_TRUE(near(result.vertex, point));
            const TFloat3d corners[3] = {result.triangle.m_vertexA, result.triangle.m_vertexB,
                                         result.triangle.m_vertexC};
            for (int c = 0; c < 3; ++c)
                EXPECT_TRUE(near(corners[c], e.corners[c])) << "corner " << c;
            // A hit without a triangle must have been a text, which numpy reports with zero
            // corners.
            boxes += e.corners[0].isZero() && e.corners[1].isZero() ? 1 : 0;

            // The same rays, content by content: a collapsed group answers for its members.
            analyzer.reset(rays[r]);
            for (const auto& [node, shown] : scene.nodes)
                if (shown)
                    for (int32_t i = 1; i <= node->getNode()->contents()->getContentCount(); ++i)
                        analyzer.analyze(node->getNode()->contents()->getContent(i));
            EXPECT_EQ(analyzer.barrier().m_tvcontent, labels.content2);
            EXPECT_EQ(analyzer.barrier().m_tvsubcontent, labels.sub2);
            EXPECT_TRUE(near(analyzer.getIntersection(), point));

            // Refusing the content hit gives the nearest hit of another content.
            ToglContentInterface* refused = labels.content1;
            // refused is captured by value, so the callback stays usable after this round; it
            // remains set until the next ray clears it.
            pickers.setOnContentPickAllow([refused](TObject* Acontent) { return Acontent != refused; });
            EXPECT_EQ(pickers.pick(rays[r], true), e.next >= 0);
            // The content hit was the only one along the ray, and refusing it has already been
            // checked to give no result.
            if (e.next < 0)
                continue;
            ++refusedWithNext;
            ASSERT_EQ(results.getCount(), 1);
            EXPECT_EQ(results.getData(1)->first, scene.labelsOf(e.next).content1);
            rays[r].get(e.t2, point);
            EXPECT_TRUE(near(results.getData(1)->vertex, point));
        }
        // The seeds give plenty of each case.
        EXPECT_GT(hits, 300);
        EXPECT_GT(boxes, 0);
        EXPECT_GT(refusedWithNext, 50);
        EXPECT_LT(hits, 1000);
    }
}

// A scene of two unit cubes, one above the other at x = 0, and one at x = 5.
class PickersSmall : public test::SceneKindsTest {
protected:
    // The base class comes first because it provides the object list used here, and the picker
    // last, once the scene has its bounds.
    void SetUp() override {
        SceneKindsTest::SetUp();
        root = std::make_unique<ToglSceneNode>(&objects, "root");
        cube = objects.add(test::makeCube());
        lower = root->getNode()->addStaticSingle(cube, translation(0, 0, 0));
        upper = root->getNode()->addStaticSingle(cube, translation(0, 0, 3));
        beside = root->getNode()->addStaticSingle(cube, translation(5, 0, 0));
        root->calcBound();
        pickers.setPickers(true, root.get());
    }
    // Undoes SetUp in reverse: pickers and results still point into the scene, and the scene uses
    // the objects of the base class.
    void TearDown() override {
        pickers.setPickers(false, nullptr);
        root.reset();
        SceneKindsTest::TearDown();
    }
    // Starts at height 10 above the middle of a cube's depth. At 0.5 it meets the upper cube
    // before the lower one, at 5.5 the cube beside, and at 20 nothing.
    static ToglRay down(double Ax) { return rayOD(makeFloat3d(Ax, 0.5, 10), makeFloat3d(0, 0, -1)); }

    std::unique_ptr<ToglSceneNode> root;
    ToglObject* cube = nullptr;
    ToglContentInterface* lower = nullptr;
    ToglContentInterface* upper = nullptr;
    ToglContentInterface* beside = nullptr;
    ToglPickers pickers;
};

TEST_F(PickersSmall, RayRequestsResetExtendAndNeverRepeat) {
    ToglPickersResult& results = *pickers.results();
    EXPECT_TRUE(pickers.pick(down(0.5), true));
    // Still true although nothing was added, because the answer tells whether the list holds
    // anything.
    EXPECT_TRUE(pickers.pick(down(0.5), false));
    EXPECT_EQ(results.getCount(), 1) << "the same content is not picked twice";
    EXPECT_EQ(results.getData(1)->first, upper);
    // The root is found through the scene node stored with the result, not as a content.
    EXPECT_TRUE(results.contains(root.get()));
    // Extending the selection; empty space keeps what there is unless reset.
    EXPECT_TRUE(pickers.pick(down(5.5), false));
    EXPECT_EQ(results.getCount(), 2);
    EXPECT_EQ(results.getData(2)->first, beside);
    EXPECT_TRUE(pickers.pick(down(20), false));
    EXPECT_EQ(results.getCount(), 2);
    EXPECT_FALSE(pickers.pick(down(20), true));
    EXPECT_EQ(results.getCount(), 0);
    // A refusing scene callback keeps the whole scene out.
    pickers.setOnScenePickAllow([&](TObject* Ascene) { return Ascene != root.get(); });
    EXPECT_FALSE(pickers.pick(down(0.5), true));
    pickers.setOnScenePickAllow(nullptr);
    // Pickers added later keep their own callbacks.
    pickers.setOnContentPickAllow([&](TObject* Acontent) { return Acontent != upper; });
    pickers.setPickers(true, root.get());
    EXPECT_TRUE(pickers.pick(down(0.5), true));
    // The first picker may not take the upper cube and finds the lower one behind it. The second
    // has no callback and takes the upper, so the same ray gives two results.
    ASSERT_EQ(results.getCount(), 2);
    EXPECT_EQ(results.getData(1)->first, lower);
    EXPECT_EQ(results.getData(2)->first, upper);
    EXPECT_NE(results.getData(1)->picker, results.getData(2)->picker);
}

// Goes through requests by content: they ignore the active flag, take lists with scene nodes in
// them, and leave nothing when no picker is there.
TEST_F(PickersSmall, ContentRequestsUseTheFirstPickerActiveOrNot) {
    ToglPickersResult& results = *pickers.results();
    pickers.setActive(false);
    EXPECT_FALSE(pickers.pick(down(0.5), true)) << "an inactive picker adds nothing to a ray pick";
    pickers.pick(upper);
    ASSERT_EQ(results.getCount(), 1);
    const ToglPickersResultDBData& made = *results.getData(1);
    EXPECT_EQ(made.first, upper);
    // Point, scene node and member stay empty because no ray was involved.
    EXPECT_TRUE(made.vertex.isZero());
    EXPECT_EQ(made.scene, nullptr);
    EXPECT_EQ(made.second, nullptr);
    EXPECT_EQ(made.picker, pickers.get(ToglSceneObjectPicker::classInfo()));
    int32_t index = 0;
    // The result was made by a ToglSceneObjectPicker and is found by the name of its base class.
    EXPECT_TRUE(results.getFromPicker(ToglObjectPicker::classInfo(), index));
    EXPECT_EQ(index, 1);
    // A list of pickers is not itself a picker class, so no result can match it.
    EXPECT_FALSE(results.getFromPicker(ToglPickers::classInfo(), index));
    // Something that is no content gives no result, and the results start afresh.
    pickers.pick(root.get());
    EXPECT_EQ(results.getCount(), 0);

    // A list of a content and a scene node: the node's contents follow, then its children's.
    auto child = std::make_unique<ToglSceneNode>(&objects, "child");
    ToglContentInterface* deep = child->getNode()->addStaticSingle(cube, translation(9, 9, 9));
    root->addChild(std::move(child));
    // The list must not own its entries: the scene already does, and they would be freed twice.
    TDBObject list(false);
    list.add(beside);
    list.add(root.get());
    pickers.picks(list);
    std::vector<ToglContentInterface*> picked;
    for (int32_t i = 1; i <= results.getCount(); ++i)
        picked.push_back(results.getData(i)->first);
    // The cube beside appears twice, once by itself and once as a content of the root, since these
    // requests do not look for repeats. The child's cube follows all of the root's own.
    EXPECT_EQ(picked, (std::vector<ToglContentInterface*>{beside, lower, upper, beside, deep}));

    // Without pickers both requests leave the results empty.
    pickers.setPickers(false, nullptr);
    EXPECT_FALSE(pickers.hasPicker());
    pickers.setPickers(true, root.get());
    pickers.pick(upper);
    // taken now owns the picker and keeps it alive while the result of the pick above still refers
    // to it; picks() below clears that result.
    std::unique_ptr<ToglPickerInterface> taken =
        pickers.deletePicker(pickers.get(ToglObjectPicker::classInfo()));
    ASSERT_TRUE(taken);
    EXPECT_FALSE(pickers.has(ToglPickerInterfacePick::classInfo()));
    // The picker still exists but is no longer listed, so the second call hands back null and
    // there is no second owner.
    EXPECT_FALSE(pickers.deletePicker(taken.get()));
    // The result made before the picker was taken out has to vanish too, which shows that the list
    // is emptied even with nobody to fill it.
    pickers.picks(list);
    EXPECT_FALSE(pickers.hasData());
    pickers.pick(upper);
    EXPECT_FALSE(pickers.hasData());
}

TEST_F(PickersSmall, ResultsDrawTheirMarkerInTheAccentColour) {
    // Has to exist before anything is rendered, because a picker without an engine returns without
    // drawing.
    test::TRecordingOglEngine engine;
    ToglPickersResult& results = *pickers.results();
    pickers.pick(upper);
    // A result of a group member alone draws the member.
    results.add(TFloat3d{}, ToglTriangle{}, GUID_NULL, nullptr, lower, nullptr, results.getData(1)->picker);
    // With neither a content nor a member this third result draws nothing, hence two draws for
    // three results.
    results.add(TFloat3d{}, ToglTriangle{}, GUID_NULL, nullptr, nullptr, nullptr, results.getData(1)->picker);
    for (int32_t i = 1; i <= results.getCount(); ++i)
        results.getData(i)->render();
    ASSERT_EQ(engine.draws.size(), 2u);
    // Red, green, blue and opacity as fractions: 0x7A / 255 is about 0.478 and 0xCC / 255 is 0.8.
    const float expected[] = {0.0f, 0x7A / 255.0f, 0xCC / 255.0f, 0.5f};
    for (size_t i = 0; i < engine.draws.size(); ++i) {
        const auto& draw = engine.draws[i];
        EXPECT_EQ(draw.layer, 10000);
        EXPECT_EQ(draw.object, cube);
        EXPECT_TRUE(draw.placed);
        // The upper cube was picked first and is drawn at its height of 3, the lower one at 0, so
        // the markers follow the contents' own placement and the order of the results.
        EXPECT_EQ(draw.matrix, translation(0, 0, i == 0 ? 3 : 0));
        ASSERT_NE(draw.material, nullptr);
        const ToglColor& color = draw.material->color();
        EXPECT_FLOAT_EQ(color.r, expected[0]);
        EXPECT_FLOAT_EQ(color.g, expected[1]);
        EXPECT_FLOAT_EQ(color.b, expected[2]);
        EXPECT_FLOAT_EQ(color.a, expected[3]);
        EXPECT_EQ(draw.material->flags(), 135);
        EXPECT_EQ(draw.material->blendmode(), 1);
        EXPECT_EQ(draw.material->linewidth(), 2.0f);
    }
    pickers.resetResults();
}

TEST_F(PickersSmall, ResettingResultsDoesNotWaitForARunningRequest) {
    pickers.pick(down(0.5), true);
    ToglPickersResult& results = *pickers.results();
    // Plays the part of a running request. The lock stays with this thread while another one tries
    // to reset.
    results.getWrite();
    auto reset = test::runDetached([&] { return pickers.resetResults(); });
    // If resetResults() waited for the lock it could not finish, because doneWrite() comes only
    // after this check.
    ASSERT_TRUE(test::mustFinish(reset));
    EXPECT_TRUE(reset.get());
    EXPECT_EQ(results.getCount(), 1) << "a request is filling them";
    // Needed before the next reset, which would otherwise see a writer again and leave the result
    // in place.
    results.doneWrite();
    EXPECT_TRUE(pickers.resetResults());
    // The first call reports the one result it removed, the second finds the list already empty.
    EXPECT_FALSE(pickers.resetResults());
    EXPECT_FALSE(pickers.hasData());
}

// Objects made for plan shapes: picked where the ray meets their middle height inside the
// shape, judged by shapely.
TEST_F(Pickers, ShapeObjectsArePickedInsideTheirShapeAsShapelySays) {
    std::mt19937 random(5252);
    std::uniform_real_distribution<double> unit(0, 1);
    auto* shapes = hold(std::make_unique<ToglMetadataSourceShapes>());
    // A star around (50, 50) with a hole; its object is a slab around height 4 over the
    // star's box, so the ray's point at height 4 decides.
    std::vector<TFloat2d> star;
    for (int i = 0; i < 10; ++i) {
        // Radii of 40 and 15 take turns every 36 degrees: the first point is (90, 50), the second
        // about (62.1, 58.8).
        const double r = i % 2 ? 15 : 40;
        star.push_back(makeFloat2d(50 + r * std::cos(i * M_PI / 5), 50 + r * std::sin(i * M_PI / 5)));
    }
    const std::vector<TFloat2d> hole = {makeFloat2d(45, 45), makeFloat2d(55, 45), makeFloat2d(55, 55),
                                        makeFloat2d(45, 55)};
    addShapePart(*shapes, 1, star, true);
    addShapePart(*shapes, 1, hole, true, true);
    auto cube = std::make_unique<ToglObject>(8);
    // A cube of edge 80 from (10, 10, 2), so z runs from 2 to 82. It covers more than the star,
    // and a pick by its triangles would therefore accept points that the shape must refuse.
    test::addCube(*cube, 10, 10, 2, 80);
    // Flattened to z / 16 + 1.375: from 1.5 to 6.5, exactly.
    TMatrix flatten{};
    flatten[0] = flatten[5] = flatten[15] = 1;
    // 2 / 16 + 1.375 is 1.5 and 82 / 16 + 1.375 is 6.5, with 4 half-way. Both factors are exact in
    // binary, which allows the plain equality checks on the bounds below.
    flatten[10] = 0.0625f;
    flatten[14] = 1.375f;
    auto scale = std::make_unique<ToglObject>(*cube, flatten, 8);
    // This metadata is what marks the object as a shape; without it the picker would go by the
    // triangles.
    scale->setMetadata(std::make_unique<ToglMetadataImportShape>(1, "star.shp", 1, shapes));
    ToglSceneNode root(&objects, "shapes");
    ToglContentInterface* content = root.getNode()->addStaticIdent(objects.add(std::move(scale)));
    root.calcBound();
    ASSERT_EQ(root.getBoundBox()->min.z, 1.5);
    ASSERT_EQ(root.getBoundBox()->max.z, 6.5);

    // Declared after root, so it is destroyed first and never points at a scene that is gone.
    ToglPickers pickers;
    pickers.setPickers(true, &root);
    // Shape picking is off in a new picker and must be switched on before the first ray.
    static_cast<ToglObjectPicker*>(pickers.get(ToglObjectPicker::classInfo()))->setShapes(true);
    std::string points;
    std::string picked;
    for (int i = 0; i < 400; ++i) {
        // Slanted rays from above, some horizontal at height 4.
        const TFloat3d at = makeFloat3d(100 * unit(random), 100 * unit(random), 4);
        const TFloat3d direction =
            i % 8 ? makeFloat3d(unit(random) - 0.5, unit(random) - 0.5, -1) : makeFloat3d(1, 0, 0);
        // Steps back 20 times the direction, whose z is -1, so the ray starts at height 24 and
        // passes through at when t is 20. Every eighth ray starts at the point itself and runs
        // level.
        const TFloat3d origin =
            i % 8 ? makeFloat3d(at.x - 20 * direction.x, at.y - 20 * direction.y, 24) : at;
        pickers.pick(rayOD(origin, direction), true);
        ToglPickersResult& results = *pickers.results();
        // Points and answers grow by one entry per ray in the same order, so the two strings can
        // be compared place by place.
        points += num(at.x) + " " + num(at.y) + ";";
        picked += results.hasData() ? '1' : '0';
        if (results.hasData()) {
            EXPECT_EQ(results.getCount(), 1);
            EXPECT_EQ(results.getData(1)->first, content);
            // The reported point is the one at the middle height and not where the ray enters the
            // slab at 6.5.
            EXPECT_TRUE(near(results.getData(1)->vertex, at));
            // A shape is picked without looking at its triangles, so none is reported.
            EXPECT_TRUE(results.getData(1)->triangle.m_vertexA.isZero());
        }
    }
    const std::string expected = test::runPython(
        R"(import sys
from shapely.geometry import Point, Polygon
def pts(t): return [tuple(map(float, p.split())) for p in t.split(';') if p.strip()]
area = Polygon(pts(sys.argv[1]), [pts(sys.argv[2])])
print(''.join('1' if area.contains(Point(p)) else '0' for p in pts(sys.argv[3])))
)",
        {[&] {
             std::string t;
             for (const TFloat2d& p : star)
                 t += num(p.x) + " " + num(p.y) + ";";
             return t;
         }(),
         "45 45;55 45;55 55;45 55;", points});
    // Python's print ends its line with a newline, which is added here to match.
    EXPECT_EQ(picked + "\n", expected);
    // Both answers must occur, or a picker that said the same for every ray might pass.
    EXPECT_NE(picked.find('1'), std::string::npos);
    EXPECT_NE(picked.find('0'), std::string::npos);

    // Refused by the filter, a shape object is passed over, triangles and all.
    pickers.setOnContentPickAllow([](TObject*) { return false; });
    EXPECT_FALSE(pickers.pick(rayOD(makeFloat3d(20, 50, 24), makeFloat3d(0, 0, -1)), true));
}

} // namespace
} // namespace vx
