// Script API: KS_FileReader, with its globals Make_FileReader and Del_FileReader. Registered
// by KS_Script::Init.
#include "file/KS_FileReader.h"
#include "file/KS_FileReaderManager.h"
#include "script/LuaMethodAdapter.h"
#include "script/LuaReaderBuffer.h"
#include "script/LuaTinker.h"
#include "script/MadeFromPool.h"
#include "script/ScriptRegistrations.h"

namespace ks::script {

using ks::file::KS_FileReader;
using ks::file::KS_FileReaderManager;

// This registers the class, two pool globals and nine reader methods.
void RegisterScript_KS_FileReader(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_FileReader>(L, "KS_FileReader");
    // Readers come from the KS_FileReaderManager pool, and Del_FileReader hands them back to it.
    // The two globals are the generic MakeFromPool and ReleaseToPool pair, instantiated for this
    // manager.
    bind_global(L, "Make_FileReader", &MakeFromPool<KS_FileReaderManager>);
    bind_global(L, "Del_FileReader", &ReleaseToPool<KS_FileReaderManager>);

    bind_method(L, "Init", &KS_FileReader::Init);
    bind_method(L, "Create", &KS_FileReader::Create);
    bind_method(L, "IsEnd", &KS_FileReader::IsEnd);
    bind_method(L, "IsEOF", &KS_FileReader::IsEOF);
    // Seek, GetPos, GetSize and GetLeftSize are bound to the reader's own members without
    // wrappers.
    bind_method(L, "Seek", &KS_FileReader::Seek);
    bind_method(L, "GetPos", &KS_FileReader::GetPos);
    bind_method(L, "GetSize", &KS_FileReader::GetSize);
    bind_method(L, "GetLeftSize", &KS_FileReader::GetLeftSize);
    // A byte handle that remembers its reader and size (LuaReaderBuffer.h).
    bind_function<KS_FileReader>(L, "GetBuffer", +[](KS_FileReader* reader) { return reader_buffer::of(reader); });
    // GetFilename is bound last, straight to the member, like the other plain queries.
    bind_method(L, "GetFilename", &KS_FileReader::GetFilename);
}

}  // namespace ks::script
