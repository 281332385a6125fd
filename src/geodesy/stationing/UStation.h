#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"
#include "platform/Guid.h"

namespace vx {

class TDataStreamInterface;
class TDBSortFloat;
class TDBSortFloat2d;
class TProcessLogInterface;
class TStationItem;
class TXMLTag;

// Where an unresolvable station reference is reported: the program's process log
// (resourceProcessLog); while none is set, nothing is reported.
TProcessLogInterface* getStationLog();

// The registry of named stations. Shared by the stations bound to it through a use count;
// the last unuse frees it.
class TStationNamesInterface : public TObject {
    VX_CLASS(TStationNamesInterface)
public:
    int32_t m_use = 0;

    virtual void reset() = 0;
    virtual void unregister(TObject* Aobject) = 0;
    virtual std::string getName(const TGUID& Aid) = 0;
    virtual TGUID getId(const std::string& Aname) = 0;
    virtual bool getStation(const TGUID& Aid, double& Astation) = 0;

    void use() { ++m_use; }
    void unuse() { --m_use; }
    // Null-tolerant forms; unuse frees the registry with its last user and clears Anames.
    static void use(TStationNamesInterface* Anames);
    static void unuse(TStationNamesInterface*& Anames);
    // The station of Aid, 0 when the registry has none.
    double getStation(const TGUID& Aid);
};

struct TStationReference {
    TGUID id{};

    void init(const TGUID& Aid) { id = Aid; }
    // The id of the named station; the nil GUID without registry.
    void init(TStationNamesInterface* Anames, const std::string& Aname);
    bool isEqual(const TStationReference& Areference) const { return id == Areference.id; }
    // "?" without registry.
    std::string getName(TStationNamesInterface* Anames) const;
    bool getStation(TStationNamesInterface* Anames, double& Astation) const;
};

inline constexpr int32_t STATION_VALUE = 0;
inline constexpr int32_t STATION_REFERENCE = 1;

// What defines a station: a value (internal or external) or a reference to a named station.
struct TStationDefinition {
    int32_t typ = STATION_VALUE;
    double station = 0.0;
    bool externalStation = false;
    TStationReference referenz;
};

class TStationConvertInterface;

// A station along an axis: its definition and the internal station derived from it.
// Every change of the definition invalidates the internal station until it is derived
// again (updateInternal) or set.
class TStation {
public:
    TStationNamesInterface* m_names = nullptr;
    TStationDefinition m_station;
    bool m_validStation = false;
    double m_internalStation = 0.0;
    // An engine station item this station follows and feeds; the station holds a reference
    // of its own to it.
    std::unique_ptr<TStationItem> m_dynamicStation;

    TStation();
    TStation(const TStation& Astation);
    TStation& operator=(const TStation& Astation);
    ~TStation();

    void init(TStationNamesInterface* Anames);
    void init(TStationNamesInterface* Anames, double Astation);
    void init(TStationNamesInterface* Anames, const TStationReference& Areference);
    // Gives back the dynamic item and the use of the registry.
    void done();
    // Copies the definition and derived station; a source's dynamic item replaces this
    // one's by a second reference to it, without one this station keeps its own.
    void assign(const TStation& Astation);
    void setNames(TStationNamesInterface* Anames);

    // A value that is not finite or lies beyond ±1.7e308 is refused: the definition stays.
    void setStation(double Astation, bool AexternalStation);
    // The value only; the kind stays.
    void setStation(double Astation);
    void setExternalStation(bool AexternalStation);
    void setReference(const TStationReference& Areference);
    void setReference(const TGUID& Aid);
    void setReference(const std::string& Aname);
    void setInternalStation(double Astation);

    bool isStation() const { return m_station.typ == STATION_VALUE; }
    bool isInternalStation() const { return isStation() && !m_station.externalStation; }
    bool isExternalStation() const { return isStation() && m_station.externalStation; }
    bool isReference() const { return m_station.typ == STATION_REFERENCE; }
    bool isValid() const { return m_validStation; }
    double getStation() const { return m_station.station; }
    const TStationReference& getReference() const { return m_station.referenz; }
    // Same kind of definition: values closer than Aeps with the same flag, or equal ids.
    bool isEqualDefinition(const TStation& Astation, double Aeps) const;
    // The defined value, or the registry's station of a reference.
    bool getValue(double& Astation) const;

    void resetDynamicStation();
    bool isDynamicStation() const { return m_dynamicStation != nullptr; }
    void setDynamicStation(std::unique_ptr<TStationItem> AdynamicStation);
    // Pushes the internal station into the item (Aconvert: an external station or a
    // reference first becomes that internal station).
    void updateDynamic(bool Aconvert);
    // Takes over the item's station when it moved; true when it did.
    bool updateStationDynamic();

    void updateInternal(TStationConvertInterface* Aconverter);
    // The defined value recomputed from the internal station (values only).
    void updateExternal(TStationConvertInterface* Aconverter);
    void invert(double Alength, TStationConvertInterface* Aconverter);
    void remap(double Astart, double Aend, double AnewStart, double AnewEnd,
               TStationConvertInterface* Aconverter);
    void pan(double Astart, double Adelta, TStationConvertInterface* Aconverter);
    void addStationsTo(const TFloat2d& Ainterval, TDBSortFloat& Astations) const;

