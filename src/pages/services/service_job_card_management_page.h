#pragma once

#include "database/service/service_job_card_list_store.h"
#include "pages/services/service_job_card_details_sheet.h"
#include "widgets/stacked_page.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QWidget>

#include <functional>
#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace erp {

class BackgroundRead;
class CardList;

class Database;
class LiveDataRefreshState;
class OfflineSyncController;
class PageStack;
class ServiceJobCardListModel;
class ServiceJobCardSheetActions;
class ServiceJobCardStageCard;
class ServiceJobCardWorkflowActions;
class SessionContext;

// "Service/Install JC": every service and installation job card, narrowed
// by search text, category, creation date and workflow stage, with the stage
// figures of what the search, category and date let through. The ids and
// figures are read on the window's thread, in slices between events; the rows
// a page at a time. A tap opens the card's details sheet, from which status
// changes, completion, cancellation and technician notes start. It reloads by
// itself after a sync cycle, when it is uncovered and when the application
// resumes; only the newest load may change the screen.
class ServiceJobCardManagementPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const QString kInitialSearch = QStringLiteral("initialSearch");
    static const QStringList &categories();
    // Values of the workflow filter in chip order; the chip of "Delivery"
    // reads "Delivery / Done".
    static const QStringList &workflows();
    static const QStringList &dateFilters();

    // A non-blank initial search (a job card number) opens on every stage and
    // date. `sync` may be null (no sync engine).
    ServiceJobCardManagementPage(SessionContext &session, Database &database, PageStack *stack,
                                 const QString &initialSearch = {}, OfflineSyncController *sync = nullptr,
                                 QWidget *parent = nullptr);
    ~ServiceJobCardManagementPage() override;

    // The filters, as the user sets them.
    QString searchText() const;
    void setSearchText(const QString &text);
    const QString &category() const { return m_category; }
    void setCategory(const QString &category);
    const QString &workflowFilter() const { return m_workflow; }
    void setWorkflowFilter(const QString &workflow);
    const QString &dateFilter() const { return m_dateFilter; }
    void setDateFilter(const QString &filter);

    // A user load: spinner, one background sync asked for, the newest result
    // kept. The Refresh button's action.
    void loadJobCards();
    // The live refresh's load: no spinner, no sync request.
    void reloadLiveData();
    bool isLoading() const { return m_loading; }
    // True while the slices of the latest read are still being counted: the
    // stage figures then still show the read before.
    bool isCounting() const { return m_counting; }
    const ServiceJobCardStageCounts &stageCounts() const { return m_counts; }
    ServiceJobCardListModel *listModel() const { return m_model; }
    LiveDataRefreshState *liveRefresh() const { return m_live; }

    // Reads the card's parts, labour and history and opens its sheet; returns
    // once it is open.
    void showJobCardDetails(const QVariantMap &jobCard);
    ServiceJobCardDetailsSheet *openSheet() const { return m_sheet; }
    ServiceJobCardWorkflowActions *workflowActions() const { return m_actions; }
    // The sheet's "CONVERT TO INVOICE" / "CREATE NEW INVOICE": the service
    // invoice page over the workspace, which reloads once the page has gone;
    // a card that still has a live bill is refused here.
    void openServiceInvoice(const QVariantMap &jobCard);
    // The sheet's quotation, invoice, note, print and WhatsApp actions and the
    // list's invoice badge.
    ServiceJobCardSheetActions *sheetActions() const { return m_sheetActions; }

    // A snack bar on this page while it is shown: red for errors, else green.
    void showMessage(const QString &text, bool error = false);

    void becameCurrent() override;

Q_SIGNALS:
    // A load's result reached the screen.
    void jobCardsLoaded();
    void detailsOpened(ServiceJobCardDetailsSheet *sheet);

private:
    void buildUi(const QString &initialSearch);
    QWidget *buildFilterRow();
    QWidget *buildStageCards();
    QWidget *buildWorkflowChips();
    ServiceJobCardListQuery currentQuery() const;
    QFuture<void> startLoad(bool live);
    void finishLoad(int load, const std::shared_ptr<QPromise<void>> &done);
    // Filters changed: list and figures again, without the spinner.
    void applyFilters();
    // The search text changed: list and figures again, read off the window's
    // thread.
    void searchJobCards();
    // The figures and the first page of the current filters, read on the
    // window's thread in slices of ids, newest first: the first slice now, the
    // others between events, so no step holds the window long (the filters'
    // first page is there when a control's change returns). False (and the
    // message shown) when the read failed; `announce` emits jobCardsLoaded
    // once it is complete.
    bool readList(bool announce = false);
    bool readSlice(int generation);
    void showResult();
    void syncFilterControls();
    void openNewJobCard();
    void openRow(int row, int action);

    SessionContext &m_session;
    Database &m_database;
    QPointer<PageStack> m_stack;
    LiveDataRefreshState *m_live = nullptr;
    BackgroundRead *m_searchRead = nullptr;
    ServiceJobCardWorkflowActions *m_actions = nullptr;
    ServiceJobCardSheetActions *m_sheetActions = nullptr;

    QString m_category = QStringLiteral("All");
    QString m_workflow = QStringLiteral("Pending");
    QString m_dateFilter = QStringLiteral("All");
    bool m_loading = true;
    bool m_liveLoad = false;
    ServiceJobCardStageCounts m_counts;
    std::unique_ptr<ServiceJobCardListStore> m_listStore;
    // The read in progress: its query, the figures so far, the ids not yet
    // listed, where its next slice ends and how many ids that slice takes.
    int m_readGeneration = 0;
    ServiceJobCardListQuery m_readQuery;
    ServiceJobCardStageCounts m_readCounts;
    QList<qint64> m_unlistedIds;
    qint64 m_readTo = 0;
    qint64 m_readSlice = 0;
    bool m_listShown = false;
    bool m_counting = false;
    bool m_announce = false;

    QLineEdit *m_search = nullptr;
    QButtonGroup *m_categoryChips = nullptr;
    QButtonGroup *m_workflowChips = nullptr;
    QToolButton *m_dateMenu = nullptr;
    QList<ServiceJobCardStageCard *> m_stageCards;
    CardList *m_cards = nullptr;
    ServiceJobCardListModel *m_model = nullptr;
    QPointer<ServiceJobCardDetailsSheet> m_sheet;
    // Where the last click on the list landed, to tell the invoice badge
    // from the rest of the row.
};

} // namespace erp
