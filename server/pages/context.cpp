#include "pages/context.h"

#include <chrono>

namespace velmora {

std::int64_t Context::now() const
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() + clock_offset.load();
}

}  // namespace velmora
