#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace erp {

// A line edit under its grey caption, both added to a form's column; the
// caption also names the field to screen readers.
class CaptionedLineEdit {
public:
    // `captionOut`, when given, receives the caption (a form that rewords it).
    static QLineEdit *add(const QString &caption, const QString &name, QWidget *parent, QBoxLayout *column,
                          QLabel **captionOut = nullptr);
};

} // namespace erp
