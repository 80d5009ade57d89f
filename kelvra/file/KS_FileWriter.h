// Pooled whole-file writer: gathers a file in memory and writes it on close.
#pragma once

#include "base/K_Object.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace ks::file {

class KS_FileWriter : public ks::base::K_Object {
public:
    KS_FileWriter();
    ~KS_FileWriter() override;

    // Giving a writer back to its pool closes it, so its file is written then.
    void Reset() override;

    virtual void Write(const void* data, int32_t count);
    // The close: optional backup, then the whole buffer replaces the target.
    // True only when the target now holds the gathered bytes.
    virtual bool MakeBackup();
    // Moves the write position; refused when negative or without a buffer.
    // Moving past the bytes written so far fills the gap with zeros.
    virtual bool SetPos(int32_t position);
    virtual int32_t GetPos();
    virtual void WriteBinaryString(const char* text);
    virtual void WriteString(const char* text);

    // For an idle writer: no stream, no buffer, position 0, text mode off. Auto-backup stays.
    void Init();
    bool Create(const char* path);
    void SetTextMode(bool flag) { m_TextMode = flag; }
    void SetAutobackup(bool flag) { m_AutoBackup = flag; }

    void Write_Char(const char* text);
    void Write_Int(int32_t value);
    void Write_float(float value);

    bool ResizeBufferIfNeeded(int32_t count);
    bool Set_Zip();

    bool DirectFileOpen(const char* path);
    bool DirectFileWrite(const void* data, int32_t count);
    bool DirectFileClose();

    const std::string& GetPath() const { return m_Path; }
    // The direct stream, for callers that fwrite to it themselves; they close
    // it with DirectFileClose, never fclose, so the field cannot dangle.
    FILE* GetDirectFile() const { return m_DirectFile; }
    const uint8_t* GetBuffer() const { return m_pBuffer; }
    int32_t GetCapacity() const { return m_Capacity; }
    bool GetTextMode() const { return m_TextMode; }
    bool GetAutobackup() const { return m_AutoBackup; }

    // Formats the backup name of `path` for the given local time; false when
    // it does not fit the 1,024-byte name buffer.
    static bool FormatBackupName(std::string& out, const std::string& path, int year, int month,
                                 int day, int hour, int minute, int second);

protected:
    friend class KS_FileWriterManager;

    // What Init clears, whatever the writer holds.
    void ClearWriteState();
    // Back to the state the pool hands out: as ClearWriteState, and auto-backup off too, so
    // that one user's backups do not follow the writer to the next.
    void ClearForUse();
    void FreeBuffer();
    void CloseDirectFile();

    std::string m_Path;
    FILE* m_DirectFile = nullptr;
    bool m_TextMode = false;
    bool m_AutoBackup = false;
    uint8_t* m_pBuffer = nullptr;
    int32_t m_Used = 0;
    int32_t m_Capacity = 0;
    // Bytes of the buffer that hold data written or zero-filled; a later
    // SetPos past them must not expose stale memory.
    int32_t m_Filled = 0;
};

} // namespace ks::file
