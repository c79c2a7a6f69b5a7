#pragma once

#include "utils/row.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace erp {

class Database;
class ServiceSerialListModel;

// "Select Service Product / Serial": every recorded product serial, newest
// first, searched by product, serial, barcode, status or customer as the
// user types. The current choice starts as the form's selection; SELECT
// hands it back, CANCEL nothing.
class ServiceSerialPickerDialog : public QDialog {
    Q_OBJECT

public:
    static inline const QString kNoMatches = QStringLiteral("No matching serial / barcode records found.");

    ServiceSerialPickerDialog(Database &database, std::optional<Row> current, QWidget *parent = nullptr);
    ~ServiceSerialPickerDialog() override;

    const std::optional<Row> &choice() const { return m_choice; }
    // Makes the listed row the current choice (a tap on it).
    void choose(int row);

    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    ServiceSerialListModel *model() const { return m_model; }
    QLabel *emptyText() const { return m_empty; }
    QPushButton *selectButton() const { return m_select; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void refresh();

    QString m_query;
    std::optional<Row> m_choice;
    QLineEdit *m_search = nullptr;
    QListView *m_list = nullptr;
    ServiceSerialListModel *m_model = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_select = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace erp
