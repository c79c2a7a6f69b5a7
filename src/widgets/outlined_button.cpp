/*
 * Outlines a button through its style sheet and tints an optional icon to match.
 */
#include "widgets/outlined_button.h"

#include "widgets/material_icons.h"

#include <QPushButton>

namespace erp {

void OutlinedButton::apply(QPushButton *button, const QString &iconName, ThemeColor outline)
{
    button->setStyleSheet(ThemePalette::outlinedButtonRule(QStringLiteral("QPushButton"), outline));
    if (!iconName.isEmpty()) {
        const QString text = button->text();
        MaterialIcons::setButtonIcon(button, iconName, ThemePalette::color(outline), text);
        // Keeps the caption beside the icon, whatever setButtonIcon did to it.
        button->setText(text);
    }
}

} // namespace erp
