#pragma once

// Faults that storage code must survive, made on purpose for tests: a file-size limit (as a
// full disk shows itself to a writer), a process killed at a chosen step, a second process
// that holds a file while the test goes on, and an unprivileged user for whom permissions
// count (the tests run as root, for whom they do not). Each fault lives in a forked child,
// so the test process itself is never limited, killed or demoted.

#include <cstdint>
#include <functional>
#include <string>

#include "TestSupport.h"

namespace vx::test {

// Runs Abody in a child whose files cannot grow beyond Abytes: a write past the limit fails
// with EFBIG (the signal that would end the process is ignored), so the code under test sees
// a failed write part-way through, as on a full disk. With AkeepSignal the signal keeps its
// default action, as under a shell's "ulimit -f": a program that does not ignore it is
// ended by it.
TChildResult runWithFileSizeLimit(int64_t Abytes, const std::function<std::string()>& Abody,
                                  bool AkeepSignal = false);

// A full disk: a file system of Abytes mounted on the folder Apath (made if missing) for the
// object's life, empty at first. Mounting needs a privileged user; mounted() tells whether
// it worked. fill() writes a file that leaves only about Afree bytes free.
class TSmallDisk {
public:
    TSmallDisk(const std::string& Apath, int64_t Abytes);
    ~TSmallDisk();
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    int64_t freeBytes() const;
    // Adds to the filler file Aname (in the disk's folder) until about Afree bytes are free.
    void fill(const std::string& Aname, int64_t Afree) const;

private:
    std::string m_path;
    bool m_mounted = false;
};

// Runs Abody in a child that is killed with SIGKILL at the Akill-th call (from 1) of the step
// function it receives: the body calls it wherever a crash may hit. A body that makes fewer
// calls ends normally (exitCode 0, signal 0).
using TStep = std::function<void()>;
TChildResult runKilledAtStep(int Akill, const std::function<std::string(const TStep&)>& Abody);

// Runs Abody in a child as the unprivileged user "nobody". The child's output is
// NOBODY_REFUSED when the switch is not possible.
inline constexpr const char* NOBODY_REFUSED = "<cannot become nobody>";
TChildResult runAsNobody(const std::function<std::string()>& Abody);

// Puts a named pipe (FIFO) at Apath, in place of any file there: a reader that opens it
// waits for a writer, which never comes.
void makeFifo(const std::string& Apath);

// Opens Apath (a folder or file) to every user with the permission bits Amode (e.g. 0777
// for a folder the unprivileged user may write in); the folders of a TTempDir are private.
void setMode(const std::string& Apath, unsigned Amode);

// A second process that keeps what its body opened (a database lock, an open file) until
// released: the body runs in a child, its text comes back through ready(), and the child
// stays alive, doing nothing, until release() or destruction.
class TSecondProcess {
public:
    explicit TSecondProcess(const std::function<std::string()>& Abody);
    ~TSecondProcess();
    TSecondProcess(const TSecondProcess&) = delete;
    TSecondProcess& operator=(const TSecondProcess&) = delete;

    // Waits for the body to finish and gives its text.
    const std::string& ready();
    // Lets the child end and waits for it; how it ended.
    TChildResult release();

private:
    int m_pid = -1;
    int m_fromChild = -1;
    int m_toChild = -1;
    bool m_ready = false;
    std::string m_output;
    TChildResult m_result;
};

// A shell command running beside the test, its standard output and error merged into one
// pipe, to be interrupted or killed part-way: the test waits for a text to appear (a
// progress line), then signals it. The command is killed when the object ends unwaited.
class TRunningCommand {
public:
    explicit TRunningCommand(const std::string& Acommand);
    ~TRunningCommand();
    TRunningCommand(const TRunningCommand&) = delete;
    TRunningCommand& operator=(const TRunningCommand&) = delete;

    // Reads the output until it holds Atext; false when the command ended first.
    bool waitFor(const std::string& Atext);
    // Waits (at most three minutes) until the file or folder Apath exists, for commands
    // whose step shows itself by a file rather than by a line; whether it exists.
    static bool waitForPath(const std::string& Apath);
    // Sends Asignal to the command's process group (the shell and what it started).
    void signal(int Asignal);
    // Reads the rest of the output and waits for the end; how it ended.
    TChildResult wait();
    const std::string& output() const { return m_output; }

private:
    int m_pid = -1;
    int m_fromChild = -1;
    std::string m_output;
    bool m_waited = false;
    TChildResult m_result;

    // One read of the pipe; false at its end.
    bool readSome();
};

// Damaged shape files, made from the bytes of a sound one. Writes into the polygon, line or
// multipoint record (from 0) Arecord of the .shp bytes Ashp, found through the index bytes
// Ashx: its part count, the first corner of its part (from 0) Apart, or the x of its corner
// (from 0) Acorner.
void setShapePartCount(std::string& Ashp, const std::string& Ashx, int Arecord, int32_t Acount);
void setShapePartStart(std::string& Ashp, const std::string& Ashx, int Arecord, int Apart, int32_t Astart);
void setShapeCornerX(std::string& Ashp, const std::string& Ashx, int Arecord, int Acorner, double Ax);
// Cuts the length of record Arecord to Abytes (even) of content, in its header in the .shp
// bytes and in the index bytes alike, so that its corners no longer fit.
void cutShapeRecord(std::string& Ashp, std::string& Ashx, int Arecord, int32_t Abytes);

} // namespace vx::test
