#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "platform/Guid.h"

namespace vx {

// One element of the program's XML documents: a tag name, an ordered list of attributes
// (duplicates allowed), an optional text and an ordered list of owned children. All of the
// program's XML files are trees of them.
//
// Attributes and children are indexed from 0. The tag name "!--" marks a comment and "!"
// any other "<!" markup (a CDATA section, a DOCTYPE); their text is m_plaintext.
//
// Attribute names are looked up two ways: getParam and everything built on it (the typed
// getters, the look-ups of children by attribute value) ignore the case of ASCII letters;
// setParam, hasParam and deleteParam compare exactly. Values and tag names always compare
// exactly.
class TXMLTag {
public:
    // Stamp set on children moved in by combine, removed again by deleteChilds(Atagging).
    int32_t m_tag = 0;
    std::string m_tagid;
    std::string m_plaintext;

    TXMLTag() = default;
    explicit TXMLTag(std::string Atagid) : m_tagid(std::move(Atagid)) {}
    TXMLTag(const TXMLTag&) = delete;
    TXMLTag& operator=(const TXMLTag&) = delete;
    ~TXMLTag() = default;

    // The root of a data file: "zvdatafile" with a "description" holding "creator" (name
    // Acreator, date Adate) when AwriteCreator, "editor" (the current user, today's date)
    // when AwriteEditor, and "content" naming the application when AappName is not empty.
    static std::unique_ptr<TXMLTag> createRoot(const std::string& Acreator, const std::string& Adate,
                                               const std::string& AappName, const std::string& AappVersion,
                                               const std::string& AappChangeSet, bool AwriteCreator,
                                               bool AwriteEditor);

    // Today's date as data-file headers carry it: year, month, day joined by ".".
    static std::string todayText();

    // Removes all attributes, children and the text; the tag name and stamp stay.
    void reset();
    // Copies Atag's tag name and text, appends its attributes and then its children: deep
    // copies, or with Amovechild the children themselves, which Atag then no longer holds.
    // What this element already holds is kept.
    void assign(TXMLTag& Atag, bool Amovechild);

    // Attributes.
    int32_t getParamCount() const { return static_cast<int32_t>(m_params.size()); }
    // Name and value of the attribute at Aind; empty outside 0..count-1.
    const std::string& getParamIdAt(int32_t Aind) const;
    const std::string& getParamValueAt(int32_t Aind) const;
    // Adds the pair at the end even when the name is taken already; a nameless pair is ignored.
    void addParam(const std::string& AparamId, const std::string& AparamVal);
    void addParams(const TXMLTag& Atag);
    // Replaces the value of the first attribute named exactly AparamId, else appends the
    // pair; an empty value removes the attribute instead.
    void setParam(const std::string& AparamId, const std::string& AparamVal);
    // As setParam, but a value that is blank after trimming removes the attribute; any
    // other value is stored untrimmed.
    void setParamStr(const std::string& AparamId, const std::string& AparamVal);
    // As setParam, but an empty value is kept as an empty attribute: for a text whose absence
    // reads as something else than empty.
    void setParamKeepEmpty(const std::string& AparamId, const std::string& AparamVal);
    void deleteParam(const std::string& AparamId);
    void deleteParams();
    bool hasParam(const std::string& AparamId) const;
    // Value of the first attribute whose name matches ignoring case; empty when none.
    const std::string& getParam(std::string_view AparamId) const;
    // The same, Adefault when that value is empty.
    std::string getParam(std::string_view AparamId, const std::string& Adefault) const;
    // The value, an empty one included; Adefault only when there is no such attribute.
    std::string getParamKeepEmpty(std::string_view AparamId, const std::string& Adefault) const;
    // The value; with AaddLimiter a file name in it is put between double quotes (see
    // quoteFileName) so that it survives as one word in a command line.
    std::string getParamScript(std::string_view AparamId, bool AaddLimiter) const;
    void setParamDimension(int32_t Adimension);

    // Typed attributes. The getters give the default (zero where none is passed) when the
    // attribute is absent or empty; a present but invalid text reads as the parser's
    // result (0, false, the nil GUID), except the hash, whose parse error is thrown.
    void setParamFloat(const std::string& AparamId, double AparamVal, int32_t Adigits = 8);
    double getParamFloat(std::string_view AparamId, double Adefault) const;
    void setParamFloat2d(const std::string& AparamId, const TFloat2d& AparamVal);
    TFloat2d getParamFloat2d(std::string_view AparamId, const TFloat2d& Adefault) const;
    TFloat2d getParamFloat2d(std::string_view AparamId) const;
    void setParamFloat3d(const std::string& AparamId, const TFloat3d& AparamVal);
    TFloat3d getParamFloat3d(std::string_view AparamId, const TFloat3d& Adefault) const;
    TFloat3d getParamFloat3d(std::string_view AparamId) const;
    void setParamInt(const std::string& AparamId, int32_t AparamVal);
    int32_t getParamInt(std::string_view AparamId, int32_t Adefault) const;
    void setParamHash(const std::string& AparamId, uint32_t AparamVal);
    // Throws std::invalid_argument when the text is not an integer.
    uint32_t getParamHash(std::string_view AparamId, uint32_t Adefault) const;
    void setParamBool(const std::string& AparamId, bool AparamVal);
    bool getParamBool(std::string_view AparamId, bool Adefault) const;
    void setParamGuid(const std::string& AparamId, const TGUID& Aguid);
    TGUID getParamGuid(std::string_view AparamId) const;
    // Resource ids (8-bit text in the system code page) are stored as text. One longer than
    // RESOURCE_ID_MAX is refused rather than cut, since a cut id names another resource:
    // setParamRid then leaves the attribute as it was and answers false, getParamRid answers
    // the default.
    bool setParamRid(const std::string& AparamId, const std::string& Arid);
    std::string getParamRid(std::string_view AparamId, const std::string& Adefault) const;

