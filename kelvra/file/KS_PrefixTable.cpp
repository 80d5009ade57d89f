// Prefix tree of the pack system.
#include "file/KS_PrefixTable.h"

namespace ks::file {

KS_PrefixTable::KS_PrefixTable()
{
    // Each byte maps to itself until SetAlias changes it.
    for (int i = 0; i < 256; ++i)
        m_Alias[i] = static_cast<char>(i);
}

KS_PrefixTable::~KS_PrefixTable() { Clear(); }

void KS_PrefixTable::SetAlias(char from, char to) { m_Alias[static_cast<uint8_t>(from)] = to; }

void KS_PrefixTable::Insert(const char* prefix, KSS_PackInfo* value)
{
    if (!prefix)
        return;
    Node* node = &m_Root;
    for (const char* p = prefix; *p; ++p) {
        // The mapped byte is stored, so a prefix given with '\' and one with '/' share nodes once
        // the alias is set.
        const char c = Map(*p);
        Node* next = nullptr;
        for (Node* child : node->children)
            if (child->ch == c) {
                next = child;
                break;
            }
        if (!next) {
            next = new Node;
            next->ch = c;
            node->children.push_back(next);
        }
        node = next;
    }
    // An empty prefix marks the root, which Find never reports, since it only checks nodes it has
    // stepped into.
    node->terminal = true;
    node->value = value;
}

KSS_PackInfo* KS_PrefixTable::Find(const char* path) const
{
    if (!path || !*path)
        return nullptr;
    const Node* node = &m_Root;
    const Node* found = nullptr;
    for (const char* p = path; *p; ++p) {
        const char c = Map(*p);
        const Node* next = nullptr;
        for (const Node* child : node->children)
            if (child->ch == c) {
                next = child;
                break;
            }
        // The walk stops at the first byte with no child; the deepest terminal passed so far is
        // kept.
        if (!next)
            break;
        node = next;
        // Example: with "data/" and "data/ui/" registered, "data/ui/a.png" finds the second and
        // "data/u.png" the first; a registered "dat" would also match "data.pck".
        if (node->terminal)
            found = node;
    }
    return found ? found->value : nullptr;
}

void KS_PrefixTable::ReplaceValue(const KSS_PackInfo* from, KSS_PackInfo* to)
{
    if (!from)
        return;
    std::vector<Node*> stack{&m_Root};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        if (node->value == from)
            node->value = to;
        // Every node is visited, since several prefixes can name one record.
        stack.insert(stack.end(), node->children.begin(), node->children.end());
    }
}

void KS_PrefixTable::DeleteChildren(Node* node)
{
    // Iterative, so a long prefix cannot exhaust the stack.
    std::vector<Node*> stack(node->children.begin(), node->children.end());
    // The root is a member, not heap-allocated, so only its descendants are deleted.
    node->children.clear();
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        stack.insert(stack.end(), n->children.begin(), n->children.end());
        delete n;
    }
}

void KS_PrefixTable::Clear()
{
    DeleteChildren(&m_Root);
    m_Root.terminal = false;
    m_Root.value = nullptr;
}

}  // namespace ks::file
