/*
 * Shares the triangles of one object out among contents by their plan boxes. cutIsle first keeps
 * the contents that the outline index does not report as apart, then loads one triangle at a time
 * into a TModellerIsleCut store, adds the box corners with insert and splits along the box sides
 * with cut. A piece goes to the first box that holds its centre and is collected per content, with
 * texture coordinates spanning that box. The store is a flat list that insert and cut rewrite in
 * place and extend at the end, so startNew has to come before each new triangle.
 */
#include "exchange/cut/UModellerIsleCut.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/UDBSort.h"
#include "core/UoglPlane.h"
#include "exchange/cut/UModellerCutOutlineIndex.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutlines.h"
#include "scene/graph/UoglContents.h"
#include "scene/objects/UoglObject.h"

namespace vx {

namespace {

// Serves two measures in insert: the plan area up to which a triangle is skipped, and how far a
// weight may fall below zero before the point counts as outside.
constexpr double AREA_EPS = 1e-8;
// Slack for comparing triangle boxes with content boxes, so that rounding at a shared side neither
// forces a cut nor pulls in a neighbour. With a content ending at x = 10, a triangle reaching
// 10.000000005 still counts as inside.
constexpr double BOX_MARGIN = 1e-8;
// Twice the area below which a piece counts as degenerate.
constexpr double MIN_TWICE_AREA = 1e-8;

TFloat3d lerp(const TFloat3d& Aa, const TFloat3d& Ab, double At) {
    return makeFloat3d(Aa.x + At * (Ab.x - Aa.x), Aa.y + At * (Ab.y - Aa.y), Aa.z + At * (Ab.z - Aa.z));
}

// Weights both ends instead of adding a difference, so At = 1 gives exactly Ab, which lerp can
// miss by rounding. cut uses it for normals and does not bring the result back to unit length.
TFloat3d blend(const TFloat3d& Aa, const TFloat3d& Ab, double At) {
    return makeFloat3d((1 - At) * Aa.x + At * Ab.x, (1 - At) * Aa.y + At * Ab.y, (1 - At) * Aa.z + At * Ab.z);
}

// A content the outlines touch, with its plan box.
struct TCandidate {
    ToglContentInterface* content;
    TBBox2d box;
};

// Runs once per cutIsle call, before the triangle loop, so that contents apart from the outlines
// cost nothing per triangle.
std::vector<TCandidate> isleCandidates(ToglContents& Acontents, const TModellerCutOutlineIndex& Aindex) {
    std::vector<TCandidate> candidates;
    for (int32_t i = 1; i <= Acontents.getContentCount(); ++i) {
        ToglContentInterface* content = Acontents.getContent(i);
        if (!content)
            continue;
        const TBBox3d& b = *content->getBoundBox();
        const TFloat2d mn = makeFloat2d(b.min.x, b.min.y), mx = makeFloat2d(b.max.x, b.max.y);
        if (Aindex.checkRect(mn, mx) != RECT_APART) {
            TBBox2d box;
            box.init(mn, mx);
            candidates.push_back({content, box});
        }
    }
    return candidates;
}

// Twice the area of the triangle a, b, c.
double twiceArea(const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac) {
    const TFloat3d e1 = makeFloat3d(Ab.x - Aa.x, Ab.y - Aa.y, Ab.z - Aa.z);
    const TFloat3d e2 = makeFloat3d(Ac.x - Aa.x, Ac.y - Aa.y, Ac.z - Aa.z);
    // Length of the cross product in space, not in plan, so an upright triangle keeps its real
    // size. Legs of 3 and 4 at a right angle give 12.
    return std::sqrt(std::pow(e1.y * e2.z - e1.z * e2.y, 2) + std::pow(e1.z * e2.x - e1.x * e2.z, 2) +
                     std::pow(e1.x * e2.y - e1.y * e2.x, 2));
}

} // namespace

TModellerIsleCut::TModellerIsleCut(const TFloat3d& Adelta)
    : m_triangles(std::make_unique<TDBFloat3d>(8192)), m_delta(Adelta) {}

// Defined here because the header only forward-declares TDBFloat3d, and unique_ptr needs the full
// type to delete it.
TModellerIsleCut::~TModellerIsleCut() = default;

void TModellerIsleCut::startNew() {
    m_triangles->clear();
}

void TModellerIsleCut::add(const TFloat3d& Avertex, const TFloat3d& Anormal) {
    // The offset applies to the position, not to the normal. Pieces made later go through
    // addTriangle and setTriangle, which add no offset, so it is not applied twice.
    const TFloat3d v = makeFloat3d(Avertex.x + m_delta.x, Avertex.y + m_delta.y, Avertex.z + m_delta.z);
    // An empty store marks the first corner, so this test has to run before v is appended. insert
    // and cut do not update the box, which keeps describing the triangle as it was loaded.
    if (m_triangles->maxind() == 0)
        m_bound.init(makeFloat2d(v.x, v.y));
    else
        m_bound.add(makeFloat2d(v.x, v.y));
    m_triangles->add(v);
    m_triangles->add(Anormal);
}

int32_t TModellerIsleCut::getTriangleCount() const {
    // Integer division leaves an unfinished triangle out: after two calls of add there are 4
    // points and the count is 0.
    return m_triangles->maxind() / 6;
}

TFloat3d* TModellerIsleCut::getVertex(int32_t AtriangleInd, int32_t Aindex) {
    // Items count from 1, so point 0 of triangle 2 is item 7. Even points are positions, odd ones
    // their normals.
    return m_triangles->getItemData((AtriangleInd - 1) * 6 + Aindex + 1);
}

TFloat2d TModellerIsleCut::getTriangleCenter(int32_t AtriangleInd) const {
    const int32_t base = (AtriangleInd - 1) * 6;
    const TFloat3d& a = *m_triangles->getItemData(base + 1);
    const TFloat3d& b = *m_triangles->getItemData(base + 3);
    const TFloat3d& c = *m_triangles->getItemData(base + 5);
    return makeFloat2d((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0);
}

void TModellerIsleCut::addTriangle(const TFloat3d* Apoints) {
    for (int32_t k = 0; k < 6; ++k)
        m_triangles->add(Apoints[k]);
}

void TModellerIsleCut::setTriangle(int32_t AtriangleInd, const TFloat3d* Apoints) {
    for (int32_t k = 0; k < 6; ++k)
        *getVertex(AtriangleInd, k) = Apoints[k];
}

// Splits each triangle that holds the point in plan into up to three that meet there, with height
// and normal interpolated from the corners.
void TModellerIsleCut::insert(const TFloat2d& Avertex) {
    // Triangles appended during the pass are visited as well.
    for (int32_t t = 1; t <= getTriangleCount(); ++t) {
        // Copied first, because setTriangle overwrites this slot while the later pieces still need
        // the old corners.
        TFloat3d p[6];
        for (int32_t k = 0; k < 6; ++k)
            p[k] = *getVertex(t, k);
        const double x0 = p[0].x, y0 = p[0].y, x1 = p[2].x, y1 = p[2].y, x2 = p[4].x, y2 = p[4].y;
        const double area = ((x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)) * 0.5;
        // An upright triangle has no plan area to divide the weights by, so it stays whole here;
        // cut can still split it.
        if (std::fabs(area) <= AREA_EPS)
            continue;
        const double px = Avertex.x, py = Avertex.y;
        // Each weight is the signed area spanned by the point and the side opposite that corner,
        // divided by the whole. The sign cancels out, so either winding gives positive weights
        // inside. For corners (0,0), (4,0), (0,4) and the point (1,1) they are 0.5, 0.25 and 0.25.
        const double w0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) * 0.5 / area;
        const double w1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) * 0.5 / area;
        const double w2 = ((x0 - px) * (y1 - py) - (x1 - px) * (y0 - py)) * 0.5 / area;
        if (!(w0 > -AREA_EPS && w1 > -AREA_EPS && w2 > -AREA_EPS))
            continue;
        const TFloat3d v = makeFloat3d(px, py, w0 * p[0].z + w1 * p[2].z + w2 * p[4].z);
        const TFloat3d n =
            makeFloat3d(w0 * p[1].x + w1 * p[3].x + w2 * p[5].x, w0 * p[1].y + w1 * p[3].y + w2 * p[5].y,
                        w0 * p[1].z + w1 * p[3].z + w2 * p[5].z);
        bool replaced = false;
        auto place = [&](int32_t Aa, int32_t Ab) {
            // Aa and Ab follow the original turn, so each piece keeps the winding. The first piece
            // takes over slot t and the others are appended, so the whole triangle does not remain
            // beside its parts.
            const TFloat3d piece[6] = {p[2 * Aa], p[2 * Aa + 1], p[2 * Ab], p[2 * Ab + 1], v, n};
            if (replaced)
                addTriangle(piece);
            else
                setTriangle(t, piece);
            replaced = true;
        };
        // A weight of zero means the point lies on the opposite side, where the piece would have
        // no area. With the corners (0,0), (4,0), (0,4) the point (2,0) has weights 0.5, 0.5 and 0
        // and gives two pieces.
        if (w0 > 0)
            place(1, 2);
        if (w1 > 0)
            place(2, 0);
        if (w2 > 0)
            place(0, 1);
    }
}

