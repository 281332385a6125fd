#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UoglMetadataInterface.h"

namespace vx {

class ToglObject;
class ToglMetadataSourceInterface;

// Moves one held use of a shared object from Aheld to Anew (either may be none). The new
// use is taken first, so that holding the same object again never lets its count pass 0.
void moveObjectUse(ToglObject*& Aheld, ToglObject* Anew);

// The records that carry data of their own (as opposed to the bare interface).
class ToglMetadataDataInterface : public ToglMetadataInterface {
    VX_CLASS(ToglMetadataDataInterface)
public:
    // The data set shared with other records, or none.
    virtual ToglMetadataSourceInterface* getDataSource() const { return nullptr; }
    bool hasDataSource() const { return getDataSource() != nullptr; }
    // No stored data of its own: the kinds below add theirs after it.
    void loadFromStream(TDataStreamInterface&) override {}
    void writeToStream(TDataStreamInterface&) const override {}
};

// An object the program built itself: its mesh travels with the record. Such objects are
// never shared through their record (no two compare equal and the hash is 0), so each
// generator run keeps its own.
class ToglMetadataGenerate : public ToglMetadataDataInterface {
    VX_CLASS(ToglMetadataGenerate)
public:
    explicit ToglMetadataGenerate(const std::string& Asource = {});

    const std::string& source() const { return m_source; }
    // An empty source becomes a new GUID in braces, so that every record names something.
    void setSource(const std::string& Asource);

    void assign(const ToglMetadataInterface& Ametadata) override;
    std::unique_ptr<ToglMetadataInterface> clone() const override;
    bool isGenerated() const override { return true; }
    bool isEqual(const ToglMetadataInterface&) const override { return false; }
    std::string getString() const override { return m_source; }
    std::string getInfo(int32_t) const override { return getString(); }
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromXML(const TXMLTag& Axmltag) override;
    void writeToXML(TXMLTag& Axmltag) const override;

protected:
    std::string m_source;
};

// A generated object derived from another one (a recoloured copy, say), which it keeps
// alive by holding one use of it. The base is not stored: a reader finds it again by its
// own record.
class ToglMetadataGenerateOriginal : public ToglMetadataGenerate {
    VX_CLASS(ToglMetadataGenerateOriginal)
public:
    explicit ToglMetadataGenerateOriginal(const std::string& Asource = {}) : ToglMetadataGenerate(Asource) {}
    ~ToglMetadataGenerateOriginal() override;
    ToglMetadataGenerateOriginal(const ToglMetadataGenerateOriginal&) = delete;
    ToglMetadataGenerateOriginal& operator=(const ToglMetadataGenerateOriginal&) = delete;

    ToglObject* original() const { return m_original; }
    bool hasOriginal() const { return m_original != nullptr; }
    // Moves the held use from the previous base to Aoriginal (either may be none).
    void setOriginal(ToglObject* Aoriginal);

    void assign(const ToglMetadataInterface& Ametadata) override;

private:
    ToglObject* m_original = nullptr;
};

// Source kinds of an import record.
inline constexpr int32_t OGL_SOURCE_RESOURCE = 1;
inline constexpr int32_t OGL_SOURCE_STREAMFILE = 2;
inline constexpr int32_t OGL_SOURCE_MODELFILE = 3;
// Resource ids are cut to this length.
inline constexpr size_t OGL_MAX_RESID = 128;

// An object loaded from somewhere it can be loaded from again: a resource of the resource
// manager, a stream file holding one object, or a model file.
class ToglMetadataImport : public ToglMetadataDataInterface {
    VX_CLASS(ToglMetadataImport)
public:
    ToglMetadataImport() = default;
    ToglMetadataImport(int32_t AsourceType, const std::string& Asource)
        : m_sourcetype(AsourceType), m_source(Asource) {}

    // A plain import record with the source kind and source of Asource.
    static std::unique_ptr<ToglMetadataImport> make(const ToglMetadataImport& Asource);

    int32_t sourcetype() const { return m_sourcetype; }
    const std::string& source() const { return m_source; }
    void setSource(int32_t AsourceType, const std::string& Asource);
    // The source as a resource id for kind 1, else empty.
    std::string getResId() const;

    void assign(const ToglMetadataInterface& Ametadata) override;
    std::unique_ptr<ToglMetadataInterface> clone() const override;
    bool isEqual(const ToglMetadataInterface& Ametadata) const override;
    void addHash(TCRC& Acrc) const override;
    std::string getString() const override { return m_source; }
    std::string getInfo(int32_t Alevel) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromXML(const TXMLTag& Axmltag) override;
    void writeToXML(TXMLTag& Axmltag) const override;

protected:
    int32_t m_sourcetype = OGL_SOURCE_RESOURCE;
    std::string m_source;
};

} // namespace vx
