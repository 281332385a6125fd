#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx {

struct TGUID;
class TDBDGM;
class TDBFloat3d;
class TDBOutlineAbstract;
class TDBOutlines;
class TDBREB;
struct TOutlineLoadOptions;
class ToglContentInterface;
class ToglImportInterface;
struct ToglImportSettings;
class ToglSceneNodeInterface;
class TvxPMBuildingInterface;
class TvxPMPictureAbstract;
class TvxPMProjectInterface;
class TvxPMTreesAbstract;
class TvxPMTreesGroup;

// The kinds of data a file format gives or takes. The readers and writers live in the
// geometry, the format libraries, the scene objects and the exchange library; they all
// register here.
enum class TFormatKind {
    heightPoints, // appended to a point list
    outline2d,    // the one outline of a file, into a plan outline
    outline3d,    // the same into a 3-D outline
    outlines2d,   // every outline of a file, into an outline list
    outlines3d,
    mesh,        // a 3-D model file filling a mesh object
    groundModel, // a triangulated terrain into a ground model
    surveyData,  // survey points and triangles into a survey data set
    picture,     // a picture of a project, of the kind that reads the file
    // Imports whose format the user picks by name in a dialog (registered without
    // extensions, found with named):
    trees,     // a tree source of a tree group
    buildings, // a building list
    // Written, not read:
    contentFile, // one scene content into a file of its own
    sceneFile,   // a whole scene into one file
};

// Reads the points of a file and appends them to points; 0 or an error code.
using TPointFileReader = std::function<int32_t(const std::string& Afilename, bool Axy, TDBFloat3d& points)>;
// Fills Aoutline (of the caller's class, 2-D or 3-D) with the one outline of the file; 0
// or an error code.
using TOutlineFileReader =
    std::function<int32_t(const std::string& Afilename, bool Axy, TDBOutlineAbstract& outline)>;
// Hands every outline of the file to outlines.addCheckedOrFree; 0 or an error code.
using TOutlinesFileReader = std::function<int32_t(
    const std::string& Afilename, const TOutlineLoadOptions& Aoptions, TDBOutlines& outlines)>;
// A new importer of the 3-D model file Asettings.filename.
using ToglImporterFactory =
    std::function<std::unique_ptr<ToglImportInterface>(const ToglImportSettings& Asettings)>;
// Reads the file into the empty model Adgm (the boundaries too when Aboundaries); 0 or an
// error code, the model keeping what was read before an error.
using TGroundModelReader =
    std::function<int32_t(TDBDGM& Adgm, const std::string& Afilename, bool Aboundaries, bool Axy)>;
// Reads the file into the empty survey data set Areb; 0 or an error code.
using TSurveyDataReader = std::function<int32_t(TDBREB& Areb, const std::string& Afilename, bool Axy)>;
// A new, empty picture of Aproject whose raster side files default to Atabmode.
using TPictureFactory =
    std::function<std::unique_ptr<TvxPMPictureAbstract>(int32_t Atabmode, TvxPMProjectInterface* Aproject)>;
// A new, empty tree import that belongs to Agroup.
using TTreesImportFactory = std::function<std::unique_ptr<TvxPMTreesAbstract>(TvxPMTreesGroup& Agroup)>;
// Asks for the settings of a new import before its file is read; false cancels the import.
using TImportSettingsQuery = std::function<bool(TvxPMBuildingInterface& Aimport)>;
// A new building import of Afilename below Aowner (whose project places it), read once Aquery has agreed (a
// file that cannot be read leaves it without buildings, the reason in the process log); null when Aquery
// cancelled.
using TBuildingsImportFactory = std::function<std::unique_ptr<TvxPMBuildingInterface>(
    const std::string& Afilename, TvxPMBuildingInterface* Aowner, const TImportSettingsQuery& Aquery)>;
