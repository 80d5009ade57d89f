// The patch list: the installed ("cpatchlist.txt") and the new ("patchlist.txt") lists of
// name, CRC-32 and size, compared into what to delete, update and add, and the installed
// files checked against the current list by CRC-32 or size.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ks::file {

class KS_PatchList {
public:
    typedef std::map<std::string, uint32_t> NameMap;  // ordered byte-wise by name

    KS_PatchList();
    ~KS_PatchList();
    KS_PatchList(const KS_PatchList&) = delete;
    KS_PatchList& operator=(const KS_PatchList&) = delete;

    // Reads dir + "/" + name (name alone without a dir) through the pack front, inflating an
    // MKZ container. A failed Load_Current leaves the current list empty; a failed Load_Next
    // keeps the previous next list. Names that would leave the list's folder are skipped.
    bool Load_Current(const char* dir, const char* name);
    bool Load_Next(const char* dir, const char* name);
    // Fills the delete, update and add lists; false (earlier lists kept) without a next list.
    // Records each add and update entry for Verify_Download.
    bool Compare();

    int32_t Get_AddCount() const { return m_AddCount; }
    int32_t Get_UpdateCount() const { return m_UpdateCount; }
    int32_t Get_DelCount() const { return m_DelCount; }
    int32_t Get_CheckCount() const { return m_CheckCount; }
    // The i-th name, null outside 0 .. count - 1.
    const char* Get_Add_FileName(int32_t i) const;
    const char* Get_Update_FileName(int32_t i) const;
    const char* Get_Del_FileName(int32_t i) const;
    const char* Get_Check_FileName(int32_t i) const;

    uint64_t Get_Total_UpdateSize() const { return m_UpdateTotal; }
    uint64_t Get_Total_AddSize() const { return m_AddTotal; }
    // Whole megabytes (integer division by 1,000,000).
    float Get_Total_UpdateSize_MB() const;
    float Get_Total_AddSize_MB() const;
    // 0 when the name is null or not listed.
    uint32_t Get_Next_FileSize(const char* name) const;
    uint32_t Get_Current_FileSize(const char* name) const;
    uint32_t Get_Next_FileCRC(const char* name) const;
    uint32_t Get_Current_FileCRC(const char* name) const;
    // Fractional megabytes.
    float Get_Next_FileSize_MB(const char* name) const;

    // Every current entry by CRC-32 into the check list.
    void Check_Current_CRC();
    // Stepwise: Start, then one entry per Next call; at the end Next gives false and sets the
    // check count. Both Next forms share the cursor and the check list.
    bool Check_Current_CRC_Start();
    bool Check_Current_CRC_Next();
    bool Check_Current_Size_Next();
    const char* Get_Check_Current_CRC_FileName() const;
    // Whether every current entry whose name contains text exists on disk.
    bool Check_Current_File(const char* text) const;

    // Applies a VCDIFF patch to file in place through file + "x", replacing file atomically.
    // An existing file + "x" is left alone and the merge fails.
    static bool XDelta_MERGE_File(const char* file, const char* patch);

    // For the download that is about to replace localPath: true when no comparison listed
    // localPath, or when what was written to its temp file (size and CRC-32, counted on the way)
    // is what the list says. False (logged with both values) when it differs: the temp file
    // must not replace the target.
    static bool Verify_Download(const char* localPath, uint64_t size, uint32_t crc);

    // A check job (kinds 4, 5) holds its list; Del_PatchList meanwhile defers the free to the
    // job's release.
    static void Job_Hold(KS_PatchList* list);
    static void Job_Release(KS_PatchList* list);

    std::string m_CurrentDir;
    std::string m_CurrentName;
    std::string m_NextDir;
    std::string m_NextName;
    NameMap m_CurrentCRC;
    NameMap m_NextCRC;
    NameMap m_CurrentSize;
    NameMap m_NextSize;
    std::vector<std::string> m_DelList;
    int32_t m_DelCount;
    std::vector<std::string> m_UpdateList;
    uint64_t m_UpdateTotal;
    int32_t m_UpdateCount;
    std::vector<std::string> m_AddList;
    uint64_t m_AddTotal;
    int32_t m_AddCount;
    std::vector<std::string> m_CheckList;
    int32_t m_CheckCount;
    NameMap::const_iterator m_CheckCursor;

private:
    friend void Del_PatchList(KS_PatchList* list);

    bool Load(bool current, const char* dir, const char* name);
    void CheckCrcAtCursor();
    void CheckSizeAtCursor();
    // One stepwise check: the entry at the cursor, or at the end the final check count.
    bool CheckStep(void (KS_PatchList::*check)());
    void ForgetDownloads();

    int32_t m_JobHolds;    // guarded by the job lock
    bool m_DeletePending;  // likewise
};

// A new empty list in K_MemoryManager memory; null when memory runs out.
KS_PatchList* Make_PatchList();
// Destroys the list (null ignored); with a check job still holding it, when that job ends.
void Del_PatchList(KS_PatchList* list);
// CRC-32 of a file; 0 for null, missing, empty or unreadable.
uint32_t Get_File_CRC(const char* path);
// Makes a VCDIFF patch turning source into target. Makes the patch's folder first, even when
// source or target is missing (null or empty). The encoder's result; an existing patch file
// is not overwritten.
bool XDelta_DIFF_File(const char* source, const char* target, const char* patch);

// The work of the patch jobs that script threads run: kind 1 (merge data1 with patch data2),
// 4 (one CRC step on list) and 5 (one size step). True with the job's SubResult for these
// kinds; false for any other kind.
bool Run_PatchJob(int32_t kind, const std::string& data1, const std::string& data2,
                  KS_PatchList* list, int32_t& subResult);

}  // namespace ks::file
