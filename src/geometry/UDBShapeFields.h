#pragma once

// The attribute table of imported shapes, held column by column: record i is the i-th
// value of every column (1-based). Columns are typed (text, integer, float), compare
// their values against rule operators, and the table reads and writes CSV and streams.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBArrays.h"
#include "core/UDBObject.h"
#include "platform/Guid.h"

namespace vx {

class TDataStreamInterface;
class TDBParameters;
class TIfcProperty;
class TTextOutput;

// Rule operators of evaluate: the stored value stands on the left.
inline constexpr int32_t SHAPE_RULE_EQUAL = 1;
inline constexpr int32_t SHAPE_RULE_NOT_EQUAL = 2;
inline constexpr int32_t SHAPE_RULE_LESS = 3;
inline constexpr int32_t SHAPE_RULE_GREATER = 4;
inline constexpr int32_t SHAPE_RULE_LESS_EQUAL = 5;
inline constexpr int32_t SHAPE_RULE_GREATER_EQUAL = 6;

class TDBShapeFieldInterface : public TObject {
    VX_CLASS(TDBShapeFieldInterface)
public:
    TDBShapeFieldInterface(const TGUID& Aid, const std::string& Aname);

    static int32_t makeIndex(int32_t AfieldId) { return AfieldId + 1; }
    static int32_t makeFieldId(int32_t Aind) { return Aind - 1; }

    const TGUID& id() const { return m_id; }
    const std::string& name() const { return m_name; }
    const std::string& uppername() const { return m_uppername; }
    void setName(const std::string& Aname);
    int32_t maxind() const { return getValueList().maxind(); }

    virtual const TDBAbstract& getValueList() const = 0;
    virtual void clear() = 0;
    virtual void addDefault() = 0;
    // Appends value Aind of a column of the same kind.
    virtual void copyData(const TDBShapeFieldInterface& Afield, int32_t Aind) = 0;
    virtual bool hasData(int32_t Aind) const = 0;
    virtual std::string getDataString(int32_t Aind) const = 0;
    virtual bool getDataFloat(int32_t Aind, double& value) const = 0;
    // Length in characters of the longest value text.
    virtual int32_t getColumnSize() const;
    // Index of a value (texts without regard to case); 0 when absent or not searchable.
    virtual int32_t search(const std::string& Adata) const;
    virtual bool evaluate(int32_t Aind, int32_t Aoperator, const std::string& Avalue) const = 0;
    // Writes the value into the parameter list under the column's name.
    virtual void copyTo(int32_t Aind, TDBParameters& Aparameters) const = 0;
    // Value Aind as a new engine property named after the column, of the column's type.
    virtual std::unique_ptr<TIfcProperty> getIFCProperty(int32_t Aind) const = 0;
    virtual void loadFromStream(TDataStreamInterface& Astream);
    virtual void writeToStream(TDataStreamInterface& Astream) const;

