// The platform's version API base address of each server type, set at configure time
// (KELVRA_VERSION_API_<TYPE>); the installer's scripts join the API path to it.
#pragma once
#include <cstdint>

namespace ks::net {

enum ServerType : int32_t {
    SERVER_TYPE_ALPHA = 1,
    SERVER_TYPE_BETA = 2,
    SERVER_TYPE_QA = 3,
    SERVER_TYPE_CBT = 4,
    SERVER_TYPE_LIVE = 5,
};

// The configured address ("https://...", ending in "/"), or the empty text when the build
// set none for the type or the type is unknown.
const char* VersionApiAddress(int32_t serverType);

}  // namespace ks::net
