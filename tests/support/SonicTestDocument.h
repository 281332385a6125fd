#pragma once

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "engine/UApplicationStartup.h"
#include "resources/UResourceManager.h"

namespace vx::test {

// Packs Adocument as the noise constants ("XML_SONIC") into a resource file of its own in
// Adir and opens it, so that the next constants load reads this document. Anumber keeps the
// files of one test apart.
inline void useSonicDocument(const TTempDir& Adir, const std::string& Adocument, int Anumber) {
    const std::string xml = Adir.write("sonic" + std::to_string(Anumber) + ".xml", Adocument);
    const std::string res = Adir.file("sonic" + std::to_string(Anumber) + ".res");
    runCommand(shellQuote(VX_RESPACK) + " " + shellQuote(res) + " " + shellQuote("XML_SONIC=XML:" + xml));
    int32_t error = 0;
    ASSERT_GT(getResourceManager()->addWithError(res, 0, error, true, true, 0, -1), 0) << error;
}

} // namespace vx::test
