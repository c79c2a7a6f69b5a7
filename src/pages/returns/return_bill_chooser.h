#pragma once

#include "database/returns/return_history_store.h"

#include <QDialog>
#include <QVariantMap>

#include <optional>

class QLabel;
class QLineEdit;
class QListView;

namespace erp {

class BackgroundRead;
class Database;
class PagedTableModel;

// Chooses the original bill of a return or the bill a credit goes to: the
// eligible bills a page at a time, newest first, narrowed by a search; "No
// eligible original bills" when there are none. A tap on a row chooses it.
// The first page of each search is read on the read pool, the newest alone
// shown, so typing never waits for years of bills.
class ReturnBillChooser : public QDialog {
    Q_OBJECT

public:
    ReturnBillChooser(Database &database, ReturnKind kind, ReturnHistoryStore::BillChoice choice, const QString &title,
                      QWidget *parent = nullptr);

    const std::optional<QVariantMap> &chosen() const { return m_chosen; }
    PagedTableModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    QLineEdit *searchField() const { return m_search; }
    bool isEmptyShown() const;
    // Until the newest search's first page is shown.
    bool isLoading() const;

private:
    void reload();
    void showFirstPage(QList<QVariantMap> rows, const ReturnHistoryStore::BillChoice &choice);

    Database &m_database;
    BackgroundRead *m_read = nullptr;
    // The first page shown and the choice it was read for, which the pages
    // after it follow.
    QList<QVariantMap> m_firstPage;
    ReturnHistoryStore::BillChoice m_shownChoice;
    ReturnKind m_kind;
    ReturnHistoryStore::BillChoice m_choice;
    std::optional<QVariantMap> m_chosen;
    PagedTableModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_empty = nullptr;
};

} // namespace erp
