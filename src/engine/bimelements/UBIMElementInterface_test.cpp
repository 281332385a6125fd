/*
 * Checks how an element without special BIM knowledge finds, makes and fills its object, and how
 * the project identity is saved and restored. The fixture gives each test an open database
 * manager, a temporary folder and a recording log. A test that needs a storage calls openDefault
 * first, because elements write to the default storage. Results are read through the object
 * wrappers or, once the manager has written, from the SQLite file itself with the sqlite3 command.
 */
#include "engine/bimelements/UBIMElementInterface.h"

#include <gtest/gtest.h>

#include "RecordingProcessLog.h"
#include "TestSupport.h"
#include "core/UStrUtils.h"
#include "core/UVersion.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "engine/bimelements/UProjectInterface.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

using namespace vx;

namespace {

// The seed goes into two fields, so different seeds give different ids, and the fixed first field
// keeps the result from being the null GUID.
TGUID guidOf(uint8_t Aseed) {
    return TGUID{0xE1E0E000u, 0x3333, uint16_t(Aseed), {Aseed, 3, 3, 3, 3, 3, 3, 3}};
}

// A project object with an id, a name and a geometry-check count; it records the property
// numbers it is asked for.
class TRoadElement : public TBIMElementInterface {
    // The class macros give the element its own name as BIM type. A subclass without them answers
    // with the name of its base.
    VX_CLASS(TRoadElement)
public:
    TRoadElement(uint8_t Aseed, std::string Aname) : m_id(guidOf(Aseed)), m_name(std::move(Aname)) {}
    TGUID getId() override { return m_id; }
    std::string getName() override { return m_name; }
    std::string getInfo() override { return "info of " + m_name; }
    bool canChangeBIMObject(bool) override { return m_changeable; }
    // The number is noted before anything is answered, so unanswered questions leave a trace too.
    // This override hides the other overloads of the base, which the using declaration below
    // brings back.
    bool getBIMProperty(int32_t Aproperty, double& value) override {
        asked.push_back(Aproperty);
        if (Aproperty == BIM_PROPERTY_GEOMETRYCHECKRESULTS && m_checks >= 0) {
            value = m_checks;
            return true;
        }
        // For an automatic quantity the base calls back into this override with the replaced
        // number, so one question can leave two entries in asked.
        return TBIMElementInterface::getBIMProperty(Aproperty, value);
    }
    using TBIMElementInterface::getBIMProperty;

    TGUID m_id;
    std::string m_name;
    bool m_changeable = true;
    // A negative count means the element has none: the property then goes unanswered and
    // getGeometryCheckResults gives 0.
    double m_checks = -1;
    std::vector<int32_t> asked;
};
VX_REGISTER_ABSTRACT_CLASS(TRoadElement, TBIMElementInterface)

std::string sqlite(const std::string& Apath, const std::string& Asql) {
    // Path and statement are quoted separately, so that each reaches sqlite3 as one argument
    // despite the spaces and single quotes in the SQL. The output has one line per row, each
    // ending in a newline.
    return test::runCommand("sqlite3 " + test::shellQuote(Apath) + " " + test::shellQuote(Asql));
}

struct BIMElement : ::testing::Test {
    BIMElement() {
        TBIMDatabaseManager::openBIMDatabaseManager();
        application().processLog = &log;
    }
    // The body runs before the members are destroyed, so the manager closes while the folder and
    // the log still exist, and the application lets go of the log before it is gone.
    ~BIMElement() override {
        TBIMDatabaseManager::closeBIMDatabaseManager();
        application().processLog = nullptr;
    }
    TBIMDatabaseManager& manager() { return *TBIMDatabaseManager::get(); }
    // Adds the file to the manager and makes it the project's default, which is where the elements
    // look for their objects. The existence flag is not passed on, since the tests start with an
    // empty folder.
    TBIMStorageManager* openDefault(const std::string& Aname) {
        bool filexists = false;
        TBIMStorageManager* storage = manager().add(dir.file(Aname), filexists, true);
        TProjectInterface::setDefaultBIMStorage(storage);
        return storage;
    }

