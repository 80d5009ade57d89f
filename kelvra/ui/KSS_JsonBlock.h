// One block of a scene file being written: a named branch under the document's current branch,
// current while the block is open. Node, mesh and unit blocks are all written through it.
#pragma once
#include <cstdint>

namespace ks::file {
class KS_Json;
struct KSS_Branch;
}  // namespace ks::file

namespace ks::ui {

struct KSS_JsonBlock {
    // Remembers the current branch, then makes the child branch `name` of it current (created
    // when absent). A null document opens nothing and every write is ignored.
    KSS_JsonBlock(ks::file::KS_Json* json, const char* name);
    // Makes the remembered branch current again.
    ~KSS_JsonBlock();
    KSS_JsonBlock(const KSS_JsonBlock&) = delete;
    KSS_JsonBlock& operator=(const KSS_JsonBlock&) = delete;

    bool IsOpen() const { return m_Branch != nullptr; }

    // Members in the engine's value types: "%d" (1), "%f" (3), text (5), "true"/"false" (0).
    void Int(const char* key, int32_t value);
    void Float(const char* key, float value);
    void Text(const char* key, const char* value);
    void Bool(const char* key, bool value);

    ks::file::KS_Json* m_Json;
    ks::file::KSS_Branch* m_Previous;
    ks::file::KSS_Branch* m_Branch;
};

}  // namespace ks::ui
