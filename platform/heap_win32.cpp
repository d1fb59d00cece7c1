#include "platform/heap.h"

// The system's heap does both by itself.

namespace platform {

void share_one_heap() {}

void trim_heap() {}

}  // namespace platform
