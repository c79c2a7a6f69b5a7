#pragma once

#include <QObject>

#include <functional>

class QLineEdit;

namespace erp {

// A read-only date field that shows its day and opens a calendar: Enter,
// Space and Alt+Down on it open the calendar as a click does, so the day can
// be chosen or typed (DatePickerDialog) without the mouse.
class DateFieldKeys : public QObject {
    Q_OBJECT

public:
    static void opensPicker(QLineEdit *field, std::function<void()> open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DateFieldKeys(QLineEdit *field, std::function<void()> open);

    std::function<void()> m_open;
};

} // namespace erp
