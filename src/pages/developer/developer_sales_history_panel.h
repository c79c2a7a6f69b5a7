#pragma once

#include "utils/row.h"

#include <QStringList>
#include <QWidget>

class QLineEdit;

namespace erp {

class Database;
class DeveloperCardList;
class FileDialogs;
class PrintDialogService;
class SessionContext;

// "Selling History": the developer sales not cancelled, searched as typed,
// each with the internal bill actions.
class DeveloperSalesHistoryPanel : public QWidget {
    Q_OBJECT
public:
    // Lists nothing until load(), so the print and file dialogs can be set first.
    DeveloperSalesHistoryPanel(SessionContext &session, Database &database, QWidget *parent = nullptr);

    void setPrintDialog(PrintDialogService *printDialog) { m_printDialog = printDialog; }
    void setFileDialogs(FileDialogs *fileDialogs) { m_fileDialogs = fileDialogs; }

    // The loaded sales that one of number, customer, mobile or product
    // contains the search in (any case); every sale for an empty search.
    static Rows matching(const Rows &sales, const QString &search);
    QStringList shownTitles() const;
    QString emptyText() const;

    void load();

private:
    void showCards();
    QWidget *buildCard(const QVariantMap &sale, QWidget *parent);

    SessionContext &m_session;
    Database &m_database;
    PrintDialogService *m_printDialog = nullptr;
    FileDialogs *m_fileDialogs = nullptr;
    Rows m_rows;
    QLineEdit *m_search = nullptr;
    DeveloperCardList *m_cards = nullptr;
};

} // namespace erp