void TModellerIsleCut::cut(const ToglPlane& Aplane) {
    for (int32_t t = 1; t <= getTriangleCount(); ++t) {
        TFloat3d p[6];
        for (int32_t k = 0; k < 6; ++k)
            p[k] = *getVertex(t, k);
        TFloat3d q[3], qn[3];
        int32_t c = 0;
        for (int32_t k = 0; k < 3; ++k) {
            const TFloat3d& a = p[2 * k];
            const TFloat3d& b = p[2 * ((k + 1) % 3)];
            const TFloat3d edge = makeFloat3d(b.x - a.x, b.y - a.y, b.z - a.z);
            double s = 0, up = 0, tt = 0;
            // The strict limits on tt leave out a side that merely ends on the plane, which would
            // otherwise yield a piece without area.
            if (!Aplane.getIntersectionrr(a, edge, s, up, tt) || !(s > 0 && s < 1 && tt > 0 && tt < 1))
                continue;
            // Bit k stands for the side from corner k to the next one: sides 0 and 2 crossed give
            // c = 1 + 4 = 5.
            c |= 1 << k;
            q[k] = lerp(a, b, tt);
            qn[k] = blend(p[2 * k + 1], p[2 * ((k + 1) % 3) + 1], tt);
        }
        // Points as (position, normal) pairs: V0, V1, V2, Q0, Q1, Q2.
        const TFloat3d* pts[6][2] = {{&p[0], &p[1]},  {&p[2], &p[3]},  {&p[4], &p[5]},
                                     {&q[0], &qn[0]}, {&q[1], &qn[1]}, {&q[2], &qn[2]}};
        auto make = [&](int32_t Aa, int32_t Ab, int32_t Ac, TFloat3d* Aout) {
            const int32_t ids[3] = {Aa, Ab, Ac};
            for (int32_t k = 0; k < 3; ++k) {
                Aout[2 * k] = *pts[ids[k]][0];
                Aout[2 * k + 1] = *pts[ids[k]][1];
            }
        };
        constexpr int32_t V0 = 0, V1 = 1, V2 = 2, Q0 = 3, Q1 = 4, Q2 = 5;
        // The rewritten triangle, then the appended ones, by case.
        struct TSplit {
            int32_t slot[3];
            int32_t count;
            int32_t added[2][3];
        };
        // Indexed by c. One crossed side is joined to the opposite corner, giving two triangles;
        // two crossed sides cut off the corner between them, and the four-sided rest is halved.
        // The rows keep the winding of the original.
        static constexpr TSplit SPLITS[8] = {
            {{0, 0, 0}, -1, {}},
            {{V0, Q0, V2}, 1, {{Q0, V1, V2}}},
            {{V0, V1, Q1}, 1, {{Q1, V2, V0}}},
            {{Q0, V1, Q1}, 2, {{Q0, Q1, V2}, {Q0, V2, V0}}},
            {{V0, V1, Q2}, 1, {{Q2, V1, V2}}},
            {{V0, Q0, Q2}, 2, {{Q0, V1, V2}, {Q0, V2, Q2}}},
            {{V2, Q2, Q1}, 2, {{Q1, V0, V1}, {Q1, Q2, V0}}},
            {{0, 0, 0}, -1, {}},
        };
        const TSplit& split = SPLITS[c];
        // Covers no side crossed, and all three, which a plane cannot do strictly between the
        // corners.
        if (split.count < 0)
            continue;
        TFloat3d out[6];
        make(split.slot[0], split.slot[1], split.slot[2], out);
        // Slot t can be overwritten before the other parts are made, because pts points at the
        // local copies.
        setTriangle(t, out);
        for (int32_t k = 0; k < split.count; ++k) {
            make(split.added[k][0], split.added[k][1], split.added[k][2], out);
            addTriangle(out);
        }
    }
}

