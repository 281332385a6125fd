/*
 * Writes an export structure as a DXF drawing, in the fixed order of tables, block definitions and
 * entities. The constructor opens the tables section and the member write on the writer's own file
 * ends it, so that write is meant to run once, followed by close. Objects used repeatedly can
 * become blocks that are defined once and inserted per placement; the others are cut, placed and
 * written out each time. Each structure's path name serves as the layer of its entities.
 */
#include "exchange/export/UoglExportDXFWriter.h"

#include "engine/UApplicationStartup.h"
#include "exchange/export/UoglExportPlacements.h"
#include "formats/dxf/UDXFFile.h"
#include "formats/dxf/UDXFObjectBlocks.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglExportDXFWriter, ToglExporterCut)

namespace {

constexpr int32_t BLOCKS_AUTOINC = 64;
// Objects named by at least this many records become blocks.
constexpr int32_t BLOCK_MIN_USES = 2;
constexpr int32_t LAYER_PEN = 7;
constexpr int32_t LAYER_NO_COLOR = -1;

// Passed to addBlocks as a lookup. The cast yields null for anything that is not a ToglObject, and
// the answer is then null too.
const ToglMetadataInterface* objectMetadata(const TObject* Aobject) {
    const auto* object = dynamic_cast<const ToglObject*>(Aobject);
    return object ? object->metadata() : nullptr;
}

} // namespace

// Leaves the tables section open; write adds blocks and layers to it before ending it.
ToglExportDXFWriter::ToglExportDXFWriter(const std::string& Afilename)
    : ToglExporterCut(Afilename), m_dxf(std::make_unique<TDXFFile>(Afilename, true, *getResourceManager())) {
    m_dxf->sectionEnter(DXF_SECTION_TABLES);
    m_dxf->sectionAdd("DXF_TABLES");
}

// The error code is lost here, so a caller who needs it has to call close itself.
ToglExportDXFWriter::~ToglExportDXFWriter() {
    close();
}

int32_t ToglExportDXFWriter::close() {
    return m_dxf->close();
}

int32_t ToglExportDXFWriter::write(ToglExportStructure& Astructure, bool Ablocks) {
    // Stays empty when no blocks are wanted; the blocks section then has no definitions and every
    // object is written out.
    TDXFObjectBlocks blocks(BLOCKS_AUTOINC);
    m_dxf->tablesBlocksEnter();
    if (Ablocks) {
        const std::unique_ptr<TDBSortObjectInt64Map> prototypes = Astructure.makePrototypes(BLOCK_MIN_USES);
        blocks.addBlocks(*m_dxf, *prototypes, objectMetadata);
    }
    m_dxf->tablesBlocksEnd();
    m_dxf->tablesLayersEnter();
    m_dxf->tablesLayer("0", LAYER_PEN, LAYER_NO_COLOR);
    m_dxf->tablesLayersEnd();
    m_dxf->sectionEnd();

    m_dxf->sectionEnter(DXF_SECTION_BLOCKS);
    m_dxf->sectionAdd("DXF_BLOCKS");
    for (int32_t i = 1; i <= blocks.maxind(); ++i) {
        const PDXFObjectBlocksData block = blocks.getDeclared(i);
        m_dxf->setLayer(block->layerName);
        // A block that is not entered must not be ended either, hence the skip past blockEnd.
        if (!m_dxf->blockEnter(block->blocName))
            continue;
        // No matrix: the definition keeps the object's own coordinates, and the placement comes
        // with insertBlock.
        static_cast<const ToglObject*>(block->refobj)->writeToDXF(*m_dxf, nullptr, false, "");
        m_dxf->blockEnd();
    }
    m_dxf->sectionEnd();

    m_dxf->sectionEnter(DXF_SECTION_ENTITIES);
    // Set only after the block definitions, which are thus written without the transformer and
    // target origin.
    m_dxf->setTransformer(*this);
    m_dxf->setDXF(nullptr, m_targetZero, makeFloat3d(1, 1, 1), false);
    for (int32_t i = 1; i <= Astructure.maxind(); ++i) {
        const ToglExportStructureData& structure = *Astructure.getItemData(i);
        const ToglExportStructureContent& content = *structure.m_content;
        if (!content.hasData())
            continue;
        m_dxf->setLayer(Astructure.getPathName(structure.m_id));
        for (int32_t j = 1; j <= content.maxind(); ++j) {
            const ToglExportStructureContentData& record = *content.getItemData(j);
            if (!record.m_refobj)
                continue;
            const bool block = blocks.hasBlock(record.m_refobj);
            forEachPlacement(record, [&](const TMatrix& Amatrix) {
                if (block) {
                    blocks.insertBlock(*m_dxf, record.m_refobj, Amatrix);
                    return;
                }
                ToglObject* object = nullptr;
                TMatrix matrix;
                bool isNew = false;
                // False means that nothing of this placement is to be written; the return leaves
                // only the lambda, so the next placement follows.
                if (!prepareExportObject(structure.m_allowCut, record.m_refobj, Amatrix, object, matrix,
                                         isNew))
                    return;
                object->writeToDXF(*m_dxf, &matrix, false, "");
                // isNew marks an object made for this placement alone, which is owned here.
                // Otherwise it belongs to the structure and must survive.
                if (isNew)
                    delete object;
            });
        }
    }
    m_dxf->sectionEnd();
    return 0;
}

// Adds entities to a file the caller manages: sections, transformation and closing are left to the
// caller, and neither blocks nor cuts are used.
int32_t ToglExportDXFWriter::write(const ToglExportStructure& Astructure, TDXFFile& Adxf) {
    for (int32_t i = 1; i <= Astructure.maxind(); ++i) {
        const ToglExportStructureData& structure = *Astructure.getItemData(i);
        const ToglExportStructureContent& content = *structure.m_content;
        if (!content.hasData())
            continue;
        Adxf.setLayer(Astructure.getPathName(structure.m_id));
        for (int32_t j = 1; j <= content.maxind(); ++j) {
            const ToglExportStructureContentData& record = *content.getItemData(j);
            if (record.m_refobj)
                forEachPlacement(record, [&](const TMatrix& Amatrix) {
                    record.m_refobj->writeToDXF(Adxf, &Amatrix, false, "");
                });
        }
    }
    return 0;
}

} // namespace vx
