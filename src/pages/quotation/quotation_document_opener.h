#pragma once

#include "pages/billing/billing_page_inputs.h"
#include "widgets/navigation_targets.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

namespace erp {

class Database;
class PageStack;
class SessionContext;

// Opens the pages a quotation leads to: the billing page and the job card
// form filled from it, and the bill or job card a converted quotation became.
// The quotation screens share it; tests replace the pages it builds.
class QuotationDocumentOpener : public QObject {
    Q_OBJECT

public:
    using TargetOpener = std::function<QWidget *(NavigationTarget target, const QVariantMap &arguments)>;
    using BillingFactory = std::function<QWidget *(const BillingPageInputs &inputs)>;
    using BillPreviewFactory =
        std::function<QWidget *(const QVariantMap &bill, const QList<QVariantMap> &items, const QString &branch)>;
    using Confirm = std::function<bool(QWidget *page, const QString &question)>;
    using Closed = std::function<void(const std::optional<QVariant> &result)>;

    QuotationDocumentOpener(SessionContext &session, Database &database, PageStack *stack, QWidget *page);

    void setTargetOpener(TargetOpener opener) { m_targetOpener = std::move(opener); }
    void setBillingFactory(BillingFactory factory) { m_billingFactory = std::move(factory); }
    void setBillPreviewFactory(BillPreviewFactory factory) { m_billPreviewFactory = std::move(factory); }
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    // The billing page filled from the quotation. A discount above 0.01 is
    // confirmed first, since a bill has none. False when nothing opened (the
    // message is already shown).
    bool convertToSale(const QVariantMap &quotation, const QList<QVariantMap> &items, Closed closed);
    // The job card form with the quotation's prefill map.
    bool convertToService(const QVariantMap &quotation, const QList<QVariantMap> &items, Closed closed);
    // The bill numbered `reference` in its preview; its branch, else
    // `fallbackBranch`, else the user's default branch.
    void openInvoice(const QString &reference, const QString &fallbackBranch);
    // The job card workspace searching for `reference`.
    void openService(const QString &reference);

private:
    void showMessage(const QString &text);
    bool push(QWidget *opened, Closed closed);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    QPointer<QWidget> m_page;
    TargetOpener m_targetOpener;
    BillingFactory m_billingFactory;
    BillPreviewFactory m_billPreviewFactory;
    Confirm m_confirm;
};

} // namespace erp