    bool checkIndex(int32_t Aind) const { return getValueList().checkIndex(Aind); }
    void fillUp(int32_t Aindex);
    // Columns whose names start with "$ACTANT" carry the acting object of a rule.
    bool isActant() const { return m_name.starts_with("$ACTANT"); }

protected:
    virtual TDBAbstract& valueList() = 0;

private:
    TGUID m_id;
    std::string m_name;
    std::string m_uppername;
};

class TDBShapeFieldString : public TDBShapeFieldInterface {
    VX_CLASS(TDBShapeFieldString)
public:
    using TDBShapeFieldInterface::TDBShapeFieldInterface;
    const TDBAbstract& getValueList() const override { return m_strings; }
    void clear() override { m_strings.clear(); }
    void addData(const std::string& Adata) { m_strings.add(Adata); }
    void addDefault() override { m_strings.add(""); }
    void copyData(const TDBShapeFieldInterface& Afield, int32_t Aind) override;
    bool hasData(int32_t Aind) const override { return !m_strings.getString(Aind).empty(); }
    std::string getDataString(int32_t Aind) const override { return std::string(m_strings.getString(Aind)); }
    bool getDataFloat(int32_t Aind, double& value) const override;
    int32_t search(const std::string& Adata) const override { return m_strings.getIndexUpper(Adata); }
    bool evaluate(int32_t Aind, int32_t Aoperator, const std::string& Avalue) const override;
    void copyTo(int32_t Aind, TDBParameters& Aparameters) const override;
    std::unique_ptr<TIfcProperty> getIFCProperty(int32_t Aind) const override;
    std::string getString(int32_t Aind) const { return getDataString(Aind); }

protected:
    TDBAbstract& valueList() override { return m_strings; }

private:
    TDBStrings m_strings{64};
};

class TDBShapeFieldInteger : public TDBShapeFieldInterface {
    VX_CLASS(TDBShapeFieldInteger)
public:
    using TDBShapeFieldInterface::TDBShapeFieldInterface;
    const TDBAbstract& getValueList() const override { return m_ints; }
    void clear() override { m_ints.clear(); }
    void addData(int32_t Adata) { m_ints.add(Adata); }
    void addDefault() override { m_ints.add(0); }
    void copyData(const TDBShapeFieldInterface& Afield, int32_t Aind) override;
    bool hasData(int32_t) const override { return true; }
    std::string getDataString(int32_t Aind) const override;
    bool getDataFloat(int32_t Aind, double& value) const override;
    bool evaluate(int32_t Aind, int32_t Aoperator, const std::string& Avalue) const override;
    bool evaluate(int32_t Aind, int32_t Aoperator, int32_t Avalue) const;
    void copyTo(int32_t Aind, TDBParameters& Aparameters) const override;
    std::unique_ptr<TIfcProperty> getIFCProperty(int32_t Aind) const override;
    int32_t getInteger(int32_t Aind) const { return m_ints.getItemData(Aind); }

protected:
    TDBAbstract& valueList() override { return m_ints; }

private:
    TDBInt m_ints{64};
};

class TDBShapeFieldFloat : public TDBShapeFieldInterface {
    VX_CLASS(TDBShapeFieldFloat)
public:
    using TDBShapeFieldInterface::TDBShapeFieldInterface;
    const TDBAbstract& getValueList() const override { return m_floats; }
    void clear() override { m_floats.clear(); }
    void addData(double Adata) { m_floats.add(Adata); }
    void addDefault() override { m_floats.add(0.0); }
    void copyData(const TDBShapeFieldInterface& Afield, int32_t Aind) override;
    bool hasData(int32_t) const override { return true; }
    std::string getDataString(int32_t Aind) const override;
    bool getDataFloat(int32_t Aind, double& value) const override;
    bool evaluate(int32_t Aind, int32_t Aoperator, const std::string& Avalue) const override;
    bool evaluate(int32_t Aind, int32_t Aoperator, double Avalue) const;
    void copyTo(int32_t Aind, TDBParameters& Aparameters) const override;
    std::unique_ptr<TIfcProperty> getIFCProperty(int32_t Aind) const override;
    double getFloat(int32_t Aind) const { return *m_floats.getItemData(Aind); }

protected:
    TDBAbstract& valueList() override { return m_floats; }

private:
    TDBFloat m_floats{64};
};

// Owns its columns.
class TDBShapeFields : public TDBObjectBase {
    VX_CLASS(TDBShapeFields)
public:
    TDBShapeFields();

    // A new unnamed column of the named kind; null for any other class name.
    virtual std::unique_ptr<TDBShapeFieldInterface> createField(const TGUID& Aid,
                                                                const std::string& AclassName) const;

    void addField(std::unique_ptr<TDBShapeFieldInterface> Afield) { add(Afield.release()); }
    int32_t getFieldsCount() const { return maxind(); }
    TDBShapeFieldInterface* getField(int32_t Aind) const {
        return static_cast<TDBShapeFieldInterface*>(getObject(Aind));
    }
    // By name without regard to case; null when none.
    TDBShapeFieldInterface* tryGetField(const std::string& Aname) const;
    bool hasField(const std::string& Aname) const { return tryGetField(Aname) != nullptr; }
    // Empty columns of the same kinds and names as those of Afields, each with a new id.
    void initFields(const TDBShapeFields& Afields);
    void mergeFields(TDBStrings& Afields) const;
    // Appends record Aind of a table with the same layout; the record count afterwards.
    int32_t addLine(const TDBShapeFields& Afields, int32_t Aind);

    int32_t getRecordsCount() const { return hasData() ? getField(1)->maxind() : 0; }
    void clearLines();
    void finishLine();
    bool checkLineIndex(int32_t Aind) const;

    std::string getValues(int32_t Aind, bool AfieldNames) const;
    bool tryGetValue(int32_t Aind, const std::string& Aname, std::string& value) const;
    bool tryGetValue(int32_t Aind, const std::string& Aname, double& value) const;
    // A sum of columns ("a + b - c"); false when a column is missing or an operator unknown.
    bool tryGetFormularValue(int32_t Aind, const std::string& Aformular, double& value) const;
    // A text whose bracketed parts are sums of columns.
    bool tryGetFormularValue(int32_t Aind, const std::string& Aformular, std::string& value) const;
    std::string tryGetCaption(int32_t Aind) const;
    void dumpValues(int32_t Aind) const;
    void copy(int32_t Aind, TDBParameters& Aparameters) const;

    // 0, or 10 when no column could be read.
    int32_t loadCSV(const std::string& Afilename);
    // False when the file could not be written whole.
    bool writeCSV(const std::string& Afilename) const;
    void writeToCSV(int32_t Aind, TTextOutput& Atopf, bool Aheader) const;

    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
};

} // namespace vx
