#pragma once

// The built program's whole window on an X server of its own, driven by a shell script of
// xdotool presses and clicks at a person's pace: the window tests of src/app share it. Only the
// test executable of src/app, which knows the program's path, includes it.

#include "ConsoleTest.h"
#include "TestSupport.h"

#include <optional>
#include <sstream>
#include <string>

namespace vx::test {

// A window's place on the screen as printGeometry and printMap print it after Alabel.
struct TScreenRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool contains(int Ax, int Ay) const {
        return left <= Ax && Ax < left + width && top <= Ay && Ay < top + height;
    }
    bool meets(const TScreenRect& Aother) const {
        return left < Aother.left + Aother.width && Aother.left < left + width &&
               top < Aother.top + Aother.height && Aother.top < top + height;
    }
};

inline std::optional<TScreenRect> screenRect(const std::string& Aoutput, const std::string& Alabel) {
    const size_t at = Aoutput.find("\n" + Alabel + " ");
    TScreenRect rect;
    if (at == std::string::npos || !(std::istringstream(Aoutput.substr(at + Alabel.size() + 2)) >>
                                     rect.left >> rect.top >> rect.width >> rect.height))
        return std::nullopt;
    return rect;
}

class WindowProgramTest : public ConsoleTest {
protected:
    // Starts the program on the project under Xvfb, waits for its main window (its id in $w) to
    // show, runs Ascript there and ends the program by its process id unless it ended by itself;
    // prints "EXIT code" when it did. A program that ends before its window shows is not waited
    // for: its own output follows "NO WINDOW" instead.
    // The program opens Aproject in Afolder (below the test's folder).
    std::string runWindow(const std::string& Ascript, const std::string& Aproject = "demo.vxpm",
                          const std::string& Afolder = "project") const {
        const std::string log = shellQuote(m_dir.file(Afolder + "/window.log"));
        const std::string script =
            programCommand("ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1", shellQuote(Aproject),
                           Afolder) +
            " >" + log +
            " 2>&1 & pid=$!; w=; i=0; while [ $i -lt 1200 ] && [ -z \"$w\" ] && kill -0 $pid 2>/dev/null; do "
            "w=$(xwininfo -root -tree 2>/dev/null | grep '\"VireoModel [0-9][^\"]*\\]\"' | awk '{print $1}' "
            "| "
            "head -n 1); sleep 0.05; i=$((i+1)); done; if [ -n \"$w\" ]; then echo WINDOW; " +
            waitMapped("w") + Ascript + "; else echo 'NO WINDOW'; cat " + log +
            "; fi; i=0; while kill -0 $pid 2>/dev/null && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; "
            "if kill -0 $pid 2>/dev/null; then kill $pid; wait $pid; else wait $pid; echo \"EXIT $?\"; fi; "
            "exit 0";
        return runCommand(xvfbRun() + "sh -c " + shellQuote(script) + " 2>&1");
    }
    // Waits up to a minute (or Atenths tenths of a second) for a window captioned Acaption; its
    // id in $Avariable.
    static std::string waitFor(const std::string& Acaption, const std::string& Avariable, int Atenths = 600) {
        return Avariable + "=; i=0; while [ $i -lt " + std::to_string(Atenths) + " ] && [ -z \"$" +
               Avariable + "\" ]; do " + Avariable + "=$(xwininfo -root -tree 2>/dev/null | grep '\"" +
               Acaption + "\"' | awk '{print $1}' | head -n 1); sleep 0.1; i=$((i+1)); done; ";
    }
    // Waits up to a minute until the window whose id is in $Avariable is shown.
    static std::string waitMapped(const std::string& Avariable) {
        return "i=0; while [ $i -lt 600 ] && ! xwininfo -id $" + Avariable +
               " 2>/dev/null | grep -q IsViewable; do sleep 0.1; i=$((i+1)); done; ";
    }
    // Waits up to a minute until the window whose id is in $Avariable is gone from the screen
    // (a dialog may outlive its run while its caller asks the next question).
    static std::string waitGone(const std::string& Avariable) {
        return "i=0; while [ $i -lt 600 ] && xwininfo -id $" + Avariable +
               " 2>/dev/null | grep -q IsViewable; do sleep 0.1; i=$((i+1)); done; ";
    }
    // Gives the window whose id is in $Avariable the keys (there is no window manager to do
    // it) and types Akeys there.
    static std::string keys(const std::string& Avariable, const std::string& Akeys) {
        return "xdotool windowfocus --sync $" + Avariable + "; sleep 0.2; xdotool key " + Akeys + "; ";
    }
    // Asks the window whose id is in $Avariable to close, as a window manager does (there is
    // none: python3-xlib sends WM_DELETE_WINDOW).
    static std::string closeRequest(const std::string& Avariable) {
        return "/usr/bin/python3 -c " +
               shellQuote("import sys\n"
                          "from Xlib import X, display, protocol\n"
                          "d = display.Display()\n"
                          "w = d.create_resource_object('window', int(sys.argv[1], 16))\n"
                          "p = d.intern_atom('WM_PROTOCOLS')\n"
                          "e = protocol.event.ClientMessage(window=w, client_type=p, "
                          "data=(32, [d.intern_atom('WM_DELETE_WINDOW'), X.CurrentTime, "
                          "0, 0, 0]))\n"
                          "w.send_event(e, event_mask=X.NoEventMask)\n"
                          "d.flush()\n") +
               " $" + Avariable;
    }
    // Prints Alabel and the place of the window whose id is in $Avariable: left, top, width and
    // height (there is no window manager, so a window's frame is the window).
    static std::string printGeometry(const std::string& Avariable, const std::string& Alabel) {
        return "xwininfo -id $" + Avariable +
               " | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ "
               "{y = $4} /Width/ {w = $2} /Height/ {h = $2} END {print \"" +
               Alabel + " \" x \" \" y \" \" w \" \" h}'; ";
    }
    // Takes screenshots into Aimage until the map's frame shows, for a minute at most; prints
    // "MAP" and its left, top, width and height, and leaves its centre in $mx and $my.
    std::string printMap(const std::string& Aimage) const {
        const std::string find = "/usr/bin/python3 -c " +
                                 shellQuote("import sys\n"
                                            "sys.path.insert(0, sys.argv[1])\n"
                                            "from judge_window import find_map, read_image\n"
                                            "found = find_map(read_image(sys.argv[2]))\n"
                                            "print(*found) if found else sys.exit(1)\n") +
                                 " " + shellQuote(std::string(VX_FIXTURES_DIR) + "/project") + " " +
                                 shellQuote(Aimage);
        return "m=; i=0; while [ -z \"$m\" ] && [ $i -lt 60 ]; do import -window root " + shellQuote(Aimage) +
               "; m=$(" + find +
               " 2>/dev/null); [ -z \"$m\" ] && sleep 1; i=$((i+1)); done; echo \"MAP $m\"; "
               "set -- $m; mx=$(($1 + $3 / 2)); my=$(($2 + $4 / 2)); ";
    }
    std::string file(const std::string& Aname) const { return m_dir.file("project/" + Aname); }
};

// The text of an XPath expression over a saved project, as xmllint reads it.
inline std::string savedValue(const std::string& Afile, const std::string& Aexpression) {
    std::string value = runCommand("xmllint --xpath " + shellQuote("string(" + Aexpression + ")") + " " +
                                   shellQuote(Afile) + " 2>&1");
    if (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

} // namespace vx::test
