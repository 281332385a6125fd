#pragma once

// Project-wide identity and hooks that every BIM element reads: the project and default
// group ids, the model vector, and the switch of the default BIM storage. The project
// subsystem installs the hooks; without them the answers are plain.

#include <functional>
#include <string>

#include "core/UUtils3d.h"
#include "platform/Guid.h"

namespace vx {

class TBIMStorageManager;
class TObject;
class TXMLTag;

class TProjectInterface {
public:
    using TObjectPathHook = std::function<std::string(const TObject* Aobject)>;
    using TObjectInfoHook = std::function<std::string(const TObject* Aobject, bool AinternalSigFin)>;
    using TCopyNameHook = std::function<std::string(const std::string& Aname)>;
    using TDefaultStorageHook = std::function<void(TBIMStorageManager* Astorage)>;

    TProjectInterface() = delete;

    // New project and default group ids.
    static void reset();
    static const TGUID& getProjectId();
    static void setProjectId(const TGUID& Aid);
    static const TGUID& getDefaultGroupId();
    static void setDefaultGroupId(const TGUID& AdefaultGroupId);
    static const TFloat3d& getModelVector();
    static void setModelVector(const TFloat3d& Avector);

    static void setObjectPathHook(TObjectPathHook Ahook);
    static void setObjectInfoHook(TObjectInfoHook Ahook);
    static void setCopyNameHook(TCopyNameHook Ahook);
    static void setDefaultStorageHook(TDefaultStorageHook Ahook);

    // The hooks' texts; empty without a hook.
    static std::string getObjectPath(const TObject* Aobject);
    static std::string getObjectInfo(const TObject* Aobject, bool AinternalSigFin);
    // The name of a copy of Aname.
    static std::string makeNameCopyFrom(const std::string& Aname);
    // Makes Astorage the default of the open BIM database manager, then tells the hook.
    static void setDefaultBIMStorage(TBIMStorageManager* Astorage);

    // Ids and model vector from and to a project tag ("id", "defaultgroupid", child "model").
    static bool load(const TXMLTag& Axmltag);
    static void save(TXMLTag& Axmltag);
};

} // namespace vx