    test::TTempDir dir;
    test::TRecordingProcessLog log;
};

} // namespace

TEST_F(BIMElement, BaseElementAnswersPlainly) {
    TBIMElementInterface plain;
    EXPECT_EQ(plain.getBIMType(false), "TBIMElementInterface");
    EXPECT_EQ(plain.getId(), GUID_NULL);
    EXPECT_EQ(plain.getName(), "?");
    EXPECT_EQ(plain.getCaption(), "?");
    EXPECT_EQ(plain.getContext(), &plain);
    // No storage was added in this test, so the creating calls answer with null and the id falls
    // back to the null GUID.
    EXPECT_FALSE(plain.createBIMObject(false));
    EXPECT_FALSE(plain.tryGenerateBIMObject(false));
    EXPECT_EQ(plain.getBIMId(false), GUID_NULL);
    std::string text;
    EXPECT_TRUE(plain.getBIMProperty(BIM_PROPERTY_ID, text));
    EXPECT_EQ(text, "{00000000-0000-0000-0000-000000000000}");
    EXPECT_TRUE(plain.getBIMProperty(BIM_PROPERTY_CLASSIFIER, text));
    EXPECT_EQ(text, "TBIMElementInterface");
    EXPECT_FALSE(plain.getBIMProperty(BIM_PROPERTY_LENGTH, text));
    // The 7 is a marker: a property that is not answered must leave the caller's value alone.
    double value = 7;
    EXPECT_FALSE(plain.getBIMProperty(BIM_PROPERTY_LENGTH, value));
    EXPECT_EQ(value, 7);
    // An element outside a tree has no path.
    EXPECT_EQ(plain.getNamePathInTree(), "");
    EXPECT_EQ(plain.getPath(), "");
}

// The write order shows in the storage: the element's object comes before the application
// object, and the families enter the fresh storage base first, application last.
TEST_F(BIMElement, WritesItsBaseInAFixedOrder) {
    TBIMStorageManager* storage = openDefault("order_bim.db");
    ASSERT_NE(storage, nullptr);
    TRoadElement road(1, "road");
    auto object = road.tryGenerateBIMObject(false);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetUString(TBIM_ATTRIBUTE_BASE_NAME), "road");
    EXPECT_EQ(object->GetUString(TBIM_ATTRIBUTE_BASE_INFO), "info of road");
    EXPECT_EQ(object->GetUString(TBIM_ATTRIBUTE_BASE_CLASSIFYER), "TRoadElement");
    // Two ids are kept: BIMID repeats the id of the BIM object as text, while FOID holds the id of
    // the element it mirrors.
    EXPECT_EQ(object->GetUString(TBIM_ATTRIBUTE_BASE_BIMID), guidToStr(object->GetID()));
    EXPECT_EQ(object->GetUString(TBIM_ATTRIBUTE_BASE_FOID), guidToStr(guidOf(1)));
    auto application = object->GetReference(TBIM_ATTRIBUTE_APPLICATION_APPLICATIONSPECIFIC);
    ASSERT_TRUE(application);
    EXPECT_EQ(application->GetUString(TBIM_ATTRIBUTE_APPLICATIONSPECIFIC_CHANGESET), programBuildId());

    // A second element shares the one application object.
    TRoadElement lane(2, "lane");
    auto laneObject = lane.tryGenerateBIMObject(false);
    ASSERT_TRUE(laneObject);
    EXPECT_EQ(laneObject->GetReferenceID(TBIM_ATTRIBUTE_APPLICATION_APPLICATIONSPECIFIC),
              application->GetID());
    // The wrappers are released before the manager writes. sqlite3 runs as a process of its own
    // and sees only what has reached the file, so the write has to come before the queries.
    object.reset();
    laneObject.reset();
    application.reset();
    TBIMDatabaseManager::get()->write();

    const std::string file = dir.file("order_bim.db");
    EXPECT_EQ(sqlite(file, "PRAGMA integrity_check;"), "ok\n");
    // Only the application object has no foreign id, so it shows by name. Its single row between
    // the two elements proves that it was made while road was written and reused for lane.
    EXPECT_EQ(
        sqlite(file,
               "SELECT CASE WHEN foreign_id IS NULL THEN name ELSE 'element' END FROM object ORDER BY id;"),
        "element\nvireo\nelement\n");
    EXPECT_EQ(sqlite(file, "SELECT key FROM family WHERE key IN ('BASE','APPLICATIONSPECIFIC','APPLICATION') "
                           "ORDER BY id;"),
              "BASE\nAPPLICATIONSPECIFIC\nAPPLICATION\n");
    // Every element holds the same seven base values and the application reference.
    EXPECT_EQ(sqlite(file, "SELECT count(*) FROM value v JOIN object o ON o.id = v.object "
                           "JOIN attribute a ON a.id = v.attribute WHERE a.key IN ('BASE_NAME','BASE_INFO',"
                           "'BASE_CREATOR','BASE_CREATEDATE','BASE_CLASSIFYER','BASE_BIMID','BASE_FOID',"
                           "'APPLICATION_APPLICATIONSPECIFIC') GROUP BY o.id ORDER BY o.id;"),
              "8\n8\n");
}

