// Calls per second of obj:M(int, int): through the binding layer (class_index, the
// invoker, the class-checked object reader, the int readers) against hand-written C
// functions behind a plain method table that read the same arguments: one checks
// self's class the usual way (luaL_checkudata), one only that self is a userdata.
#include "script/LuaDialect.h"
#include "script/LuaTinker.h"

#include <lauxlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

const int kCalls = 2000000;
const int kRounds = 9;  // alternating, median of each

struct Target {
    void M(int a, int b) { m_Sum += a - b + 1; }
    long long m_Sum = 0;
};

Target g_target;

// The comparisons: a userdata holding the pointer, its metatable's "__index" a
// plain table of C functions; each function checks self and both numbers.
int HandM(lua_State* L)
{
    Target** self = static_cast<Target**>(luaL_checkudata(L, 1, "HandTarget"));
    int a = static_cast<int>(luaL_checkinteger(L, 2));
    int b = static_cast<int>(luaL_checkinteger(L, 3));
    (*self)->M(a, b);
    return 0;
}

int BareM(lua_State* L)
{
    Target** self = static_cast<Target**>(lua_touserdata(L, 1));
    if (!self)
        return luaL_typerror(L, 1, "HandTarget");
    int a = static_cast<int>(luaL_checkinteger(L, 2));
    int b = static_cast<int>(luaL_checkinteger(L, 3));
    (*self)->M(a, b);
    return 0;
}

void Setup(lua_State* L)
{
    lua_tinker::register_class<Target>(L, "Target");
    lua_tinker::bind_method(L, "M", &Target::M);
    lua_tinker::push_ptr(L, &g_target);
    lua_setglobal(L, "bound");

    // "HandTarget": the metatable luaL_checkudata compares with; "__index" a table
    luaL_newmetatable(L, "HandTarget");
    lua_newtable(L);
    lua_pushcfunction(L, HandM);
    lua_setfield(L, -2, "M");
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    *static_cast<Target**>(lua_newuserdata(L, sizeof(Target*))) = &g_target;
    luaL_getmetatable(L, "HandTarget");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "hand");

    *static_cast<Target**>(lua_newuserdata(L, sizeof(Target*))) = &g_target;
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, BareM);
    lua_setfield(L, -2, "M");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "bare");

    const char* loop = "local o, n = ... for i = 1, n do o:M(i, i) end";
    luaL_loadstring(L, loop);
    lua_setglobal(L, "loop");
}

double CallsPerSecond(lua_State* L, const char* object)
{
    lua_getglobal(L, "loop");
    lua_getglobal(L, object);
    lua_pushinteger(L, kCalls);
    const auto start = std::chrono::steady_clock::now();
    if (lua_pcall(L, 2, 0, 0) != 0) {
        std::printf("error: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return 0;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return kCalls / seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main()
{
    lua_State* L = luaL_newstate();
    OpenLuaLibraries(L);
    Setup(L);
    std::vector<double> bound, hand, bare, ratios, bareRatios;
    for (int round = 0; round < kRounds; ++round) {
        const double b = CallsPerSecond(L, "bound");
        const double h = CallsPerSecond(L, "hand");
        const double u = CallsPerSecond(L, "bare");
        bound.push_back(b);
        hand.push_back(h);
        bare.push_back(u);
        ratios.push_back(b / h);
        bareRatios.push_back(b / u);
    }
    std::printf("obj:M(int, int), %d calls per round, median of %d alternating rounds\n", kCalls, kRounds);
    std::printf("  binding layer:                         %.0f calls per second\n", Median(bound));
    std::printf("  hand-written, luaL_checkudata self:    %.0f calls per second\n", Median(hand));
    std::printf("  hand-written, self only a userdata:    %.0f calls per second\n", Median(bare));
    std::printf("  ratio to luaL_checkudata (goal 0.5 or more): %.2f\n", Median(ratios));
    std::printf("  ratio to the bare one:                       %.2f\n", Median(bareRatios));
    lua_close(L);
    return g_target.m_Sum == 3LL * kCalls * kRounds ? 0 : 1;
}
