/*
 * Reads the current local date and time from the system clock.
 */
#include "app/clock.h"

namespace app {

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

}  // namespace app
