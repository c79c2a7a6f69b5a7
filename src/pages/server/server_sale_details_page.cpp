/*
 * Loads one sale from the server and shows it as a scrolling invoice. The constructor puts a
 * scroll area inside a LoadState and queues load(), whose answer goes to showInvoice() or, when an
 * exception comes up, to showError(); loadFinished follows either way. A retry from the LoadState
 * runs load() again. showInvoice() builds a complete new content widget from the answer's bill,
 * items and payments before it swaps it into the scroll area.
 */
#include "pages/server/server_sale_details_page.h"

#include "data/api/ostrel_sales_document_calls.h"
#include "models/server/ostrel_json.h"
#include "models/server/server_value_rules.h"
#include "utils/money_text.h"
#include "widgets/app_bar.h"
#include "widgets/load_state.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

// Goes from the JSON value to a double and then to screen text, so that totals, rates and payments
// share one format.
QString rupees(const json &value)
{
    return MoneyText::screen(ServerValueRules::_doubleOf(value));
}

QString bullet()
{
    return QStringLiteral("  •  ");
}

// The base of the labels made here, headings and entry rows included. Plain text keeps a customer
// or product name that contains "<" as the server sent it, where QLabel's default might take it
// for markup.
QLabel *line(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QFrame *separator(QWidget *parent)
{
    auto *rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    // The frame's line is drawn in the foreground colour, so "color" is the property that tints
    // it.
    rule->setStyleSheet(QStringLiteral("color: %1;").arg(ThemePalette::css(ThemeColor::Border)));
    return rule;
}

// A line or payment: title over subtitle, the amount at the right.
QWidget *entryRow(const QString &name, const QString &title, const QString &subtitle, const QString &amount,
                  QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(0, ThemePalette::kSpaceTight, 0, ThemePalette::kSpaceTight);
    grid->setVerticalSpacing(ThemePalette::kSpaceHairline);
    auto *top = line(title, QStringLiteral("entry-title"), row);
    // Starts from the label's own font, so that the weight changes and the family and size stay.
    QFont bold = top->font();
    bold.setBold(true);
    top->setFont(bold);
    grid->addWidget(top, 0, 0);
    auto *under = line(subtitle, QStringLiteral("entry-subtitle"), row);
    under->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    grid->addWidget(under, 1, 0);
    auto *right = line(amount, QStringLiteral("entry-amount"), row);
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Spans both rows of column 1, which centres the amount vertically beside the title and
    // subtitle.
    grid->addWidget(right, 0, 1, 2, 1);
    // The text column takes the spare width and pushes the amounts to the right edge, so they line
    // up from row to row.
    grid->setColumnStretch(0, 1);
    return row;
}

QLabel *heading(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = line(text, name, parent);
    ThemePalette::applyFont(label, ThemeFont::CardHeading, true);
    return label;
}

} // namespace

