// What a scene tree holds, weighed in bytes, and the running budget of what one load builds into
// a tree. A tree holds at most kLimit: its nodes (each with its model, mesh draw, mesh and
// units), texture and mask frames, mesh vertices and indices, texts and the pixels of writable
// and render-target textures. A load, a List Board's items, a list fill or a copy spends from
// what the tree it goes into has left (a load of its own tree starts from nothing); loads nested
// in one another share the outermost one's budget. The node keeps its weight and its subtree's
// (KS_UIModelDraw), so released nodes give theirs back; every node's weight is held in the
// process's budget too (base/ProcessBudget.h), which a load also needs room in.
#pragma once
#include <cstddef>
#include <cstdint>

class KS_SpineInstance;

namespace ks::effect {
class KS_Emitter;
}

namespace ks::ui {

class KS_UIModel;
class KS_UIModelDraw;

class SceneBudget {
public:
    // Weights are bytes of memory as measured on x86_64 (max RSS under Wine over thousands of
    // copies); the 32-bit product holds less. The installer's scene weighs under 1 MB; a tree at
    // this budget (about 48,000 plain nodes) builds in about two seconds and keeps the process
    // well under 1 GB, also in 32 bits.
    static constexpr int64_t kLimit = int64_t{128} << 20;
    // A node with a 1 x 1 mesh: the node, its model, mesh draw, mesh with its arrays and unit
    // list, and their pool records (measured 2,756).
    static constexpr int64_t kNode = 2752;
    // A frame record of a Texture or Mask unit with its list entry (measured 162); its name's
    // bytes are added.
    static constexpr int64_t kFrame = 160;
    // Position, colour, UV and mask UV of a vertex; a 16-bit index (a mesh of 21,846 vertices
    // and 65,532 indices measured 3% more).
    static constexpr int64_t kVertex = 44;
    static constexpr int64_t kIndex = 2;
    // A String unit's text is held as authored and as resolved (measured 2.05 bytes a byte),
    // and again in its lines once laid out.
    static constexpr int64_t kTextByte = 3;
    // A writable texture keeps its pixels and the GL texture (measured 8.1 bytes a pixel); a
    // render target's colour and depth buffers are weighed the same.
    static constexpr int64_t kPixel = 8;
    // A particle effect's emitter with its vertex merger, whose streams have room for 1,324
    // vertices from the start (measured 55,100), and each particle it may hold at once: the
    // particle, its six vertices and its list entry (measured 574).
    static constexpr int64_t kEmitter = 55104;
    static constexpr int64_t kParticle = 576;
    // A skeleton instance: the instance, its skeleton and their pool records (measured 1,132),
    // and each of its bones (measured 163) and slots (measured 103). Each frame it applies the
    // timelines of its animation, read from the shared data: each timeline of the data's
    // longest animation weighs the share of a node that its time is of a node's frame (a
    // timeline of curved keys, 350 ns, against 730 ns), so that a tree at its budget poses
    // within the time its nodes take. Its draw makes every attachment's vertices and indices,
    // weighed as a mesh's.
    static constexpr int64_t kSkeleton = 1152;
    static constexpr int64_t kBone = 160;
    static constexpr int64_t kSlot = 104;
    static constexpr int64_t kTimeline = 1312;

    static int64_t Frame(size_t nameBytes) { return kFrame + static_cast<int64_t>(nameBytes); }
    // A mesh's vertices and indices beyond the 4 and 6 of the 1 x 1 grid that kNode holds.
    static int64_t Mesh(uint32_t vertices, uint32_t indices);
    static int64_t Text(size_t bytes) { return static_cast<int64_t>(bytes) * kTextByte; }
    // Width x height pixels (sides truncated), none for a side below 1 or not a number; more
    // than kLimit (kLimit + 1) for sizes past it.
    static int64_t Pixels(double width, double height);
    // An emitter at its most particles (KS_Emitter::Limit); none for null.
    static int64_t Effect(const ks::effect::KS_Emitter* emitter);
    // A skeleton instance from its data's counts (KSS_SpineCounts); none for null.
    static int64_t Skeleton(const KS_SpineInstance* instance);
    // A node with this model: the node, the model's frames, mesh, text and the textures its
    // units hold (none for a unit whose texture was refused).
    static int64_t Model(const KS_UIModel* model);

    // Opens the running budget of the tree `under` is in, for what is built below it: the tree's
    // limit less what it holds (null: a tree of its own, the whole limit). Nested in a running
    // one, it is that one.
    explicit SceneBudget(const KS_UIModelDraw* under = nullptr);
    // Closes the budget the outermost scope opened.
    ~SceneBudget();
    SceneBudget(const SceneBudget&) = delete;
    SceneBudget& operator=(const SceneBudget&) = delete;

    // Spends `weight` of the running budget: false, logged once per load under function, when
    // less is left in it or in the process's budget (ProcessBudget; nothing is spent then). True
    // when no budget runs.
    static bool Take(int64_t weight, const char* function);
    // Whether the running budget has `weight` left, without spending it; logged as Take.
    static bool Has(int64_t weight, const char* function);

    // While a node's children are built: the depth they sit at in the tree the load builds into
    // is one more. Room is false, logged once per load under function, when that depth is past
    // KS_UIModelDraw::kMaxDepth; always true when no budget runs.
    class Below {
    public:
        Below();
        ~Below();
        Below(const Below&) = delete;
        Below& operator=(const Below&) = delete;
        static bool Room(const char* function);
    };
};

}  // namespace ks::ui