TEST_F(BIMElement, FindsOrCreatesAndRewritesAsEditor) {
    TRoadElement road(3, "road");
    EXPECT_FALSE(road.tryGetOrCreateBIMObject(false)); // no default storage yet
    openDefault("edit_bim.db");
    // A storage alone is not enough: the element must also allow the change, or nothing is
    // created.
    road.m_changeable = false;
    EXPECT_FALSE(road.tryGetOrCreateBIMObject(false));
    road.m_changeable = true;
    auto created = road.tryGetOrCreateBIMObject(false);
    ASSERT_TRUE(created);
    EXPECT_TRUE(road.hasBIMObject(false));
    EXPECT_EQ(road.getBIMId(false), created->GetID());
    std::vector<std::unique_ptr<TBIMObject>> objects;
    // Appends a wrapper of its own for the same stored object, hence the comparison by id and not
    // by pointer.
    road.addToBIMObjects(objects);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->GetID(), created->GetID());

    // The third field is the day of the week, so this is 2 January 2001, 03:04:05. A rewrite that
    // replaced the creation date would show up as another year.
    created->SetDateTime(TBIM_ATTRIBUTE_BASE_CREATEDATE, TSystemTime{2001, 1, 0, 2, 3, 4, 5, 0});
    road.m_name = "road renamed";
    // The creation date is already set, so bimSetBaseAttributes fills in editor and edit date this
    // time and leaves creator and creation date as they are.
    auto again = road.tryGenerateBIMObject(false); // found, written again
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetID(), created->GetID());
    EXPECT_EQ(again->GetUString(TBIM_ATTRIBUTE_BASE_NAME), "road renamed");
    EXPECT_EQ(again->GetDateTime(TBIM_ATTRIBUTE_BASE_CREATEDATE).year, 2001);
    EXPECT_TRUE(again->HasValue(TBIM_ATTRIBUTE_BASE_EDITOR));
    EXPECT_TRUE(again->HasValue(TBIM_ATTRIBUTE_BASE_EDITDATE));
}

