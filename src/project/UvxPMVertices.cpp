/*
 * Holds the list of height sources behind one container and answers questions about the whole by
 * asking them in turn. Loading turns each child element into a source through the class registry,
 * with a foreign placeholder for kinds it cannot make, and saving writes the list back. Sources
 * are numbered from 1, and most walks lock one source at a time. The global read lock is the
 * exception: it holds the container and its sources together until the matching release.
 */
#include "project/UvxPMVertices.h"

#include <cstring>

#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMObjectList.h"
#include "project/UvxPMVertexImportAbstract.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace {

// Kinds older files name that are read by today's point-file source.
constexpr const char* OLDER_IMPORT_KINDS[] = {
    "TvxPMVertexImportASC",     "TvxPMVertexImportTXT",         "TvxPMVertexImportDGM",
    "TvxPMVertexImportPOL",     "TvxPMVertexImportDXF",         "TvxPMVertexImportREB",
    "TvxPMVertexImportLandXML", "TvxPMVertexImportESRIGridASC",
};

// Names outside the table come back as they are, so an unknown kind is still unknown when
// createSource looks it up.
std::string currentKind(const std::string& Atype) {
    for (const char* older : OLDER_IMPORT_KINDS)
        if (Atype == older)
            return VERTEX_IMPORT_BASE;
    return Atype;
}

// A source of the kind, or null when this build cannot make one.
std::unique_ptr<TvxPMVertexAbstract> createSource(const std::string& Akind) {
    TObjectClass kind = TClassRegistry::instance().find(Akind);
    // The ancestry check is what makes the unchecked cast at the end valid; a registered class of
    // another family is refused like an unregistered one.
    if (!kind || !kind->inheritsFrom(TvxPMVertexAbstract::classInfo()))
        return nullptr;
    std::unique_ptr<TObject> made = TClassRegistry::instance().create(Akind);
    if (!made)
        return nullptr;
    return std::unique_ptr<TvxPMVertexAbstract>(static_cast<TvxPMVertexAbstract*>(made.release()));
}

} // namespace

VX_REGISTER_CLASS(TvxPMVertices, TvxPMObjectBIM)

bool TvxPMVertices::getChanged() const {
    // The container's own flag and the list both go in, so an edited source counts as well as an
    // added or moved one.
    return isListChanged<TvxPMVertexAbstract>(m_changed, m_vertices);
}

void TvxPMVertices::reset() {
    TvxPMObjectBIM::reset();
    m_vertices.reset();
}

void TvxPMVertices::resetBIMObject() {
    TvxPMObjectBIM::resetBIMObject();
    // Each source is write-locked only for its own reset, not for the whole walk.
    for (int32_t i = 1; i <= getVertexCount(); ++i) {
        TWriteGuard guard(*getVertex(i));
        getVertex(i)->resetBIMObject();
    }
}

int32_t TvxPMVertices::addVertex(std::unique_ptr<TvxPMVertexAbstract> Avertex) {
    setChanged();
    // The list takes over the bare pointer; from here on the source is reached through getVertex.
    return m_vertices.add(Avertex.release());
}

void TvxPMVertices::deleteVertex(int32_t Aind) {
    m_vertices.deleteObject(Aind);
    setChanged();
}

void TvxPMVertices::moveVertex(const TvxPMVertexAbstract& Avertexfrom, const TvxPMVertexAbstract& Avertexto,
                               int32_t Adragmode) {
    // Unlike addVertex, this takes the container's write lock itself, so the positions found stay
    // valid until the move is done.
    TWriteGuard guard(*this);
    const int32_t from = search(Avertexfrom.getId());
    // The drop mode is turned into a final position, 0 meaning no move. For A B C D with A dropped
    // on C, mode 2 gives B C A D and mode 1 gives B A C D.
    const int32_t target = getDragTarget(from, search(Avertexto.getId()), Adragmode);
    if (target == 0)
        return;
    m_vertices.moveItem(from, target);
    setChanged();
}

int32_t TvxPMVertices::search(const TGUID& Aid) const {
    return searchListById<TvxPMVertexAbstract>(m_vertices, Aid);
}

int32_t TvxPMVertices::search(const std::string& Aname) const {
    return searchListByName<TvxPMVertexAbstract>(m_vertices, Aname);
}

// The container comes first: while it is read-locked, no writer that takes its lock can change the
// list being walked.
void TvxPMVertices::getGlobalRead() {
    getRead();
    for (int32_t i = 1; i <= getVertexCount(); ++i)
        getVertex(i)->getRead();
}

// The container is released last because the loop still needs its list unchanged to unlock the
// same sources that getGlobalRead locked.
void TvxPMVertices::doneGlobalRead() {
    for (int32_t i = 1; i <= getVertexCount(); ++i)
        getVertex(i)->doneRead();
    doneRead();
}

// Hands the transformation to import sources only. Points already read keep their old heights
// until updateTransform is called.
void TvxPMVertices::setTransform(TvxPMTransform& Atransform) {
    for (int32_t i = 1; i <= getVertexCount(); ++i)
        if (auto* import = dynamic_cast<TvxPMVertexImportAbstract*>(getVertex(i))) {
            TWriteGuard guard(*import);
            import->setTransform(Atransform);
        }
}

