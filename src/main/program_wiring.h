#pragma once

#include "main/brivane_zuri_app.h"

namespace erp {

// What the program puts into the root object: the automatic sync cycle with
// every download and return store registered, and the real pages after the
// sign-in. The entry point and the whole-program tests build the same
// application from here.
class ProgramWiring {
public:
    static BrivaneZuriApp::SyncFactory syncFactory();
    // The dashboard and the company setup page.
    static void usePages(BrivaneZuriApp &app);
};

} // namespace erp
