#pragma once

#include <QString>

namespace erp {

// How the desktop knows the program: the name of its desktop entry, so task
// bars group its windows under the menu entry, and its icon on every window.
class DesktopIdentity {
public:
    // "brivane-zuri-erp": the desktop entry, the icon of the hicolor theme
    // and the command share it.
    static QString name();
    // Sets both on the running application; call after it is constructed.
    // The icon theme's copy is used where installed, else the built-in one.
    static void apply();
};

} // namespace erp