    // "@" external value, "[name]" or a bare name for a reference, else an internal value.
    void setEditText(const std::string& Atext);
    std::string getEditText() const;
    // The station notation ("@" when external), or the reference's name.
    std::string getText() const;

    void save(const std::string& Aprefix, TXMLTag& Axmltag) const;
    void save(TXMLTag& Axmltag) const { save("", Axmltag); }
    void load(const std::string& Aprefix, const TXMLTag& Axmltag);
    void load(const TXMLTag& Axmltag) { load("", Axmltag); }
};

// Two stations; the ends are neither ordered nor checked against each other.
struct TStationRange {
    TStation min;
    TStation max;

    void init(TStationNamesInterface* Anames);
    void init(TStationNamesInterface* Anames, double Amin, double Amax);
    void init(TStationNamesInterface* Anames, const TFloat2d& Adefb) { init(Anames, Adefb.x, Adefb.y); }
    void init(const TStation& Amin, const TStation& Amax);
    void done();
    void assign(const TStationRange& Arange);
    void setNames(TStationNamesInterface* Anames);
    TStationNamesInterface* getNames() const { return min.m_names; }
    void setStations(const TFloat2d& Adefb);
    bool isEqualDefinition(const TStationRange& Arange, double Aeps) const;
    bool isExternalStation() const { return min.isExternalStation() || max.isExternalStation(); }
    bool isReference() const { return min.isReference() || max.isReference(); }
    bool isValid() const { return min.isValid() && max.isValid(); }
    void updateInternal(TStationConvertInterface* Aconverter);
    void updateDynamic(bool Aconvert);
    bool updateStationDynamic();
    void setExternalStation(bool AexternalStation);
    void invert(double Alength, TStationConvertInterface* Aconverter);
    void remap(double Astart, double Aend, double AnewStart, double AnewEnd,
               TStationConvertInterface* Aconverter);
    void pan(double Astart, double Adelta, TStationConvertInterface* Aconverter);
    void addStationsTo(const TFloat2d& Ainterval, TDBSortFloat& Astations) const;
    // The first two ","-separated tokens, trimmed.
    void setEditText(const std::string& Atext);
    void setEditText(const std::string& Aaa, const std::string& Abb);
    std::string getEditText() const;
    std::string getText() const;
    void save(const std::string& Aprefix, TXMLTag& Axmltag) const;
    void save(TXMLTag& Axmltag) const { save("", Axmltag); }
    void load(const std::string& Aprefix, const TXMLTag& Axmltag);
    void load(const TXMLTag& Axmltag) { load("", Axmltag); }

    TFloat2d getInternalStations() const;
    // 2: (min, middle), 3: (middle, max), else (min, max).
    TFloat2d getInternalStations(int32_t Amode) const;
    double getDiam() const { return max.m_internalStation - min.m_internalStation; }
};

struct TInternExternStation {
    double m_internalStation = 0.0;
    double m_externalStation = 0.0;

    void zero() { m_internalStation = m_externalStation = 0.0; }
    void init(const TStation& Astation);
    void init(double AinternalStation, double AexternalStation);
    std::string getText() const;
    void save(TXMLTag& Axmltag) const;
    void load(const TXMLTag& Axmltag);
    void writeToStream(TDataStreamInterface& Astream) const;
    void loadFromStream(TDataStreamInterface& Astream);
};

// Converts between internal and external stations, remembering recent results.
class TStationConvertInterface : public TObject {
    VX_CLASS(TStationConvertInterface)
public:
    // Given external station -> internal result, and given internal -> external result.
    std::unique_ptr<TDBSortFloat2d> m_mruIntExt;
    std::unique_ptr<TDBSortFloat2d> m_mruExtInt;

    // The most results each cache holds before it starts anew.
    static constexpr int32_t MRU_LIMIT = 512;

    explicit TStationConvertInterface(bool Amru);
    ~TStationConvertInterface() override;

    virtual bool calcInternalStation(double Astation, double& AinternalStation) = 0;
    virtual bool calcExternalStation(double Astation, double& AexternalStation) = 0;
    virtual void clear();
    virtual bool isValid() = 0;
    virtual bool getInternalStation(double Astation, double& AinternalStation);
    virtual bool getExternalStation(double Astation, double& AexternalStation);
    virtual bool isContext(const TObject* Acontext);
    // AisExternalStation: converted, and the result differs from Astation.
    bool getExternalStation(double Astation, double& AexternalStation, bool& AisExternalStation);

    static std::string getStationDescriptionSingle(double Astation, TStationConvertInterface* AoptConverter);
    static std::string getStationDescriptionPair(double Astation, TStationConvertInterface* AoptConverter);
    static std::string getStationDescriptionPair(double Astation, bool Aintern, bool Aextern,
                                                 TStationConvertInterface* AoptConverter);
    static std::string getStationDescriptionPair(double AinternalStation, double AexternalStation);
    static std::string getStationDescriptionPair(double AinternalStation, double AexternalStation,
                                                 bool Aintern, bool Aextern);

private:
    template <class Calc>
    bool cached(TDBSortFloat2d* Acache, double Astation, double& Aresult, const Calc& Acalc);
    template <class Pair>
    static std::string describe(double Astation, TStationConvertInterface* AoptConverter, const Pair& Apair);
};

} // namespace vx
