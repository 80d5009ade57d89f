// The script globals that start patch file jobs. Each makes a KSL_Thread on the general heap
// that does its job once on a thread of its own, then calls table.function(table, thread)
// under the script's lock (Get_SubResult: 1 done, 0 not) and deletes itself. Nothing starts
// when the table or function name is missing; a null text argument stays empty.
#pragma once

namespace ks::file {
class KS_PatchList;
}

namespace ks::script {

class KS_Script;

// Kind 1: applies patch to file in place.
void XDelta_MERGE_CallBack(const char* file, const char* patch, KS_Script* script, const char* table,
                           const char* function);
// Kind 3: copies, replacing an existing destination.
void File_Copy_CallBack(const char* source, const char* destination, KS_Script* script,
                        const char* table, const char* function);
// Kind 2: moves; fails when the destination exists.
void File_Rename_CallBack(const char* source, const char* destination, KS_Script* script,
                          const char* table, const char* function);
// Kinds 4 and 5: one CRC or size step of a stepwise check. The list stays valid until the job
// has ended, even when Del_PatchList is called meanwhile.
void Check_Current_CRC_Next_CallBack(ks::file::KS_PatchList* list, KS_Script* script,
                                     const char* table, const char* function);
void Check_Current_Size_Next_CallBack(ks::file::KS_PatchList* list, KS_Script* script,
                                      const char* table, const char* function);

}  // namespace ks::script
