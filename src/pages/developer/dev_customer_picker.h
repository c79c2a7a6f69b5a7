#pragma once

#include "models/customers/customer.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;

namespace erp {

class Database;

// Name and mobile of the customer a developer sale is billed to, with
// suggestions from the customer master while the name is typed.
class DevCustomerPicker : public QWidget {
    Q_OBJECT
public:
    // Below this width the two fields stand one above the other.
    static constexpr int kSideBySideWidth = 650;
    static constexpr int kSuggestionsHeight = 180;
    using OnChanged = std::function<void(const std::optional<Customer> &, const QString &name, const QString &mobile)>;

    DevCustomerPicker(Database &database, OnChanged onChanged, QWidget *parent = nullptr);

    bool isStacked() const;
    QStringList suggestionNames() const;
    const std::optional<Customer> &selected() const { return m_selected; }

    void search(const QString &text);
    void pick(const Customer &customer);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void report();

    Database &m_database;
    OnChanged m_onChanged;
    std::optional<Customer> m_selected;
    QList<Customer> m_suggestions;
    QBoxLayout *m_fields = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_mobile = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_note = nullptr;
    bool m_picking = false;
};

} // namespace erp
