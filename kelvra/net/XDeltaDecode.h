// Patch application through the delta kit's stream interface.
#pragma once

#include <string>

namespace ks::net {

// Applies patch to source (null: a patch that needs none) into a new file beside output, which
// replaces output once the whole patch is applied. The source is only ever the one given, never
// a name from the patch. False with the kit's message, or the file that failed, in message;
// output is then as it was and the new file gone.
bool XDelta_DecodeStream(const char* source, const char* patch, const char* output, std::string& message);

}  // namespace ks::net
