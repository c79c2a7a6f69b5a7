#pragma once

#include "utils/row.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace erp {

class Database;
class DeveloperCardList;
class FileDialogs;
class PrintDialogService;
class SessionContext;

// "Selling History": the developer sales not cancelled, searched as typed,
// each with the internal bill actions. Sales are read a page of cards at a
// time, so a long history opens and searches without reading all of it.
class DeveloperSalesHistoryPanel : public QWidget {
    Q_OBJECT
public:
    // Lists nothing until load(), so the print and file dialogs can be set first.
    DeveloperSalesHistoryPanel(SessionContext &session, Database &database, QWidget *parent = nullptr);

    void setPrintDialog(PrintDialogService *printDialog) { m_printDialog = printDialog; }
    void setFileDialogs(FileDialogs *fileDialogs) { m_fileDialogs = fileDialogs; }

    QStringList shownTitles() const;
    QString emptyText() const;

    void load();

private:
    void showCards();
    std::optional<int> readRows(int end);
    QWidget *buildCard(const QVariantMap &sale, QWidget *parent);

    SessionContext &m_session;
    Database &m_database;
    PrintDialogService *m_printDialog = nullptr;
    FileDialogs *m_fileDialogs = nullptr;
    // The rows read so far for m_shownSearch, in card order.
    Rows m_rows;
    QString m_shownSearch;
    QLineEdit *m_search = nullptr;
    DeveloperCardList *m_cards = nullptr;
};

} // namespace erp