void TvxPMVertices::updateTransform() {
    // Sources that are not imports are passed over and get no log line.
    for (int32_t i = 1; i <= getVertexCount(); ++i)
        if (auto* import = dynamic_cast<TvxPMVertexImportAbstract*>(getVertex(i))) {
            TWriteGuard guard(*import);
            import->updateTransform();
            logProjectLine(PROCESSLOG_DUMP, resourceText(TEXT_INPUT_REREAD, {import->getName()}));
        }
}

// Sources that are inactive or have no extent are left out, so they never pull the box towards
// zero.
bool TvxPMVertices::getMinmax(TFloat2d& gmin, TFloat2d& gmax, bool Areset) const {
    bool found = false;
    for (int32_t i = 1; i <= getVertexCount(); ++i) {
        TvxPMVertexAbstract& source = *getVertex(i);
        TReadGuard guard(source);
        TFloat2d smin{};
        TFloat2d smax{};
        if (!source.getActive() || !source.getMinMax(smin, smax))
            continue;
        // Only the first contributing source replaces the given box; after that both modes widen
        // it. Extents 0..10 and 20..30 give 0..30.
        if (Areset && !found) {
            gmin = smin;
            gmax = smax;
        } else {
            gmin = makeFloat2d(std::min(gmin.x, smin.x), std::min(gmin.y, smin.y));
            gmax = makeFloat2d(std::max(gmax.x, smax.x), std::max(gmax.y, smax.y));
        }
        found = true;
    }
    // With nothing found, a reset call returns a zero box, while a growing call leaves the
    // caller's box as it was.
    if (!found && Areset)
        gmin = gmax = TFloat2d{};
    return found;
}

void TvxPMVertices::getMinmaxZ(double& gmin, double& gmax) const {
    bool found = false;
    gmin = gmax = 0.0;
    for (int32_t i = 1; i <= getVertexCount(); ++i) {
        TvxPMVertexAbstract& source = *getVertex(i);
        TReadGuard guard(source);
        if (!source.getActive())
            continue;
        double zmin = 0.0;
        double zmax = 0.0;
        source.getMinMaxZ(zmin, zmax);
        // The first active source replaces the starting zeros; otherwise heights 10..20 and 5..12
        // would give a minimum of 0 instead of 5.
        gmin = found ? std::min(gmin, zmin) : zmin;
        gmax = found ? std::max(gmax, zmax) : zmax;
        found = true;
    }
}

bool TvxPMVertices::hasData() const {
    for (int32_t i = 1; i <= getVertexCount(); ++i) {
        TReadGuard guard(*getVertex(i));
        if (getVertex(i)->hasData())
            return true;
    }
    return false;
}

void TvxPMVertices::save(TXMLTag& Axmltag) {
    Axmltag.setParamGuid("id", m_id);
    // The foreign type is named so that placeholders can be told apart from sources of a known
    // kind when written.
    saveListItems<TvxPMVertexAbstract, TvxPMVertexForeign>(Axmltag, m_vertices);
    setUnChanged();
}

void TvxPMVertices::load(const TXMLTag& Axmltag) {
    setId(Axmltag.getParamGuid("id"));
    loadListItems<TvxPMVertexAbstract>(Axmltag, m_vertices, [this](const TXMLTag& Achild, bool& loaded) {
        // The name is kept as the file spells it, for the log line; only the lookup uses the
        // translated kind.
        const std::string type = Achild.getParam("type");
        std::unique_ptr<TvxPMVertexAbstract> source = createSource(currentKind(type));
        if (!source) {
            // Kept as it was read, so that a build knowing the kind still finds it.
            logProjectLine(PROCESSLOG_ERROR, resourceText(TEXT_INPUT_UNKNOWN_KIND, {type}));
            source = std::make_unique<TvxPMVertexForeign>();
        }
        {
            // The project is set before the source loads, because its default transformation is
            // where the reading starts from.
            TWriteGuard guard(*source);
            auto* import = dynamic_cast<TvxPMVertexImportAbstract*>(source.get());
            if (import && m_project)
                import->setProject(*m_project);
            source->load(Achild);
        }
        // A source whose file could not be read stays (it has no points, so nothing uses
        // it) and is saved again; its own reader has logged why.
        loaded = source->hasData();
        return source;
    });
    // Comes last, so that filling the container from a file does not count as an edit.
    setUnChanged();
}

// Starts before the first source, since next() steps forward before it looks. The container is
// kept by pointer and must outlive the walk.
bool TvxPMVerticesIterator::init(const TFloat2d& Amin, const TFloat2d& Amax, const TvxPMVertices& Avertices) {
    m_min = Amin;
    m_max = Amax;
    m_index = 0;
    m_vertices = &Avertices;
    return next();
}

bool TvxPMVerticesIterator::next() {
    if (!m_vertices)
        return false;
    // The index stays on the source found, which getVertex then returns; after a false result it
    // lies past the end and getVertex must not be used.
    while (++m_index <= m_vertices->getVertexCount()) {
        TvxPMVertexAbstract& source = *m_vertices->getVertex(m_index);
        // The lock ends with each turn, so the source found is no longer locked by the iterator
        // when the caller gets it.
        TReadGuard guard(source);
        TFloat2d smin{};
        TFloat2d smax{};
        if (source.getActive() && source.getMinMax(smin, smax) && isBoxOverlap2d(smin, smax, m_min, m_max))
            return true;
    }
    return false;
}

} // namespace vx
