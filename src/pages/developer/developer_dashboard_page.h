#pragma once

#include "pages/developer/developer_card_list.h"

#include <QPointer>
#include <QWidget>

class QTabBar;
class QVBoxLayout;

namespace erp {

class Database;
class FileDialogs;
class PrintDialogService;
class SessionContext;

// The software-development desk: leads, sale billing, sales history,
// products, licences and expenses. A tab's panel is built when the tab is
// shown and dropped when another is, so each opens on fresh rows. Users
// without the "developer" module see only the refusal.
class DeveloperDashboardPage : public QWidget {
    Q_OBJECT
public:
    static const QStringList &tabLabels();

    DeveloperDashboardPage(SessionContext &session, Database &database, QWidget *parent = nullptr);

    // For the panels built from here on (the first tab's is built with the page).
    void setPrintDialog(PrintDialogService *printDialog) { m_printDialog = printDialog; }
    void setFileDialogs(FileDialogs *fileDialogs) { m_fileDialogs = fileDialogs; }
    // For the panel shown and those built from here on.
    void setDatePick(DeveloperDatePick pick);

    bool permitted() const { return m_permitted; }
    // The panel of the tab shown; none without the permission.
    QWidget *currentPanel() const { return m_panel; }
    void showTab(int index);

private:
    void buildPanel(int index);

    SessionContext &m_session;
    Database &m_database;
    bool m_permitted = false;
    PrintDialogService *m_printDialog = nullptr;
    FileDialogs *m_fileDialogs = nullptr;
    DeveloperDatePick m_datePick = systemDatePick();
    QTabBar *m_tabs = nullptr;
    QVBoxLayout *m_body = nullptr;
    QPointer<QWidget> m_panel;
};

} // namespace erp
