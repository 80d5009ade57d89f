// Placeholder until the logger proper lands: reports go nowhere.
#include "base/Logger.h"

namespace ks::base {

void Logger::Report(const char*, const char*, const char*, ...) {}

}  // namespace ks::base
