#pragma once

#include <chrono>

namespace erp {

// A stopwatch source that keeps counting while the computer sleeps, so the
// real time that has passed since a reading includes any suspend, and never
// goes back when the wall clock is set.
class BootClock {
public:
    // Time since an arbitrary fixed start (the boot), in microseconds.
    static std::chrono::microseconds now();
};

} // namespace erp
