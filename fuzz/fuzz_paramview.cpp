// Reads arbitrary text into property-grid rows of every kind and pastes it onto a grid.
// A refused text must leave the row's value as it was; an accepted one must read back as
// no change from the row's own text where that text is exact; nothing may crash.

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/UDBArrays.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

namespace {

using namespace vx;

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

constexpr int32_t kinds[] = {pveText,
                             pveFileFolder,
                             pveFileName,
                             pveFloat,
                             pveStation,
                             pveComplexStation,
                             pveComplexStationRange,
                             pveFunds,
                             pveDateTime,
                             pveDateTimeRange,
                             pveInt,
                             pveChoice,
                             pveBool,
                             pveColor,
                             pveFloat2d,
                             pveFloat3d,
                             pveExtend,
                             pveScript,
                             pveGuid};

// Kinds whose text holds the whole value, so that reading it back changes nothing.
bool exactText(int32_t Akind) {
    switch (Akind) {
    case pveText:
    case pveFileFolder:
    case pveFileName:
    case pveInt:
    case pveChoice:
    case pveBool:
    case pveColor:
    case pveExtend:
    case pveScript:
    case pveGuid:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<TParamViewEntry> makeRow(int32_t Akind) {
    if (Akind == pveChoice) {
        auto tokens = std::make_unique<TDBInt>();
        for (int32_t t : {5, 6, 7})
            tokens->add(t);
        return TParamViewEntry::createchoice(0, "choice", "b;1;a", tokens.release(), true, nullptr, true, 0);
    }
    auto row = std::make_unique<TParamViewEntry>(0, Akind, "row" + std::to_string(Akind), nullptr);
    row->setAsText("1");
    return row;
}

QApplication& application() {
    static int argc = 1;
    static char name[] = "fuzz_paramview";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string text(reinterpret_cast<const char*>(Adata), Asize);
    for (int32_t kind : kinds) {
        auto row = makeRow(kind);
        const std::string before = row->ValueAsText();
        if (!row->setAsText(text)) {
            check(row->ValueAsText() == before);
            continue;
        }
        if (exactText(kind))
            check(!row->setAsText(row->ValueAsText()));
    }
    // One grid for the run: what is pasted is a fresh group of fresh rows.
    static TParamViewOwn grid(nullptr);
    TParamViewEntry* group =
        grid.root()->addChild(std::make_unique<TParamViewEntry>(0, pveGroup, "g", nullptr));
    for (int32_t kind : kinds)
        group->addChild(makeRow(kind));
    grid.pasteValues(group, text);
    grid.root()->deleteChilds();
    return 0;
}
