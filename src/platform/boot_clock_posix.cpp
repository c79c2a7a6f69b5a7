/*
 * Reads the time since boot on systems other than Windows.
 */
#include "platform/boot_clock.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <time.h>

namespace erp {

std::chrono::microseconds BootClock::now()
{
    timespec reading{};
#ifdef CLOCK_BOOTTIME
    // A kernel may refuse a clock the headers define; the fallback keeps time moving, though on
    // Linux it leaves out sleep.
    if (clock_gettime(CLOCK_BOOTTIME, &reading) != 0)
        clock_gettime(CLOCK_MONOTONIC, &reading);
#else
    clock_gettime(CLOCK_MONOTONIC, &reading);
#endif
    return std::chrono::seconds(reading.tv_sec) +
           std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(reading.tv_nsec));
}

} // namespace erp

#endif
