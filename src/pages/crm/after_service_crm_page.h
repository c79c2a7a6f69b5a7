#pragma once

#include "database/crm/after_service_store.h"
#include "widgets/navigation_targets.h"
#include "widgets/stacked_page.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace erp {

class AfterServiceListModel;
class CardListView;
class BackgroundRead;
class LiveDataRefreshState;
class OfflineSyncController;
class PageStack;
class SessionContext;

// "After Service Call Follow-up": every after-service lead with its next
// pending reminder, the counts due today, overdue, upcoming and completed,
// the filter cards and the search, read a page at a time. A lead opens its
// detail page; the list reloads when that page closes, after a sync cycle
// and when it is uncovered.
class AfterServiceCrmPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static const QStringList &filters();

    AfterServiceCrmPage(SessionContext &session, Database &database, PageStack *stack,
                        OfflineSyncController *sync = nullptr, QWidget *parent = nullptr);
    static QWidget *create(NavigationTarget target, const NavigationContext &context);

    // Reads the counts (on the read pool) and the first page again (Refresh).
    void load();
    // Until the counts of the newest load have come.
    bool isLoading() const;
    void setFilter(const QString &filter);
    void setSearchText(const QString &text);
    const QString &filter() const { return m_filter; }
    const AfterServiceStore::Summary &summary() const { return m_summary; }
    qint64 allCount() const { return m_allCount; }
    AfterServiceListModel *listModel() const { return m_model; }
    // Opens the detail page of a listed lead.
    void openLead(const QVariantMap &lead);

    void becameCurrent() override;

private:
    void buildUi();
    QWidget *buildCards();
    void syncCards();
    void reloadList();
    void showBody();

    SessionContext &m_session;
    Database &m_database;
    QPointer<PageStack> m_stack;
    LiveDataRefreshState *m_live = nullptr;
    BackgroundRead *m_read = nullptr;
    QString m_filter;
    AfterServiceStore::Summary m_summary;
    qint64 m_allCount = 0;

    QList<QPushButton *> m_cards;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_body = nullptr;
    CardListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    AfterServiceListModel *m_model = nullptr;
};

} // namespace erp
