#pragma once

#include "widgets/theme_palette.h"

#include <QString>

class QPushButton;

namespace erp {

// The secondary button beside a filled one: outlined in a colour of the
// palette, never the platform's plain grey button.
class OutlinedButton {
public:
    // Styles `button`; with an icon name it also gets that icon in the
    // outline's colour.
    static void apply(QPushButton *button, const QString &iconName = QString(),
                      ThemeColor outline = ThemeColor::Primary);
};

} // namespace erp
