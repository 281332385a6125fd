/*
 * Reads hatch patterns from text resources, keeps them by fill style, and writes HATCH entities
 * with them. getPAT is the link between the two halves: it loads a pattern through
 * TDXFPatData::init and parse on first use, and hatchHead and hatchTail ask it for the name and
 * the line families. A hatch is written in a fixed order of head, path count, a type and boundary
 * for each path, then tail, because the record's groups depend on their sequence.
 */
#include "formats/dxf/UDXFPat.h"

#include <cmath>

#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "formats/dxf/UDXFFile.h"
#include "geometry/UDBOutlineAbstract.h"
#include "geometry/UStyleParams.h"
#include "resources/UResource.h"
#include "resources/UResourceManager.h"

namespace vx {

VX_REGISTER_CLASS(TDXFPatLine, TDBAbstract)
VX_REGISTER_ABSTRACT_CLASS(TDXFPat, TDBAbstractSortInt)

// --- pattern lines ----------------------------------------------------------------------

void TDXFPatLineData::init(double Aanglet, double Aoriginx, double Aoriginy, double Adeltax, double Adeltay) {
    anglet = Aanglet;
    originx = Aoriginx;
    originy = Aoriginy;
    deltax = Adeltax;
    deltay = Adeltay;
    // The dash list belongs to the entry and is freed by done(), so an item set up with init must
    // either be stored in a table or be released.
    strich = new TDBFloat(64);
}

void TDXFPatLineData::done() {
    delete strich;
    strich = nullptr;
}

TDXFPatLine::TDXFPatLine(int32_t Aautoinc) : TDBAbstract(sizeof(TDXFPatLineData), Aautoinc) {}

TDXFPatLine::~TDXFPatLine() {
    reset();
}

int32_t TDXFPatLine::add(double Aanglet, double Aoriginx, double Aoriginy, double Adeltax, double Adeltay) {
    TDXFPatLineData item{};
    item.init(Aanglet, Aoriginx, Aoriginy, Adeltax, Adeltay);
    // The local item has no destructor, so the dash list lives on in the stored entry, whose
    // resetItem frees it.
    return addItem(&item);
}

// --- patterns ---------------------------------------------------------------------------

std::string_view TDXFPat::resourceId(int32_t Afillstyle) {
    static constexpr std::string_view ids[] = {
        "DXF_PAT_ZV_HORIZONTAL", "DXF_PAT_ZV_VERTICAL",  "DXF_PAT_ZV_CROSS", "DXF_PAT_ZV_BDIAGONAL",
        "DXF_PAT_ZV_FDIAGONAL",  "DXF_PAT_ZV_DIAGCROSS", "DXF_PAT_ZV_DOT",   "DXF_PAT_ZV_SLASH"};
    // Style 1 maps to ids[0] and style 8 to ids[7]. Style 0 has no text, as the writer handles it
    // as a solid fill without asking for a pattern.
    return Afillstyle >= 1 && Afillstyle <= 8 ? ids[Afillstyle - 1] : std::string_view();
}

namespace {

// The next line of Atext (without its CR/LF); false at the end.
bool nextLine(std::string_view& Atext, std::string_view& Aline) {
    // Tested on the remaining text, not on the line, so a blank line in the middle still returns
    // true with an empty Aline. The parser relies on this to see where a pattern ends.
    if (Atext.empty())
        return false;
    const size_t end = Atext.find_first_of("\r\n");
    Aline = Atext.substr(0, end);
    if (end == std::string_view::npos) {
        Atext = {};
        return true;
    }
    // A CR LF pair ends one line, not two.
    const size_t next = Atext.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    Atext.remove_prefix(next);
    return true;
}

// Empty fields are kept so that later ones hold their position: "1,,2" gives three fields. An
// empty line gives one empty field, which makes front() valid on the result.
std::vector<std::string_view> splitCommas(std::string_view Aline) {
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t end = Aline.find(',', start);
        fields.push_back(trimView(Aline.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

} // namespace

// Apat.lines must exist already, and families are appended to it. The line "45, 0,0, 0,3, 6,-2"
// becomes a family at 45 degrees through the origin with offset (0, 3) and the dashes 6 and -2. A
// blank line ends the pattern, and any text after it is ignored.
void TDXFPat::parse(std::string_view Atext, TDXFPatData& Apat) {
    std::string_view line;
    if (!nextLine(Atext, line))
        return;
    std::string_view name = trimView(splitCommas(line).front());
    if (!name.empty())
        name.remove_prefix(1); // the notation's leading "*"
    // Releases a name from an earlier parse before the pointer is overwritten.
    freeTextCopy(Apat.name);
    Apat.name = newTextCopy(trimView(name));
    while (nextLine(Atext, line) && !trimView(line).empty()) {
        const std::vector<std::string_view> fields = splitCommas(line);
        // Fields missing at the end of a short line count as 0.
        auto number = [&](size_t Aind) { return Aind < fields.size() ? strToFloat(fields[Aind]) : 0.0; };
        const int32_t ind = Apat.lines->add(number(0), number(1), number(2), number(3), number(4));
        TDBFloat& dashes = *Apat.lines->getItemData(ind)->strich;
        // Fields from the sixth on are dashes; a family without them has an empty list, which is a
        // continuous line.
        for (size_t i = 5; i < fields.size(); ++i)
            dashes.add(strToFloat(fields[i]));
    }
}

bool TDXFPatData::init(int32_t Afillstyle, TResourceManager& Aresources) {
    // The members are set before the first return, so done() can be called after a failure as well
    // as after a success.
    fillstyle = 0;
    name = nullptr;
    lines = new TDXFPatLine(64);
    const std::string_view id = TDXFPat::resourceId(Afillstyle);
    if (id.empty())
        return false;
    const std::unique_ptr<TResourceDataStream> stream = Aresources.getDataStream(id, RES_TYPE_STREAM, 0);
    if (!stream || !stream->valid())
        return false;
    // The views used in parsing point into the stream's memory. That is enough, because parse
    // copies the name and converts the numbers before the stream is destroyed.
    TDXFPat::parse(std::string_view(reinterpret_cast<const char*>(stream->stream()),
                                    static_cast<size_t>(stream->getSize())),
                   *this);
    fillstyle = Afillstyle;
    return true;
}

void TDXFPatData::done() {
    freeTextCopy(name);
    delete lines;
    lines = nullptr;
}

TDXFPat::TDXFPat(TResourceManager& Aresources, int32_t Aautoinc)
    : TDBAbstractSortInt(sizeof(TDXFPatData), Aautoinc), m_resources(Aresources) {}

TDXFPat::~TDXFPat() {
    reset();
}

bool TDXFPat::getPAT(int32_t Afillstyle, PDXFPatData& pat) {
    int32_t ind = searchIndex(Afillstyle);
    if (!checkIndex(ind)) {
        TDXFPatData item{};
        if (!item.init(Afillstyle, m_resources)) {
            // A failed item never enters the table, so the line list that init created has to be
            // released here.
            item.done();
            pat = nullptr;
            return false;
        }
        ind = addItem(&item);
    }
    // The table keeps ownership of the pattern; callers read it and must not free it.
    pat = static_cast<PDXFPatData>(getItem(ind));
    return true;
}

// --- hatches of the writer --------------------------------------------------------------

void TDXFFile::hatchHead(int32_t AfillStyle, int32_t AfillColor) {
    writeEntityHead("HATCH", newHandleText(), "F");
    writeLayer();
    writeColor(AfillColor);
    writeGroup(100, "AcDbHatch");
    writeGroupFloat(10, 0);
    writeGroupFloat(20, 0);
    writeGroupFloat(30, 0);
    writeGroupFloat(210, 0);
    writeGroupFloat(220, 0);
    writeGroupFloat(230, 1);
    PDXFPatData pat = nullptr;
    if (AfillStyle == 0) {
        writeGroup(2, "SOLID");
        writeGroupInt(70, 1);
    } else if (m_pats->getPAT(AfillStyle, pat)) {
        writeGroup(2, pat->name);
        writeGroupInt(70, 0);
    }
    writeGroupInt(71, 0);
}

void TDXFFile::hatchTail(int32_t AfillStyle, double AfillScale, bool AseedZ) {
    PDXFPatData pat = nullptr;
    if (AfillStyle == 0) {
        writeGroupInt(75, 0);
        writeGroupInt(76, 1);
    } else if (m_pats->getPAT(AfillStyle, pat)) {
        const double angle = 0; // the hatch operations never turn their pattern
        // A scale that is zero, tiny or negative counts as 1. With AfillScale 2 and m_scale 500
        // the factor is 2 * 500 / 1000 = 1, and it applies to origins, offsets and dashes alike.
        const double d = (AfillScale > 1e-8 ? AfillScale : 1) * m_scale / 1000;
        writeGroupInt(75, 0);
        writeGroupInt(76, 2);
        writeGroupFloat(52, angle);
        writeGroupFloat(41, d);
        writeGroupInt(77, 0);
        // The count must equal the number of families written by the loop below, as a reader uses
        // it to know where they end; group 79 does the same for dashes.
        writeGroupInt(78, pat->lines->maxind());
        // Turns a vector by Adegrees, scales it and writes x under Acode and y under the next
        // code.
        auto rotated = [&](double Ax, double Ay, double Adegrees, int32_t Acode) {
            const double r = Adegrees * M_PI / 180;
            writeGroupFloat(Acode, d * (Ax * std::cos(r) - Ay * std::sin(r)));
            writeGroupFloat(Acode + 1, d * (Ax * std::sin(r) + Ay * std::cos(r)));
        };
        for (int32_t i = 1; i <= pat->lines->maxind(); ++i) {
            const TDXFPatLineData& line = *pat->lines->getItemData(i);
            writeGroupFloat(53, angle + line.anglet);
            rotated(line.originx, line.originy, angle, 43);
            // The pattern text gives the offset in the line's own direction, while the record
            // wants it in drawing axes, so it is turned by the line's angle. An offset of (0, 3)
            // on a 90 degree line becomes (-3, 0) before scaling.
            rotated(line.deltax, line.deltay, angle + line.anglet, 45);
            writeGroupInt(79, line.strich->maxind());
            for (int32_t k = 1; k <= line.strich->maxind(); ++k)
                writeGroupFloat(49, d * *line.strich->getItemData(k));
        }
    }
    // One seed point at the origin; its z value is written only when AseedZ is set.
    writeGroupInt(98, 1);
    writeGroupFloat(10, 0);
    writeGroupFloat(20, 0);
    if (AseedZ)
        writeGroupFloat(30, 0);
    writeGroup(1001, "ACAD");
    writeGroupFloat(1010, 0);
    writeGroupFloat(1020, 0);
    writeGroupFloat(1030, 0);
}

// Writes one closed polyline path without arcs. The caller writes the path type before it.
void TDXFFile::hatchBoundary(const TDBOutlineAbstract& Apolygon) {
    const int32_t m = Apolygon.count();
    if (m < 2 || !Apolygon.isClosed(1e-8))
        return;
    writeGroupInt(72, 0);
    writeGroupInt(73, 1);
    // The last point of a closed outline repeats the first and is left out, because group 73
    // already marks the path as closed. A square stored as 5 points gives a count of 4.
    writeGroupInt(93, m - 1);
    for (int32_t i = 1; i < m; ++i) {
        TFloat2d p = Apolygon.item2d(i);
        exportPoint2d(p);
        writePoint2d(10, p);
    }
    writeGroupInt(97, 0);
}

void TDXFFile::hatch(const TDBOutlineAbstract& Apolygon, int32_t AfillStyle, int32_t AfillColor,
                     double AfillScale) {
    // Checked before the head, since hatchBoundary writes nothing for an open outline and the
    // record would already have been started.
    if (Apolygon.count() <= 2 || !Apolygon.isClosed(1e-8))
        return;
    hatchHead(AfillStyle, AfillColor);
    writeGroupInt(91, 1);
    writeGroupInt(92, 3);
    hatchBoundary(Apolygon);
    hatchTail(AfillStyle, AfillScale, true);
}

void TDXFFile::hatch(const TDBOutlineAbstract& Apolygon, const TStyleFillParams& Afill) {
    // Here style 0 means no fill at all, unlike AfillStyle 0, which is a solid one.
    if (Afill.m_style != 0)
        hatch(Apolygon, Afill.getDXFFillStyle(), Afill.m_color, Afill.m_distance);
}

// The handle lists are accepted but not used: the boundaries are written as plain coordinates
// without links to other entities.
void TDXFFile::hatch(std::span<const TDBOutlineAbstract* const> ApolyOuter, std::span<const int32_t>,
                     std::span<const TDBOutlineAbstract* const> ApolyInner, std::span<const int32_t>,
                     int32_t AfillStyle, int32_t AfillColor, double AfillScale) {
    // A hatch without any boundary is no valid record: nothing is written.
    if (ApolyOuter.empty() && ApolyInner.empty())
        return;
    hatchHead(AfillStyle, AfillColor);
    writeGroupInt(91, static_cast<int32_t>(ApolyOuter.size() + ApolyInner.size()));
    for (const TDBOutlineAbstract* outline : ApolyOuter) {
        writeGroupInt(92, 3);
        hatchBoundary(*outline);
    }
    for (const TDBOutlineAbstract* outline : ApolyInner) {
        // Type 19 is the 3 of the outer paths (external 1 plus polyline 2) with 16 added.
        writeGroupInt(92, 19);
        hatchBoundary(*outline);
    }
    hatchTail(AfillStyle, AfillScale, false);
}

void TDXFFile::hatch(std::span<const TDBOutlineAbstract* const> ApolyOuter,
                     std::span<const int32_t> ApolyOuterHandle,
                     std::span<const TDBOutlineAbstract* const> ApolyInner,
                     std::span<const int32_t> ApolyInnerHandle, const TStyleFillParams& Afill) {
    if (Afill.m_style != 0)
        hatch(ApolyOuter, ApolyOuterHandle, ApolyInner, ApolyInnerHandle, Afill.getDXFFillStyle(),
              Afill.m_color, Afill.m_distance);
}

void TDXFFile::hatchCircle(const TFloat2d& Acenter, double Aradius, int32_t AfillStyle, int32_t AfillColor,
                           double AfillScale) {
    TFloat2d center = Acenter;
    // A center that exportPoint2d rejects drops the whole hatch. Its converted copy is not used
    // further; p and q are built from Acenter and converted on their own.
    if (!exportPoint2d(center))
        return;
    TFloat2d p = makeFloat2d(Acenter.x - Aradius, Acenter.y);
    TFloat2d q = makeFloat2d(Acenter.x + Aradius, Acenter.y);
    exportPoint2d(p);
    exportPoint2d(q);
    hatchHead(AfillStyle, AfillColor);
    writeGroupInt(91, 1);
    writeGroupInt(92, 3);
    writeGroupInt(72, 1);
    writeGroupInt(73, 1);
    writeGroupInt(93, 2);
    writePoint2d(10, p);
    // A bulge is the tangent of a quarter of the arc's angle, so 1 stands for a half circle (tan
    // 45 degrees). For center (5, 5) and radius 2 the vertices start as (3, 5) and (7, 5), and the
    // two half circles between them close the circle.
    writeGroupFloat(42, 1);
    writePoint2d(10, q);
    writeGroupFloat(42, 1);
    writeGroupInt(97, 0);
    hatchTail(AfillStyle, AfillScale, true);
}

} // namespace vx
