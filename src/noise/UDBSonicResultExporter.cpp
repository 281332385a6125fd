/*
 * Turns the contours of a result grid into area shapes, each with one table record. The
 * constructor creates the file and declares the fields; each writer then asks the result for a
 * contour generator, gives it levels, appends a shape per level or limit and fills the record by
 * the index Append returns. The writers share one shape file, so the difference writer has to run
 * first: its extra field must exist before another writer has added records. Without a file or a
 * usable grid a writer adds no shape.
 */
#include "noise/UDBSonicResultExporter.h"

#include "core/UStrUtils.h"
#include "engine/binding/iso.h"
#include "engine/binding/polygons.h"
#include "engine/binding/shapes.h"
#include "engine/binding/values.h"
#include "noise/UDBSonicResult.h"
#include "noise/USonic.h"

namespace vx {

TDBSonicResultExporter::TDBSonicResultExporter(const TDBSonicResult* Aresult, const std::string& Afilename)
    : m_result(Aresult), m_filename(Afilename) {
    {
        TLocation location(Afilename);
        m_shapefile = TShapeWriter::Factory::Get(&location, true, nullptr);
    }
    if (m_shapefile)
        m_shapefile->Open(TShapeType_Areas);
    // A file that cannot be created takes no shapes: the writers then do nothing.
    if (!m_shapefile || !m_shapefile->IsOpen()) {
        // A null writer is the one sign of failure that isOpen and the writers test.
        m_shapefile.reset();
        return;
    }
    m_shapefile->AppendField_UString("$SOURCE");
    m_shapefile->AppendField_UString("NAME");
    m_shapefile->AppendField_UString("INFO");
    m_shapefile->AppendField_Float64("VALUE");
    m_shapefile->AppendField_Int32("LEVEL");
    m_shapefile->AppendField_Int32("BImSchV");
    m_shapefile->AppendField_UString("TAGNACHT");
    m_shapefile->AppendField_Int32("COLOR");
}

TDBSonicResultExporter::~TDBSonicResultExporter() = default;

void TDBSonicResultExporter::writeShapeIsophones() {
    writeIsophones(*TSonic::createColors(), false);
}

// A second call finds the field already there and does not declare it twice.
void TDBSonicResultExporter::writeShapeDeltaIsophones() {
    // A shape file's table takes no new field once it holds records.
    if (m_shapefile && !m_shapefile->HasField("DIFFVALUE", TShapeDBFieldType_Float64))
        m_shapefile->AppendField_Float64("DIFFVALUE");
    writeIsophones(*TSonic::createDiffColors(), true);
}

void TDBSonicResultExporter::writeIsophones(const TDBSonicColors& Ascale, bool Adifference) {
    auto generator = m_result && m_shapefile ? m_result->getIsoGridGeneratorXYZ(0) : nullptr;
    if (!generator)
        return;
    generator->ClearLevels();
    for (int32_t k = 1; k <= Ascale.maxind(); ++k)
        generator->AddLevel(Ascale.getItemData(k)->m_value);
    auto meshes = generator->CreateXYMeshes();
    for (int32_t i = 0; meshes && i < meshes->GetNumLevels(); ++i) {
        auto mesh = meshes->GetMeshAt(i);
        if (!mesh || mesh->GetNumPolygons() < 1)
            continue;
        auto shape = TShapeObject::Factory::Get();
        shape->Add(mesh.get());
        const int32_t index = m_shapefile->Append(shape.get());
        const double value = meshes->GetLevelValue(i);
        // The scale entry is found by the level's value, since the meshes count from 0 and the
        // scale from 1.
        const TDBSonicColorData& entry = *Ascale.getItemData(Ascale.getColorIndex(value));
        m_shapefile->SetValue_UString("$SOURCE", index, Adifference ? m_filename : getFileName(m_filename));
        m_shapefile->SetValue_UString("NAME", index, Adifference ? entry.getDiffName() : entry.getName());
        if (Adifference) {
            m_shapefile->SetValue_Float64("DIFFVALUE", index, value);
        } else {
            m_shapefile->SetValue_Float64("VALUE", index, value);
            // Levels without an area are counted too: if the first has none, the first record
            // carries LEVEL 2 or higher.
            m_shapefile->SetValue_Int32("LEVEL", index, i + 1);
        }
        m_shapefile->SetValue_Int32("COLOR", index, entry.m_color);
    }
}

void TDBSonicResultExporter::writeLimits(bool Aday) {
    auto generator = m_result && m_shapefile ? m_result->getIsoGridGeneratorXYZ(0) : nullptr;
    if (!generator)
        return;
    // Only the limits that exist are asked for, so an export logs no missing one.
    for (int32_t n = 1; n <= TSonic::getLastLimit(); ++n) {
        TSonicLimitData limit;
        if (!TSonic::getLimit(n, Aday, limit))
            continue;
        // One generator serves all limits. Without clearing, the level of an earlier limit would
        // still be in it, and CreateLinesAt(0) could return that contour instead of this one.
        generator->ClearLevels();
        if (limit.m_value < SONIC_NO_LEVEL)
            continue;
        generator->AddLevel(limit.m_value);
        auto lines = generator->CreateLinesAt(0);
        if (!lines || lines->GetNumPolygons() < 1)
            continue;
        // The iso lines turn counter-clockwise around the louder side, as the engine's fills
        // do, so each ring keeps its direction: one around a quieter centre stays a hole.
        auto shape = TShapeObject::Factory::Get();
        // All rings of a limit go into one shape, so a hole is cut out of the area around it and
        // the limit has one record.
        for (int32_t i = 0; i < lines->GetNumPolygons(); ++i)
            shape->Add(lines->GetPolygonAt(i)->CreateXYPolygon().get());
        const int32_t index = m_shapefile->Append(shape.get());
        m_shapefile->SetValue_UString("$SOURCE", index, getFileName(m_filename));
        m_shapefile->SetValue_UString("NAME", index, limit.getGuideName());
        m_shapefile->SetValue_UString("INFO", index, limit.m_info);
        m_shapefile->SetValue_Int32("BImSchV", index, n);
        m_shapefile->SetValue_Int32("COLOR", index, limit.m_color);
    }
}

} // namespace vx
