#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace erp {

// Keys a whole form answers. Enter that no control of the form used (a line
// edit hands it on once it has emitted returnPressed; a suggestion list that
// picks keeps it; a text box takes it as a new line) saves the form.
class FormKeys : public QObject {
    Q_OBJECT

public:
    static void submitOnEnter(QWidget *form, std::function<void()> submit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FormKeys(QWidget *form, std::function<void()> submit);

    std::function<void()> m_submit;
};

} // namespace erp
