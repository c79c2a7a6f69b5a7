#pragma once

#include "database/returns/return_history_store.h"

#include <QDialog>
#include <QVariantMap>

#include <optional>

class QLabel;
class QLineEdit;
class QListView;

namespace erp {

class PagedTableModel;

// Chooses the original bill of a return or the bill a credit goes to: the
// eligible bills a page at a time, newest first, narrowed by a search; "No
// eligible original bills" when there are none. A tap on a row chooses it.
class ReturnBillChooser : public QDialog {
    Q_OBJECT

public:
    ReturnBillChooser(ReturnHistoryStore &store, ReturnKind kind, ReturnHistoryStore::BillChoice choice,
                      const QString &title, QWidget *parent = nullptr);

    const std::optional<QVariantMap> &chosen() const { return m_chosen; }
    PagedTableModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    QLineEdit *searchField() const { return m_search; }
    bool isEmptyShown() const;

private:
    void reload();

    ReturnHistoryStore &m_store;
    ReturnKind m_kind;
    ReturnHistoryStore::BillChoice m_choice;
    std::optional<QVariantMap> m_chosen;
    PagedTableModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_empty = nullptr;
};

} // namespace erp
