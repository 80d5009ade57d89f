// The request header lines of one requester.
#pragma once
#include <string>
#include <vector>

namespace ks::net {

class KS_HttpHeader {
public:
    virtual ~KS_HttpHeader() {}
    virtual void Clear() { m_Lines.clear(); }

    // A new list in K_MemoryManager memory; null when memory runs out. Free with Delete.
    static KS_HttpHeader* New();
    static void Delete(KS_HttpHeader* header);

    std::vector<std::string> m_Lines;
};

}  // namespace ks::net
