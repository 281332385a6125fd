/*
 * Writes a tree of entries as nested XML elements and reads it back, either building the entries
 * anew or updating entries that already exist. The overloads all end in the one taking an entry
 * and an element: save goes on to writeChildren, load to readChildren, loadParameter to an id
 * index or to matchChildren. The attributes of an element pass through writeAttributes or
 * readAttributes, where the parameter bits select them and a handler may take one over. The
 * version is shared state: save writes it, and the loads replace it before they read entry
 * attributes, because the handlers receive it.
 */
#include "ui/trees/UTreeViewOwnHelper.h"

#include "core/UDBSort.h"
#include "core/UXMLTag.h"
#include "ui/trees/UTreeViewOwn.h"

namespace vx {

namespace {

constexpr const char* treeviewTag = "treeview";

bool isFolder(const TTreeViewEntry* Aentry) {
    return Aentry->typ == 0;
}

// Each name brings its own separator and the last two characters are cut at the end: bold with
// underline gives "bold, underline, " and then "bold, underline". The caller has checked that at
// least one of the three bits is set, so there is a separator to cut.
std::string styleText(TFontStyles Astyle) {
    std::string text;
    if (Astyle & fsBold)
        text += "bold, ";
    if (Astyle & fsItalic)
        text += "italic, ";
    if (Astyle & fsUnderline)
        text += "underline, ";
    return text.substr(0, text.size() - 2);
}

// Looks for each word on its own, so order and separators do not matter and unknown words are
// ignored.
TFontStyles styleOfText(const std::string& Atext) {
    TFontStyles style = 0;
    if (Atext.find("bold") != std::string::npos)
        style |= fsBold;
    if (Atext.find("italic") != std::string::npos)
        style |= fsItalic;
    if (Atext.find("underline") != std::string::npos)
        style |= fsUnderline;
    return style;
}

} // namespace

TTreeViewOwnHelper::TTreeViewOwnHelper(int32_t Aparams, bool Aonlyfolders,
                                       TTreeViewEntryGetUserIdFunc AgetUserId)
    : m_onlyfolders(Aonlyfolders), m_params(Aparams), m_getUserId(std::move(AgetUserId)) {}

// Values equal to the default are left out to keep the file small, so the defaults tested here
// must stay equal to those readAttributes fills in, such as tag 0, color -1 and type 1.
void TTreeViewOwnHelper::writeAttributes(TTreeViewEntry* Aentry, TXMLTag* Axmltag) {
    const auto offer = [&](int32_t Abit, const std::function<void()>& Awrite) {
        // The bit is tested first, so a handler is not asked about parameters that were not
        // selected.
        if ((m_params & Abit) && !(onWriteEntryData && onWriteEntryData(Aentry, Axmltag, Abit, version)))
            Awrite();
    };
    offer(tvhId, [&] {
        if (!(Aentry->tagid() == GUID_NULL))
            Axmltag->setParamGuid("id", Aentry->tagid());
    });
    // Serves only as a key for matchChildren; readAttributes does not read it back.
    offer(tvhUserId, [&] {
        if (m_getUserId)
            if (const std::string id = m_getUserId(Aentry); !id.empty())
                Axmltag->setParam("userid", id);
    });
    offer(tvhTag, [&] {
        if (Aentry->tag != 0)
            Axmltag->setParamInt("tag", Aentry->tag);
    });
    offer(tvhStyle, [&] {
        if (Aentry->style & (fsBold | fsItalic | fsUnderline))
            Axmltag->setParam("style", styleText(Aentry->style));
    });
    offer(tvhColor, [&] {
        if (Aentry->color != -1)
            Axmltag->setParamInt("color", Aentry->color);
    });
    offer(tvhUser, [] {});
    offer(tvhType, [&] {
        if (Aentry->typ != 1)
            Axmltag->setParamInt("type", Aentry->typ);
    });
    const bool folder = isFolder(Aentry);
    // Skipped entries never get here from writeChildren, so this concerns a non-folder passed to
    // save with root set. It keeps the general attributes written above.
    if (!folder && m_onlyfolders)
        return;
    offer(folder ? tvhFolderName : tvhEntryName, [&] {
        if (!Aentry->text.empty())
            Axmltag->setParam("name", Aentry->text);
    });
    offer(folder ? tvhFolderFlags : tvhEntryFlags, [&] {
        if (Aentry->flags != 0)
            Axmltag->setParamInt("flags", Aentry->flags);
    });
    // A childless entry has nothing to expand, so its expanded state is dropped.
    offer(folder ? tvhFolderExpanded : tvhEntryExpanded, [&] {
        if (Aentry->expanded && Aentry->hasChildren())
            Axmltag->setParamBool("expanded", true);
    });
}

void TTreeViewOwnHelper::writeChildren(TTreeViewEntry* Aentry, TXMLTag* Axmltag) {
    for (int32_t i = 0; i < Aentry->childCount(); ++i) {
        TTreeViewEntry* child = Aentry->child(i);
        // Skipping a child skips its whole subtree, so with only folders a folder below a
        // non-folder is not written either.
        if ((onFilterEntrySave && !onFilterEntrySave(child)) || (m_onlyfolders && !isFolder(child)))
            continue;
        // The element name tells only folder from non-folder. Type 4 becomes an "entry" whose type
        // attribute holds the 4; without tvhType it would come back as type 1.
        TXMLTag* element = Axmltag->newChild(isFolder(child) ? "folder" : "entry");
        writeAttributes(child, element);
        writeChildren(child, element);
        // Asked only after attributes and children were written, since both steps can fill the
        // element. An entry that left nothing behind is not rebuilt by a later load.
        if (!element->hasData())
            Axmltag->deleteChild(element);
    }
}

void TTreeViewOwnHelper::save(TTreeViewEntry* Aentry, TXMLTag* Axmltag) {
    if (!Aentry || !Axmltag)
        return;
    if (!version.empty())
        Axmltag->setParam("version", version);
    // Cleared before the attributes are written, so that child elements a write handler adds to
    // Axmltag survive.
    Axmltag->deleteChilds();
    if (root)
        writeAttributes(Aentry, Axmltag);
    writeChildren(Aentry, Axmltag);
}

void TTreeViewOwnHelper::save(TTreeViewOwn& Atv, TXMLTag* Axmltag) {
    save(Atv.root(), Axmltag);
}

void TTreeViewOwnHelper::save(TTreeViewEntry* Aentry, TXMLTag* Aroot, const std::string& Atvname) {
    if (Aroot)
        save(Aentry, Aroot->getChildName(treeviewTag, Atvname, true));
}

void TTreeViewOwnHelper::save(TTreeViewOwn& Atv, TXMLTag* Aroot, const std::string& Atvname) {
    save(Atv.root(), Aroot, Atvname);
}

void TTreeViewOwnHelper::readAttributes(TTreeViewEntry* Aentry, TXMLTag* Axmltag) {
    const auto offer = [&](int32_t Abit, const std::function<void()>& Aread) {
        if ((m_params & Abit) && !(onReadEntryData && onReadEntryData(Aentry, Axmltag, Abit, version)))
            Aread();
    };
    // An element without an id leaves the entry the id it already has.
    offer(tvhId, [&] {
        const TGUID id = Axmltag->getParamGuid("id");
        if (!(id == GUID_NULL))
            Aentry->setTagId(id);
    });
    // Must come before isFolder below, which decides by typ which name, flags and expanded bits
    // apply. The image index is set again because it depends on the type.
    offer(tvhType, [&] {
        Aentry->typ = Axmltag->getParamInt("type", 1);
        Aentry->setImageIndex();
    });
    offer(tvhTag, [&] { Aentry->tag = Axmltag->getParamInt("tag", 0); });
    offer(tvhStyle, [&] {
        if (const std::string& style = Axmltag->getParam("style"); !style.empty())
            Aentry->style = styleOfText(style);
    });
    offer(tvhColor, [&] { Aentry->color = Axmltag->getParamInt("color", -1); });
    // At this point the handler sees type, tag, style and color already read, but not yet name,
    // flags and expanded.
    offer(tvhUser, [] {});
    const bool folder = isFolder(Aentry);
    offer(folder ? tvhFolderName : tvhEntryName, [&] { Aentry->text = Axmltag->getParam("name"); });
    offer(folder ? tvhFolderFlags : tvhEntryFlags, [&] { Aentry->flags = Axmltag->getParamInt("flags", 0); });
    offer(folder ? tvhFolderExpanded : tvhEntryExpanded,
          [&] { Aentry->expanded = Axmltag->getParamBool("expanded", false); });
}

// The only-folders setting is not consulted here: "entry" elements in the file are built even by a
// helper that would not save them.
void TTreeViewOwnHelper::readChildren(TTreeViewEntry* Aentry, TXMLTag* Axmltag) {
    for (int32_t i = 0; i < Axmltag->getChildCount(); ++i) {
        TXMLTag* element = Axmltag->getChildAt(i);
        const std::string& name = element->m_tagid;
        if (name != "folder" && name != "entry")
            continue;
        auto entry = std::make_unique<TTreeViewEntry>(name == "folder" ? 0 : 1, std::string(), 0, nullptr);
        // The entry is filled before it joins the tree, so a read handler sees it without its
        // parent and siblings.
        readAttributes(entry.get(), element);
        readChildren(entry.get(), element);
        Aentry->addChild(std::move(entry));
    }
}

void TTreeViewOwnHelper::load(TTreeViewEntry* Aentry, TXMLTag* Axmltag) {
    if (!Aentry || !Axmltag)
        return;
    version = Axmltag->getParam("version");
    Aentry->deleteChilds();
    if (root)
        readAttributes(Aentry, Axmltag);
    readChildren(Aentry, Axmltag);
}

void TTreeViewOwnHelper::load(TTreeViewOwn& Atv, TXMLTag* Axmltag) {
    load(Atv.root(), Axmltag);
}

void TTreeViewOwnHelper::load(TTreeViewEntry* Aentry, TXMLTag* Aroot, const std::string& Atvname) {
    // Without a matching element the version keeps its value too.
    if (Aroot)
        if (TXMLTag* tree = Aroot->getChildName(treeviewTag, Atvname, false))
            load(Aentry, tree);
}

void TTreeViewOwnHelper::load(TTreeViewOwn& Atv, TXMLTag* Aroot, const std::string& Atvname) {
    load(Atv.root(), Aroot, Atvname);
}

// Searches only below the entry matched for the parent element, so an unmatched element ends its
// whole branch. Elements with equal keys all reach the same entry, and the last one read wins.
void TTreeViewOwnHelper::matchChildren(TTreeViewEntry* Aentry, TXMLTag* Axmltag, int32_t Aid) {
    for (int32_t i = 0; i < Axmltag->getChildCount(); ++i) {
        TXMLTag* element = Axmltag->getChildAt(i);
        TTreeViewEntry* match = nullptr;
        switch (Aid) {
        case tvhUserId:
            match = Aentry->search(element->getParam("userid"), tveMatchUserId, false, m_getUserId);
            break;
        // Folders are matched by name through this key as well, so the file must have been saved
        // with tvhFolderName to find them.
        case tvhEntryName:
            match = Aentry->search(element->getParam("name"), tveMatchText, false);
            break;
        case tvhTag:
            // The writer leaves out tag 0, so a missing tag looks for an entry with tag 0.
            match = Aentry->search(element->getParamInt("tag", 0), tveMatchTag, false);
            break;
        default:
            break;
        }
        if (match) {
            readAttributes(match, element);
            matchChildren(match, element, Aid);
        }
    }
}

void TTreeViewOwnHelper::loadParameter(TTreeViewEntry* Aentry, TXMLTag* Axmltag, int32_t Aid) {
    if (!Aentry || !Axmltag)
        return;
    if (Aid == tvhId) {
        version = Axmltag->getParam("version");
        // Built once for the whole tree, so an entry is found even if it has moved to another
        // parent since the save.
        const auto index = Aentry->createIdEntryMap();
        std::function<void(TXMLTag*)> apply = [&](TXMLTag* Aelement) {
            if (Aelement->hasParam("id"))
                if (auto* entry = static_cast<TTreeViewEntry*>(index->get(Aelement->getParamGuid("id"))))
                    readAttributes(entry, Aelement);
            // Descends even when the element had no id or matched nothing, unlike matchChildren.
            for (int32_t i = 0; i < Aelement->getChildCount(); ++i)
                apply(Aelement->getChildAt(i));
        };
        apply(Axmltag);
    } else if (Aid == tvhUserId || Aid == tvhEntryName || Aid == tvhTag) {
        version = Axmltag->getParam("version");
        // The key plays no part for the given entry itself; root alone pairs it with Axmltag.
        if (root)
            readAttributes(Aentry, Axmltag);
        matchChildren(Aentry, Axmltag, Aid);
    }
}

void TTreeViewOwnHelper::loadParameter(TTreeViewOwn& Atv, TXMLTag* Axmltag, int32_t Aid) {
    loadParameter(Atv.root(), Axmltag, Aid);
}

void TTreeViewOwnHelper::loadParameter(TTreeViewEntry* Aentry, TXMLTag* Aroot, const std::string& Atvname,
                                       int32_t Aid) {
    if (Aroot)
        if (TXMLTag* tree = Aroot->getChildName(treeviewTag, Atvname, false))
            loadParameter(Aentry, tree, Aid);
}

void TTreeViewOwnHelper::loadParameter(TTreeViewOwn& Atv, TXMLTag* Aroot, const std::string& Atvname,
                                       int32_t Aid) {
    loadParameter(Atv.root(), Aroot, Atvname, Aid);
}

} // namespace vx
