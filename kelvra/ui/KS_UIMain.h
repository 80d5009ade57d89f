// One UI per window: its project, script, event table, scene root and pointer state.
#pragma once
#include <cstdint>
#include <string>

#include "base/K_Object.h"
#include "math/KSS_Matrix4.h"
#include "ui/KS_Project.h"

namespace ks::renderer {
class KS_Screen;
class KS_WinGL;
}  // namespace ks::renderer

namespace ks::ui {

class KS_JsonRef;
class KS_UIEvent;
class KS_UIModelDraw;

class KS_UIMain : public ks::base::K_Object {
public:
    KS_UIMain();
    ~KS_UIMain() override;
    // The pool's reset.
    void Reset() override;

    // ---- Project, colours and strings -----------------------------------------------------

    // Without a project nothing. A given file becomes the project's "Color File"; then the
    // colour table loads the project's "Color File" unless it was loaded from that name already.
    void Init_ColorList(const char* file);
    // The project's "Color File" (absent without the key); without a project the colour table's
    // file name, absent while it has none.
    KS_ProjectText Get_Color_Filename() const;
    // Gives the table held back (by the path it was loaded from), then loads file: a name
    // without ".json" is a folder holding "string.json"; null: the project's "String File",
    // else "string.json". The path becomes the project's "String File". A loaded table gets
    // "string" / "ko" as its current branch and becomes the current string table.
    void Reload_String(const char* file);
    // Selects the language branch of the code, "en" when the table lacks it (logged), and makes
    // the table current. Shown texts change only with Update_UIString.
    void Set_Lang(const char* code);
    // Makes the table current and resolves every String unit of the tree again.
    void Update_UIString();
    // Reload_String, then Set_Lang with the user's language.
    void Init_StringData(const char* file);
    KS_JsonRef* Get_String() const { return m_StringTable; }
    // The project's "String File"; absent without a project or the key.
    KS_ProjectText Get_String_Filename() const;

    // Where Init_StringData takes the language code from: the user's default locale unless a
    // test stands in. The function gives false (and the empty code) when there is none.
    typedef bool (*LanguageCodeSource)(std::string& code);
    static void SetLanguageCodeSource(LanguageCodeSource source);

    KS_Project* m_Project;       // one reference in the project pool, or null
    KS_JsonRef* m_StringTable;   // one reference of the shared table, or null
    std::string m_StringTablePath;  // the name m_StringTable was loaded under
    KS_UIModelDraw* m_Root;      // the scene tree's root, or null

    // ---- GL context and frames ---------------------------------------------------------------

    // A GL context on the window (client DC or window DC), sharing objects with the main render
    // view's, the screen at (width, height), and one present. False when the context could not
    // be made (the record stays, without GL context).
    bool Init_GL(void* window, int32_t width, int32_t height, bool clientDC);
    // The screen's window and logical size := (width, height), scale 1; the current view and
    // the renderer follow. False without a screen.
    bool Resize_Screen(int32_t width, int32_t height);
    // Updates the tree and the render targets, then starts the frame: cleared to clearColour.
    // The current-UI globals stay set until Swap.
    bool Update(uint64_t elapsed);
    // Draws the tree under the 2D camera with "DefaultUI".
    void Draw(float width, float height);
    // Flushes the vertex mergers, presents, clears the current-UI globals.
    void Swap();
    // One complete timer frame; false without screen or inside another frame of this context.
    bool Idle();
    // One host-driven frame of the given size; false without event table or root, or inside
    // another frame of this context.
    bool Render(uint64_t elapsed, int32_t width, int32_t height);
    // Called between update and draw of every Idle frame; nothing in the shader pipeline.
    virtual void FrameStateHook(uint64_t elapsed);
    // Makes this context's GL context current (a failure is logged).
    void Make_GL_Current();
    // SwapBuffers on the context's device context (a failure is logged, the frame goes on).
    void Present();
    // Gives the GL context and the screen back.
    void Release_GL();
    // Frames stop; with a GL context the glyph pages are freed too.
    void Pause();
    // The render, file and writable textures are made again on their next bind; frames go on.
    void Resume();
    bool IsPause() const { return m_Paused; }

    ks::renderer::KS_WinGL* m_Context;  // owned, or null
    ks::renderer::KS_Screen* m_Screen;  // owned, or null
    float m_ClearColour[4];
    float m_CameraPos[2];
    float m_CameraZoom;
    bool m_EditCamera;
    ks::math::KSS_Matrix4 m_EditMatrix;  // inverse of the view matrix captured in edit-camera mode
    void* m_DeviceContext;               // the context's device context, presented by Render
    bool m_InFrame;                      // Idle or Render is running

    // ---- Until the pointer-input side of the context lands: its pause flag, event table and
    // ---- current-UI bracket, as the frames use them.
    bool m_Paused;
    KS_UIEvent* m_Event;
    void Make_Current();
    void Clear_Current();
    void Process_Event();
    // ---- End of GL context and frames ---------------------------------------------------------

private:
    // The screen made on first use, its window size (width, height).
    void Init_Screen(int32_t width, int32_t height);
    // The view's sizes from the screen: size and orthoSize the logical size, pixelSize the
    // window size; the renderer's logical size follows.
    void Refresh_View_Size();
    // Draw's and Render's tree pass under the camera: "DefaultUI", the root under an identity.
    void Draw_Tree(float width, float height);
    // The root's update under an identity modelview, the render targets after it.
    void Update_Tree(uint64_t elapsed);
    // Clears the frame to clearColour.
    void Begin_Frame();

    // Gives the string table back by the path it was loaded from (never by the project's
    // "String File", which any holder of the project may have rewritten since), and the project.
    void ReleaseStringTable();
    void ReleaseProject();
    // ---- End of project, colours and strings ----------------------------------------------
};

}  // namespace ks::ui
