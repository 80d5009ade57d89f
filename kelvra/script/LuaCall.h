// The script call convention: how the engine calls into a script, from any
// thread, and how it runs script text.
//
// Every engine-to-script call names a global table T and its member F and calls
// T.F(T, args...) as a protected call under error_handler with one result, which
// is dropped. The lookup of T (a raw read of the globals) and of F (an ordinary
// indexed read, so __index applies) runs inside a protected call too: an error
// there is reported by the message handler, it never reaches the panic exit. A
// missing table or a member that cannot be a function is reported through
// print_error ("Failed to find table" / "Failed to find function") and nothing is
// called. The Lua stack is left exactly as it was, also after an error.
//
// The caller holds the context's script lock around the call (KS_Script::Call
// takes it). Arguments are pushed with lua_tinker::push: engine objects T* as
// userdata of their class (nil for null), integers as numbers, texts as strings
// (nil for null), nullptr as nil, bytes{data, size} as one string of exactly those bytes.
//
//   lua_tinker::call_table(L, "Download", "Complete_Download", requester, handler);
#pragma once

#include "script/LuaConvert.h"
#include "script/LuaError.h"

#include <lua.h>

#include <cstddef>

namespace lua_tinker {

// A chunk of bytes passed as one string argument (zero bytes included).
struct bytes {
    const void* data;
    size_t size;
};

template <>
struct pusher<std::nullptr_t> {
    static void push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

template <>
struct pusher<bytes> {
    static void push(lua_State* L, const bytes& chunk) { push_bytes(L, chunk.data, chunk.size); }
};

// Pushes T.F for a call: true with the member on top when T is a table and its
// member is a function, table or userdata; otherwise the report named above, the
// stack as it was and false. The indexed read may raise (an __index error).
bool push_table_member(lua_State* L, const char* table, const char* function);

namespace detail {

// Pushes the message handler, then T.F and T looked up under it; returns the
// handler's index, or 0 when there is nothing to call (stack as it was then).
int begin_table_call(lua_State* L, const char* table, const char* function);
// The protected call of the member with nargs arguments above T; the stack is put
// back below the handler. True when the script function ran without error.
bool end_table_call(lua_State* L, int handler, int nargs);

}  // namespace detail

// T.F(T, args...) by the convention above; true when the function was found and
// ran without error (the engine itself never looks at this).
template <class... A>
bool call_table(lua_State* L, const char* table, const char* function, const A&... args)
{
    if (!L || !table || !function)
        return false;
    const int handler = detail::begin_table_call(L, table, function);
    if (handler == 0)
        return false;
    (push(L, args), ...);
    return detail::end_table_call(L, handler, static_cast<int>(sizeof...(A)));
}

// T:F(T) with no further arguments (the reserved calls' form).
bool call_table_function(lua_State* L, const char* table, const char* function);
// T.F(T, a, b) with two integers (the UI's window callbacks).
bool call_table_ints(lua_State* L, const char* table, const char* function, int a, int b);

// The global function name() with no arguments, under the message handler; a
// global that is not a function, table or userdata is reported and not called.
bool call(lua_State* L, const char* name);

// Compiles size bytes (a leading UTF-8 byte-order mark skipped) under the chunk
// name (null: "lua_tinker::dobuffer()") and runs them under the message handler.
// A compile error is reported by its kind with the chunk name only; a run error
// by the handler. The stack is as before.
enum dobuffer_result { dobuffer_ran, dobuffer_compile_error, dobuffer_run_error };
dobuffer_result dobuffer(lua_State* L, const char* data, size_t size, const char* name);

}  // namespace lua_tinker
