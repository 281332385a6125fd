#pragma once

// Named, typed values (text, integer, float with its decimals, time stamp, Boolean) kept
// sorted by name: the attributes of library objects, imported IFC elements and shapes.
// Names like "Pset\Width" group a value under a set or folder ("Pset") by its path.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/UDBSort.h"

namespace vx {

class TXMLTag;
class TBIMObject;
class TIfcProperty;
class TIfcPropertySet;
class TDataViewEntry;
class TShapeWriter;

inline constexpr int32_t PARAMETER_NONE = -1;
inline constexpr int32_t PARAMETER_TEXT = 0;
inline constexpr int32_t PARAMETER_INT = 1;
inline constexpr int32_t PARAMETER_FLOAT = 2;
inline constexpr int32_t PARAMETER_STAMP = 3;
inline constexpr int32_t PARAMETER_BOOL = 4;

// Where a parameter came from, and what it must stay out of.
inline constexpr int32_t PARAMETER_SOURCE_IFC = 1;
inline constexpr int32_t PARAMETER_SOURCE_NO_EXPORT = 2;
inline constexpr int32_t PARAMETER_SOURCE_NO_SAVE = 3;

inline constexpr int32_t PARAMETER_DEFAULT_DIGITS = 5;

// The list owns m_name and m_text (UTF-8 copies); done() releases them.
struct TDBParameterData {
    char* m_name;
    int32_t m_type;
    int32_t m_tag;
    int32_t m_source;
    bool m_canEdit;
    bool m_canDelete;
    char* m_text;
    union {
        int32_t m_int;
        double m_float;
        double m_stamp;
        bool m_bool;
    };
    int32_t m_digits;

    void init();
    void init(std::string_view Aname, int32_t Atag, bool AcanEdit, bool AcanDelete, int32_t Asource);
    void done();
    void reset();
    void copy(const TDBParameterData& Aparameter);
    void setName(std::string_view Aname);
    void setData(const TDBParameterData& Aparameter);
    void setText(std::string_view Atext);
    void setInt(int32_t Aint);
    void setFloat(double Afloat, int32_t Adigits);
    void setStamp(double Astamp);
    void setBool(bool Abool);

    std::string_view getName() const { return m_name ? m_name : ""; }
    std::string_view getText() const { return m_type == PARAMETER_TEXT && m_text ? m_text : ""; }
    int32_t getInt() const { return m_type == PARAMETER_INT ? m_int : 0; }
    double getFloat() const { return m_type == PARAMETER_FLOAT ? m_float : 0; }
    int32_t getDigits() const { return m_digits; }
    double getStamp() const { return m_type == PARAMETER_STAMP ? m_stamp : 0; }
    bool getBool() const { return m_type == PARAMETER_BOOL && m_bool; }
    std::string getString() const;
    std::string getInfo() const;
    bool isEmpty() const { return m_type == PARAMETER_TEXT && getText().empty(); }
    bool isValue(std::string_view Avalue) const;
    // Combines a value of the same type into this one (texts joined, numbers summed, the
    // earlier stamp, both Booleans).
    void add(const TDBParameterData& Aparameter);
    void replace(std::string_view Afrom, std::string_view Ato);

    void load(const TXMLTag& Axmltag);
    void save(TXMLTag& Axmltag) const;
    void generateDataViewEntry(TDataViewEntry& Aroot) const;
    void writeToBIMObject(const std::string& AsetName, TBIMObject& AbimObject) const;
    // A new engine property of the value under the name's last backslash part; setName
    // receives what stands before it (empty without a backslash). Null for a parameter
    // without a value.
    std::unique_ptr<TIfcProperty> generateIfcProperty(std::string& setName) const;
    // The shape-file column of the parameter, added unless the writer has one of its name
    // and kind; the value into it for object AshapeId (texts for stamps, Booleans and
    // parameters without value).
    void appendFieldsToShape(TShapeWriter& Awriter) const;
    void writeToShape(int32_t AshapeId, TShapeWriter& Awriter) const;

    // The test of isValue on the attributes of a "parameter" element.
    static bool isValue(const TXMLTag& Axmltag, std::string_view Avalue);
    static bool getValue(const TXMLTag& Axmltag, double& value);
};

// Called with the name of a placeholder that names no parameter.
using TDBParameterNotFoundFunc = std::function<void(const std::string& Aname)>;

class TDBParameters : public TDBAbstractSortString {
    VX_CLASS(TDBParameters)
public:
    explicit TDBParameters(int32_t Aautoinc = 16);
    ~TDBParameters() override;

    void resetItem(void* Aitem) override;
    // Copies of every parameter of Asource (another parameter list).
    void assign(const TDBAbstract& Asource) override;

