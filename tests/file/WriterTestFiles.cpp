// Whole-file and folder helpers for the writer tests.
#include "WriterTestFiles.h"

#include <windows.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace writer_test {

// RemoveTree never throws: every filesystem call reports through ec, so a missing path, an entry
// it cannot change or a tree it cannot remove simply leaves things as they are.
void RemoveTree(const std::string& path)
{
    std::error_code ec;
    // Read-only fixtures must be writable again before they can go.
    if (fs::exists(path, ec))
        for (const auto& entry : fs::recursive_directory_iterator(path, ec))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    // remove_all deletes the path and everything below it; any failure only lands in ec.
    fs::remove_all(path, ec);
}

bool MakeFolder(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    // Success is judged by a folder being there afterwards, so a folder that already existed also
    // gives true.
    return fs::is_directory(path, ec);
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

bool ReadAll(const std::string& path, Bytes& out)
{
    // out is cleared first, so it is empty when the file cannot be opened.
    out.clear();
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t chunk[4096];
    size_t n;
    // Reads in 4096-byte chunks and stops once fread yields nothing, at end of file.
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    fclose(f);
    return true;
}

std::string ReadText(const std::string& path)
{
    Bytes bytes;
    // The result of ReadAll is not looked at; a file that cannot be opened reads as an empty
    // string.
    ReadAll(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

bool WriteAll(const std::string& path, const Bytes& data)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose runs even after a short write, and a failing close also makes the result false.
    return fclose(f) == 0 && ok;
}

bool WriteText(const std::string& path, const std::string& text)
{
    return WriteAll(path, ToBytes(text));
}

std::vector<std::string> List(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    return names;
}

Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

bool InflateContainer(const Bytes& data, Bytes& out)
{
    // An MKZ container is the bytes 'M', 'K', 'Z', 0, then the inflated size as a 32-bit
    // little-endian number, then a zlib stream; for example, bytes 00 10 00 00 at offsets 4 to 7
    // announce 4096 bytes.
    if (data.size() < 8 || data[0] != 'M' || data[1] != 'K' || data[2] != 'Z' || data[3] != 0)
        return false;
    const uLongf announced = uLongf(data[4]) | uLongf(data[5]) << 8 | uLongf(data[6]) << 16 |
                             uLongf(data[7]) << 24;
    // out is sized to the announced length before inflating; uncompress sets size to what it
    // produced, and fewer bytes than announced gives false.
    out.assign(announced, 0);
    uLongf size = announced;
    if (uncompress(out.data(), &size, data.data() + 8, uLong(data.size() - 8)) != Z_OK)
        return false;
    return size == announced;
}

std::string ExeFolder()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path, n);
    const size_t cut = text.find_last_of("\\/");
    // Cuts at the last backslash or slash to drop the executable's name; with no separator the
    // result is empty.
    return cut == std::string::npos ? std::string() : text.substr(0, cut);
}

} // namespace writer_test
