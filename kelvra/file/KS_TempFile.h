// A file written through a handle of its own, which, once the file is complete, can also rename
// it over its target, so a download's temporary file is never opened again to be moved.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace ks::file {

class KS_TempFile {
public:
    KS_TempFile() = default;
    ~KS_TempFile() { Close(); }
    KS_TempFile(const KS_TempFile&) = delete;
    KS_TempFile& operator=(const KS_TempFile&) = delete;

    // Creates path, or empties it when it exists, for writing ('/' read as '\'). False when it
    // cannot be opened or a file is open already.
    bool Open(const std::string& path);
    static constexpr int32_t kBesideNames = 16;

    // Opens a file in target's folder for writing, the first of target + "_tmp", "_tmp1",
    // "_tmp2" ... (`names` names) that serves: without `reuse` only a name no file has; with it
    // also an existing file, emptied, passing over names that cannot be opened (a folder, a
    // locked file). False when none serves or a file is open already.
    bool OpenBeside(const std::string& target, bool reuse = false, int32_t names = kBesideNames);
    // The name the last file was opened under, also after it was closed.
    const std::string& GetPath() const { return m_Path; }
    bool IsOpen() const { return m_Handle != nullptr; }
    // False unless every byte was written.
    bool Write(const void* data, size_t count);
    // The open file takes target's name, replacing a file of that name; it stays open. False,
    // both files as they were, when the rename fails.
    bool ReplaceTarget(const std::string& target);
    // False when nothing was open or the close failed.
    bool Close();
    // Deletes the open file, under the name it has now, and closes it. False when nothing was
    // open or the file could not be deleted (it is closed all the same).
    bool Discard();

private:
    bool OpenAs(const std::string& path, unsigned long disposition);

    void* m_Handle = nullptr;
    std::string m_Path;
};

}  // namespace ks::file
