/*
 * Turns palette colours into a style sheet and a matching icon at the moment of the call, so a
 * button keeps those colours until it is styled again.
 */
#include "widgets/filled_button.h"

#include "widgets/material_icons.h"

#include <QPushButton>

namespace erp {

void FilledButton::apply(QPushButton *button, ThemeColor background, const QString &iconName)
{
    button->setStyleSheet(styleSheet(background));
    if (!iconName.isEmpty())
        setIcon(button, iconName);
}

QString FilledButton::styleSheet(ThemeColor background, const QString &selector)
{
    // Without focus each side has 16px of padding; with it, 2px of border and 14px of padding make
    // the same 16px, and 2 + 6 = 8 above and below. The states are appended to the selector, so in
    // a comma-separated list only the last entry would get them.
    return QStringLiteral("%1 { background: %2; color: %3; font-weight: bold; border: none; "
                          "border-radius: 6px; padding: 8px 16px; }"
                          // The focus ring takes its room from the padding, so the
                          // text keeps the width the size hint measured.
                          "%1:focus { border: 2px solid %4; padding: 6px 14px; }"
                          "%1:disabled { background: %5; }")
        .arg(selector, ThemePalette::css(background), ThemePalette::css(ThemeColor::OnPrimary),
             ThemePalette::css(ThemeColor::PrimaryDark), ThemePalette::css(ThemeColor::TextMuted));
}

void FilledButton::setIcon(QPushButton *button, const QString &iconName)
{
    // Read first and put back last, so the label survives whatever setButtonIcon() does with it.
    const QString text = button->text();
    MaterialIcons::setButtonIcon(button, iconName, ThemePalette::color(ThemeColor::OnPrimary), text);
    button->setText(text);
}

} // namespace erp