ServerSaleDetailsPage::ServerSaleDetailsPage(OstrelServerConfig config, OstrelServerSession session, qint64 id,
                                             OstrelApiClient client, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_id(id), m_client(std::move(client))
{
    setObjectName(QStringLiteral("server-sale-details-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("Server Invoice"), this));
    // The progress circle or the message, centred, until the invoice shows.
    m_body = new LoadState(this);
    // The loading state comes back first, so the old message is gone while the new request runs.
    connect(m_body, &LoadState::retryRequested, this, [this] {
        m_body->showLoading();
        load();
    });
    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("sale-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_body->setContent(m_scroll);
    outer->addWidget(m_body, 1);
    // Runs from the event loop after the constructor has returned, which leaves the creator time
    // to connect to loadFinished.
    QTimer::singleShot(0, this, &ServerSaleDetailsPage::load);
}

void ServerSaleDetailsPage::load()
{
    // The answer can arrive after the page was closed. The guarded pointer is null by then, and
    // the continuation leaves without touching the page.
    QPointer<ServerSaleDetailsPage> self(this);
    // Passing this as the context runs the continuation in the page's thread, where widgets may be
    // changed. It takes the QFuture and not the plain value, so that it is called for a failed
    // request as well.
    OstrelSalesDocumentCalls(m_client)
        .loadSale(m_config, m_id, m_session)
        .then(this, [self](const QFuture<json> &done) {
            if (!self)
                return;
            try {
                // result() throws again what the request failed with, so network failures and
                // errors raised while building the invoice end in the same catch.
                self->showInvoice(done.result());
            } catch (...) {
                // Shown instead of a progress circle that would never end.
                self->showError(ScreenFailure::shown(std::current_exception(),
                                                     QStringLiteral("Server details could not be loaded.")));
            }
            // Sent after a failure too, so a listener has to look at errorText() or the page's
            // state to tell how the load ended.
            Q_EMIT self->loadFinished();
        });
}

void ServerSaleDetailsPage::showError(const QString &text)
{
    m_body->showErrorText(text);
}

QString ServerSaleDetailsPage::errorText() const
{
    return m_body->errorText();
}

// Reads the answer through references and pointers into it, so the answer must stay alive and
// unchanged until this returns. The labels copy their texts, and nothing refers to it afterwards.
void ServerSaleDetailsPage::showInvoice(const json &answer)
{
    const json &bill = OstrelJson::at(answer, "bill");
    // Has no parent while it is being filled; the scroll area takes it over at the end, so a
    // half-built invoice does not show.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kPagePadding, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceSmall);
    auto *number = line(OstrelJson::field(bill, "bill_number"), QStringLiteral("sale-bill-number"), content);
    ThemePalette::applyFont(number, ThemeFont::FormHeading, true);
    column->addWidget(number);
    column->addWidget(
        line(OstrelJson::field(bill, "customer_name") + bullet() + OstrelJson::field(bill, "customer_mobile"),
             QStringLiteral("sale-customer"), content));
    column->addWidget(line(OstrelJson::field(bill, "bill_date") + bullet() + OstrelJson::field(bill, "branch"),
                           QStringLiteral("sale-date"), content));
    // The three amounts are the server's own figures. The balance is not worked out here from the
    // total and the received amount.
    column->addWidget(line(QStringLiteral("Grand total: ") + rupees(OstrelJson::at(bill, "grand_total")),
                           QStringLiteral("sale-grand-total"), content));
    column->addWidget(line(QStringLiteral("Received: ") + rupees(OstrelJson::at(bill, "received_amount")),
                           QStringLiteral("sale-received"), content));
    column->addWidget(line(QStringLiteral("Balance: ") + rupees(OstrelJson::at(bill, "balance_amount")),
                           QStringLiteral("sale-balance"), content));

    column->addWidget(separator(content));
    // Shown even when the sale has no items, unlike the Payments heading further down.
    column->addWidget(heading(QStringLiteral("Items"), QStringLiteral("sale-items-heading"), content));
    const json &items = OstrelJson::at(answer, "items");
    // A missing or differently shaped "items" value leaves the section empty instead of failing
    // the whole invoice.
    if (items.is_array()) {
        for (const json &item : items) {
            if (!item.is_object())
                continue;
            // For a quantity of 2 the subtitle is "Qty 2 × " and the formatted rate. The amount at
            // the right comes from the item's "total" and is not multiplied out here.
            column->addWidget(entryRow(QStringLiteral("sale-item"), OstrelJson::field(item, "product_name"),
                                       QStringLiteral("Qty ") + OstrelJson::field(item, "quantity") +
                                           QStringLiteral(" × ") + rupees(OstrelJson::at(item, "rate")),
                                       rupees(OstrelJson::at(item, "total")), content));
        }
    }
    const json &payments = OstrelJson::at(answer, "payments");
    // Collected before anything is drawn, so that the heading depends on usable entries and not on
    // the array's length: [null] gives no section, while [null, {...}] gives the heading and one
    // row. The pointers refer into the answer and avoid copying each payment.
    QList<const json *> received;
    if (payments.is_array()) {
        for (const json &payment : payments) {
            if (payment.is_object())
                received.append(&payment);
        }
    }
    if (!received.isEmpty()) {
        column->addWidget(separator(content));
        column->addWidget(heading(QStringLiteral("Payments"), QStringLiteral("sale-payments-heading"), content));
        for (const json *payment : received) {
            column->addWidget(entryRow(QStringLiteral("sale-payment"), OstrelJson::field(*payment, "receipt_number"),
                                       OstrelJson::field(*payment, "payment_date") + bullet() +
                                           OstrelJson::field(*payment, "payment_mode"),
                                       rupees(OstrelJson::at(*payment, "amount")), content));
        }
    }
    // The scroll area stretches its content to the viewport, and this takes up the spare height so
    // that a short invoice stays at the top with its normal spacing.
    column->addStretch(1);
    // The layout is complete by now, as setWidget() expects. The scroll area becomes the owner and
    // deletes the content of an earlier load.
    m_scroll->setWidget(content);
    m_body->showContent();
    // Set last, so an exception on the way here leaves it as it was.
    m_loaded = true;
}

} // namespace erp

#include "moc_server_sale_details_page.cpp"
