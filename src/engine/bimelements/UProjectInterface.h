#pragma once

// Project-wide identity that every BIM element reads: the project and default group ids,
// the model vector, the position system and the switch of the default BIM storage.

#include <functional>
#include <memory>
#include <string>

#include "core/UUtils3d.h"
#include "engine/bimelements/UPositionSystemInterface.h"
#include "platform/Guid.h"

namespace vx {

class TBIMStorageManager;
class TObject;
class TProjectionInterface;
class TXMLTag;

class TProjectInterface {
public:
    TProjectInterface() = delete;

    // New project and default group ids.
    static void reset();
    static const TGUID& getProjectId();
    static void setProjectId(const TGUID& Aid);
    static const TGUID& getDefaultGroupId();
    static void setDefaultGroupId(const TGUID& AdefaultGroupId);
    static const TFloat3d& getModelVector();
    static void setModelVector(const TFloat3d& Avector);

    // The position system, owned here; the geodesy layer installs it. Null until then.
    static void setPositionSystem(std::unique_ptr<TPositionSystemInterface> Asystem);
    static TPositionSystemInterface* getPositionSystem();
    // A new projection of the position system for the caller; of the plan system "WGS84"
    // (meridian 9°, latitude 0°) when it gives none or none is installed. Only the geodesy
    // layer can make projections, so this one is defined there, beside the position system,
    // and the engine never needs the projection's full type.
    static std::unique_ptr<TProjectionInterface> getProjection();

    // The name of a copy of Aname (the program's text "Copy of ...").
    static std::string makeNameCopyFrom(const std::string& Aname);
    // Makes Astorage the default of the open BIM database manager.
    static void setDefaultBIMStorage(TBIMStorageManager* Astorage);

    // Ids, model vector and position system from and to a project tag ("id",
    // "defaultgroupid", child "model" with the position system in its child "transform").
    // Without an installed position system the "transform" child is left alone.
    static bool load(const TXMLTag& Axmltag);
    static void save(TXMLTag& Axmltag);
};

} // namespace vx
