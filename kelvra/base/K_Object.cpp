// Engine object.
#include "base/K_Object.h"

namespace ks::base {

K_Object::K_Object() {}

K_Object::~K_Object() {}

void K_Object::Reset() {}

}  // namespace ks::base