    // Children.
    TXMLTag* getOwner() const { return m_owner; }
    int32_t getChildCount() const { return static_cast<int32_t>(m_childs.size()); }
    // The child at Aind, null outside 0..count-1.
    TXMLTag* getChildAt(int32_t Aind) const;
    // Appends a new child named Atagid and returns it.
    TXMLTag* newChild(const std::string& Atagid);
    // Appends Atag and becomes its owner; returns it.
    TXMLTag* addChild(std::unique_ptr<TXMLTag> Atag);
    // Inserts Atag at Aind (clamped into 0..count), moving the later children up.
    TXMLTag* insertChild(int32_t Aind, std::unique_ptr<TXMLTag> Atag);
    // Appends a deep copy of Atag and returns it.
    TXMLTag* copyChild(const TXMLTag& Atag);
    // Appends Atag's children: deep copies, or with Amovechild the children themselves,
    // taken out of Atag.
    void copyChilds(TXMLTag& Atag, bool Amovechild);
    // Exchanges the positions of two children; nothing when either is not a child.
    void swapChild(const TXMLTag* AtagA, const TXMLTag* AtagB);
    // Removes and destroys the child at Aind (or the first position holding Atag); later
    // children move down. Nothing happens for a position or element that is not there.
    void deleteChild(int32_t Aind);
    void deleteChild(const TXMLTag* Atag);
    // Removes the child at Aind (or Atag) and hands it to the caller; null when absent.
    std::unique_ptr<TXMLTag> takeChild(int32_t Aind);
    std::unique_ptr<TXMLTag> takeChild(const TXMLTag* Atag);
    void deleteChilds();
    // Destroys every child whose stamp is Atagging, at every depth.
    void deleteChilds(int32_t Atagging);
    // Merges Atag's children into this element: a child matching one here by tag name and
    // "name" value is merged into it recursively; any other is moved here (out of Atag)
    // and stamped with Atagging. Attributes and texts are not merged.
    void combine(TXMLTag& Atag, int32_t Atagging);
    void setChildDimension(int32_t Adimension);

    // Number of children named exactly AchildtagId.
    int32_t getChildCount(std::string_view AchildtagId) const;
    TXMLTag* findChild(std::string_view AchildtagId) const;
    // The first child named AchildtagId; when there is none, a new one if AcanCreate, else null.
    TXMLTag* getChild(std::string_view AchildtagId, bool AcanCreate);
    // The first child named AchildtagId whose attribute AchildParam equals AchildValue; a
    // created one gets that attribute.
    TXMLTag* getChild(std::string_view AchildtagId, const std::string& AchildParam,
                      const std::string& AchildValue, bool AcanCreate);
    // The same with the attribute read and compared as a GUID.
    TXMLTag* getChild(std::string_view AchildtagId, const std::string& AchildParam, const TGUID& Aid,
                      bool AcanCreate);
    TXMLTag* getChildName(std::string_view AchildtagId, const std::string& ANameId, bool AcanCreate);
    TXMLTag* getChildType(std::string_view AchildtagId, const std::string& ATypeId, bool AcanCreate);
    TXMLTag* getChildId(std::string_view AchildtagId, const TGUID& Aid, bool AcanCreate);
    TXMLTag* getChildId(std::string_view AchildtagId, const std::string& Aid, bool AcanCreate);
    bool hasChild(std::string_view AchildtagId) const { return findChild(AchildtagId) != nullptr; }
    bool hasChildName(std::string_view AchildtagId, const std::string& ANameId) const;
    // True when the element has at least one attribute or child.
    bool hasData() const { return !m_params.empty() || !m_childs.empty(); }
    // Position of Achild among the children, -1 when it is not one.
    int32_t getChildIndex(const TXMLTag* Achild) const;
    TXMLTag* getRoot();
    const TXMLTag* getRoot() const;

    // The "version" and "name" of the data-file header of this element's tree (root,
    // "description", "content"). False, Aversion untouched, when the header is missing.
    bool getVersion(std::string& Aversion) const;
    bool getApplication(std::string& Aapplication) const;

private:
    struct TParam {
        std::string id;
        std::string val;
    };
    TXMLTag* m_owner = nullptr;
    std::vector<TParam> m_params;
    std::vector<std::unique_ptr<TXMLTag>> m_childs;

    const TParam* findParamNoCase(std::string_view AparamId) const;
    int32_t findParamExact(std::string_view AparamId) const;
    std::unique_ptr<TXMLTag> deepCopy() const;
    // The "content" of the data-file header of this element's tree, or null.
    const TXMLTag* headerContent() const;
    TXMLTag* findChildIf(std::string_view AchildtagId, const std::string& AchildParam,
                         const std::string& AchildValue) const;
};

} // namespace vx
