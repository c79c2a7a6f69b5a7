#pragma once

#include "database/customers/customer_history_store.h"
#include "models/customers/customer.h"
#include "widgets/stacked_page.h"

#include <QHash>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace erp {

class LoadState;

class Database;
class BackgroundRead;
class CardListView;
class PageStack;
class SessionContext;

// "Customer Complete History": everything recorded for one customer, read
// only: sales documents, receipts, job cards (with their device logins behind
// reveal controls for users of the service module), quotations, CRM leads and
// follow-ups, eight lifetime figures and one search across the sections.
// Reloads on "Refresh", "Retry" and on return from the ledger or CRM. The
// sales and payments are read off the window's thread; the page shows
// "Loading..." until they arrive.
class CustomerCompleteHistoryPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    // The sections, in the order shown.
    enum class Section { Sales, Payments, JobCards, Quotations, Leads, Followups };

    CustomerCompleteHistoryPage(SessionContext &session, Database &database, PageStack *stack, Customer customer,
                                QWidget *parent = nullptr);

    // What the user does.
    void loadHistory();
    void setSearch(const QString &text);
    void openLedger();
    // The CRM workspace, on a lead when the number is not empty.
    void openCrm(const QString &leadNumber = QString());
    // The details sheet of a listed row of a section (as filtered).
    void showDetails(Section section, int row);

    // What the page shows.
    bool isLoading() const;
    QString errorText() const;
    const CustomerHistoryStore::History &history() const { return m_history; }
    QList<QVariantMap> shownRows(Section section) const;
    double salesTotal() const;
    double paymentTotal() const;
    double outstanding() const;

private:
    void buildUi();
    QWidget *buildContent();
    void render();
    void renderSections();
    QFrame *sectionGroup(Section section, const char *name, const char *slug, bool searching);
    // The rows of a section, one text each, `gap` apart; a click opens its details.
    CardListView *rowList(Section section, const QList<QVariantMap> &cards, QWidget *parent);
    void pushAndReload(QWidget *page);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    Customer m_customer;
    BackgroundRead *m_read = nullptr;
    QString m_search;
    CustomerHistoryStore::History m_history;
    QHash<int, bool> m_collapsed;

    QToolButton *m_refresh = nullptr;
    LoadState *m_body = nullptr;
    QWidget *m_content = nullptr;
    QList<QLabel *> m_summaryTitles;
    QList<QLabel *> m_summaryValues;
    QLineEdit *m_searchBox = nullptr;
    QVBoxLayout *m_sections = nullptr;
};

} // namespace erp
