// The weight of what a scene tree holds, and the running budget of one load.
#include "ui/SceneBudget.h"

#include <cmath>

#include "KSSpine/KS_SpineData.h"
#include "KSSpine/KS_SpineInstance.h"
#include "base/Logger.h"
#include "base/ProcessBudget.h"
#include "effect/KS_Emitter.h"
#include "ui/KS_UIMesh.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UI_Units.h"

namespace ks::ui {

namespace {

// Per-thread state of one load: m_Open counts the SceneBudget scopes open on the thread, and only
// the outermost one sets the other members.
struct Running {
    int32_t m_Open = 0;
    // What the running budget still has, set at opening to kLimit less the weight of the tree
    // being built into.
    int64_t m_Left = 0;
    bool m_Reported = false;
    // The depth in the tree of the nodes being built now.
    int32_t m_Depth = 0;
    bool m_DepthReported = false;
};

// Each thread has its own load, so a load on one thread never spends another thread's budget.
thread_local Running t_Load;

// Each frame weighs kFrame plus its name's bytes; a null entry weighs kFrame alone. Example:
// "a.png" and a null entry give 165 + 160 = 325.
int64_t Frames(const std::vector<KSS_TexFrame*>& frames)
{
    int64_t weight = 0;
    for (const KSS_TexFrame* frame : frames)
        weight += SceneBudget::Frame(frame ? frame->m_Name.size() : 0);
    return weight;
}

}  // namespace

int64_t SceneBudget::Mesh(uint32_t vertices, uint32_t indices)
{
    // Products in 64 bits. Example: a 2 x 2 grid has 9 vertices and 24 indices, so 396 + 48 = 444,
    // less the grid's 188, gives 256.
    const int64_t weight = int64_t{vertices} * kVertex + int64_t{indices} * kIndex;
    const int64_t grid = 4 * kVertex + 6 * kIndex;
    // A mesh no larger than the 1 x 1 grid (4 x 44 + 6 x 2 = 188) adds nothing.
    return weight > grid ? weight - grid : 0;
}

int64_t SceneBudget::Pixels(double width, double height)
{
    // Worked out in doubles: a file's sizes may be past any integer, or not a number.
    width = std::trunc(width);
    height = std::trunc(height);
    // Written negated so that a NaN side fails too; a side of 0.7 truncates to 0 and weighs
    // nothing.
    if (!(width > 0 && height > 0))
        return 0;
    const double weight = width * height * kPixel;
    // Weights above kLimit become kLimit + 1, which no budget has room for. Example: 100000 x
    // 100000 x 8 = 8e10 becomes kLimit + 1.
    return weight <= static_cast<double>(kLimit) ? static_cast<int64_t>(weight) : kLimit + 1;
}

int64_t SceneBudget::Effect(const ks::effect::KS_Emitter* emitter)
{
    // Example: an emitter whose Limit is 100 weighs 55104 + 57600 = 112704.
    return emitter ? kEmitter + int64_t{emitter->Limit()} * kParticle : 0;
}

int64_t SceneBudget::Skeleton(const KS_SpineInstance* instance)
{
    if (!instance)
        return 0;
    // Without data only the instance itself is weighed.
    if (!instance->m_Data)
        return kSkeleton;
    const KSS_SpineCounts& counts = instance->m_Data->m_Counts;
    return kSkeleton + int64_t{counts.m_Bones} * kBone + int64_t{counts.m_Slots} * kSlot +
           int64_t{counts.m_Timelines} * kTimeline + counts.m_Vertices * kVertex + counts.m_Indices * kIndex;
}

int64_t SceneBudget::Model(const KS_UIModel* model)
{
    if (!model)
        return 0;
    int64_t weight = kNode;
    if (const KS_UIMesh* mesh = model->GetMesh())
        weight += Mesh(mesh->GetVCount(), mesh->GetICount());
    if (const KS_UI_Unit_Tex* tex = model->Get<KS_UI_Unit_Tex>())
        weight += Frames(tex->m_Frames);
    if (const KS_UI_Unit_Mask* mask = model->Get<KS_UI_Unit_Mask>())
        weight += Frames(mask->m_Frames);
    if (const KS_UI_Unit_String* text = model->Get<KS_UI_Unit_String>())
        weight += Text(text->Get_strText().size());
    // A texture refused (or not made) keeps its sizes for the file, and weighs nothing.
    const KS_UI_Unit_WT* wt = model->Get<KS_UI_Unit_WT>();
    if (wt && wt->m_Texture)
        weight += Pixels(wt->m_WTx, wt->m_WTy);
    const KS_UI_Unit_RenderTarget* target = model->Get<KS_UI_Unit_RenderTarget>();
    if (target && target->m_Target)
        weight += Pixels(target->m_SizeW, target->m_SizeH);
    if (const KS_UI_Unit_UIEffect* effect = model->Get<KS_UI_Unit_UIEffect>())
        weight += Effect(effect->m_Emitter);
    if (const KS_UI_Unit_2DSpine* spine = model->Get<KS_UI_Unit_2DSpine>())
        weight += Skeleton(spine->m_Instance);
    return weight;
}

SceneBudget::SceneBudget(const KS_UIModelDraw* under)
{
    // Only the scope that finds m_Open at 0 sets the budget; nested scopes just count and share
    // it.
    if (t_Load.m_Open++ != 0)
        return;
    // Example: when the target tree already weighs 10 MB, the load starts with 118 MB.
    t_Load.m_Left = kLimit - (under ? under->Tree_Weight() : 0);
    t_Load.m_Reported = false;
    // The nodes this load builds sit one level below `under`; a tree of its own starts at depth 0.
    t_Load.m_Depth = under ? under->Depth() + 1 : 0;
    t_Load.m_DepthReported = false;
}

// Once the count is back at 0, Take and Has answer true again; the members are reset by the next
// outermost opening.
SceneBudget::~SceneBudget() { --t_Load.m_Open; }

bool SceneBudget::Take(int64_t weight, const char* function)
{
    if (!Has(weight, function))
        return false;
    // Has has already let through the cases with no running budget or a weight of 0 or less, so
    // these neither spend nor give back.
    if (t_Load.m_Open != 0 && weight > 0)
        t_Load.m_Left -= weight;
    return true;
}

bool SceneBudget::Has(int64_t weight, const char* function)
{
    using ks::base::ProcessBudget;
    if (t_Load.m_Open == 0 || weight <= 0)
        return true;
    // The process budget is asked only when the tree has room, so a tree shortfall is logged as
    // the tree's.
    const bool tree = weight <= t_Load.m_Left;
    // What the load built so far is weighed in the process already.
    if (tree && ProcessBudget::Has(weight))
        return true;
    // Later refusals in the same load stay silent until the next outermost opening clears the
    // flag.
    if (!t_Load.m_Reported) {
        t_Load.m_Reported = true;
        if (tree)
            ProcessBudget::Report(function, "nothing more in this load");
        else
            ks::base::Logger::Report(nullptr, function, "# Tree at its budget of %d MB : nothing more in this load",
                                     static_cast<int32_t>(kLimit >> 20));
    }
    return false;
}

SceneBudget::Below::Below()
{
    // The depth only moves while a budget runs, so Room stays true outside a load.
    if (t_Load.m_Open != 0)
        ++t_Load.m_Depth;
}

SceneBudget::Below::~Below()
{
    if (t_Load.m_Open != 0)
        --t_Load.m_Depth;
}

bool SceneBudget::Below::Room(const char* function)
{
    // Example: building below a node at depth kMaxDepth starts at kMaxDepth + 1, so Room is false
    // for the first level.
    if (t_Load.m_Open == 0 || t_Load.m_Depth <= KS_UIModelDraw::kMaxDepth)
        return true;
    if (!t_Load.m_DepthReported) {
        t_Load.m_DepthReported = true;
        ks::base::Logger::Report(nullptr, function, "# Deeper than %d levels : nothing more in this load",
                                 KS_UIModelDraw::kMaxDepth);
    }
    return false;
}

}  // namespace ks::ui
