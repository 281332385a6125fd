#pragma once

// Object-group documents for tests: a small builder of groups and references, seeded random
// documents, and a numpy walk that places a document's entities independently of the code
// under test. Header only; for test programs that link the scene graph library.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "scene/graph/UoglObjectGroup.h"

namespace vx::test {

// The element of an XML text (which must parse).
inline std::unique_ptr<TXMLTag> parseXml(const std::string& Atext) {
    TXMLFile document;
    EXPECT_TRUE(document.loadFromString(Atext)) << Atext;
    EXPECT_EQ(document.getError(), 0) << Atext;
    return document.ownRoot();
}

// Groups built in memory and written as one document: a "list" of type "model" holding
// one "model" element per group, the first being the document's main group.
class TGroupDocument {
public:
    int addGroup(const std::string& Aname, const TFloat3d& Azero = {}) {
        m_groups.push_back(std::make_unique<ToglObjectGroupEntities>(Aname));
        m_groups.back()->setZero(Azero);
        return static_cast<int>(m_groups.size()) - 1;
    }
    ToglObjectGroupEntities& group(int Aind) { return *m_groups[static_cast<size_t>(Aind)]; }

    ToglObjectGroupEntityReference& addReference(int Afrom, int Ato, bool Avisible = true) {
        auto reference = std::make_unique<ToglObjectGroupEntityReference>(&group(Afrom));
        reference->setRef(group(Ato).getId());
        reference->setVisible(Avisible);
        return static_cast<ToglObjectGroupEntityReference&>(*group(Afrom).addEntity(std::move(reference)));
    }
    ToglObjectGroupEntityResource& addResource(int Ato, const std::string& Arid, const TFloat3d& Apos = {}) {
        auto resource = std::make_unique<ToglObjectGroupEntityResource>(&group(Ato));
        resource->setRid(Arid);
        resource->setPos(Apos);
        return static_cast<ToglObjectGroupEntityResource&>(*group(Ato).addEntity(std::move(resource)));
    }
    ToglObjectGroupEntityEyeResource& addEye(int Ato, const std::string& Arid, const TFloat3d& Apos,
                                             const TFloat3d& Aeye) {
        auto eye = std::make_unique<ToglObjectGroupEntityEyeResource>(&group(Ato));
        eye->setRid(Arid);
        eye->setPos(Apos);
        eye->setIsEye(true);
        eye->setEye(Aeye);
        return static_cast<ToglObjectGroupEntityEyeResource&>(*group(Ato).addEntity(std::move(eye)));
    }

