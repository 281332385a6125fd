#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class TDBFloat3d;
class TDBOutlineAbstract;
class TDBOutlines;
class TDBSortInt;
class ToglContentInterface;
class ToglContents;
class ToglObject;
class ToglObjects;
class ToglSceneNodeInterface;

// The outlines as a cut uses them: an area outline that does not repeat its first point
// would otherwise be cut and classified along n - 1 edges while the tests treat it as
// closed. Closed copies stand in for such outlines; the others are referred to as they are.
class TClosedOutlines {
public:
    explicit TClosedOutlines(const TDBOutlines& Aoutlines);
    ~TClosedOutlines();
    TClosedOutlines(const TClosedOutlines&) = delete;
    TClosedOutlines& operator=(const TClosedOutlines&) = delete;

    const TDBOutlines& list() const { return *m_list; }

private:
    std::vector<std::unique_ptr<TDBOutlineAbstract>> m_copies;
    std::unique_ptr<TDBOutlines> m_list;
};

// Cuts whole mesh objects, the contents of scene nodes and whole scenes along outlines,
// running a TModellerCut over every triangle item. The delete mode tells the use: 0
// stamps (the area inside the outlines is cut out), 2 crops (everything outside is cut
// away and items that do not reach the outlines are dropped). Outlines that do not repeat
// their first point are cut and tested as closed areas. Optionally collects the outline
// points whose heights disagree with the mesh.
class TModellerCutter {
public:
    TModellerCutter(ToglObjects* Aobjects, int32_t Apriority, int32_t Adeletemode, double AtinyTriangles);
    ~TModellerCutter();
    TModellerCutter(const TModellerCutter&) = delete;
    TModellerCutter& operator=(const TModellerCutter&) = delete;

    ToglObjects* objects() const { return m_objects; }
    // From now on every cut collects height errors.
    void setEvalErrors();
    // Null until setEvalErrors.
    const TDBFloat3d* errors() const { return m_errors.get(); }

    // Cuts the triangle items of Aobject: with Anew into a new object the caller frees
    // (null when nothing is left), else in place (Aobject, or null when the object lies
    // outside the outlines). Achanged tells whether a triangle or item was removed.
    ToglObject* cut(ToglObject* Aobject, TDBOutlines* Aoutlines, bool Anew, bool& Achanged);
    // Cuts the shared object a content refers to; true when the content changed.
    bool cut(ToglContentInterface* Acontent, TDBOutlines* Aoutlines, bool Anew, bool AreId);
    // Every content of the list, the last first; with AdeleteUntouched, contents the cut
    // did not change are removed when their box centre lies on the deleted side.
    void cut(ToglContents* Acontents, TDBOutlines* Aoutlines, bool Anew, bool AdeleteUntouched, bool AreId);

    // "YYYYMMDD_hhmm_heighterrors.txt" for the local time Atime.
    static std::string heightErrorFileName(const std::tm& Atime);
    // The collected errors, one "x<TAB>y<TAB>z" line each, in the system code page. Nothing
    // is written without an error list (true). False when the file could not be written
    // whole; an existing file is then left as it was.
    bool writeHeightErrors(const std::string& Afilename) const;
    // The same into the current folder under the name of the present local time.
    bool writeHeightErrors() const;

    // Cuts the area inside the outlines out of the object in place; a nil result frees it.
    static void stamp(ToglObjects* Aobjects, ToglObject*& object_, TDBOutlines* Aoutlines, int32_t Apriority,
                      double AtinyTriangles);
    static void stamp(ToglObjects* Aobjects, ToglContents* Acontents, TDBOutlines* Aoutlines,
                      int32_t Apriority, double AtinyTriangles, bool AreId);
    static void stamp(ToglObjects* Aobjects, ToglSceneNodeInterface* Ascene, TDBOutlines* Aoutlines,
                      int32_t Apriority, double AtinyTriangles, bool AreId);
    static void crop(ToglObjects* Aobjects, ToglContents* Acontents, TDBOutlines* Aoutlines,
                     int32_t Apriority, double AtinyTriangles, bool AreId);
    static void crop(ToglObjects* Aobjects, ToglSceneNodeInterface* Ascene, TDBOutlines* Aoutlines,
                     int32_t Apriority, double AtinyTriangles, bool AreId);

    // Cuts the area inside the outlines out of every node's contents and fills it with the
    // pieces of Aisle, each piece going to the content whose box holds it.
    static void combine(ToglObjects* Aobjects, ToglSceneNodeInterface* Ascene, TDBOutlines* Aoutlines,
                        ToglObject* Aisle, int32_t Apriority, double AtinyTriangles, bool AreId);

private:
    ToglObjects* m_objects;
    int32_t m_priority;
    int32_t m_deletemode;
    double m_tinyTriangles;
    std::unique_ptr<TDBFloat3d> m_errors;
    std::unique_ptr<TDBSortInt> m_workerTrees;
};

} // namespace vx
