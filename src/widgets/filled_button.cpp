#include "widgets/filled_button.h"

#include "widgets/material_icons.h"

#include <QPushButton>

namespace erp {

void FilledButton::apply(QPushButton *button, ThemeColor background, const QString &iconName)
{
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; font-weight: bold; border: none; "
                                         "border-radius: 6px; padding: 8px 16px; }"
                                         "QPushButton:focus { border: 2px solid %3; }"
                                         "QPushButton:disabled { background: %4; }")
                              .arg(ThemePalette::css(background), ThemePalette::css(ThemeColor::OnPrimary),
                                   ThemePalette::css(ThemeColor::PrimaryDark),
                                   ThemePalette::css(ThemeColor::TextMuted)));
    if (!iconName.isEmpty()) {
        const QString text = button->text();
        MaterialIcons::setButtonIcon(button, iconName, ThemePalette::color(ThemeColor::OnPrimary), text);
        button->setText(text);
    }
}

} // namespace erp