TEST_F(BIMElement, QuantitiesFromPropertiesAndStorage) {
    TRoadElement road(4, "road");
    double value = 0;
    // The element is asked for the automatic area (4) first, then for the plain area (15) that
    // replaces it. It knows neither, so the answer is false.
    EXPECT_FALSE(road.getBIMProperty(BIM_PROPERTY_AREA_AUTO, value));
    EXPECT_EQ(road.asked, (std::vector<int32_t>{BIM_PROPERTY_AREA_AUTO, BIM_PROPERTY_AREA}));
    road.asked.clear();
    // With a replacer of the caller's, the element is asked for the replacement only and the
    // automatic number never reaches it.
    EXPECT_FALSE(road.getBIMProperty(
        BIM_PROPERTY_VOLUME_AUTO, [](int32_t) { return 21; }, value));
    EXPECT_EQ(road.asked, (std::vector<int32_t>{21}));
    road.asked.clear();
    // Only automatic quantities are replaced.
    EXPECT_FALSE(road.getBIMProperty(
        BIM_PROPERTY_LENGTH, [](int32_t) { return 21; }, value));
    EXPECT_EQ(road.asked, (std::vector<int32_t>{BIM_PROPERTY_LENGTH}));

    // 2.5 and 3.5 together tell rounding to even from rounding up, which would give 3 and 4
    // instead of 2 and 4.
    struct TCase {
        double stored;
        int32_t expected;
    } rounding[] = {{2.5, 2}, {3.5, 4}, {0.5, 0}, {2.4, 2}, {2.6, 3}};
    for (const auto& c : rounding) {
        road.m_checks = c.stored;
        EXPECT_EQ(road.getGeometryCheckResults(), c.expected) << c.stored;
    }
    road.m_checks = -1;
    EXPECT_EQ(road.getGeometryCheckResults(), 0);

    // Storage quantities: without an object the value stays; a missing value is reported.
    value = 5;
    // The call counts as answered even without an object: the 5 stays and one line goes to the
    // log.
    EXPECT_TRUE(road.getBIMProperty(BIM_PROPERTY_LENGTH_DB, value));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(log.lines.size(), 1u);
    openDefault("quantities_bim.db");
    auto object = road.tryGenerateBIMObject(false);
    ASSERT_TRUE(object);
    object->SetFloat64(TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUEPOS1, 12.5);
    object->SetFloat64(TBIM_ATTRIBUTE_MEASUREMENT_AREAVALUENEG1, -2.5);
    // The negative part is stored with its sign and added: 12.5 + (-2.5) = 10. The missing main
    // value is no reason for a log line, since other parts are there.
    EXPECT_TRUE(road.getBIMProperty(BIM_PROPERTY_AREA_DB, value));
    EXPECT_EQ(value, 10);
    EXPECT_EQ(log.lines.size(), 1u);
    // None of the volume attributes is set, so the 10 from before is overwritten with 0 and a
    // second line is logged.
    EXPECT_TRUE(road.getBIMProperty(BIM_PROPERTY_VOLUME_DB, value));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(BIMElement, ProjectIdentityHooksAndDefaultStorage) {
    TProjectInterface::reset();
    const TGUID project = TProjectInterface::getProjectId();
    EXPECT_NE(project, GUID_NULL);
    EXPECT_NE(TProjectInterface::getDefaultGroupId(), GUID_NULL);
    EXPECT_NE(TProjectInterface::getDefaultGroupId(), project);
    // 0.5, -1 and 2 are exact in binary, so the comparisons after loading can be exact.
    TProjectInterface::setModelVector(TFloat3d{0.5, -1, 2});

    TXMLTag saved("project");
    TProjectInterface::save(saved);
    EXPECT_EQ(saved.getParam("type"), "TProjectInterface");
    // New ids and a zeroed model vector make sure that the values checked below come from the
    // saved tag and are not left over.
    TProjectInterface::reset();
    TProjectInterface::setModelVector(TFloat3d{});
    EXPECT_TRUE(TProjectInterface::load(saved));
    EXPECT_EQ(TProjectInterface::getProjectId(), project);
    EXPECT_EQ(TProjectInterface::getModelVector().x, 0.5);
    EXPECT_EQ(TProjectInterface::getModelVector().y, -1);
    EXPECT_EQ(TProjectInterface::getModelVector().z, 2);
    // A tag without ids or model leaves everything as it is.
    TXMLTag empty("project");
    EXPECT_TRUE(TProjectInterface::load(empty));
    EXPECT_EQ(TProjectInterface::getProjectId(), project);

    // A copy's name is the program's text.
    EXPECT_EQ(TProjectInterface::makeNameCopyFrom("axis"), resourceText(TEXT_COPY_OF, {"axis"}));

    TBIMStorageManager* storage = openDefault("project_bim.db");
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(manager().getDefaultStorage(), storage);
}
