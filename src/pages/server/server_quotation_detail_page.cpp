/*
 * Loads one quotation and builds its read-only view from the answer. The constructor puts a title
 * bar over a `LoadState` and queues `load`; the answer goes to `showQuotation`, which builds the
 * summary card and the item rows, while a failure becomes the body's error text. A retry from the
 * body runs the same `load` again. The page keeps no loading flag or error text of its own, but
 * reads both from `m_body`.
 */
#include "pages/server/server_quotation_detail_page.h"

#include "data/api/ostrel_sales_document_calls.h"
#include "models/server/server_crm_values.h"
#include "pages/server/crm_activity_row.h"
#include "pages/server/quotation_summary_card.h"
#include "widgets/app_bar.h"
#include "widgets/guarded_continuation.h"
#include "widgets/load_state.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

// Gives null for a missing key and for a record that is not an object. Both tests must come before
// `record[key]`: on a const object an absent key is undefined behaviour, and on most other types
// the access throws. The value is a copy, so it does not depend on the record's lifetime.
json valueAt(const json &record, const char *key)
{
    return record.is_object() && record.contains(key) ? record[key] : json();
}

} // namespace

ServerQuotationDetailPage::ServerQuotationDetailPage(OstrelServerConfig config, OstrelServerSession session,
                                                     qint64 quotationId, OstrelApiClient client, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_quotationId(quotationId),
      m_client(std::move(client))
{
    setObjectName(QStringLiteral("server-quotation-detail"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("Server Quotation"), this);
    outer->addWidget(m_bar);
    m_body = new LoadState(this);
    connect(m_body, &LoadState::retryRequested, this, [this] {
        // Back to the loading state first, so `isLoading` is true again while the new request
        // runs.
        m_body->showLoading();
        load();
    });
    outer->addWidget(m_body, 1);
    // Runs once control is back in the event loop, so whoever creates the page can connect to
    // `loadFinished` first. The timer is bound to `this` and does not fire once the page is
    // destroyed.
    QTimer::singleShot(0, this, &ServerQuotationDetailPage::load);
}

bool ServerQuotationDetailPage::isLoading() const
{
    return m_body->state() == LoadState::State::Loading;
}

QString ServerQuotationDetailPage::errorText() const
{
    return m_body->errorText();
}

void ServerQuotationDetailPage::load()
{
    continueOn(
        this, OstrelSalesDocumentCalls(m_client).loadQuotation(m_config, m_quotationId, m_session),
        [this](const json &answer) {
            // In both branches the body changes before the signal goes out, so a slot of
            // `loadFinished` reads the outcome from `isLoading` and `errorText`.
            showQuotation(answer);
            Q_EMIT loadFinished();
        },
        [this](std::exception_ptr failure) {
            m_body->showErrorText(
                ScreenFailure::shown(failure, QStringLiteral("The server quotation could not be loaded.")));
            Q_EMIT loadFinished();
        });
}

void ServerQuotationDetailPage::showQuotation(const json &answer)
{
    const json quotation = valueAt(answer, "quotation");
    // An answer without a number keeps the general title instead of leaving the bar blank.
    m_bar->setTitle(ServerCrmValues::text(quotation, "quotation_number").isEmpty()
                        ? QStringLiteral("Server Quotation")
                        : ServerCrmValues::text(quotation, "quotation_number"));
    auto *scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent; `setWidget` below gives it to the scroll area, which then owns it.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceMedium);
    column->addWidget(new QuotationSummaryCard(quotation, {}, content));

    auto *lines = new QFrame(content);
    lines->setObjectName(QStringLiteral("quotation-lines"));
    lines->setStyleSheet(ThemePalette::cardStyle(lines->objectName()));
    auto *rows = new QVBoxLayout(lines);
    rows->setContentsMargins(ThemePalette::kSpaceSmall, ThemePalette::kSpaceTight, ThemePalette::kSpaceSmall,
                             ThemePalette::kSpaceTight);
    rows->setSpacing(0);
    const json items = valueAt(answer, "items");
    // Counts the rows made, not the items received: an array such as [null, 5] has two entries but
    // leaves this at 0, so the placeholder line appears.
    int shown = 0;
    if (items.is_array()) {
        for (const json &item : items) {
            if (!item.is_object())
                continue;
            // A quantity of 3 reads "Qty 3 × " followed by the rate; the line's total is a label
            // of its own at the end of the row.
            auto *row =
                new CrmActivityRow(QStringLiteral("inventory_2"), ThemePalette::color(ThemeColor::TextSecondary),
                                   ServerCrmValues::text(item, "product_name"),
                                   QStringLiteral("Qty ") + ServerCrmValues::text(item, "quantity") +
                                       QStringLiteral(" × ") + ServerCrmValues::_crmMoney(valueAt(item, "rate")));
            row->setObjectName(QStringLiteral("quotation-line"));
            auto *total = new QLabel(ServerCrmValues::_crmRupees(valueAt(item, "total")));
            total->setObjectName(QStringLiteral("quotation-line-total"));
            row->setTrailing(total);
            rows->addWidget(row);
            ++shown;
        }
    }
    if (shown == 0) {
        auto *none = new QLabel(QStringLiteral("No quotation items."), lines);
        none->setObjectName(QStringLiteral("quotation-no-lines"));
        none->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
        none->setContentsMargins(ThemePalette::kSpaceSmall, ThemePalette::kSpaceSmall, 0, ThemePalette::kSpaceSmall);
        rows->addWidget(none);
    }
    column->addWidget(lines);
    column->addStretch(1);
    // Comes after the layout is in place: a scroll area does not show a widget whose layout is
    // added later.
    scroll->setWidget(content);
    m_body->setContent(scroll);
    m_body->showContent();
}

} // namespace erp

#include "moc_server_quotation_detail_page.cpp"
