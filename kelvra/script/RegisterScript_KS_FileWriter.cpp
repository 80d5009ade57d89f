// Script API: KS_FileWriter, with its globals Make_FileWriter and Del_FileWriter. Registered
// by KS_Script::Init.
#include "base/Logger.h"
#include "file/KS_FileWriter.h"
#include "file/KS_FileWriterManager.h"
#include "script/LuaMethodAdapter.h"
#include "script/LuaReaderBuffer.h"
#include "script/LuaTinker.h"
#include "script/MadeFromPool.h"
#include "script/ScriptRegistrations.h"

namespace ks::script {

using ks::file::KS_FileWriter;
using ks::file::KS_FileWriterManager;

namespace {

// Giving the writer back writes its file; closed here first so that a failure is told.
void DelFileWriter(lua_tinker::made<KS_FileWriter> made)
{
    KS_FileWriter* writer = made.object;
    if (writer->GetBuffer() && writer->GetPos() > 0 && !writer->MakeBackup())
        ks::base::Logger::Report(nullptr, "Del_FileWriter", "# Del_FileWriter : %s was not written",
                                 writer->GetPath().c_str());
    ReleaseToPool<KS_FileWriterManager>(made);
}

// Only bytes of a reader's buffer that the reader still holds, and no more than it has.
bool DirectFileWriteForScript(KS_FileWriter* writer, lua_tinker::reader_buffer data, int count)
{
    const unsigned char* bytes = count > 0 ? data.bytes(static_cast<uint32_t>(count)) : nullptr;
    return bytes && writer->DirectFileWrite(bytes, count);
}

}  // namespace

void RegisterScript_KS_FileWriter(lua_State* L)
{
    using namespace lua_tinker;
    register_class<KS_FileWriter>(L, "KS_FileWriter");
    bind_global(L, "Make_FileWriter", &MakeFromPool<KS_FileWriterManager>);
    bind_global(L, "Del_FileWriter", &DelFileWriter);

    bind_method(L, "Init", &KS_FileWriter::Init);
    bind_method(L, "Create", &KS_FileWriter::Create);
    bind_function<KS_FileWriter>(L, "SetPos", +[](KS_FileWriter* writer, int position) { writer->SetPos(position); });
    bind_method(L, "GetPos", &KS_FileWriter::GetPos);
    bind_method(L, "SetTextMode", &KS_FileWriter::SetTextMode);
    bind_method(L, "SetAutobackup", &KS_FileWriter::SetAutobackup);
    bind_method(L, "Write_Char", &KS_FileWriter::Write_Char);
    bind_method(L, "Write_Int", &KS_FileWriter::Write_Int);
    bind_method(L, "Write_float", &KS_FileWriter::Write_float);
    bind_method(L, "Set_Zip", &KS_FileWriter::Set_Zip);
    bind_method(L, "DirectFileOpen", &KS_FileWriter::DirectFileOpen);
    bind_function<KS_FileWriter>(L, "DirectFileWrite", &DirectFileWriteForScript);
    bind_method(L, "DirectFileClose", &KS_FileWriter::DirectFileClose);
}

}  // namespace ks::script
