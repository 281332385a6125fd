#pragma once

// The viewer's tree file and the program's own tree preview. The tree file lists the tree
// models in use and, per model, where its trees stand relative to the project's zero point
// and how tall they are. The preview puts the same trees into a scene node as instances of
// their models, stood on the terrain, scaled to their heights and turned at random.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/UUtils2d.h"
#include "core/UUtilsMatrix.h"

namespace vx {

class TCancelThread;
class ToglNode;
class TvxPMProjectInterface;
class TvxPMTreesAbstract;
class TvxPMTreesGroup;
class TvxPMTreesGroupInterface;
class TXMLTag;

class TvxPMTreesGenerate {
public:
    // Tree positions are written less Azero (x and y), the model origin the viewer adds back.
    TvxPMTreesGenerate(const TFloat3d& Azero, const std::string& Afilename);
    ~TvxPMTreesGenerate();
    TvxPMTreesGenerate(const TvxPMTreesGenerate&) = delete;
    TvxPMTreesGenerate& operator=(const TvxPMTreesGenerate&) = delete;

    const std::string& filename() const { return m_filename; }
    void setTreesGroup(TvxPMTreesGroupInterface* Atreesgroup) { m_treesgroup = Atreesgroup; }
    void setTrees(TvxPMTreesAbstract* Atrees) { m_trees = Atrees; }
    // Acancel (may be null) stops the collection between sources.
    void setCancel(const TCancelThread* Acancel) { m_cancel = Acancel; }
    bool canceled() const;

    // Adds the active trees of the current source that have a tree model.
    void generate();
    // Writes the tree file in place of any earlier one, which stays whole when writing
    // fails: 0 or the writer's error code. The generator is empty afterwards.
    int32_t save(const std::string& Afilename);

private:
    // The id of the type and model, handed out at first use; its "trees" list in m_ttrees.
    struct TTreeType {
        int32_t id;
        TXMLTag* list;
    };
    TTreeType& getTreeType(const std::string& Atype, const std::string& Arid);

    TFloat3d m_zero;
    std::string m_filename;
    int32_t m_lid = 0;
    std::unique_ptr<TXMLTag> m_tgparam;
    std::unique_ptr<TXMLTag> m_ttype;
    std::unique_ptr<TXMLTag> m_ttrees;
    // Type and model to their id and list, so that a forest's millions of trees find their
    // list without walking the elements.
    std::map<std::pair<std::string, std::string>, TTreeType> m_types;
    TvxPMTreesGroupInterface* m_treesgroup = nullptr; // not owned
    TvxPMTreesAbstract* m_trees = nullptr;            // not owned
    const TCancelThread* m_cancel = nullptr;          // not owned
};

// Fills a preview node; its destruction lets the project's terrain grid go.
class TvxPMTreesGenerateNode {
public:
    // Trees stand relative to Aproject's zero point on its terrain (none for a null project).
    explicit TvxPMTreesGenerateNode(TvxPMProjectInterface* Aproject) : m_project(Aproject) {}
    ~TvxPMTreesGenerateNode();
    TvxPMTreesGenerateNode(const TvxPMTreesGenerateNode&) = delete;
    TvxPMTreesGenerateNode& operator=(const TvxPMTreesGenerateNode&) = delete;

    // The active sources of the group: the last non-zero result of theirs, else 0.
    int32_t generate(TvxPMTreesGroup& Atrees, ToglNode& node);
    // The active trees of the source as instances of their models: 0 when the node holds
    // something afterwards, else 30.
    int32_t generate(TvxPMTreesAbstract& Atrees, ToglNode& node);

    // The placement of one tree: turned by Aangle about the vertical, scaled evenly so that
    // a model AmodelHeight high stands Aheight high (as it is when either is no height),
    // and stood at Aposition.
    static TMatrix placement(const TFloat3d& Aposition, double Aheight, double AmodelHeight, double Aangle);

private:
    TvxPMProjectInterface* m_project; // not owned
};

} // namespace vx
