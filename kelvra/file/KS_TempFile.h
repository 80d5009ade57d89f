// A file written through a handle of its own, which, once the file is complete, can also rename
// it over its target, so a download's temporary file is never opened again to be moved.
#pragma once
#include <cstddef>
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
    // Creates a new file in target's folder, named after it, for writing; an existing file is
    // never taken. False when none can be made or a file is open already.
    bool OpenBeside(const std::string& target);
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
