#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassRegistry.h"
#include "geodesy/transform/UHelmert.h"
#include "geodesy/transform/UMap.h"
#include "geodesy/transform/UNTv2.h"
#include "geodesy/transform/USystem.h"

namespace vx {

class TBIMObject;
class TvxPMTransformDataServer;
class TXMLTag;

// The project's access to the BIM objects of its shared entries. The project installs one
// implementation for the process; it keeps no state per entry, so every entry goes through
// the same one.
class TvxPMBIMObject {
public:
    using TWriter = std::function<void(TBIMObject& AbimObject)>;

    virtual ~TvxPMBIMObject() = default;
    // The object of Aid in the project's default BIM storage; a missing one is created
    // there under Aid and filled by Awriter. Null while no storage is open.
    virtual std::unique_ptr<TBIMObject> getOrWriteBIMObject(const TGUID& Aid, const TWriter& Awriter) = 0;
    virtual void reset() = 0;

    // The installed implementation (not owned); null for none.
    static void setInstance(TvxPMBIMObject* Ainstance);
    static TvxPMBIMObject* getInstance();
};

// The use count of an object shared through the store, and its BIM object. The last unuse
// takes the object out of its store, which frees it.
class TvxPMShared {
public:
    int32_t m_use = 0;

    virtual ~TvxPMShared() = default;
    void use() { ++m_use; }
    // May free this object: the caller must not touch it afterwards.
    void unuse();

    // The BIM object of the entry's identity, written on the first request only (so equal
    // settings of many imports share one object); the caller owns the wrapper. Null while
    // the project offers no BIM storage.
    std::unique_ptr<TBIMObject> getBIMObject() const;
    void resetBIMObject();

protected:
    virtual const TGUID& getSharedId() const = 0;
    virtual void writeSharedToBIM(TBIMObject& AbimObject) const = 0;

private:
    friend class TvxPMTransformDataServer;
    TvxPMTransformDataServer* m_server = nullptr; // the store holding it, if any
};

class TvxPMSystem : public TSystem, public TvxPMShared {
    VX_CLASS(TvxPMSystem)
public:
    using TSystem::TSystem;

protected:
    const TGUID& getSharedId() const override { return m_id; }
    void writeSharedToBIM(TBIMObject& AbimObject) const override { writeToBIM(AbimObject); }
};

class TvxPMMap : public TMap, public TvxPMShared {
    VX_CLASS(TvxPMMap)
protected:
    const TGUID& getSharedId() const override { return m_id; }
    void writeSharedToBIM(TBIMObject& AbimObject) const override { writeToBIM(AbimObject); }
};

class TvxPMNTv2 : public TNTv2, public TvxPMShared {
    VX_CLASS(TvxPMNTv2)
public:
    TvxPMNTv2() : TNTv2(false) {}

protected:
    const TGUID& getSharedId() const override { return m_id; }
    void writeSharedToBIM(TBIMObject& AbimObject) const override { writeToBIM(AbimObject); }
};

class TvxPMHelmert : public THelmert, public TvxPMShared {
    VX_CLASS(TvxPMHelmert)
public:
    explicit TvxPMHelmert(int32_t Amode = HELMERT_DEFAULT_MODE) : THelmert(Amode, false) {}

protected:
    const TGUID& getSharedId() const override { return m_id; }
    void writeSharedToBIM(TBIMObject& AbimObject) const override { writeToBIM(AbimObject); }
};

// The project's shared systems, identical-point maps, grid shift tables and Helmert sets:
// one object per distinct value, found by value (never by identity) in insertion order, so
// that equal settings of different imports share one object and a table is held once.
// Get and load operations leave use counts alone; whoever keeps a result calls use, and
// unuse when it lets go.
class TvxPMTransformDataServer : public TObject {
    VX_CLASS(TvxPMTransformDataServer)
public:
    TvxPMTransformDataServer();
    ~TvxPMTransformDataServer() override;
    TvxPMTransformDataServer(const TvxPMTransformDataServer&) = delete;
    TvxPMTransformDataServer& operator=(const TvxPMTransformDataServer&) = delete;

    // The store of the running program.
    static TvxPMTransformDataServer& global();

    void reset();
    bool hasData() const { return !m_objects.empty(); }
    int32_t getCount() const { return static_cast<int32_t>(m_objects.size()); }
    // Takes Aobject out of the store and frees it; nothing when it is not held here.
    void deleteObject(TvxPMShared* Aobject);

    TvxPMSystem* getSystem(const std::string& Aplansystem, double Alh, double Abh);
    // An equal entry, or the caller's object itself, which the store then takes over
    // (Asystem becomes null).
    TvxPMSystem* getSystem(std::unique_ptr<TvxPMSystem>& Asystem);
    // Null for mode 0.
    TvxPMMap* getMap(int32_t Amode, const TFloat2d& Aq1, const TFloat2d& Aq2, const TFloat2d& Aq3,
                     const TFloat2d& Az1, const TFloat2d& Az2, const TFloat2d& Az3);
    TvxPMMap* getMap(std::unique_ptr<TvxPMMap>& Amap);
    // A new entry loads its table from the resources at once.
    TvxPMNTv2* getNTv2(const std::string& Asource, bool Ainverse);
    TvxPMNTv2* getNTv2(const TNTv2& ANTv2, bool Ainverse) { return getNTv2(ANTv2.m_source, Ainverse); }
    TvxPMNTv2* getNTv2(std::unique_ptr<TvxPMNTv2>& ANTv2);
    // Rotations in the unit of Amode.
    TvxPMHelmert* getHelmert(int32_t Amode, double Adeltax, double Adeltay, double Adeltaz, double Arotationx,
                             double Arotationy, double Arotationz, double Am, bool Ainverse);
    TvxPMHelmert* getHelmert(const THelmert& Ahelmert, bool Ainverse);
    TvxPMHelmert* getHelmert(std::unique_ptr<TvxPMHelmert>& Ahelmert);

    // The shared entry equal to what the element describes.
    TvxPMSystem* loadSystem(const TXMLTag& Axmltag);
    TvxPMMap* loadMap(const TXMLTag& Axmltag);
    TvxPMNTv2* loadNTv2(const TXMLTag& Axmltag);
    TvxPMHelmert* loadHelmert(const TXMLTag& Axmltag);
    void saveSystem(TXMLTag& Axmltag, const TSystem& Asystem) const { Asystem.save(Axmltag); }
    void saveMap(TXMLTag& Axmltag, const TMap& Amap) const { Amap.save(Axmltag); }
    void saveNTv2(TXMLTag& Axmltag, const TNTv2& ANTv2) const { ANTv2.save(Axmltag); }
    void saveHelmert(TXMLTag& Axmltag, const THelmert& Ahelmert) const { Ahelmert.save(Axmltag); }

    // resetBIMObject of every entry.
    void resetBIMObject();

private:
    std::vector<std::unique_ptr<TvxPMShared>> m_objects;

    template <class T, class Equal>
    T* find(const Equal& Aequal) const;
    template <class T>
    T* append(std::unique_ptr<T> Aobject);
    // An equal entry, else Aobject taken over.
    template <class T>
    T* share(std::unique_ptr<T>& Aobject);
};

} // namespace vx
