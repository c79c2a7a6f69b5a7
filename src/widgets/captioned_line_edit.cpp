/*
 * Creates a styled label and a line edit under one parent and appends them to the caller's column,
 * label first; the parent owns both, and the object name lets the edit be found later.
 */
#include "widgets/captioned_line_edit.h"

#include "widgets/theme_palette.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace erp {

QLineEdit *CaptionedLineEdit::add(const QString &caption, const QString &name, QWidget *parent, QBoxLayout *column,
                                  QLabel **captionOut)
{
    auto *label = new QLabel(caption, parent);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    column->addWidget(label);
    column->addWidget(edit);
    if (captionOut)
        *captionOut = label;
    return edit;
}

} // namespace erp
