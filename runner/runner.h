#pragma once

namespace erp {

// The program the user starts: one instance per user, the main window, the
// application library from the "data" folder beside the program, and the
// event loop until the window is destroyed.
class Runner {
public:
    // Expects the QApplication to exist; returns the exit code.
    static int run(int argc, char **argv);
};

} // namespace erp
