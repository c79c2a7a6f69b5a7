#pragma once

#include <QDate>
#include <QString>

#include <optional>

class QWidget;

namespace erp {

// The calendar of a date field: opens on the current day, offers only the
// days from `first` to `last`, and answers the chosen day or none when
// cancelled.
class DatePickerDialog {
public:
    static std::optional<QDate> pick(QWidget *parent, const QString &title, const QDate &current, const QDate &first,
                                     const QDate &last);
};

} // namespace erp
