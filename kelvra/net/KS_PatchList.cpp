// Patch-list reading, comparison, checks, the delta merge and the verified download replace.
#include "net/KS_PatchList.h"

#include "base/K_Lock.h"
#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "base/PathKey.h"
#include "file/KS_FileReader.h"
#include "file/KS_FileReaderManager.h"
#include "file/KS_FileSystem.h"
#include "net/XDelta.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

namespace ks::file {

using ks::base::K_Lock;
using ks::base::K_MemoryManager;
using ks::base::Logger;

namespace {

// Expected result of each listed download, by the path key of its local path.
struct DownloadRecord {
    // Reads two tab-separated patch lists, current and next, into name-to-CRC and name-to-size
    // maps. It compares them into delete, update and add lists and checks files on disk against
    // the current list. Compare also stores the CRC and size each download must have in a
    // process-wide map keyed by the path key of its local path, and Verify_Download checks
    // downloads against it. Each record names its list, so ForgetDownloads removes only that
    // list's entries. Checks run whole or one entry per call through m_CheckCursor. Lists live in
    // K_MemoryManager blocks, and Job_Hold and Job_Release counts let Del_PatchList defer
    // destruction until the last release.
    uint32_t m_Crc;
    // The size as stored by ParseList: the low 32 bits of the parsed size.
    uint32_t m_Size;
    // The list whose Compare made this record; ForgetDownloads removes records by this field.
    const KS_PatchList* m_Owner;
};

K_Lock& DownloadLock()
{
    static K_Lock lock;
    return lock;
}

std::map<int64_t, DownloadRecord>& Downloads()
{
    static std::map<int64_t, DownloadRecord> records;
    return records;
}

K_Lock& JobLock()
{
    // Guards m_JobHolds and m_DeletePending of every list.
    static K_Lock lock;
    return lock;
}

int64_t KeyOf(const std::string& path)
{
    return ks::base::MakePathKey(path.c_str(), static_cast<int32_t>(path.size()));
}

// dir + "/" + name; the name alone without a dir (never a path from the drive's root).
std::string EntryPath(const std::string& dir, const std::string& name)
{
    return dir.empty() ? name : dir + "/" + name;
}

// The ".exe" twin of an entry's path: up to the first ".exb" of its name, then ".exe".
// Empty when the name has no ".exb".
std::string TwinPath(const std::string& path, size_t nameStart)
{
    // The search starts at nameStart, so a ".exb" in the directory part is ignored. For example,
    // path "a.exb/b.exb.old" with the name at 6 gives "a.exb/b.exe".
    const size_t at = path.find(".exb", nameStart);
    return at == std::string::npos ? std::string() : path.substr(0, at) + ".exe";
}

bool IsDeviceName(const std::string& segment)
{
    // The device is the part before the first '.', as Windows sees it: trailing spaces go.
    std::string base = segment.substr(0, segment.find('.'));
    // For example, segment "nul .txt" gives base "nul " and then "nul", and "com1.x" gives "com1".
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    if (base.size() != 3 && base.size() != 4)
        return false;
    // Five bytes, so that a four-letter base still ends in a NUL for strcmp.
    char up[5] = {0};
    for (size_t i = 0; i < base.size(); ++i)
        up[i] = static_cast<char>(base[i] >= 'a' && base[i] <= 'z' ? base[i] - 32 : base[i]);
    if (base.size() == 3)
        return !strcmp(up, "CON") || !strcmp(up, "PRN") || !strcmp(up, "AUX") || !strcmp(up, "NUL");
    // COM and LPT count only with a digit 1 to 9, so "COM0" and "COMX" are not device names here.
    return (!strncmp(up, "COM", 3) || !strncmp(up, "LPT", 3)) && up[3] >= '1' && up[3] <= '9';
}

// A list name must stay inside the list's folder: not absolute, no ':' (drive or stream), no
// "." or ".." segment (Windows strips trailing dots and spaces, so "..." and ". ." count as
// well), no device name, no NUL (it would cut the path short).
bool IsSafeName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    if (name.find(':') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // Using <= lets a name ending in a separator still yield its empty last segment, which passes.
    // start then passes size and the loop ends.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string segment = name.substr(start, end - start);
        // For example, in "a/ ./b" the segment " ." holds only dots and spaces with one dot and is
        // refused. In "a/ /b" the segment " " has no dot and is kept.
        if (!segment.empty() && segment.find_first_not_of(". ") == std::string::npos &&
            segment.find('.') != std::string::npos)
            return false;
        if (IsDeviceName(segment))
            return false;
        start = end + 1;
    }
    return true;
}

// Decimal size as strtoull reads it (leading white space, '+'), but checked: no digits, a
// minus sign or more than 64 bits make the line invalid.
bool ParseSize(const std::string& text, uint64_t& value)
{
    size_t i = 0;
    // Space and '\t' through '\r' are the bytes isspace accepts in the C locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    value = 0;
    // Digits end at the first non-digit, and the rest is ignored: "12kb" reads as 12.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // The overflow test runs before multiplying. 18446744073709551615 parses, while
        // 18446744073709551616 fails at its last digit because 1844674407370955161 exceeds
        // (2^64-1-6)/10.
        if (value > (~0ull - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

// The reading rules of a list file, byte by byte.
void ParseList(const uint8_t* data, uint32_t size, KS_PatchList::NameMap& crcs,
               KS_PatchList::NameMap& sizes, const char* function)
{
    // Fields 0 to 2 are the name, a hexadecimal CRC and a decimal size. Text after a third tab is
    // dropped.
    std::string fields[3];
    int32_t field = 0;
    bool hadTab = false;
    for (uint32_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\t') {
            hadTab = true;
            if (field < 3)
                ++field;
            continue;
        }
        // Only '\n' ends a line. A "\r\n" list leaves '\r' at the end of the size field, where
        // ParseSize stops before it.
        if (c != '\n') {
            if (field < 3)
                fields[field] += c;
            continue;
        }
        // Lines are taken only at '\n', so text after the last newline is never stored.
        uint64_t length = 0;
        if (hadTab && !fields[0].empty() && !fields[1].empty() && !fields[2].empty() &&
            ParseSize(fields[2], length) && length != 0) {
            if (IsSafeName(fields[0])) {
                // The CRC is read as hex with no check, so "zz" gives 0. A later line with the
                // same name overwrites an earlier one, and CRC and size are always written
                // together.
                crcs[fields[0]] = static_cast<uint32_t>(strtoul(fields[1].c_str(), nullptr, 16));
                sizes[fields[0]] = static_cast<uint32_t>(length);
            } else {
                Logger::Report(nullptr, function, "# PatchList unsafe name skipped : %s",
                               fields[0].c_str());
            }
        }
        for (std::string& f : fields)
            f.clear();
        field = 0;
        hadTab = false;
    }
}

const char* NameAt(const std::vector<std::string>& list, int32_t count, int32_t i)
{
    // Null for a negative index, one at or past the count, or one past the vector.
    return i >= 0 && i < count && static_cast<size_t>(i) < list.size() ? list[i].c_str() : nullptr;
}

uint32_t Lookup(const KS_PatchList::NameMap& map, const char* name)
{
    // A null name and a name not in the map both read as 0.
    if (!name)
        return 0;
    const auto found = map.find(name);
    return found == map.end() ? 0 : found->second;
}

}  // namespace

// m_CheckCursor starts at end(), which Get_Check_Current_CRC_FileName reads as no entry and
// CheckStep reads as finished.
KS_PatchList::KS_PatchList()
    : m_DelCount(0),
      m_UpdateTotal(0),
      m_UpdateCount(0),
      m_AddTotal(0),
      m_AddCount(0),
      m_CheckCount(0),
      m_CheckCursor(m_CurrentCRC.end()),
      m_JobHolds(0),
      m_DeletePending(false)
{
}

// Removes this list's expected-download records, so that none names a destroyed list.
KS_PatchList::~KS_PatchList() { ForgetDownloads(); }

bool KS_PatchList::Load(bool current, const char* dir, const char* name)
{
    const char* function = current ? "ks::file::KS_PatchList::Load_Current"
                                   : "ks::file::KS_PatchList::Load_Next";
    if (current) {
        m_CurrentCRC.clear();
        m_CurrentSize.clear();
        m_CheckCursor = m_CurrentCRC.end();  // a stepwise check must start again
    }
    KS_FileReaderManager* readers = KS_FileReaderManager::GetInstance();
    KS_FileReader* reader = readers ? readers->New() : nullptr;
    if (!reader)
        return false;
    std::string& listDir = current ? m_CurrentDir : m_NextDir;
    (current ? m_CurrentName : m_NextName) = name ? name : "";
    listDir = dir ? dir : "";
    const std::string path = EntryPath(listDir, name ? name : "");
    // On failure, dir and name are already replaced. The next maps keep their old content, while
    // the current maps were emptied above.
    if (!reader->Create(path.c_str())) {
        readers->Release(reader);
        return false;
    }
    NameMap& crcs = current ? m_CurrentCRC : m_NextCRC;
    NameMap& sizes = current ? m_CurrentSize : m_NextSize;
    crcs.clear();
    sizes.clear();
    ParseList(reader->GetBuffer(), reader->GetSize(), crcs, sizes, function);
    // Released only after parsing, because the maps copy names and values out of the reader's
    // buffer.
    readers->Release(reader);
    return true;
}

bool KS_PatchList::Load_Current(const char* dir, const char* name) { return Load(true, dir, name); }

bool KS_PatchList::Load_Next(const char* dir, const char* name) { return Load(false, dir, name); }

bool KS_PatchList::Compare()
{
    // With no next entries, the lists, counts and totals keep their last values.
    if (m_NextCRC.empty())
        return false;
    m_DelList.clear();
    m_UpdateList.clear();
    m_AddList.clear();
    m_UpdateTotal = m_AddTotal = 0;

    // A name only in current is deleted, and a name in both with different CRCs is updated. Equal
    // CRCs with different sizes are not listed.
    for (const auto& entry : m_CurrentCRC) {
        const auto next = m_NextCRC.find(entry.first);
        if (next == m_NextCRC.end()) {
            m_DelList.push_back(entry.first);
        } else if (next->second != entry.second) {
            m_UpdateList.push_back(entry.first);
            // m_NextSize holds this name, since the parser writes CRC and size together, so []
            // does not insert here.
            m_UpdateTotal += m_NextSize[entry.first];
        }
    }
    for (const auto& entry : m_NextCRC)
        if (m_CurrentCRC.find(entry.first) == m_CurrentCRC.end()) {
            m_AddList.push_back(entry.first);
            m_AddTotal += m_NextSize[entry.first];
        }
    m_DelCount = static_cast<int32_t>(m_DelList.size());
    m_UpdateCount = static_cast<int32_t>(m_UpdateList.size());
    m_AddCount = static_cast<int32_t>(m_AddList.size());

    // What each download must turn out to be before it may replace anything.
    K_Lock::Scope hold(DownloadLock());
    // This list's records from an earlier Compare go first, and other lists' records stay.
    ForgetDownloads();
    for (const std::vector<std::string>* list : {&m_AddList, &m_UpdateList})
        for (const std::string& name : *list)
            Downloads()[KeyOf(EntryPath(m_NextDir, name))] = {m_NextCRC[name], m_NextSize[name], this};
    return true;
}

void KS_PatchList::ForgetDownloads()
{
    K_Lock::Scope hold(DownloadLock());
    auto& records = Downloads();
    for (auto it = records.begin(); it != records.end();)
        it = it->second.m_Owner == this ? records.erase(it) : std::next(it);
}

bool KS_PatchList::Verify_Download(const char* localPath, uint64_t size, uint32_t crc)
{
    // A null path, and any path with no record, is not checked and passes.
    if (!localPath)
        return true;
    DownloadRecord record;
    {
        K_Lock::Scope hold(DownloadLock());
        const auto found = Downloads().find(KeyOf(localPath));
        if (found == Downloads().end())
            return true;
        // Copied out so that the comparison and the report run without the lock.
        record = found->second;
    }
    if (size == record.m_Size && crc == record.m_Crc)
        return true;
    // With a wrong size the CRC says nothing: logged as 0.
    Logger::Report(nullptr, "ks::file::KS_PatchList::Verify_Download",
                   "# Download of %s does not match the patch list: CRC %08X size %u, listed CRC %08X size %u",
                   localPath, size == record.m_Size ? crc : 0, static_cast<uint32_t>(size), record.m_Crc,
                   record.m_Size);
    return false;
}

const char* KS_PatchList::Get_Add_FileName(int32_t i) const { return NameAt(m_AddList, m_AddCount, i); }

const char* KS_PatchList::Get_Update_FileName(int32_t i) const
{
    return NameAt(m_UpdateList, m_UpdateCount, i);
}

const char* KS_PatchList::Get_Del_FileName(int32_t i) const { return NameAt(m_DelList, m_DelCount, i); }

const char* KS_PatchList::Get_Check_FileName(int32_t i) const
{
    return NameAt(m_CheckList, m_CheckCount, i);
}

float KS_PatchList::Get_Total_UpdateSize_MB() const { return static_cast<float>(m_UpdateTotal / 1000000); }

float KS_PatchList::Get_Total_AddSize_MB() const { return static_cast<float>(m_AddTotal / 1000000); }

uint32_t KS_PatchList::Get_Next_FileSize(const char* name) const { return Lookup(m_NextSize, name); }

uint32_t KS_PatchList::Get_Current_FileSize(const char* name) const { return Lookup(m_CurrentSize, name); }

uint32_t KS_PatchList::Get_Next_FileCRC(const char* name) const { return Lookup(m_NextCRC, name); }

uint32_t KS_PatchList::Get_Current_FileCRC(const char* name) const { return Lookup(m_CurrentCRC, name); }

float KS_PatchList::Get_Next_FileSize_MB(const char* name) const
{
    // Float division: 2500000 bytes give 2.5.
    return static_cast<float>(Get_Next_FileSize(name)) / 1000000.0f;
}

void KS_PatchList::CheckCrcAtCursor()
{
    const std::string& name = m_CheckCursor->first;
    const std::string path = EntryPath(m_CurrentDir, name);
    const uint32_t crc = KS_FileSystem::GetFileCRC(path.c_str());
    // A CRC of 0 from GetFileCRC is taken as a missing file. The file is bad when it exists with
    // another CRC.
    bool bad = crc != 0 && crc != m_CheckCursor->second;
    if (crc == 0) {
        // A missing ".exb" passes when its ".exe" twin is missing too or matches.
        const std::string twin = TwinPath(path, path.size() - name.size());
        // A missing file whose name has no ".exb" is always bad.
        if (twin.empty()) {
            bad = true;
        } else {
            const uint32_t twinCrc = KS_FileSystem::GetFileCRC(twin.c_str());
            // For example, "x.exb" missing passes when "x.exe" is missing too or has the listed
            // CRC, and fails when "x.exe" has another CRC.
            bad = twinCrc != 0 && twinCrc != m_CheckCursor->second;
        }
    }
    if (bad)
        m_CheckList.push_back(name);
}

void KS_PatchList::CheckSizeAtCursor()
{
    const std::string& name = m_CheckCursor->first;
    const auto listed = m_CurrentSize.find(name);
    // The walk goes over the CRC map, so a name with no size entry is reported bad.
    if (listed == m_CurrentSize.end()) {
        m_CheckList.push_back(name);
        return;
    }
    const std::string path = EntryPath(m_CurrentDir, name);
    uint64_t size = KS_FileSystem::GetFileSize(path.c_str());
    // Size 0 counts as missing, as CRC 0 does above. A twin whose size is 0 is bad too.
    if (size == 0) {
        const std::string twin = TwinPath(path, path.size() - name.size());
        if (twin.empty()) {
            m_CheckList.push_back(name);
            return;
        }
        size = KS_FileSystem::GetFileSize(twin.c_str());
    }
    // Sizes are listed by their low 32 bits.
    if (size == 0 || static_cast<uint32_t>(size) != listed->second)
        m_CheckList.push_back(name);
}

void KS_PatchList::Check_Current_CRC()
{
    m_CheckList.clear();
    // The member cursor drives the loop, so afterwards it sits at end() and
    // Get_Check_Current_CRC_FileName returns null.
    for (m_CheckCursor = m_CurrentCRC.begin(); m_CheckCursor != m_CurrentCRC.end(); ++m_CheckCursor)
        CheckCrcAtCursor();
    m_CheckCount = static_cast<int32_t>(m_CheckList.size());
}

bool KS_PatchList::Check_Current_CRC_Start()
{
    m_CheckList.clear();
    m_CheckCount = 0;
    // Only resets the walk. The first entry is checked by the first Check_Current_CRC_Next or
    // Check_Current_Size_Next.
    m_CheckCursor = m_CurrentCRC.begin();
    return !m_CurrentCRC.empty();
}

// Checks the entry at the cursor and moves on. With 3 entries, the first three calls return true
// and the fourth returns false.
bool KS_PatchList::CheckStep(void (KS_PatchList::*check)())
{
    if (m_CheckCursor == m_CurrentCRC.end()) {
        // The count is set only when the walk ends, so callers see 0 until the call that returns
        // false.
        m_CheckCount = static_cast<int32_t>(m_CheckList.size());
        return false;
    }
    (this->*check)();
    ++m_CheckCursor;
    return true;
}

bool KS_PatchList::Check_Current_CRC_Next() { return CheckStep(&KS_PatchList::CheckCrcAtCursor); }

bool KS_PatchList::Check_Current_Size_Next() { return CheckStep(&KS_PatchList::CheckSizeAtCursor); }

const char* KS_PatchList::Get_Check_Current_CRC_FileName() const
{
    return m_CheckCursor == m_CurrentCRC.end() ? nullptr : m_CheckCursor->first.c_str();
}

bool KS_PatchList::Check_Current_File(const char* text) const
{
    const char* part = text ? text : "";
    // A null or empty text matches every name. The result is true only if each entry whose name
    // contains the text exists in the current folder.
    for (const auto& entry : m_CurrentCRC)
        if (entry.first.find(part) != std::string::npos &&
            !KS_FileSystem::Exists(EntryPath(m_CurrentDir, entry.first)))
            return false;
    return true;
}

bool KS_PatchList::XDelta_MERGE_File(const char* file, const char* patch)
{
    if (!file || !*file || !patch || !*patch)
        return false;
    // The output sits next to the file with "x" appended: "a.dat" decodes into "a.datx".
    const std::string output = std::string(file) + "x";
    // The kit refuses an existing output and removes a partial one of its own.
    if (!ks::net::XDelta_Decode_File(file, patch, output.c_str()))
        return false;
    // When the replace fails, the decoded output is deleted and the original file stays.
    if (KS_FileSystem::Replace(output, file))
        return true;
    Logger::Report(nullptr, "ks::file::KS_PatchList::XDelta_MERGE_File",
                   "# %s cannot replace %s", output.c_str(), file);
    KS_FileSystem::Delete(output);
    return false;
}

void KS_PatchList::Job_Hold(KS_PatchList* list)
{
    if (!list)
        return;
    K_Lock::Scope hold(JobLock());
    ++list->m_JobHolds;
}

void KS_PatchList::Job_Release(KS_PatchList* list)
{
    if (!list)
        return;
    bool destroy = false;
    {
        K_Lock::Scope hold(JobLock());
        // Only the release that brings the count to 0 after Del_PatchList deferred destroys the
        // list. The count and flag are read under JobLock.
        destroy = --list->m_JobHolds == 0 && list->m_DeletePending;
    }
    if (destroy) {
        // Destroyed outside the lock: destructor first, then the block goes back to the manager
        // that Make_PatchList took it from.
        list->~KS_PatchList();
        K_MemoryManager::GetInstance()->Free(list);
    }
}

KS_PatchList* Make_PatchList()
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    void* block = memory ? memory->Alloc(sizeof(KS_PatchList)) : nullptr;
    // Null when there is no memory manager or it gives no block.
    return block ? new (block) KS_PatchList() : nullptr;
}

void Del_PatchList(KS_PatchList* list)
{
    if (!list)
        return;
    {
        K_Lock::Scope hold(JobLock());
        // A list held by a job is only marked, and the last Job_Release destroys it.
        if (list->m_JobHolds > 0) {
            list->m_DeletePending = true;
            return;
        }
    }
    list->~KS_PatchList();
    K_MemoryManager::GetInstance()->Free(list);
}

uint32_t Get_File_CRC(const char* path) { return KS_FileSystem::GetFileCRC(path); }

bool XDelta_DIFF_File(const char* source, const char* target, const char* patch)
{
    if (!patch || !*patch)
        return false;
    std::string folder;
    KS_FileSystem::GetDirectory(folder, patch);
    // The patch's folder is made before the inputs are checked, so it can exist even when false is
    // returned.
    if (!folder.empty())
        KS_FileSystem::MakeDirectories(folder);
    if (!source || !*source || !target || !*target)
        return false;
    // argv[0] is a name, then two flags, then the source, target and patch paths. Success is a
    // return value of 0.
    const char* argv[6] = {"DIFF_File", "-e", "-s", source, target, patch};
    return ks::net::XDelta_Main(6, argv) == 0;
}

bool Run_PatchJob(int32_t kind, const std::string& data1, const std::string& data2,
                  KS_PatchList* list, int32_t& subResult)
{
    // Kinds 1, 4 and 5 return true. For 1, subResult 1 means merged; for 4 and 5, it means a step
    // ran and 0 means the walk ended or there is no list. Any other kind returns false and leaves
    // subResult unchanged.
    switch (kind) {
    case 1:
        subResult = KS_PatchList::XDelta_MERGE_File(data1.c_str(), data2.c_str()) ? 1 : 0;
        return true;
    case 4:
        subResult = list && list->Check_Current_CRC_Next() ? 1 : 0;
        return true;
    case 5:
        subResult = list && list->Check_Current_Size_Next() ? 1 : 0;
        return true;
    default:
        return false;
    }
}

}  // namespace ks::file
