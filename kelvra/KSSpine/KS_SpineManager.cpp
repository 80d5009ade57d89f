// Skeleton instance free list.
#include "KSSpine/KS_SpineManager.h"

#include "KSSpine/KS_SpineInstance.h"

// Give hands the instance to Recycle; a later Take may return that same object.
KS_SpineInstance* KS_SpineManager::Take() { return TakeFree<KS_SpineInstance>(); }

void KS_SpineManager::Give(KS_SpineInstance* instance) { Recycle(instance); }
