#pragma once

// A BIM storage file for one test: the engine started, the storage made in the test's own
// temporary folder, and sqlite3 to look at the saved file from outside. Header only, so the
// shared test-support library needs nothing of the engine.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "engine/UMorvexEvents.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/binding/values.h"
#include "morvex/morvex.h"

namespace vx::test {

class TBimTestStorage {
public:
    explicit TBimTestStorage(const std::string& Aname = "test_bim.db") {
        BindingStartup(2000, u"VireoModel");
        m_references = mvx_LiveReferences();
        m_path = m_dir.file(Aname);
        TLocation location(m_path);
        bool existed = true;
        m_manager = TBIMStorageManager::Factory::Get(existed, &location);
        EXPECT_FALSE(existed);
        if (m_manager)
            m_storage = m_manager->GetStorage();
        EXPECT_TRUE(m_storage) << "no storage at " << m_path;
    }
    ~TBimTestStorage() {
        m_storage.reset();
        m_manager.reset();
        // Every wrapper the test and the code under test received was given back.
        EXPECT_EQ(mvx_LiveReferences(), m_references);
        BindingShutdown();
    }
    TBimTestStorage(const TBimTestStorage&) = delete;
    TBimTestStorage& operator=(const TBimTestStorage&) = delete;

    TBIMStorageManager& manager() { return *m_manager; }
    TBIMStorage& storage() { return *m_storage; }
    const std::string& path() const { return m_path; }
    TTempDir& dir() { return m_dir; }

    // Saves the storage, then runs Asql with sqlite3 on the file; its output.
    std::string query(const std::string& Asql) {
        EXPECT_TRUE(m_manager->TrySave());
        return runCommand("sqlite3 " + shellQuote(m_path) + " " + shellQuote(Asql));
    }

private:
    TTempDir m_dir;
    std::string m_path;
    int64_t m_references = 0;
    std::unique_ptr<TBIMStorageManager> m_manager;
    std::unique_ptr<TBIMStorage> m_storage;
};

} // namespace vx::test
