// Character tree that maps path prefixes to packs; the longest registered prefix wins.
#pragma once
#include <cstdint>
#include <vector>

namespace ks::file {

struct KSS_PackInfo;

class KS_PrefixTable {
public:
    KS_PrefixTable();
    ~KS_PrefixTable();
    KS_PrefixTable(const KS_PrefixTable&) = delete;
    KS_PrefixTable& operator=(const KS_PrefixTable&) = delete;

    // Every insertion and search step reads 'from' as 'to' ('\' as '/').
    void SetAlias(char from, char to);

    // An identical prefix gets the new value.
    void Insert(const char* prefix, KSS_PackInfo* value);
    // Value of the longest registered prefix of the path; matching is byte for
    // byte (only the alias applies), so letter case counts. Null when none.
    KSS_PackInfo* Find(const char* path) const;
    // Points every prefix that names 'from' at 'to'.
    void ReplaceValue(const KSS_PackInfo* from, KSS_PackInfo* to);

    void Clear();

private:
    struct Node {
        char ch = 0;
        bool terminal = false;
        KSS_PackInfo* value = nullptr;
        std::vector<Node*> children;  // in insertion order
    };

    static void DeleteChildren(Node* node);
    char Map(char c) const { return m_Alias[static_cast<uint8_t>(c)]; }

    Node m_Root;
    char m_Alias[256];
};

}  // namespace ks::file
