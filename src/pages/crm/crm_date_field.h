#pragma once

#include <QDate>
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

namespace erp {

// A CRM date entry: read-only text "dd-MM-yyyy" that a click fills from the
// calendar, and, when clearable, a "Clear date" button while it holds text.
// The calendar offers the days from `first` to `last` and opens on the
// entry's own date (today when it holds none), kept inside that range.
class CrmDateField : public QWidget {
    Q_OBJECT

public:
    using Today = std::function<QDate()>;

    CrmDateField(const QString &objectName, const QString &title, Today today, bool clearable,
                 QWidget *parent = nullptr);

    // Days offered by the calendar; `first` invalid means today.
    void setRange(const QDate &first, const QDate &last);
    // The calendar opens on today whatever the entry holds.
    void setOpensOnToday(bool onToday) { m_opensOnToday = onToday; }
    void setIcon(const QString &icon);

    QString text() const;
    void setText(const QString &text);
    void setEditable(bool editable);
    void pick();

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncClear();

    QString m_title;
    Today m_today;
    QDate m_first;
    QDate m_last;
    bool m_opensOnToday = false;
    bool m_editable = true;
    QLineEdit *m_edit = nullptr;
    QToolButton *m_clear = nullptr;
};

} // namespace erp
