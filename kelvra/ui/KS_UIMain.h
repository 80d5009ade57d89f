// One UI per window: its project, script, event table, scene root and pointer state.
#pragma once
#include <cstdint>
#include <string>

#include "base/K_Object.h"
#include "math/KSS_Matrix4.h"
#include "ui/KSS_UI_Event_Stack.h"
#include "ui/KS_Project.h"
#include "ui/KS_UIEvent.h"
#include "ui/UICurrent.h"

namespace ks::renderer {
class KS_Screen;
class KS_WinGL;
}  // namespace ks::renderer

namespace ks::ui {

class KI_UIScript;
class KS_JsonRef;
class KS_UIModel;
class KS_UIModelDraw;

class KS_UIMain : public ks::base::K_Object {
public:
    KS_UIMain();
    ~KS_UIMain() override;
    // The pool's reset: Release.
    void Reset() override;

    // ---- Context, scene and events ---------------------------------------------------------

    // Gives up the script, event table, tree, string table and project; every field back to
    // its first value.
    void Release();

    // Publish and withdraw the current-UI globals: the script, the sub event table (the main
    // one made when missing) with this context's GUI callback and name copied in.
    void Make_Current();
    void Clear_Current();

    // Gives the script held back, then loads the project's "Lua File" through the installed
    // script loader (UI_Script_Loader), with the registration callback.
    void Load_Script(void* registerFunc);
    // The GUI callback and window name, the events, then the root scene; true when it loaded.
    bool Init_Event_RootUI(const char* eventFile, const char* sceneFile, const char* windowName);
    // A null file means the project's "Event File" (false without project or key). The old
    // table goes back; with the load directory in use a private table of prefix + file, else
    // the table shared by the file's name. True.
    bool Load_Event(const char* file);
    // Logs, drops the select node and the old root, builds the tree from the file (with the
    // load directory in front while it is in use); the root, or null (then there is none).
    KS_UIModelDraw* Load_RootUI(const char* file);
    // Without a root the model becomes the root (the parent unused); else a new last child of
    // the parent (null parent: null). Null, and nothing added, when the node cannot be made.
    KS_UIModelDraw* Add_UIModel(KS_UIModelDraw* parent, KS_UIModel* model);
    // The node becomes the root, taken over; the current root does nothing, a node inside the
    // tree is detached first.
    void Set_RootUI(KS_UIModelDraw* node);
    void Del_RootUI();
    // The root: Del_RootUI; another node leaves its parent and goes back to the pool.
    void Del_UIModel(KS_UIModelDraw* node);
    // Drains the active event table's queue (dropping triggers while events are disabled).
    void Process_Event();
    // main_install.name(main_install, a, b) under the script lock; false without a name or a
    // script, true otherwise.
    bool Call_Script(const char* name, int32_t a, int32_t b);
    // Gives the project back and loads the file's; true when one was obtained.
    bool LoadProject(const char* file);

    KS_Project* Project() const { return m_Project; }
    KS_UIEvent* Get_Event() const { return m_Event; }
    KS_UIModelDraw* Get_RootUI() const { return m_Root; }
    KI_UIScript* Get_Script() const { return m_Script; }
    void Disable_Event(bool disabled) { m_EventsDisabled = disabled; }
    void Init_Edit_Camera(bool on) { m_EditCamera = on; }
    int32_t Get_Current_Scene() const { return m_CurrentScene; }
    // Index < 0: the project's "Scene File"; else entry index of "Sub Scene File". On success the
    // index becomes current. Absent without project or out of range.
    KS_ProjectText Set_Current_Scene(int32_t index);
    KS_ProjectText Get_Current_SceneFile() const;

    // A node going back to the pool stops being the select or hovered node of every context.
    static void Forget_Node_All(const KS_UIModelDraw* node);

    // ---- Pointer input ---------------------------------------------------------------------

    // Press and move, in client pixels.
    void Touch_Down(float x, float y);
    // False when the button is up outside edit-camera mode (the window then runs Touch_Over).
    bool Touch_Move(float x, float y);
    // What the GUI window forwards: release, double click and the hover pass.
    void Touch_Up(float x, float y);
    void Touch_DoubleClick(float x, float y);
    void Touch_Over(float x, float y);
    // Released state at (0, 0); with all, the tree's pressed buttons, drags and hover states too.
    void Reset_Touch(bool all);
    // The node offered every press, drag and release before the root; selecting it queues its
    // Call Type 5 events unless events are disabled.
    void Set_SelectUI(KS_UIModelDraw* node);
    KS_UIModelDraw* Get_SelectUI() const { return m_SelectUI; }
    KS_UIModelDraw* Get_HoveredNode() const { return m_HoveredNode; }

    // ---- Fields of the context, scene and input parts.
    bool m_Paused;
    int32_t m_TouchState;  // -1 released, 0 pressed
    float m_TouchPoint[2];  // last press, drag or release in UI coordinates
    KI_UIScript* m_Script;  // one reference held through the script loader
    KS_UIEvent* m_Event;    // one reference in the event pool
    KS_UIModelDraw* m_SelectUI;  // not owned
    KSS_UI_Event_Stack m_Trigger;  // the trigger being processed
    float m_ClearColour[4];
    int32_t m_CurrentScene;  // -1: the project's "Scene File"
    float m_CameraPos[2];
    float m_CameraZoom;
    KS_UIRTList m_RTList;  // the render-target nodes of this UI, joined while it is current
    KS_UIGuiCallback m_GUICallback;
    const char* m_GUIName;  // not owned
    KS_UIModelDraw* m_HoveredNode;  // not owned
    bool m_EventsDisabled;
    bool m_EditCamera;
    ks::math::KSS_Matrix4 m_EditMatrix;  // inverse of the view captured in edit-camera mode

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
    // The frame's states between update and draw: render state 2; with a view the mergers
    // flushed, blend codes 5 and 6, clockwise front faces, back faces culled.
    void Begin_Draw_States();
    // Render state 0, the view's projection over (0, 0)-(width, height) with y downwards, 2D.
    void Begin_Screen_2D(float width, float height);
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
    void* m_DeviceContext;               // the context's device context, presented by Render
    bool m_InFrame;                      // Idle or Render is running

    // ---- End of GL context and frames ---------------------------------------------------------

private:
    // Client pixels to UI coordinates (through the edit matrix when asked and in edit-camera mode).
    void ToUI(float x, float y, bool editMapped, float out[2]) const;
    // The press, drag or release traversal: the select node's render-target ancestor (or the
    // select node), then the root unless that took the pointer.
    template <class Traverse>
    bool Offer(Traverse traverse);
    void GiveScript();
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
