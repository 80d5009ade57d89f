// File writer that stages small appends before they reach the write buffer.
#include "file/KS_BufferedFileWriter.h"

#include "base/K_MemoryManager.h"
#include "base/Logger.h"

#include <algorithm>
#include <cstring>

namespace ks::file {

using ks::base::K_MemoryManager;
using ks::base::Logger;

namespace {
// Staged bytes move on to the write buffer once more than this many wait.
constexpr int32_t kStageFlushAbove = 199999;
} // namespace

// A null staging block forces capacity 0 whatever is passed, and a negative capacity becomes 0, so
// the first Write has to grow the stage.
KS_BufferedFileWriter::KS_BufferedFileWriter(uint8_t* staging, int32_t capacity)
    : m_Stage(staging), m_StageCapacity(staging ? std::max(capacity, 0) : 0)
{
}

KS_BufferedFileWriter::~KS_BufferedFileWriter()
{
    // The base destructor cannot reach this class's close any more.
    MakeBackup();
    // MakeBackup returns at once when already closed, so after an explicit close only the direct
    // stream is closed and the already freed stage is reset.
    CloseDirectFile();
    FreeStage();
}

void KS_BufferedFileWriter::Write(const void* data, int32_t count)
{
    if (!data || count <= 0)
        return;
    // The sum is 64-bit so that a count near INT32_MAX cannot overflow the comparison.
    const int64_t need = int64_t(m_StageCount) + count;
    if (need > m_StageCapacity) {
        // Doubling, or exactly the need when larger: capacity 100 with 30 staged and 200 arriving
        // needs 230, above 200, so the stage grows to 230.
        const int64_t size = std::max(int64_t(m_StageCapacity) * 2, need);
        uint8_t* grown = size <= INT32_MAX
                             ? K_MemoryManager::GetInstance()->Realloc(m_Stage, uint32_t(size))
                             : nullptr;
        // On failure the incoming bytes are dropped; m_Stage, its capacity and the staged bytes
        // stay as they were.
        if (!grown) {
            Logger::Report(nullptr, "ks::file::KS_BufferedFileWriter::Write",
                           "# ResizeBufferIfNeeded False");
            return;
        }
        m_Stage = grown;
        m_StageCapacity = int32_t(size);
    }
    memcpy(m_Stage + m_StageCount, data, size_t(count));
    m_StageCount += count;
    // Once more than 199999 bytes wait, all of them go to the base Write in one call and staging
    // restarts at zero, keeping the block.
    if (m_StageCount > kStageFlushAbove)
        FlushStage();
}

void KS_BufferedFileWriter::WriteBinaryString(const char* text)
{
    if (!text)
        return;
    Write(text, int32_t(strlen(text)));
    const char nul = 0;
    // The terminator is a separate one-byte write: a null text writes nothing, an empty text
    // writes just the NUL.
    Write(&nul, 1);
}

bool KS_BufferedFileWriter::SetPos(int32_t)
{
    Logger::Report(nullptr, "ks::file::KS_BufferedFileWriter::SetPos",
                   "Cannot change writing position with buffered file writer");
    return false;
}

int32_t KS_BufferedFileWriter::GetPos()
{
    Logger::Report(nullptr, "ks::file::KS_BufferedFileWriter::GetPos",
                   "Cannot get writing position with buffered file writer");
    return 0;
}

// Staged bytes reach the base before the stage is freed and the base closes, so nothing staged is
// lost; m_Closed is set even when the base close fails, so a second call returns false without
// retrying.
bool KS_BufferedFileWriter::MakeBackup()
{
    if (m_Closed)
        return false;
    FlushStage();
    FreeStage();
    const bool written = KS_FileWriter::MakeBackup();
    m_Closed = true;
    return written;
}

void KS_BufferedFileWriter::FlushStage()
{
    if (m_StageCount > 0)
        KS_FileWriter::Write(m_Stage, m_StageCount);
    m_StageCount = 0;
}

void KS_BufferedFileWriter::FreeStage()
{
    if (m_Stage)
        K_MemoryManager::GetInstance()->Free(m_Stage);
    m_Stage = nullptr;
    m_StageCapacity = 0;
    m_StageCount = 0;
}

} // namespace ks::file
