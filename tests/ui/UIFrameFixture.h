// The fixture of the frame tests: a UI context whose GL context sits on a test-made hidden
// window, with the back buffer read just before each present and nodes placed as the update
// pass would place them.
#pragma once
#include "renderer/KS_Screen.h"
#include "renderer/KS_VertexMergerManager.h"
#include "ui/KI_UIScript.h"
#include "ui/KS_UIMain.h"
#include "ui/KS_UIMainManager.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/UICurrent.h"

#include "PlacedNode.h"
#include "support/PipelineTest.h"
#include "support/RendererTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace uiframe {

using namespace ks::ui;

inline const int kWidth = 256;
inline const int kHeight = 192;

// What the frames present: the back buffer read just before each SwapBuffers, and the calls in
// order ("draw", "swap"). Rows come bottom first, as GL reads them.
struct Presented {
    static std::vector<uint8_t>& Frame()
    {
        static std::vector<uint8_t> frame;
        return frame;
    }
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    // Where the recording entries forward to: the table that was there before them.
    static ks::renderer::KSS_GLTable& Next()
    {
        static ks::renderer::KSS_GLTable next = ks::renderer::RealGL();
        return next;
    }
};

// A script whose hooks run a test's action.
class HookScript : public KI_UIScript {
public:
    int Call_Param(const char*, const char*, KS_UIModelDraw*, KS_UIModelDraw* node, KS_UI_Lua_Param*) override
    {
        if (action)
            action(node);
        return 0;
    }
    int Call_Event(const char*, const char*, KS_UIModelDraw*, KS_UIModelDraw*, int, int) override { return 0; }
    void Call_Gui(const char*, const char*, KS_UIModelDraw*, KS_UI_Lua_Param*, const char*) override {}
    void Lock() override {}
    void Unlock() override {}
    std::function<void(KS_UIModelDraw*)> action;
};

class UIFrame : public kstest::PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        m_SavedMain = ks::renderer::RenderGlobals().m_MainView;
        ks::renderer::RenderGlobals().m_MainView = m_View;
        m_Saved = ks::renderer::GL();
        Presented::Next() = m_Saved;
        Presented::Frame().clear();
        Presented::Calls().clear();
        ks::renderer::GL().SwapBuffers = [](HDC dc) {
            Presented::Calls().push_back("swap");
            Presented::Frame() = kstest::ReadBackBuffer(0, 0, kWidth, kHeight);
            return Presented::Next().SwapBuffers(dc);
        };
        ks::renderer::GL().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
            Presented::Calls().push_back("draw");
            Presented::Next().DrawArrays(mode, first, count);
        };
        m_UI = Get_UIMainManager()->New();
        ASSERT_NE(m_UI, nullptr);
    }
    void TearDown() override
    {
        if (m_UI) {
            m_UI->m_Script = nullptr;  // the test's, not the script pool's
            Get_UIMainManager()->Del(m_UI);
        }
        ks::renderer::GL() = m_Saved;
        ks::renderer::RenderGlobals().m_MainView = m_SavedMain;
        Set_Current_Script(nullptr);
        m_View->MakeCurrent();
        m_View->m_Context->GL_wglMakeCurrent();
    }

    // The UI's GL context on the test's window, sized for the page.
    void StartGL()
    {
        ASSERT_TRUE(m_UI->Init_GL(m_Window.Handle(), kWidth, kHeight, true));
        ASSERT_TRUE(m_UI->Resize_Screen(kWidth, kHeight));
    }
    // The pictures' page: the context's event table (Render needs one), a dark clear colour and
    // a root over the whole screen that shows only its children.
    KS_UIModelDraw* Page()
    {
        m_UI->m_Event = Get_Main_UIEvent();
        m_UI->m_ClearColour[0] = 0.1f;
        m_UI->m_ClearColour[1] = 0.1f;
        m_UI->m_ClearColour[2] = 0.12f;
        KS_UIModelDraw* root = Node("page", 128, 96, 256, 192, nullptr);
        root->m_Model->SetShow(0);
        return root;
    }
    // A node centred at (x, y), last child of parent (or the root when there is none).
    KS_UIModelDraw* Node(const char* name, float x, float y, float w, float h, KS_UIModelDraw* parent)
    {
        KS_UIModelDraw* node = kstest::PlacedNode(name, x, y, w, h, parent, kWidth, kHeight);
        if (!parent)
            m_UI->m_Root = node;
        return node;
    }
    // A root whose Lua type-1 hook runs the script's action in place of drawing it; the context
    // has an event table so that Render runs.
    void HookedRoot(HookScript& script)
    {
        // The context's own script: its frames make it the current one.
        m_UI->m_Script = &script;
        m_UI->m_Event = Get_Main_UIEvent();
        KS_UI_Unit_Lua* lua = Unit<KS_UI_Unit_Lua>(Node("root", 20, 20, 10, 10, nullptr));
        lua->m_LuaType = 1;
        lua->m_ClassName = "hook";
        lua->m_Function1Name = "Draw";
    }
    // The presented frame's rows, top first.
    static std::vector<uint8_t> PresentedRows()
    {
        const std::vector<uint8_t>& frame = Presented::Frame();
        std::vector<uint8_t> rows(frame.size());
        const size_t row = static_cast<size_t>(kWidth) * 4;
        for (size_t y = 0; y < frame.size() / row; ++y)
            std::copy(frame.end() - static_cast<std::ptrdiff_t>((y + 1) * row),
                      frame.end() - static_cast<std::ptrdiff_t>(y * row), rows.begin() + static_cast<std::ptrdiff_t>(y * row));
        return rows;
    }
    template <class T>
    static T* Unit(KS_UIModelDraw* node)
    {
        return static_cast<T*>(node->m_Model->Add_Unit(T::kKind));
    }

    kstest::HiddenWindow m_Window{kWidth, kHeight};
    KS_UIMain* m_UI = nullptr;
    ks::renderer::KSS_GLTable m_Saved;
    ks::renderer::KS_RenderView* m_SavedMain = nullptr;
};

}  // namespace uiframe
