// File writer that stages small appends in a block of its own before they
// reach the write buffer; the HTTP requester keeps its download stream in one.
#pragma once

#include "file/KS_FileWriter.h"

namespace ks::file {

class KS_BufferedFileWriter : public KS_FileWriter {
public:
    // Takes over `staging` (a K_MemoryManager block of `capacity` bytes, may be null).
    explicit KS_BufferedFileWriter(uint8_t* staging = nullptr, int32_t capacity = 0);
    // Closes once more (a no-op after the first close), closes an open direct
    // stream and frees the staging block.
    ~KS_BufferedFileWriter() override;

    void Write(const void* data, int32_t count) override;
    // Runs once: staged bytes go to the write buffer, then the plain close.
    bool MakeBackup() override;
    bool SetPos(int32_t position) override;
    int32_t GetPos() override;
    void WriteBinaryString(const char* text) override;

    int32_t GetStagedCount() const { return m_StageCount; }
    int32_t GetStageCapacity() const { return m_StageCapacity; }
    bool IsClosed() const { return m_Closed; }

private:
    void FlushStage();
    void FreeStage();

    uint8_t* m_Stage;
    int32_t m_StageCount = 0;
    int32_t m_StageCapacity;
    bool m_Closed = false;
};

} // namespace ks::file