// Writes Acontent, named Aobjectname, into the file; 0 when the file was written whole,
// otherwise the error.
using TContentFileWriter =
    std::function<int32_t(const std::string& Afilename, const TGUID& AprojectId,
                          const std::string& Aobjectname, ToglContentInterface& Acontent)>;
// Writes the scene below Ascene, named Aobjectname, into the file; as above.
using TSceneFileWriter =
    std::function<int32_t(const std::string& Afilename, const TGUID& AprojectId,
                          const std::string& Aobjectname, ToglSceneNodeInterface& Ascene)>;

// True when the first bytes of a file (at most FORMAT_HEAD_SIZE) can begin a file of the format.
using TFormatSignature = bool (*)(std::string_view Ahead);
inline constexpr size_t FORMAT_HEAD_SIZE = 512;

// One reader or writer of a file format: what the format is called (errors name it), the
// extensions it is chosen by, the kind of data it gives or takes, the format's content check
// where it has a signature (readers only), and the reader or writer itself (of the type that
// belongs to the kind).
struct TFormatReader {
    std::string format;
    // Pattern text as the file dialogs write it: "*.reb;*.gel;*.d45"; either case.
    std::string extensions;
    TFormatKind kind = TFormatKind::heightPoints;
    TFormatSignature signature = nullptr;
    std::variant<TPointFileReader, TOutlineFileReader, TOutlinesFileReader, ToglImporterFactory,
                 TGroundModelReader, TSurveyDataReader, TPictureFactory, TTreesImportFactory,
                 TBuildingsImportFactory, TContentFileWriter, TSceneFileWriter>
        read;
    // Height-point readers only: 0 takes whole extensions alone; otherwise a part of an
    // extension found in the pattern text ("*.10m" holds ".1") reaches the reader too, the
    // readers being asked in ascending order of this number.
    int32_t partOrder = 0;

    // True when Afilename's content passes the signature check (or the format has none, or
    // the file cannot be opened: the reader reports that itself). Otherwise an error naming
    // the file and the format goes to the process log, and the reader's caller answers
    // RESULT_BAD_FORM.
    bool acceptsContent(const std::string& Afilename) const;
};

// The one table of the file formats the program reads and writes, filled while the program
// starts: each format's unit registers its readers and writers with VX_REGISTER_FORMAT (its library is linked
// whole, so that nothing else needs to name the unit).
class TFormatRegistry {
public:
    static TFormatRegistry& instance();

    // Adds Areader; it replaces an earlier reader of the same format and kind. False, and
    // nothing added, when another format already reads one of its extensions as that kind.
    bool add(TFormatReader Areader);
    // Removes the reader of Aformat for Akind.
    void remove(std::string_view Aformat, TFormatKind Akind);
    // The reader of Akind for the extension of Afilename: the one whose patterns hold the
    // extension whole, else (height points) the first that holds it as a part; none for a
    // file without an extension.
    std::optional<TFormatReader> find(std::string_view Afilename, TFormatKind Akind) const;
    // The reader of Aformat for Akind.
    std::optional<TFormatReader> named(std::string_view Aformat, TFormatKind Akind) const;
    // Every reader and writer, in the order of registration.
    std::vector<TFormatReader> readers() const;

private:
    TFormatRegistry() = default;
    struct TImpl;
    TImpl& impl() const;
};

// The upper-cased extensions of a pattern text ("*.reb;*.GEL" gives ".REB" and ".GEL").
std::vector<std::string> formatExtensions(std::string_view Apatterns);

namespace detail {
struct TFormatRegistrar {
    explicit TFormatRegistrar(TFormatReader Areader) { TFormatRegistry::instance().add(std::move(Areader)); }
};
} // namespace detail

} // namespace vx

// In a format's source file: registers one of its readers, for example
//   VX_REGISTER_FORMAT(dxfPoints, {"DXF drawing", "*.dxf", TFormatKind::heightPoints, isDXF, loadDXFPoints});
#define VX_REGISTER_FORMAT(Id, ...) static const ::vx::detail::TFormatRegistrar vx_format_##Id{__VA_ARGS__};
