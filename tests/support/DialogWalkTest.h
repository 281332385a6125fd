#pragma once

// One row of the walk through the whole window's dialogs: how a dialog is opened, what a user
// types and clicks in it, and what the saved project must then hold. The walk itself (one
// start of the program per row on an X server of its own) is the test of
// UDialogWalkWindow_test.cpp; each file of rows instantiates it with its own table.

#include "TestSupport.h"
#include "WindowProgramTest.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace vx::test {

struct TDialogWalk {
    const char* name;
    // Shell that opens the dialog from the main window, whose id is in $w and which has the
    // keys; the helpers of actions serve here too, on the main window.
    const char* open;
    const char* caption;
    // Shell run with the dialog's id in $d once it has grown: at X Y clicks there, typed TEXT
    // replaces the text of the row being edited and leaves it with Tab, dialog CAPTION waits
    // for another window and keeps its id in $e, shot NAME [VARIABLE] keeps a screenshot of
    // the window in $d (or $VARIABLE), judged like the dialog's own.
    const char* actions;
    // Where the grown dialog's OK button lies: a click there closes it (Enter belongs to the
    // grid while it has the keys).
    const char* ok;
    // XPath expressions on the saved project and what xmllint prints for each.
    std::vector<std::pair<const char*, const char*>> saved;
    // The windows its [...] buttons open, by the names of their shots.
    std::vector<const char*> opened;
    // Sizes of colour chips that show black ("WIDTHxHEIGHT ..."), none when empty.
    const char* chips = "";
};

inline void PrintTo(const TDialogWalk& Awalk, std::ostream* Aout) {
    *Aout << Awalk.name;
}

class DialogWalkTest : public WindowProgramTest, public ::testing::WithParamInterface<TDialogWalk> {
protected:
    // The shell functions the rows' actions use; $P is the project's folder, $F the folder of
    // the test fixtures (files a row inserts through the window).
    std::string helpers() const {
        return "P=" + shellQuote(file("")) + "; F=" + shellQuote(VX_FIXTURES_DIR) +
               "; at() { xdotool mousemove --window $d $1 $2 click 1; sleep 0.5; }; "
               "typed() { xdotool key ctrl+a; xdotool type --delay 120 \"$1\"; xdotool key Tab; sleep 0.3; "
               "}; "
               // The screen's pixels where the window lies: windows above it (a hint, a
               // dialog it opened) show as they are seen.
               "shot() { v=${2:-d}; eval \"id=\\$$v\"; g=$(xwininfo -id $id | awk '/Absolute upper-left X/ "
               "{x = $4} /Absolute upper-left Y/ {y = $4} /Width/ {w = $2} /Height/ {h = $2} END {print w "
               "\"x\" h "
               "\"+\" x \"+\" y}'); import -window root -crop $g +repage \"$P/shot-$1.png\"; }; "
               "dialog() { " +
               waitFor("'\"$1\"'", "e") + "[ -n \"$e\" ] || return 1; " + waitMapped("e") + "sleep 0.5; }; ";
    }
    // What the screenshot judge finds in the walk's shots: every shot without unpainted areas
    // (Achips: the sizes of black areas painted so, as a colour chip or a 3-D view's
    // background) and, for a window with push buttons, the buttons of the grown window as high
    // as at first. Empty when all hold.
    std::string misjudged(const std::string& Achips = "", bool Abuttons = true) const {
        const std::string judge =
            "/usr/bin/python3 " + shellQuote(std::string(VX_FIXTURES_DIR) + "/project/judge_dialog.py") + " ";
        std::string found;
        int exit = -1;
        if (Abuttons) {
            const std::string buttons = runCommand(judge + "buttons " + shellQuote(file("shot-open.png")) +
                                                       " " + shellQuote(file("shot-grown.png")) + " 2>&1",
                                                   &exit);
            if (exit != 0)
                found += "buttons: " + buttons;
        }
        for (const auto& entry : std::filesystem::directory_iterator(file(""))) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("shot-", 0) != 0)
                continue;
            const std::string black = runCommand(
                judge + "black " + shellQuote(entry.path().string()) + " " + Achips + " 2>&1", &exit);
            if (exit != 0)
                found += name + ": " + black;
        }
        return found;
    }
    // What xmllint prints for the XPath expression on the saved project, without the line end.
    std::string saved(const std::string& Aexpression) const {
        std::string out = runCommand("xmllint --xpath " + shellQuote(Aexpression) + " " +
                                     shellQuote(file("demo.vxpm")) + " 2>&1");
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
};

// The name a row's test takes.
inline std::string dialogWalkName(const ::testing::TestParamInfo<TDialogWalk>& Ainfo) {
    return Ainfo.param.name;
}

} // namespace vx::test
