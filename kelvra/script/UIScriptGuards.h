// What the pool managers' script Del refuses: objects the engine still uses. A script holds no
// reference of its own, so a Del of such an object would hand the engine's object back to the
// pool while a node, a context or a window keeps pointing at it.
#pragma once

namespace ks::ui {
class KS_UIMain;
class KS_UIMesh;
class KS_UIMeshDraw;
class KS_UIModel;
class KS_UIModelDraw;
}  // namespace ks::ui

namespace ks::script {

// The root of a live UI context.
bool IsContextRoot(const ks::ui::KS_UIModelDraw* node);
// The root of a live UI context other than the given one.
bool IsOtherContextRoot(const ks::ui::KS_UIMain* context, const ks::ui::KS_UIModelDraw* node);
// The model of a live node.
bool IsModelInUse(const ks::ui::KS_UIModel* model);
// The mesh of a live model, or the mesh a live node's mesh draw draws.
bool IsMeshInUse(const ks::ui::KS_UIMesh* mesh);
// The mesh draw of a live node.
bool IsMeshDrawInUse(const ks::ui::KS_UIMeshDraw* draw);
// The UI context of a GUI window.
bool IsContextOfWindow(const ks::ui::KS_UIMain* context);

// One log line for a refused Del: the manager's qualified Del and what it refused.
void ReportRefusedDel(const char* function, const char* what);

// The manager's Del (the object back to its pool), refused with that log line while the
// engine uses the object.
template <class Manager, class T>
void DelUnlessInUse(Manager* manager, T* object, bool (*inUse)(const T*), const char* function, const char* what)
{
    if (inUse(object)) {
        ReportRefusedDel(function, what);
        return;
    }
    manager->Del(object);
}

}  // namespace ks::script
