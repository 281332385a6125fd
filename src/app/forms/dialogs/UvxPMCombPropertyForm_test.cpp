/*
 * Sends combination records through the dialog and checks what comes back. Most cases go through
 * one helper that fills a dialog, optionally edits it, ends a modal run with OK and reads the
 * record again, so a difference comes from showing or from reading. The others look at a dialog
 * directly: its designed texts, the enabling of its boxes and the places of its controls.
 */
#include "app/forms/dialogs/UvxPMCombPropertyForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "project/forms/UvxPMFormControls.h"
#include "ui/UButtonOwn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>

using namespace vx;

namespace {

using CombPropertyFormTest = test::TDialogTest;

// Shows Arecord, ends a modal run with OK and reads the dialog back.
TvxPMCombProperty throughOk(const TvxPMCombProperty& Arecord,
                            const std::function<void(TvxPMCombPropertyForm&)>& Aedit = {}) {
    TvxPMCombPropertyForm form(nullptr);
    form.setParameters(Arecord);
    // An empty function converts to false, so callers without an edit leave the dialog as
    // setParameters filled it.
    if (Aedit)
        Aedit(form);
    int32_t result = 0;
    uitest::answerModal<TvxPMCombPropertyForm>([](TvxPMCombPropertyForm& Ashown) { Ashown.BOK->event(); },
                                               [&] { result = form.exec(); });
    EXPECT_EQ(result, DIALOG_OK);
    // The dialog is a local object and still exists after exec(), so its controls can be read once
    // the run is over.
    return form.makeParameters();
}

TEST_F(CombPropertyFormTest, RecordsComeBackFromAnUntouchedOk) {
    // Together the records use all five constraint bits (31), the actions 0 to 3 and both rules
    // with and without clamping or on their own, and the x and y values differ in most of them.
    const TvxPMCombProperty records[] = {
        {31, 100, 200, 750.5, 0.125, 2048, 1024, 1, 2, 0, 4096},
        {COMB_CONSTRAINT_SIZE | COMB_CONSTRAINT_SAMETEX, 3, 4, 12345.12345678, 1.0, 16, 32, 3, 0,
         COMB_TEXMODE_POWER2 | COMB_TEXMODE_CLAMP, 512},
        {COMB_CONSTRAINT_TEXTURE, 7, 8, 9.5, 10.5, 64, 128, 2, 3,
         COMB_TEXMODE_LARGESTPOWER2 | COMB_TEXMODE_CLAMP, 1},
        {COMB_CONSTRAINT_SAMECELLS, 1, 1, 2.0, 2.0, 1, 1, 0, 1, COMB_TEXMODE_LARGESTPOWER2, 8192},
    };
    for (const TvxPMCombProperty& record : records)
        EXPECT_EQ(throughOk(record), record) << record.constraints << " " << record.texmode;
}

TEST_F(CombPropertyFormTest, ValuesOutsideTheListsAndUnreadableTextsAreMended) {
    TvxPMCombProperty seeded{0, 10, 20, 30.0, 40.0, 256, 512, 7, -1, 5, 2048};
    TvxPMCombProperty back = throughOk(seeded);
    EXPECT_EQ(back.geoaction, 0);
    EXPECT_EQ(back.texaction, 0);
    EXPECT_EQ(back.texmode, COMB_TEXMODE_POWER2) << "bits 1 and 4 show the first rule";
    // 7 carries both rules and the clamping bit; the list keeps the first rule, and the bit of the
    // second is dropped.
    seeded.texmode = 7;
    EXPECT_EQ(throughOk(seeded).texmode, COMB_TEXMODE_POWER2 | COMB_TEXMODE_CLAMP);

    // A size too small to show leaves the box's designed text, a zero count too.
    TvxPMCombPropertyForm designed(nullptr);
    const double designedSize = designed.CBCnstrntSizeX->currentText().toDouble();
    const int designedCount = designed.CBCnstrntCntY->currentText().toInt();
    // An unreadable text would be read as 0, and a designed text of that kind would make the
    // comparisons below say nothing.
    ASSERT_GT(designedSize, 0.0);
    ASSERT_GT(designedCount, 0);
    back = throughOk({0, 5, 0, 1e-9, -1e-9, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(back.constrsizex, designedSize);
    // Both size lists are made from the same text key, so the designed number taken from the x box
    // holds for y as well.
    EXPECT_EQ(back.constrsizey, designedSize);
    EXPECT_EQ(back.constrcntx, 5);
    EXPECT_EQ(back.constrcnty, designedCount);

    back = throughOk({1, 5, 6, 1.0, 1.0, 1, 1, 0, 0, 0, 1}, [](TvxPMCombPropertyForm& Aform) {
        // The whole text has to be a number: "12a" gives 0 and not 12. A decimal comma and blanks
        // around the number are accepted.
        Aform.CBCnstrntCntX->setEditText("12a");
        Aform.CBCnstrntSizeX->setEditText("2,5");
        Aform.CBCnstrntSizeY->setEditText("x");
        Aform.CBCombTexMax->setEditText(" 64 ");
    });
    EXPECT_EQ(back.constrcntx, 0);
    EXPECT_EQ(back.constrsizex, 2.5);
    EXPECT_EQ(back.constrsizey, 0.0);
    EXPECT_EQ(back.texmax, 64);
}

TEST_F(CombPropertyFormTest, CheckBoxesEnableTheirBoxesWhoseValuesCountAnyway) {
    TvxPMCombPropertyForm form(nullptr);
    // No constraint and no texture mode bit is set, so all the check boxes start off, and the
    // numbers 11 to 17 are all different, which tells the boxes apart when they are read back.
    form.setParameters({0, 11, 12, 13.0, 14.0, 15, 16, 0, 0, 0, 17});
    struct TCase {
        QCheckBox* check;
        std::vector<QComboBox*> boxes;
    } cases[] = {{form.CBCnstrntCnt, {form.CBCnstrntCntX, form.CBCnstrntCntY}},
                 {form.CBCnstrntSize, {form.CBCnstrntSizeX, form.CBCnstrntSizeY}},
                 {form.CBCnstrntTex, {form.CBCnstrntTexX, form.CBCnstrntTexY}},
                 {form.CBCombTexMaxChk, {form.CBCombTexMax}}};
    for (const TCase& c : cases) {
        for (QComboBox* box : c.boxes)
            EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
        c.check->setChecked(true);
        for (QComboBox* box : c.boxes)
            EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
        // Switched off again, so the record below is read with every number box disabled and must
        // still hold 11, 14 and 17.
        c.check->setChecked(false);
    }
    const TvxPMCombProperty back = form.makeParameters();
    EXPECT_EQ(back.constraints, 0);
    EXPECT_EQ(back.constrcntx, 11);
    EXPECT_EQ(back.constrsizey, 14.0);
    EXPECT_EQ(back.texmax, 17);
}

// Shown at its own size and grown, every check box and list of the dialog has a place of its
// own: no caption is painted over another.
TEST_F(CombPropertyFormTest, EveryControlHasAPlaceOfItsOwn) {
    TvxPMCombPropertyForm form(nullptr);
    form.show();
    // A default QSize is invalid, so the first round keeps the size the dialog chose for itself.
    for (const QSize size : {QSize(), QSize(900, 700)}) {
        if (size.isValid())
            form.resize(size);
        // Applies the layout at once; otherwise the new positions might only be there after events
        // had been processed.
        form.layout()->activate();
        std::vector<std::pair<std::string, QRect>> placed;
        // The search also finds the inner widgets of the lists, such as their edit fields, which
        // lie inside their own list and would count as overlaps; the casts keep only check boxes
        // and lists.
        for (QWidget* control : form.findChildren<QWidget*>())
            if (qobject_cast<QCheckBox*>(control) != nullptr || qobject_cast<QComboBox*>(control) != nullptr)
                placed.emplace_back(control->objectName().toStdString(),
                                    QRect(control->mapTo(&form, QPoint(0, 0)), control->size()));
        // Six check boxes and ten lists. The fixed number also keeps the loops below from passing
        // because nothing was found.
        ASSERT_EQ(placed.size(), 16U);
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                EXPECT_FALSE(placed[i].second.intersects(placed[j].second))
                    << placed[i].first << " and " << placed[j].first << " at " << form.width() << "x"
                    << form.height();
    }
}

} // namespace
