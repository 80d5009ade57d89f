// The pool of scene nodes and the registry of named template nodes.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "math/KSS_Matrix4.h"
#include "ui/KS_UIModelDraw.h"

namespace ks::ui {

class KS_UIModelDrawManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_UIModelDrawManager> {
public:
    KS_UIModelDrawManager();
    // Forgets the registry without releasing its nodes; the pool then goes as every pool does.
    ~KS_UIModelDrawManager() override;

    // A node from Init, registered with one reference and numbered in m_Made; null when memory
    // runs out.
    KS_UIModelDraw* New();

    // A new node recorded under the name (exact bytes); null when the name is taken.
    KS_UIModelDraw* Register(const char* name);
    KS_UIModelDraw* Register_Find(const char* name) const;
    // Forgets the name (and the node's other names); its node goes back to the pool.
    void Unregister(const char* name);
    // Drops the entries of a node going back to the pool, so that no name leads to a reused node.
    void Forget(const KS_UIModelDraw* node);

    // Model Node templates: one registered node per scene file, whatever the spelling of its
    // name, used by the units that name it and given back with the last of them.
    // One use more of the template of the file `name` reads (KS_UIModelDraw::Scene_File), under
    // this name too; a new one is registered and loaded while the running load has room for a
    // node (logged under function). Its number (the node's m_Made), or 0: no template, a node
    // that a script registered under the name, or the template of a file being built around
    // this call (which would hold itself).
    uint64_t Use_Template(const char* name, const char* function);
    // One use more, of a template numbered so (a copied unit); false when there is none.
    bool Hold_Template(uint64_t number);
    // One use less; the last gives the template back to the pool. 0 or a template gone does
    // nothing.
    void Drop_Template(uint64_t number);
    KS_UIModelDraw* Find_Template(uint64_t number) const;

    // The clip stack of the viewport nodes being drawn: each one's screen box (left, top,
    // right, bottom; culling tests the top one) and the matrix that took the screen into window
    // pixels there (a nested viewport is placed by it, not by its parent's viewport frame).
    struct KSS_Clip {
        float m_Box[4];
        ks::math::KSS_Matrix4 m_Screen;
    };
    void Push_Clip(const float box[4], const ks::math::KSS_Matrix4& screen)
    {
        m_ClipStack.push_back({{box[0], box[1], box[2], box[3]}, screen});
    }
    void Pop_Clip()
    {
        if (!m_ClipStack.empty())
            m_ClipStack.pop_back();
    }
    const KSS_Clip* Top_Clip() const { return m_ClipStack.empty() ? nullptr : &m_ClipStack.back(); }

    std::map<std::string, KS_UIModelDraw*> m_Registry;  // changed only through the methods
    std::vector<KSS_Clip> m_ClipStack;
    // Nodes handed out by New so far: a node whose number is above a count read earlier was made
    // since (scenes are built on the main thread and, under the script lock, on others).
    std::atomic<uint64_t> m_Made{0};

private:
    // Forgets every name of the node and its template entry.
    void Unlist(const KS_UIModelDraw* node);

    struct KSS_Template {
        KS_UIModelDraw* m_Node;
        uint32_t m_Uses;
        std::string m_File;
    };

    // The names of each registered node (a template has one per spelling): a node going back to
    // the pool is looked up, not searched for.
    std::unordered_map<const KS_UIModelDraw*, std::vector<std::string>> m_NameOf;
    // Templates by number, and the number of each file's template.
    std::unordered_map<uint64_t, KSS_Template> m_Templates;
    std::unordered_map<std::string, uint64_t> m_TemplateOf;
};

// The pool, made on first use.
KS_UIModelDrawManager* Get_UIModelDrawManager();

}  // namespace ks::ui
