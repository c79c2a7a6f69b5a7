#pragma once

#include "models/customers/customer.h"
#include "models/sales/cancelled_payment_settlement_result.h"
#include "utils/row.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

namespace erp {

class Database;
class SessionContext;
class UrlLauncher;

// What the job card sheet does with a card's sales documents and the
// customer's messaging app: the linked quotation (open it or start one), the
// invoice (open it in the editor, cancel it with the money settled, preview
// it from the list's badge) and the two WhatsApp messages. The screens it
// opens and the workspace it reports to come in as callbacks, so the sheet
// and the list wire the pages they own. Every action catches its failures and
// reports them through the workspace's message; nothing escapes.
class ServiceJobCardInvoiceActions {
public:
    using OnClosed = std::function<void()>;

    // The pages the actions open. Each one pushes its page and runs
    // `onClosed` when the page has left.
    struct Screens {
        // The bill details page over the invoice, its editor opened at once.
        std::function<void(const QVariantMap &bill, const QList<QVariantMap> &items, OnClosed onClosed)>
            openBillDetailsEditor;
        // The preview of the card's quotation.
        std::function<void(const QVariantMap &quotation, const QList<QVariantMap> &items, OnClosed onClosed)>
            openQuotationPreview;
        // A new quotation for the customer (none when unknown) carrying the
        // job card number as its service reference.
        std::function<void(const std::optional<Customer> &customer, const QString &serviceReference, OnClosed onClosed)>
            openNewQuotation;
        // The invoice preview of a bill (the workspace is not reloaded after).
        std::function<void(const QVariantMap &bill, const QList<QVariantMap> &items, const QString &branch)>
            openBillPreview;
    };

    // The job card workspace the actions belong to.
    struct Workspace {
        std::function<void()> reload;
        // Red for an error, green otherwise.
        std::function<void(const QString &text, bool error)> showMessage;
        // Whether the workspace is still shown; the screen's visibility when
        // not given.
        std::function<bool()> isShown;
    };

    // The questions before a cancellation; the password guard and the
    // settlement dialog over the screen unless replaced.
    struct Prompts {
        std::function<bool(const QString &recordLabel, const QString &title)> authorize;
        std::function<std::optional<CancelledPaymentSettlementResult>(const QString &invoiceNumber, double amount)>
            settle;
    };

    ServiceJobCardInvoiceActions(SessionContext &session, Database &database, QWidget *screen, UrlLauncher &launcher,
                                 Screens screens, Workspace workspace);

    void setPrompts(Prompts prompts) { m_prompts = std::move(prompts); }
    // The click-to-chat host setting, read at each message.
    void setWhatsAppHost(std::function<QString()> host) { m_whatsAppHost = std::move(host); }

    // The quotation written for or converted into this card; none without a
    // number. Read failures reach the caller.
    std::optional<Row> findLinkedQuotation(const QVariantMap &jobCard);
    // Opens the linked quotation's preview (looked up when none is handed
    // in), else a new quotation for the card; reloads the workspace after.
    void openQuotation(const QVariantMap &jobCard, const std::optional<Row> &linked = std::nullopt);
    void editInvoice(const QVariantMap &jobCard);
    void cancelInvoice(const QVariantMap &jobCard);
    // The list's invoice badge: the bill of that number, whatever its status.
    void openLinkedInvoice(const QString &invoiceNumber);
    void sendInvoiceWhatsApp(const QVariantMap &jobCard);
    void sendCompletedJobCardWhatsApp(const QVariantMap &jobCard);

private:
    bool shown() const;
    void message(const QString &text, bool error) const;
    void reload() const;
    OnClosed reloadWhenShown() const;
    QString whatsAppHost() const;
    // The phone digits, or none after telling the user.
    std::optional<QString> phoneDigits(const QVariantMap &jobCard) const;
    void openWhatsApp(const QString &digits, const QString &text) const;
    Row billByNumber(const QString &number, bool activeOnly) const;

    SessionContext &m_session;
    Database &m_database;
    QPointer<QWidget> m_screen;
    UrlLauncher &m_launcher;
    Screens m_screens;
    Workspace m_workspace;
    Prompts m_prompts;
    std::function<QString()> m_whatsAppHost;
};

} // namespace erp
