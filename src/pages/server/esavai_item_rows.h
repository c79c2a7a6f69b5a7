#pragma once

#include "models/server/v9_esavai_totals.h"

#include <QList>
#include <QWidget>

#include <nlohmann/json_fwd.hpp>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace erp {

// The item rows of an E-Sevai / Xerox bill on the version-9 form: one card
// per row with its name, quantity and unit price, "Remove item" while there
// is more than one row and "Add item" up to 500 rows.
class EsavaiItemRows : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxRows = 500;

    explicit EsavaiItemRows(QWidget *parent = nullptr);

    // A row with no name, quantity "1" and unit price "0"; ignored at 500.
    void addRow();
    void removeRow(int at);
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    void setLocked(bool locked);
    // Shows each control's message; true when every row passes.
    bool validate();
    // {"item_name", "quantity", "unit_price"} per row, trimmed texts.
    nlohmann::ordered_json values() const;
    QList<V9EsavaiTotals::Item> totalsItems() const;

private:
    struct Row {
        QWidget *card = nullptr;
        QLabel *nameLabel = nullptr;
        QLineEdit *name = nullptr;
        QLineEdit *quantity = nullptr;
        QLineEdit *price = nullptr;
        QLabel *message = nullptr;
        QPushButton *remove = nullptr;
    };

    void applyState();

    QVBoxLayout *m_column = nullptr;
    QList<Row> m_rows;
    QPushButton *m_add = nullptr;
    bool m_locked = false;
    bool m_removable = false;
};

} // namespace erp
