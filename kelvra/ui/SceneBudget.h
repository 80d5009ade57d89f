// What one scene load builds in total: its nodes (sub-scenes, templates and List Board items
// included) and the frames a Texture block makes for missing members. Loads nested in one another
// share the outermost one's budget.
#pragma once
#include <cstdint>

namespace ks::ui {

class SceneBudget {
public:
    // The installer's scene has about a hundred nodes; a node with its model, mesh and units takes
    // a few KB, so a load that spends it all stays within a few hundred MB and a few seconds.
    static constexpr int64_t kLimit = 65536;

    // Opens a budget of kLimit on this thread unless a load is running already.
    SceneBudget();
    // Closes the budget the outermost scope opened.
    ~SceneBudget();
    SceneBudget(const SceneBudget&) = delete;
    SceneBudget& operator=(const SceneBudget&) = delete;

    // Spends n of the running budget: false, logged once per load under function, when less is
    // left (nothing is spent then). True when no load is running.
    static bool Take(int64_t n, const char* function);
};

}  // namespace ks::ui
