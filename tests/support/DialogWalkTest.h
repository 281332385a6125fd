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
    // The shell functions the walk's scripts use; $P is the project's folder, $F the folder of
    // the test fixtures (files a row inserts through the window). Each waits for what the next
    // step needs instead of pausing for a fixed time, so that a loaded machine only slows the
    // walk down:
    // - settled: the screen at rest, two grabs in a row alike but for a text caret's blink (64
    //   pixels); a grab takes a few tenths of a second, longer on a loaded machine;
    // - at X Y [VARIABLE]: a click in the window whose id is in $d (or $VARIABLE), then settled;
    // - typed TEXT: the text of the row being edited replaced at a person's pace (the one fixed
    //   delay left, between keystrokes) and left with Tab, then settled;
    // - list: a drop-down list or menu shown (a click or key opened it), its id in $l; a click
    //   or keys that came before it would reach the window below;
    // - listed KEYS: KEYS typed into the list once shown, then settled when it has gone;
    // - dialog CAPTION: another window shown and settled, its id in $e;
    // - gone [VARIABLE]: the window whose id is in $e (or $VARIABLE) off the screen, settled;
    // - grow [VARIABLE]: the window in $d (or $VARIABLE) enlarged to 900 x 700, settled;
    // - shot NAME [VARIABLE]: once settled, a screenshot of the window in $d (or $VARIABLE),
    //   judged like the dialog's own;
    // - written FILE...: each FILE there and not empty, then settled;
    // - holds FILE TEXT: FILE holds TEXT (a value saved), then settled.
    std::string helpers() const {
        return "P=" + shellQuote(file("")) + "; F=" + shellQuote(VX_FIXTURES_DIR) +
               // ImageMagick's threads only compete with each other on a loaded machine.
               "; export MAGICK_THREAD_LIMIT=1; "
               "settled() { sn=0; import -window root -depth 8 \"rgb:$P/.rest-a\"; "
               "while [ $sn -lt 150 ]; do import -window root -depth 8 \"rgb:$P/.rest-b\"; "
               "[ \"$(cmp -l \"$P/.rest-a\" \"$P/.rest-b\" | head -n 200 | wc -l)\" -le 192 ] && return; "
               "mv \"$P/.rest-b\" \"$P/.rest-a\"; sn=$((sn+1)); done; echo UNSETTLED; }; "
               "at() { v=${3:-d}; eval \"id=\\$$v\"; xdotool mousemove --window $id $1 $2 click 1; settled; "
               "}; "
               "typed() { xdotool key ctrl+a; xdotool type --delay 120 \"$1\"; xdotool key Tab; settled; }; "
               // A list or menu is a top-level window of its own that bypasses the window
               // manager, as a hint does, which it is not.
               "list() { l=; li=0; while [ -z \"$l\" ] && [ $li -lt 200 ]; do "
               "for c in $(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}'); do "
               "[ \"$(xwininfo -id $c | grep -c -e 'Override Redirect State: yes' -e IsViewable)\" = 2 ] && "
               "! xprop -id $c _NET_WM_WINDOW_TYPE | grep -q TOOLTIP && l=$c; done; "
               "[ -n \"$l\" ] || sleep 0.1; li=$((li+1)); done; [ -n \"$l\" ] || echo 'NO LIST'; }; "
               "listed() { list; xdotool key \"$@\"; [ -z \"$l\" ] || gone l; }; "
               // The screen's pixels where the window lies: windows above it (a hint, a
               // dialog it opened) show as they are seen.
               "shot() { settled; v=${2:-d}; eval \"id=\\$$v\"; g=$(xwininfo -id $id | awk '/Absolute "
               "upper-left X/ "
               "{x = $4} /Absolute upper-left Y/ {y = $4} /Width/ {w = $2} /Height/ {h = $2} END {print w "
               "\"x\" h "
               "\"+\" x \"+\" y}'); import -window root -crop $g +repage \"$P/shot-$1.png\"; }; "
               "dialog() { " +
               waitFor("'\"$1\"'", "e") + "[ -n \"$e\" ] || return 1; " + waitMapped("e") + "settled; }; " +
               "gone() { v=${1:-e}; eval \"g=\\$$v\"; " + waitGone("g") + "settled; }; " +
               "grow() { v=${1:-d}; eval \"id=\\$$v\"; xdotool windowsize --sync $id 900 700; settled; }; " +
               "written() { for f in \"$@\"; do i=0; while [ $i -lt 600 ] && [ ! -s \"$f\" ]; do sleep 0.1; "
               "i=$((i+1)); done; done; settled; }; "
               "holds() { i=0; while [ $i -lt 600 ] && ! grep -q \"$2\" \"$1\" 2>/dev/null; do sleep 0.1; "
               "i=$((i+1)); done; settled; }; ";
    }
    // Shell that waits for the window captioned Acaption, keeps its id in $d, prints its first
    // place ("FIRST left top width height"), moves it to the screen's corner, shoots it
    // ("open"), enlarges it, shoots it again ("grown") and gives it the keys.
    static std::string opened(const std::string& Acaption) {
        return waitFor(Acaption, "d") + waitMapped("d") + printGeometry("d", "FIRST") +
               "echo OPENED; xdotool windowmove --sync $d 0 0; shot open; grow; shot grown; "
               "xdotool windowfocus --sync $d; ";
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
        return xmlXPath(file("demo.vxpm"), Aexpression);
    }
};

// The name a row's test takes.
inline std::string dialogWalkName(const ::testing::TestParamInfo<TDialogWalk>& Ainfo) {
    return Ainfo.param.name;
}

} // namespace vx::test
