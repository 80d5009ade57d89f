// The units of one kind that record scene nodes they do not own, by node: a node going back to
// the pool is looked up here and only the units that hold it are asked to forget it, so releasing
// N nodes costs about N whatever the number of live units. Units are made and destroyed on the
// window thread.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace ks::ui {

class KS_UIModelDraw;

template <class T>
class UnitRegistry {
public:
    // Never destroyed: units may outlive static destruction.
    static UnitRegistry& Get()
    {
        static auto* registry = new UnitRegistry;
        return *registry;
    }
    // The unit's first record of the node.
    void Hold(const KS_UIModelDraw* node, T* unit) { m_Holders.emplace(node, unit); }
    // The unit's last record of the node is gone.
    void Drop(const KS_UIModelDraw* node, T* unit) { m_Holders.erase(Entry(node, unit)); }
    // The unit's records are all gone: those of each node keyed in byNode.
    template <class ByNode>
    void Drop_All(const ByNode& byNode, T* unit)
    {
        for (const auto& entry : byNode)
            Drop(entry.first, unit);
    }
    // Every unit that holds the node forgets it.
    void Forget(const KS_UIModelDraw* node)
    {
        const auto range = m_Holders.equal_range(node);
        if (range.first == range.second)
            return;
        // Taken out first: each unit drops its own entry as it forgets.
        std::vector<T*> holders;
        for (auto entry = range.first; entry != range.second; ++entry)
            holders.push_back(entry->second);
        m_Holders.erase(range.first, range.second);
        m_Asked += holders.size();
        for (T* unit : holders)
            unit->Forget(node);
    }
    // Units asked to forget a node so far.
    uint64_t Asked() const { return m_Asked; }

private:
    using Entry = std::pair<const KS_UIModelDraw*, T*>;
    // By node, then unit; a node alone finds all its entries.
    struct ByNode {
        using is_transparent = void;
        static bool Less(const void* a, const void* b) { return std::less<const void*>()(a, b); }
        bool operator()(const Entry& a, const Entry& b) const
        {
            return a.first != b.first ? Less(a.first, b.first) : Less(a.second, b.second);
        }
        bool operator()(const Entry& a, const KS_UIModelDraw* node) const { return Less(a.first, node); }
        bool operator()(const KS_UIModelDraw* node, const Entry& b) const { return Less(node, b.first); }
    };

    std::set<Entry, ByNode> m_Holders;
    uint64_t m_Asked = 0;
};

}  // namespace ks::ui
