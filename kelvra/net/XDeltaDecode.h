// Patch application through the delta kit's stream interface.
#pragma once

#include <string>

namespace ks::net {

// Applies patch to source (null: a patch that needs none) into output, which is created, or
// emptied, when the patch gives its first bytes. The source is only ever the one given, never
// a name from the patch. False with the kit's message, or the file that failed, in message;
// a partial output may be left for the caller to remove.
bool XDelta_DecodeStream(const char* source, const char* patch, const char* output, std::string& message);

}  // namespace ks::net