void TModellerIsleCut::cut(double AfromX, double AfromY, double AtoX, double AtoY) {
    ToglPlane plane;
    // Spanned by the segment direction and the z axis, so the height of a triangle has no
    // influence on where it is split.
    plane.initGenerally(makeFloat3d(AfromX, AfromY, 0), makeFloat3d(AtoX - AfromX, AtoY - AfromY, 0),
                        makeFloat3d(0, 0, 1));
    cut(plane);
}

void TModellerIsleCut::cutIsle(ToglContents* Acontents, TDBOutlines* Aoutlines, ToglObject* Aisle,
                               TDBSortObjectObjectMap& contentCuttedIsle) {
    if (!Acontents || !Aoutlines || !Aisle)
        return;
    const TModellerCutOutlineIndex index(*Aoutlines);
    const std::vector<TCandidate> candidates = isleCandidates(*Acontents, index);
    if (candidates.empty())
        return;
    TModellerIsleCut store;
    // Points into candidates, which therefore must not change while the loops run.
    std::vector<const TCandidate*> taken;
    for (int32_t item = 1; item <= Aisle->maxind(); ++item) {
        const ToglObjectData& data = *Aisle->getItemData(item);
        if (data.typ != OGL_FACE_TRIANGLES)
            continue;
        // A remainder of one or two indices is ignored: with 7 indices, pos takes the values 1 and
        // 4.
        for (int32_t pos = 1; pos + 2 <= data.indices->maxind(); pos += 3) {
            store.startNew();
            for (int32_t k = 0; k < 3; ++k) {
                const ToglVertexData& v = *Aisle->vertices().getItemData(data.indices->getIndex(pos + k));
                store.add(v.getVertex3d(), v.getNX());
            }
            const TBBox2d t = *store.getBounding();
            taken.clear();
            bool inside = false;
            for (const TCandidate& c : candidates) {
                const TBBox2d& b = c.box;
                // One box holds the whole triangle, so neither points nor cuts are needed and the
                // search can stop.
                if (t.min.x + BOX_MARGIN > b.min.x && t.max.x - BOX_MARGIN < b.max.x &&
                    t.min.y + BOX_MARGIN > b.min.y && t.max.y - BOX_MARGIN < b.max.y) {
                    taken.push_back(&c);
                    inside = true;
                    break;
                }
                // A box that only touches the triangle is not taken: with the box ending at x = 10
                // and the triangle starting there, 10 - BOX_MARGIN is below 10.
                if (!(b.max.x - BOX_MARGIN < t.min.x || b.min.x + BOX_MARGIN > t.max.x ||
                      b.max.y - BOX_MARGIN < t.min.y || b.min.y + BOX_MARGIN > t.max.y))
                    taken.push_back(&c);
            }
            if (!inside) {
                // Corners go in before any cut. A triangle with a single crossed side is split
                // towards its opposite corner, and that line follows the box side only if the box
                // side runs through that corner.
                for (const TCandidate* c : taken) {
                    store.insert(c->box.min.x, c->box.min.y);
                    store.insert(c->box.min.x, c->box.max.y);
                    store.insert(c->box.max.x, c->box.max.y);
                    store.insert(c->box.max.x, c->box.min.y);
                }
                for (const TCandidate* c : taken) {
                    const TBBox2d& b = c->box;
                    store.cut(b.min.x, b.min.y, b.max.x, b.min.y);
                    store.cut(b.max.x, b.min.y, b.max.x, b.max.y);
                    store.cut(b.max.x, b.max.y, b.min.x, b.max.y);
                    store.cut(b.min.x, b.max.y, b.min.x, b.min.y);
                }
            }
            for (int32_t s = 1; s <= store.getTriangleCount(); ++s) {
                // After the cuts the centre stands for the whole piece. A piece whose centre lies
                // in none of the taken boxes is dropped.
                const TFloat2d centre = store.getTriangleCenter(s);
                const TCandidate* home = nullptr;
                for (const TCandidate* c : taken)
                    if (centre.x >= c->box.min.x && centre.x <= c->box.max.x && centre.y >= c->box.min.y &&
                        centre.y <= c->box.max.y) {
                        home = c;
                        break;
                    }
                if (!home)
                    continue;
                // Degenerate pieces are left out. The size of the piece decides, not where it
                // lies: a test of the positions against the origin would drop every piece
                // of a level island at height 0.
                if (!(twiceArea(*store.getVertex(s, 0), *store.getVertex(s, 2), *store.getVertex(s, 4)) >
                      MIN_TWICE_AREA))
                    continue;
                auto* pieces = static_cast<ToglObject*>(contentCuttedIsle.get(home->content));
                if (!pieces) {
                    pieces = new ToglObject(1);
                    contentCuttedIsle.add(home->content, pieces);
                }
                // Pieces of the same material share one item; 0 means there is none yet.
                int32_t target = pieces->searchItem(OGL_FACE_TRIANGLES, data.material);
                if (target == 0)
                    target = pieces->addAndUse(OGL_FACE_TRIANGLES, data.material);
                const TBBox2d& box = home->box;
                int32_t ids[3];
                for (int32_t k = 0; k < 3; ++k) {
                    const TFloat3d& p = *store.getVertex(s, 2 * k);
                    // Clamped because the margins let a corner lie slightly outside the box. The
                    // second coordinate runs against y: with a box from y = 0 to 10, a corner at y
                    // = 2 gets 0.8.
                    const double u = std::clamp((p.x - box.min.x) / (box.max.x - box.min.x), 0.0, 1.0);
                    const double w = std::clamp(1.0 - (p.y - box.min.y) / (box.max.y - box.min.y), 0.0, 1.0);
                    ids[k] = pieces->vertices().add(p, *store.getVertex(s, 2 * k + 1), u, w);
                }
                pieces->getItemIndices(target).addTriangle(true, ids[0], ids[1], ids[2]);
            }
        }
    }
}

} // namespace vx
