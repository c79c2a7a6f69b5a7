#pragma once

#include <QString>

class QLabel;
class QLayout;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace erp {

// Pieces the accounts entry pages share: a caption above a field, the red
// check message under it, the centred card of limited width the form stands in.
class AccountFormParts {
public:
    // A column holding the caption, the field and, when given, its check line.
    static QWidget *captioned(const QString &caption, QWidget *field, QLabel *error = nullptr);
    // A hidden red line for a field's check message, named `objectName`.
    static QLabel *errorLine(const QString &objectName, QWidget *parent);
    static void showError(QLabel *line, const QString &text);
    // A card centred in `column`, at most `maxWidth` wide; answers its layout.
    static QVBoxLayout *centredCard(QVBoxLayout *column, int maxWidth);
    // A field that reads a decimal amount, with the "₹ " prefix.
    static QLineEdit *amountField(const QString &objectName, QWidget *parent);
};

} // namespace erp
