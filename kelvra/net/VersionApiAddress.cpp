// Version API base addresses from the build settings.
#include "net/VersionApiAddress.h"

namespace ks::net {

const char* VersionApiAddress(int32_t serverType)
{
    // Unknown types return an empty string, never null, so callers can always append a path to the
    // result.
    switch (serverType) {
    case SERVER_TYPE_ALPHA:
        return KELVRA_VERSION_API_ALPHA;
    case SERVER_TYPE_BETA:
        return KELVRA_VERSION_API_BETA;
    case SERVER_TYPE_QA:
        return KELVRA_VERSION_API_QA;
    case SERVER_TYPE_CBT:
        return KELVRA_VERSION_API_CBT;
    case SERVER_TYPE_LIVE:
        return KELVRA_VERSION_API_LIVE;
    default:
        return "";
    }
}

}  // namespace ks::net
