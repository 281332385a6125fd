#pragma once

// The project's trees: the ordered tree groups, saved in the project's "treesgroups"
// container. The order of the groups is the order in which their trees reach the tree file.

#include <cstdint>

#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "core/UDBObject.h"
#include "project/UvxPMProjectMember.h"

namespace vx {

class TvxPMTrees : public TvxPMProjectMember {
    VX_CLASS(TvxPMTrees)
public:
    static constexpr const char* CONTAINER_NAME = "treesgroups";

    // Aproject: the project the trees belong to, whose default transformation their imports
    // start from (may be null).
    explicit TvxPMTrees(TvxPMProjectInterface* Aproject = nullptr);
    ~TvxPMTrees() override;

    bool getChanged() const override;
    // Frees every group; the id stays.
    void reset() override;
    bool hasData() const override;

    int32_t getTreesGroupCount() const { return m_treesgroups.maxind(); }
    // 1-based.
    TvxPMTreesGroup* getTreesGroup(int32_t Aind) const {
        return static_cast<TvxPMTreesGroup*>(m_treesgroups.getObject(Aind));
    }
    // Takes the group; its index.
    int32_t addTreesGroup(std::unique_ptr<TvxPMTreesGroup> Atreesgroup);
    void deleteTreesGroup(int32_t Aind);
    // Deletes source Atreeind of group Aind, and the group with its last source.
    void deleteTrees(int32_t Aind, int32_t Atreeind);
    // As TvxPMTreesGroup::moveTrees, over the groups.
    void moveTreesGroup(const TvxPMTreesGroup* AtreesGroupFrom, const TvxPMTreesGroup* AtreesGroupTo,
                        int32_t Adragmode);
    // The index of the group with the id; 0 when none.
    int32_t search(const TGUID& Aid) const;
    // The active flags of group Aind, or of every group for an index outside the list.
    void calcTreesActive(int32_t Aind);
    // Writes the tree file Afilename of Atreesgroup, whatever its active flag, or of every
    // active group when it is null. False, with the reason in the process log, when the
    // file could not be written or Acancel (may be null) stopped the run; an earlier file
    // then stays as it was.
    bool generate(const std::string& Afilename, TvxPMTreesGroup* Atreesgroup,
                  const TCancelThread* Acancel = nullptr);
    // The console's and a contract's output: the tree file of the active groups.
    bool generate(const std::string& Afilename, const TCancelThread* Acancel = nullptr) override;
    // Writes the tree-height layer of every group into the new resource file Afilename,
    // AlayerInfo naming both file and layer; 0, or the writer's error.
    int32_t generateTreeLayer(const std::string& Afilename, const std::string& AlayerInfo);

    // "id" and one "d" per group.
    void save(TXMLTag& Acontainer) override;
    void load(const TXMLTag& Acontainer) override;
    void setTransform(TvxPMTransform& Atransform) override;
    void updateTransform() override;
    bool getExtent(TFloat2d&, TFloat2d&) const override { return false; }
    bool checkSector(const TFloat2d&, const TFloat2d&) const override { return false; }

private:
    TvxPMProjectInterface* m_project;
    TDBObjectBase m_treesgroups{10};
};

} // namespace vx
