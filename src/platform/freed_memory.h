#pragma once

namespace erp {

// Memory the program has freed but the C library still holds for later use:
// after a screen with many rows is closed, much of it lies between blocks
// still in use, where the library never gives it back by itself.
class FreedMemory {
public:
    // Hands what is free back to the operating system (a few milliseconds);
    // nothing where the library keeps no such memory.
    static void giveBack();
};

} // namespace erp
