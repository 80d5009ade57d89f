// The engine object that pooled classes derive from.
#pragma once
#include "base/K_ObjectBase.h"

namespace ks::base {

class K_Object : public K_ObjectBase {
public:
    K_Object();
    ~K_Object() override;
    void Reset() override;
};

}  // namespace ks::base
