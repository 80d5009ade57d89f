// Reference-counted JSON documents shared by file name (the string tables), and the process-wide
// map that holds them.
#pragma once
#include <cstdint>

#include "file/KS_Json.h"

namespace ks::ui {

class KS_JsonRef : public ks::file::KS_Json {
public:
    // The document of that name gets one more reference, or is read and entered with one.
    // False (nothing entered) when the file cannot be read or parsed.
    static bool LoadRef(const char* name);
    // One reference of that name given back; the last one removes the document from the map,
    // clears the current string table when it is this document, and destroys it.
    static void ReleaseRef(const char* name);
    // The document entered under that name (byte order), or null.
    static KS_JsonRef* Find(const char* name);
    // Documents in the map.
    static int32_t Count();

    int32_t m_RefCount = 0;
};

}  // namespace ks::ui
