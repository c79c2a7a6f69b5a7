#include "platform/boot_clock.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <windows.h>

namespace erp {

std::chrono::microseconds BootClock::now()
{
    // Interrupt time in 100 ns units; it includes time spent asleep.
    ULONGLONG units = 0;
    QueryInterruptTime(&units);
    return std::chrono::microseconds(static_cast<long long>(units / 10));
}

} // namespace erp

#endif
