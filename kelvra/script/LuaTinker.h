// The binding layer, namespace lua_tinker: engine classes, their methods and
// member variables, and free functions made callable from Lua. Include this
// header; the parts are:
//
//   LuaUser.h      class_info (per native type: name slot, base link) and its
//                  tag, the user records, push_ptr / push_value, read_object /
//                  read_self / read_value
//   LuaLiveSet.h   objects made by Make_* globals (made<T>, live_leave)
//   LuaConvert.h   readers (read_arg, arg<P>) and pushers (push, push_bytes)
//   LuaClass.h     register_class, set_base, set_holder, bind_member, the metamethods
//   LuaInvoke.h    invokers, bind_global, bind_method
//   LuaError.h     error_handler, print_error, print_error_format, expected
//
// A registration function, per bound class, in this order:
//
//   lua_tinker::register_class<KS_UI_Unit_Button>(L, "KS_UI_Unit_Button");
//   lua_tinker::set_base<KS_UI_Unit_Button, KS_UI_Unit>(L);
//   lua_tinker::bind_global(L, "Make_Json", &MakeJsonForScript);   // returns made<KS_Json>
//   lua_tinker::bind_method(L, "Set_Color", &KS_UI_Unit_Button::Set_Color);
//   lua_tinker::bind_member(L, "m_Size", &KSS_Registry_Data::m_Size, lua_tinker::read_only);
//
// Objects: a pointer result or argument of type T* is pushed as a userdata that
// refers to the object without owning it (nil for null) and carries T's tag;
// T's class table becomes its metatable when T is registered, else it is an
// opaque handle. Readers accept a record of the expected type, of a class whose
// set_base chain reaches it, or any record for void*; anything else raises
// "no class at first argument. (forgot ':' expression ?)". Collecting a
// userdata never touches the engine object. A userdata also carries the serial
// its object has in the engine's live set (pooled objects, units, documents,
// script-made objects): once the object has ended or gone back to its pool, the
// readers refuse the userdata with that same error, before the function runs.
// Objects that live and go with what holds them (set_holder: the branches of a
// JSON tree) carry the holder's serial instead, and are refused once it has gone.
//
// Script-made objects: a Make_* global returns made<T>{object}, which enters the
// object in the live set; the matching Del_* takes made<T> as its parameter and
// so receives only a live object of its type, taken out of the set. An object
// that ends by itself (a job thread) calls live_leave(this) as it goes.
//
// Engine-to-script calls push their arguments with push_ptr<T>, push(L, value)
// and push_bytes, and run under lua_tinker::error_handler.
#pragma once

#include "script/LuaClass.h"
#include "script/LuaConvert.h"
#include "script/LuaError.h"
#include "script/LuaInvoke.h"
#include "script/LuaLiveSet.h"
#include "script/LuaUser.h"
