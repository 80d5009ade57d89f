// The children a Choice unit picks ("Child Choice" c, "Child Choice End" e, 1-based): c and then
// e (unless 0) when e < c, else c to e; none when e lies past the list. The visitor gets each
// number and checks it against the list as it stands then.
#pragma once
#include <cstdint>

namespace ks::ui {

template <class Visit>
void ForChosen(int32_t c, int32_t e, int32_t count, Visit visit)
{
    if (e < c) {
        visit(c);
        if (e != 0)
            visit(e);
        return;
    }
    if (e > count)
        return;
    // Numbers below 1 name no child.
    for (int32_t n = c > 1 ? c : 1; n <= e; ++n)
        visit(n);
}

}  // namespace ks::ui
