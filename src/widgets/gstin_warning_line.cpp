/*
 * Checks the field's text on each change and shows the label only while there is a warning.
 */
#include "widgets/gstin_warning_line.h"

#include "models/gst/gstin_check.h"
#include "widgets/theme_palette.h"

#include <QLineEdit>

namespace erp {

GstinWarningLine::GstinWarningLine(QLineEdit *field, const QString &objectName, QWidget *parent) : QLabel(parent)
{
    setObjectName(objectName);
    setWordWrap(true);
    setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    connect(field, &QLineEdit::textChanged, this, [this](const QString &text) { follow(text); });
    // textChanged reports later changes only, so text already in the field is checked here.
    follow(field->text());
}

void GstinWarningLine::follow(const QString &text)
{
    // Tabs become spaces, then all spaces go: "27 AB" is checked as "27AB".
    const QString warning = GstinCheck::warning(text.simplified().remove(QLatin1Char(' ')));
    setText(warning);
    setVisible(!warning.isEmpty());
}

} // namespace erp