    std::unique_ptr<TXMLTag> xml() const {
        auto root = std::make_unique<TXMLTag>("objectgroups");
        TXMLTag* list = root->newChild("list");
        list->setParam("type", "model");
        for (const auto& group : m_groups)
            group->save(*list->newChild("model"));
        return root;
    }
    // The document in a file of Adir; its path.
    std::string write(const TTempDir& Adir, const std::string& Aname) const {
        const std::string file = Adir.file(Aname);
        TXMLFile document;
        document.setRoot(xml());
        EXPECT_EQ(document.write(file, DECODING_UTF8, ENCODING_WESTERN), 0);
        return file;
    }

private:
    std::vector<std::unique_ptr<ToglObjectGroupEntities>> m_groups;
};

// A seeded random document of Agroups groups: random zero points; entities with random
// turns, positions, scales (some negative) and visibility, naming the resources "R1" to
// "R3", some with light points; every group but the last references the next ones (its
// first entity the very next), so references reach Agroups - 1 levels deep, and the last
// group references the first (a cycle).
inline TGroupDocument randomGroupDocument(uint32_t Aseed, int Agroups, int Aentities) {
    std::mt19937 random(Aseed);
    std::uniform_real_distribution<double> coordinate(-20, 20);
    std::uniform_real_distribution<double> angle(-7, 7);
    std::uniform_real_distribution<double> factor(0.25, 3);
    std::uniform_int_distribution<int> pick(0, 99);
    auto point = [&] { return TFloat3d{{{coordinate(random), coordinate(random), coordinate(random)}}}; };
    TGroupDocument document;
    for (int g = 0; g < Agroups; ++g)
        document.addGroup("group " + std::to_string(g), pick(random) < 70 ? point() : TFloat3d{});
    for (int g = 0; g < Agroups; ++g) {
        for (int e = 0; e < Aentities; ++e) {
            const int kind = pick(random);
            ToglObjectGroupEntityInterface* entity;
            if (e == 0 && g + 1 < Agroups)
                entity = &document.addReference(g, g + 1);
            else if (kind < 25 && g + 1 < Agroups)
                entity = &document.addReference(g, g + 1 + pick(random) % (Agroups - g - 1));
            else if (kind < 45)
                entity = &document.addEye(g, "R" + std::to_string(1 + pick(random) % 3), {}, point());
            else
                entity = &document.addResource(g, "R" + std::to_string(1 + pick(random) % 3));
            entity->setAlpha(angle(random));
            entity->setPos(point());
            const double sign = pick(random) < 15 ? -1.0 : 1.0;
            entity->setScale({{{factor(random) * sign, factor(random), factor(random)}}});
            entity->setVisible(e == 0 || pick(random) < 90);
        }
    }
    document.addReference(Agroups - 1, 0);
    return document;
}

// Reads an object-group document the way the program's reading rules describe and walks
// its main group with numpy in single precision (argument 2: "zero" starts at the main
// group's zero point): one line per visible entity reached
// ("ref" or "obj", then the 16 matrix elements in OpenGL order), references followed and a
// group that is already on the current path skipped.
inline const char* const OBJECT_GROUP_NUMPY_WALK = R"(
import sys
import numpy as np
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
holder = next((l for l in root.findall('list') if l.get('type') == 'model'), root)
models = holder.findall('model')
by_id = {m.get('id', '').upper(): m for m in models}

def triple(text, default):
    if text is None or text == '':
        return default
    parts = [float(p) for p in text.split(';')]
    return (parts + [0.0, 0.0, 0.0])[:3]

def local(e):
    a = float(e.get('alpha', '0') or 0)
    px, py, pz = triple(e.get('pos'), [float(e.get(k, '0') or 0) for k in 'xyz'])
    sx, sy, sz = triple(e.get('scale'), [float(e.get(k, '1') or 1) for k in ('sx', 'sy', 'sz')])
    m = np.zeros((4, 4), dtype=np.float32)
    m[0, 0] = np.cos(a) * sx; m[1, 0] = np.sin(a) * sx
    m[0, 1] = -np.sin(a) * sy; m[1, 1] = np.cos(a) * sy
    m[2, 2] = sz
    m[0, 3] = px; m[1, 3] = py; m[2, 3] = pz; m[3, 3] = 1
    return m

def add_zero(m, model):
    zero = np.array(triple(model.get('np'), [0.0, 0.0, 0.0]))
    m = m.copy()
    m[:3, 3] += (m[:3, :3].astype(np.float64) @ zero).astype(np.float32)
    return m

out = []
def walk(model, m, path):
    path = path + [model.get('id', '').upper()]
    for lst in model.findall('list'):
        for e in lst.findall('entity'):
            if e.get('visible', 'true').lower() in ('false', '0'):
                continue
            placed = np.matmul(m, local(e))
            ref = e.get('refgrp')
            kind = 'ref' if ref else 'obj'
            out.append(kind + ' ' + ' '.join(repr(float(v)) for v in placed.T.reshape(16)))
            if ref:
                target = ref.upper()
                if target in by_id and target not in path:
                    walk(by_id[target], add_zero(placed, by_id[target]), path)
        break

start = np.identity(4, dtype=np.float32)
walk(models[0], add_zero(start, models[0]) if sys.argv[2] == 'zero' else start, [])
print('\n'.join(out))
)";

struct TPlacedRow {
    bool reference;
    TMatrix matrix;
};

// AtopZero: the walk starts at the main group's zero point (the placement table does; the
// expansion into contents starts at the matrix it is given).
inline std::vector<TPlacedRow> numpyPlacements(const std::string& Afile, bool AtopZero) {
    std::vector<TPlacedRow> rows;
    std::istringstream lines(runPython(OBJECT_GROUP_NUMPY_WALK, {Afile, AtopZero ? "zero" : "plain"}));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind;
        TPlacedRow row{};
        fields >> kind;
        row.reference = kind == "ref";
        for (float& value : row.matrix)
            fields >> value;
        rows.push_back(row);
    }
    return rows;
}

// Single-precision placements agree with numpy's up to rounding in the last digits,
// relative to the size of the matrix.
inline void expectSamePlacement(const TMatrix& Aactual, const TMatrix& Aexpected) {
    double size = 1;
    for (float v : Aexpected)
        size = std::max(size, std::fabs(static_cast<double>(v)));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(Aactual[i], Aexpected[i], 2e-6 * size) << "element " << i;
}

} // namespace vx::test
