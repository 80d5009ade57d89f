// The script side of the engine's live set: objects that scripts make are entered under the
// record of their type.
#include "script/LuaLiveSet.h"

#include "base/K_LiveSet.h"

namespace lua_tinker {

using ks::base::K_LiveSet;

uint32_t live_enter(void* object, const class_info* type) { return K_LiveSet::Enter(object, type); }

void live_leave(void* object) { K_LiveSet::Leave(object); }

uint32_t live_serial(const void* object) { return K_LiveSet::Serial(object); }

uint32_t live_serial(const void* object, const class_info* type) { return K_LiveSet::SerialAs(object, type); }

bool live_is(const void* object, uint32_t serial) { return K_LiveSet::Is(object, serial); }

bool live_take(const void* object, const class_info* type, uint32_t serial)
{
    return K_LiveSet::Take(object, type, serial);
}

bool live_run(const void* object, uint32_t serial, void (*action)(void* context), void* context)
{
    return K_LiveSet::Run(object, serial, action, context);
}

}  // namespace lua_tinker
