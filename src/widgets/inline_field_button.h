#pragma once

#include <QObject>

class QAbstractButton;
class QLineEdit;

namespace erp {

// Keeps a small button (a password field's eye) inside the right end of a
// line edit, vertically centred, with the text kept clear of it. The helper
// belongs to the field.
class InlineFieldButton : public QObject {
    Q_OBJECT

public:
    static void place(QLineEdit *field, QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    InlineFieldButton(QLineEdit *field, QAbstractButton *button);
    void layOut();

    QLineEdit *m_field;
    QAbstractButton *m_button;
};

} // namespace erp
