#pragma once

#include <QLabel>

class QLineEdit;

namespace erp {

// The line under a GSTIN field that says when the typed GSTIN's check
// character is wrong. It only warns: the form still saves such a GSTIN.
// Hidden while the field is blank, not yet 15 characters, or right.
class GstinWarningLine : public QLabel {
public:
    GstinWarningLine(QLineEdit *field, const QString &objectName, QWidget *parent);

private:
    void follow(const QString &text);
};

} // namespace erp
