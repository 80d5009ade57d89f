// The process-wide load directory: a prefix that the UI puts in front of the scene, event and
// texture-item file names it loads, and the flag that says it is in use.
#pragma once

namespace ks::ui {

// With a text: the directory becomes the text, with "/" added unless it ends in "/" or "\", and
// is in use. Null empties it and clears the flag.
void Set_Load_Dir(const char* directory);
// The prefix ("" when not in use).
const char* Get_Load_Dir();
bool Is_Load_Dir();

}  // namespace ks::ui
