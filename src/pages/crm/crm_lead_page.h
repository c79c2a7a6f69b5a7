#pragma once

#include "database/crm/crm_lead_list_store.h"
#include "widgets/navigation_targets.h"
#include "widgets/stacked_page.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace erp {

class CardListView;
class CrmDashboardCard;
class CrmLeadActions;
class CrmLeadActivities;
class CrmLeadConversions;
class CrmLeadFormDialog;
class CrmLeadListModel;
class Database;
class FileDialogs;
class LiveDataRefreshState;
class LoadState;
class OfflineSyncController;
class PrintDialogService;
class SessionContext;

// "CRM - Leads": every CRM lead as a card, narrowed by the search box and the
// status, priority and follow-up filters, with the count chips, the CRM
// dashboard, the lead form, delete and the lead report. The list is read a
// page at a time; the chips and the dashboard count every lead whatever the
// filters. It reloads by itself after a sync cycle, when it is uncovered and
// when the application resumes.
class CrmLeadPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const QString kLeadNumber = QStringLiteral("leadNumber");
    static const QStringList &followupFilters();

    // An empty lead number opens the dashboard on the pending leads; a lead
    // number opens on every lead with the number in the search box.
    CrmLeadPage(SessionContext &session, Database &database, const QString &leadNumber = {},
                OfflineSyncController *sync = nullptr, QWidget *parent = nullptr);
    ~CrmLeadPage() override;
    // The registry's factory; the lead number comes as the "leadNumber" argument.
    static QWidget *create(NavigationTarget target, const NavigationContext &context);

    // Test doubles for the system dialogs (none: the system's own).
    void setFileDialogs(FileDialogs *dialogs) { m_fileDialogs = dialogs; }
    void setPrintDialog(PrintDialogService *dialog) { m_printDialog = dialog; }

    const QString &leadNumber() const { return m_leadNumber; }
    const CrmLeadFilter &filter() const { return m_filter; }
    bool dashboardShown() const { return m_dashboardShown; }
    bool isLoading() const;
    const CrmLeadSummary &summary() const { return m_summary; }
    CrmLeadListModel *listModel() const { return m_model; }

    // Reads the figures and the first page again (Refresh).
    void loadLeads();
    void reloadLiveData();
    void setSearchText(const QString &text);
    void setStatusFilter(const QString &status);
    void setPriorityFilter(const QString &priority);
    void setFollowupFilter(const QString &filter);
    void toggleDashboard();
    // Search emptied and every filter "All"; the dashboard stays as it is.
    void clearDashboardFilters();
    void filterDashboardByStatus(const QString &status);
    void filterDashboardByFollowup(const QString &filter);
    // Today's reminders with the dashboard hidden.
    void openTodayFollowups();

    // The card menu of a lead as listed (with its conversion rows).
    QMenu *cardMenu(const QVariantMap &lead);
    // The labels of the card menu's items, dividers left out.
    static QStringList cardMenuItems(const QVariantMap &lead);
    // The lead operations behind the details sheet and the card menu.
    CrmLeadActions &leadActions() { return *m_actions; }
    // Follow-ups and site visits of a lead.
    CrmLeadActivities &activities() { return *m_activities; }
    CrmLeadConversions &conversions() { return *m_conversions; }
    // The details sheet of a listed lead (a tap on its card).
    void showLeadDetails(const QVariantMap &lead);
    // Asks, then deletes; a lead locked by a conversion is refused.
    void deleteLead(const QVariantMap &lead);
    // The form for a new lead (none) or the listed lead; none when the lead is
    // locked (the reason is shown). The form is shown window-modal.
    CrmLeadFormDialog *openLeadForm(const std::optional<QVariantMap> &lead = std::nullopt);

    // "Excel", "Save PDF" and "Print" over every lead that passes the filters.
    void exportExcel();
    void printReport(bool savePdf);

    // A snack bar on this page: red for errors.
    void showMessage(const QString &text, bool error = false);

    void becameCurrent() override;

Q_SIGNALS:
    void leadsLoaded();

private:
    void buildUi();
    QWidget *buildHeader();
    QWidget *buildStatusChips();
    QWidget *buildFilterControls();
    void applyFilter();
    void refreshFigures();
    void syncControls();
    void showBody();
    Rows exportRows();
    QDate today() const;
    FileDialogs &fileDialogs();
    PrintDialogService &printDialog();
    void openRowMenu(const QModelIndex &index, const QPoint &at);
    void runMenuItem(const QString &item, const QVariantMap &lead);
    void resizeEvent(QResizeEvent *event) override;

    SessionContext &m_session;
    Database &m_database;
    QString m_leadNumber;
    CrmLeadListStore m_store;
    LiveDataRefreshState *m_live = nullptr;
    CrmLeadFilter m_filter;
    bool m_dashboardShown = false;
    CrmLeadSummary m_summary;
    FileDialogs *m_fileDialogs = nullptr;
    PrintDialogService *m_printDialog = nullptr;
    std::unique_ptr<FileDialogs> m_systemFileDialogs;
    std::unique_ptr<PrintDialogService> m_systemPrintDialog;

    QPushButton *m_refresh = nullptr;
    // Guarded: a resize can reach the page while its children are deleted.
    QPointer<QPushButton> m_newLead;
    QToolButton *m_dashboardToggle = nullptr;
    QPushButton *m_headerToggle = nullptr;
    CrmDashboardCard *m_dashboard = nullptr;
    QLineEdit *m_search = nullptr;
    QList<QLabel *> m_countChips;
    QList<QPushButton *> m_statusChips;
    QComboBox *m_priority = nullptr;
    QComboBox *m_followup = nullptr;
    LoadState *m_body = nullptr;
    CardListView *m_list = nullptr;
    QPushButton *m_showAll = nullptr;
    CrmLeadListModel *m_model = nullptr;
    QPointer<CrmLeadFormDialog> m_form;
    std::unique_ptr<CrmLeadConversions> m_conversions;
    std::unique_ptr<CrmLeadActions> m_actions;
    std::unique_ptr<CrmLeadActivities> m_activities;
};

} // namespace erp
