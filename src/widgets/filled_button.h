#pragma once

#include "widgets/theme_palette.h"

#include <QString>

class QPushButton;

namespace erp {

// A button filled with a colour of the palette, its text and icon in the
// colour that reads on it (a white icon on the platform's grey button would
// all but vanish).
class FilledButton {
public:
    // Styles `button`; with an icon name it also gets that icon, drawn in the
    // text's colour.
    static void apply(QPushButton *button, ThemeColor background, const QString &iconName = QString());
    // The sheet apply() gives, for the buttons `selector` picks: set once on
    // a container of many such buttons, each then needs only setIcon().
    static QString styleSheet(ThemeColor background, const QString &selector = QStringLiteral("QPushButton"));
    // The icon apply() draws, in the text's colour on the fill.
    static void setIcon(QPushButton *button, const QString &iconName);
};

} // namespace erp
