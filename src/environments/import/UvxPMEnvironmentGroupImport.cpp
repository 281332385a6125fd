/*
 * Holds the settings a file-importing group carries from one import to the next (file names, name,
 * transformation and rule root) and drives the imports. A load by names or a reload ends in the
 * subclass's importFile, which reads m_filenames and makes the children. In XML the two names pass
 * through one field list, while the rule root and the transformation are handled beside it. The
 * element load only restores these settings; a subclass imports afterwards, once its own data is
 * in place.
 */
#include "environments/import/UvxPMEnvironmentGroupImport.h"

#include "core/UProcessLogInterface.h"
#include "core/UStoredFileNames.h"
#include "core/UStrUtils.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMTransform.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentGroupImportAbstract, TvxPMEnvironmentGroupAbstract)

// --- file-name lists ------------------------------------------------------------------------

bool TvxPMEnvironmentGroupImportFilenameIterator::setFirst(const std::string& Afilenames) {
    m_filenames = Afilenames;
    return getNext();
}

// Cuts the first name off the list and keeps the trimmed rest: "a.gml; b.gml" gives "a.gml", then
// "b.gml", then false. An empty entry with more behind it, as in ";b.gml", still returns true with
// an empty m_filename, so callers have to expect one.
bool TvxPMEnvironmentGroupImportFilenameIterator::getNext() {
    const size_t separator = m_filenames.find(';');
    m_filename = trimView(std::string_view(m_filenames).substr(0, separator));
    m_filenames = separator == std::string::npos
                      ? std::string()
                      : std::string(trimView(std::string_view(m_filenames).substr(separator + 1)));
    return !m_filename.empty() || !m_filenames.empty();
}

// --- import groups --------------------------------------------------------------------------

TvxPMEnvironmentGroupImportAbstract::TvxPMEnvironmentGroupImportAbstract(TvxPMEnvironmentInterface* Aowner,
                                                                         const std::string& Aname)
    : TvxPMEnvironmentGroupAbstract(Aowner, false), m_name(Aname),
      m_transform(newSourceTransform(getProject())) {}

// Defaulted here because the header only forward-declares TvxPMTransform, and unique_ptr needs the
// complete type to delete it.
TvxPMEnvironmentGroupImportAbstract::~TvxPMEnvironmentGroupImportAbstract() = default;

void TvxPMEnvironmentGroupImportAbstract::setProject(TvxPMProjectInterface* Aproject) {
    TvxPMEnvironmentGroupAbstract::setProject(Aproject);
    // The old transformation is destroyed with its settings, so set the project before adjusting
    // the transformation, and take no reference from getTransform across this call.
    m_transform = newSourceTransform(Aproject);
}

bool TvxPMEnvironmentGroupImportAbstract::getChanged() const {
    return TvxPMEnvironmentGroupAbstract::getChanged() || m_transform->getChanged();
}

void TvxPMEnvironmentGroupImportAbstract::reset() {
    TvxPMEnvironmentGroupAbstract::reset();
    m_filenames.clear();
    m_name.clear();
    m_ruleroot = nullptr;
    deleteAllEnvironments();
}

TvxPMEnvironmentRuleInterface* TvxPMEnvironmentGroupImportAbstract::getRuleroot() const {
    if (m_ruleroot)
        return m_ruleroot;
    TvxPMEnvironments* environments = projectEnvironments(getProject());
    return environments ? &environments->getRules() : nullptr;
}

void TvxPMEnvironmentGroupImportAbstract::checkDeleteRuleRoot(const TvxPMEnvironmentRuleInterface* Arule) {
    TvxPMEnvironmentGroupAbstract::checkDeleteRuleRoot(Arule);
    // m_ruleroot owns nothing, so it is dropped here by id before it can dangle; getRuleroot then
    // falls back on the project's rules.
    if (m_ruleroot && Arule && m_ruleroot->getId() == Arule->getId())
        setRuleroot(nullptr);
}

std::string TvxPMEnvironmentGroupImportAbstract::getName() const {
    return m_name.empty() ? m_filenames : m_name;
}

std::string TvxPMEnvironmentGroupImportAbstract::getExportName() const {
    return m_name.empty() ? TvxPMEnvironmentGroupAbstract::getExportName() : m_name;
}

void TvxPMEnvironmentGroupImportAbstract::importLogged() {
    logEnvironmentImport(m_filenames, importFile());
}

void TvxPMEnvironmentGroupImportAbstract::load(const std::string& Afilenames) {
    m_filenames = Afilenames;
    importLogged();
    m_changed = true;
}

void TvxPMEnvironmentGroupImportAbstract::setTransform(TvxPMTransform& Atransform) {
    TWriteGuard guard(*m_transform);
    // Copies into the existing object, so references from getTransform stay valid, unlike in
    // setProject.
    m_transform->assign(Atransform);
}

void TvxPMEnvironmentGroupImportAbstract::updateTransform() {
    logProjectLine(PROCESSLOG_DUMP, resourceText(TEXT_INPUT_REREAD, {getName()}));
    reload();
}

void TvxPMEnvironmentGroupImportAbstract::reload() {
    // The children go first because an import adds to children it finds; left in place they would
    // receive their objects twice.
    deleteAllEnvironments();
    importFile();
}

// The files ("name") and the user's name for the group ("info", written only when given). The
// rule root is written by hand, as the id of a rule found again after reading.
template <class V>
void TvxPMEnvironmentGroupImportAbstract::fields(V& Av) {
    using Self = TvxPMEnvironmentGroupImportAbstract;
    Av(&Self::m_filenames, TStoredField<std::string>{.xml = "name"});
    Av(&Self::m_name, TStoredField<std::string>{.xml = "info", .xmlOmitsFallback = true});
}

void TvxPMEnvironmentGroupImportAbstract::save(TXMLTag& Axmltag) {
    TvxPMEnvironmentGroupAbstract::save(Axmltag);
    if (m_ruleroot)
        Axmltag.setParamGuid("ruleroot", m_ruleroot->getId());
    // Writes "name" as the list stands; the setParam further down may write it again and so has to
    // come later.
    writeFieldsXML(*this, Axmltag);
    // Each of the files is stored as a name of its own; the list is written anew only where
    // a name changes, so that a list stays as it was read otherwise.
    std::string named, stored;
    TvxPMEnvironmentGroupImportFilenameIterator names;
    for (bool more = names.setFirst(m_filenames); more; more = names.getNext()) {
        // Both lists are joined the same way, so they differ only by a changed name and never by
        // spacing: "a.gml;b.gml" is kept without its blank when both names are stored unchanged.
        named += (named.empty() ? "" : "; ") + names.m_filename;
        stored += (stored.empty() ? "" : "; ") + storedFileName(names.m_filename);
    }
    if (stored != named)
        Axmltag.setParam("name", stored);
    saveTransformChild(Axmltag, *m_transform);
}

void TvxPMEnvironmentGroupImportAbstract::load(const TXMLTag& Axmltag) {
    TvxPMEnvironmentGroupAbstract::load(Axmltag);
    readFieldsXML(*this, Axmltag);
    loadTransformChild(Axmltag, *m_transform);
    if (!Axmltag.hasParam("ruleroot"))
        return;
    // The stored id can only be resolved through the project, so setProject has to come before
    // loading; without it the rule root is left as it was.
    TvxPMEnvironments* environments = projectEnvironments(getProject());
    if (!environments)
        return;
    TvxPMEnvironmentRuleGroup& rules = environments->getRules();
    TReadGuard guard(rules);
    setRuleroot(rules.search(strToGuid(Axmltag.getParam("ruleroot")), true));
}

} // namespace vx
