// The live units of one kind that record scene nodes, so that a node going back to the pool can
// be forgotten by all of them. Units are made and destroyed on the window thread.
#pragma once
#include <algorithm>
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
    void Add(T* unit) { m_Units.push_back(unit); }
    void Remove(T* unit)
    {
        auto found = std::find(m_Units.begin(), m_Units.end(), unit);
        if (found != m_Units.end())
            m_Units.erase(found);
    }
    // Every unit of the kind forgets the node.
    void Forget(const KS_UIModelDraw* node) const
    {
        for (T* unit : m_Units)
            unit->Forget(node);
    }

private:
    std::vector<T*> m_Units;
};

}  // namespace ks::ui
