#pragma once

#include "main/brivane_zuri_app.h"

namespace erp {

// What the program puts into the root object before it starts: the
// automatic sync cycle with its download and return stores, and the pages
// after the sign-in. The entry point and whole-program tests share it.
class ApplicationSetup {
public:
    // The automatic sync cycle on the one DatabaseHelper.
    static BrivaneZuriApp::SyncFactory automaticSync();
    // The dashboard, the company setup page and the screens behind every
    // navigation target.
    static void installPages(BrivaneZuriApp &app);
};

} // namespace erp