    TDBParameterData* getItemData(int32_t Aind) { return static_cast<TDBParameterData*>(getItem(Aind)); }
    const TDBParameterData* getItemData(int32_t Aind) const {
        return static_cast<const TDBParameterData*>(getItem(Aind));
    }

    void addParameter(std::string_view Aname, int32_t Atag, bool AcanEdit, bool AcanDelete, int32_t Asource);
    void addParameter(const TDBParameterData& Aparameter);
    void addParameterAdd(const TDBParameterData& Aparameter);

    int32_t getParameter(std::string_view Aname) const { return searchIndex(Aname); }
    bool getParameter(std::string_view Aname, std::string& target) const;
    std::string getParameterText(std::string_view Aname) const;
    int32_t getParameterInt(std::string_view Aname) const;
    double getParameterFloat(std::string_view Aname) const;
    bool getParameterFloat(std::string_view Aname, double& value) const;
    std::string getParameterString(std::string_view Aname) const;
    bool getParameterBool(std::string_view Aname) const;
    bool hasParameter(std::string_view Aname) const { return contains(Aname); }
    bool isParameterEmpty(std::string_view Aname) const;
    // False for an absent name.
    bool canEdit(std::string_view Aname) const;
    bool canDelete(std::string_view Aname) const;

    void setSource(std::string_view Aname, int32_t Asource);
    void setParameterName(TDBParameterData* Aparameter, std::string_view Aname);
    void setParameterText(std::string_view Aname, std::string_view Atext);
    void setParameterInt(std::string_view Aname, int32_t Aint);
    void setParameterFloat(std::string_view Aname, double Afloat, uint16_t Adigits);
    void setParameterStamp(std::string_view Aname, double Astamp);
    void setParameterBool(std::string_view Aname, bool Abool);

    void addSetParameterText(std::string_view Aname, std::string_view Atext, int32_t Atag, bool AcanEdit,
                             bool AcanDelete, int32_t Asource);
    void addSetParameterInt(std::string_view Aname, int32_t Aint, int32_t Atag, bool AcanEdit,
                            bool AcanDelete, int32_t Asource);
    void addSetParameterFloat(std::string_view Aname, double Afloat, int32_t Adigits, int32_t Atag,
                              bool AcanEdit, bool AcanDelete, int32_t Asource);
    void addSetParameterStamp(std::string_view Aname, double Astamp, int32_t Atag, bool AcanEdit,
                              bool AcanDelete, int32_t Asource);
    void addSetParameterBool(std::string_view Aname, bool Abool, int32_t Atag, bool AcanEdit, bool AcanDelete,
                             int32_t Asource);

    void deleteParameter(std::string_view Aname) { deleteKey(Aname); }
    // Every parameter whose tag is at least Atag.
    void deleteParameterByTag(int32_t Atag);
    // Every parameter whose tag is one of Atags.
    void deleteParameterByTag(std::span<const int32_t> Atags);

    // Fills the %name% placeholders of text.
    virtual void getText(std::string& text) const;
    void getTextFunc(std::string& text, const TDBParameterNotFoundFunc& AparameterNotFoundFunc) const;
    std::string getInfo() const;
    bool isSatisfy(std::string_view AparameterName, std::string_view Avalue) const;
    static bool isSatisfy(TXMLTag& Axmltag, const std::string& AparameterName, std::string_view Avalue);
    static bool getValue(TXMLTag& Axmltag, const std::string& AparameterName, double& value);

    void generateDataViewEntry(TDataViewEntry& root) const;
    void writeToBIMObject(const std::string& AsetName, TBIMObject& AbimObject) const;
    // Adds every exported parameter as a property to the set its name's folder part names
    // (Aname for a name without folder, "Properties" when that is empty too), taking a
    // set of that name from sets or appending a new one.
    void generateToIFCPropertySets(const std::string& Aname,
                                   std::vector<std::unique_ptr<TIfcPropertySet>>& sets) const;
    // Every parameter as a column of a shape file, and its values as object AshapeId's.
    void appendFieldsToShape(TShapeWriter& Awriter) const;
    void writeToShape(int32_t AshapeId, TShapeWriter& Awriter) const;
    void replace(std::string_view Afrom, std::string_view Ato);
    void load(const TXMLTag& Axmltag);
    void save(TXMLTag& Axmltag) const;

private:
    // The parameter of that name, made (without value) when absent.
    TDBParameterData& obtain(std::string_view Aname, int32_t Atag, bool AcanEdit, bool AcanDelete,
                             int32_t Asource);
    TDBParameterData* find(std::string_view Aname);
    const TDBParameterData* find(std::string_view Aname) const;
};

} // namespace vx
