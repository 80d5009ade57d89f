// The delta kit (xdelta3) run in-process on VCDIFF (RFC 3284) patches: applied through its
// decoder's stream interface, made through its command-line entry:
//   name -d [-f] [-s source] patch output     apply a patch
//   name -e [-f] [-s source] target patch     make a patch
// Returns 0 on success, as a tool's exit status. Other forms are refused. The result is written
// to a new file beside the output and replaces it only on success: a failure leaves the output
// as it was. Without -f an existing output is refused, as is an output that is one of the
// inputs under any name. A patch is checked against the window and size bounds before the kit
// reads it. Calls run one at a time.
#pragma once

namespace ks::net {

int XDelta_Main(int argc, const char* const argv[]);

// Applies patch to source into output (the apply vector of the kit entry). False when any
// of the three is null or empty, or the entry fails.
bool XDelta_Decode_File(const char* source, const char* patch, const char* output);

}  // namespace ks::net
