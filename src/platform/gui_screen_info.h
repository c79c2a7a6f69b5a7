#pragma once

#include "platform/screen_info.h"

namespace erp {

// ScreenInfo from Qt's own view of the monitors.
class GuiScreenInfo : public ScreenInfo {
public:
    Display primaryDisplay() const override;
    QList<Display> allDisplays() const override;
    QPoint cursorPosition() const override;
};

} // namespace erp
