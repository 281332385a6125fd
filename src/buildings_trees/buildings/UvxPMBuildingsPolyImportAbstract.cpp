/*
 * Brings every way of loading an imported list down to importFile followed by generate, which runs
 * even after a failed import because part of the file may have been read.
 */
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportAbstract.h"

#include "core/UProcessLogInterface.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMTransform.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMBuildingsPolyImportAbstract, TvxPMBuildingsPoly)

TvxPMBuildingsPolyImportAbstract::~TvxPMBuildingsPolyImportAbstract() = default;

void TvxPMBuildingsPolyImportAbstract::load(const TXMLTag& Axmltag) {
    loadSource(Axmltag);
    load(m_filename);
    // The load by file name has just marked the list changed, which opening a project should not
    // do.
    setUnChanged();
}

void TvxPMBuildingsPolyImportAbstract::load(const std::string& Afilename) {
    m_filename = Afilename;
    const int32_t code = importFile();
    if (code > 0)
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText(TEXT_INPUT_UNREADABLE, {Afilename, getErrorText(code)}));
    generate();
    setChanged();
}

// The result code is dropped, and the old buildings go before the file is read.
void TvxPMBuildingsPolyImportAbstract::reload() {
    clear();
    importFile();
    generate();
}

} // namespace vx
