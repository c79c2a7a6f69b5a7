/*
 * Shows one customer's history: summary figures, a search box and foldable sections whose rows
 * open a sheet of details. loadHistory fills m_history in two steps, sales and payments in the
 * background and the rest on their arrival, then render writes the figures and rebuilds the
 * sections. Search text and fold state are kept in the page, because renderSections throws the
 * section widgets away each time. A click comes back as a row number, which showDetails looks up
 * in the same filtered rows. The ledger and CRM pages go on the page stack, and returning from
 * them loads the history again.
 */
#include "pages/customer/customer_complete_history_page.h"

#include "models/customers/customer_history_rules.h"
#include "models/customers/customer_ledger.h"
#include "models/service/job_card_credential_rules.h"
#include "models/service/service_job_card_credential.h"
#include "pages/customer/customer_history_sheet.h"
#include "pages/customer/customer_ledger_page.h"
#include "services/service/job_card_credential_cipher.h"
#include "services/session/session_context.h"
#include "utils/all_branches.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/app_bar.h"
#include "widgets/background_read.h"
#include "widgets/card_list_view.h"
#include "widgets/filled_button.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/navigation_targets.h"
#include "widgets/page_stack.h"
#include "widgets/paged_table_model.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <any>
#include <exception>

namespace erp {

namespace {

using Rules = CustomerHistoryRules;
using Section = CustomerCompleteHistoryPage::Section;

// The key is read as Latin-1, so keep to plain ASCII column names.
QString text(const QVariantMap &row, const char *key)
{
    return RowValue::text(row, QString::fromLatin1(key));
}

// The amount passes through a double on its way to the text, so this is for showing a figure and
// not for adding figures up.
QString money(const QVariantMap &row, const char *key)
{
    return MoneyText::screen(Lenient::toDouble(row.value(QString::fromLatin1(key))));
}

// Only an empty text gives way to the fallback; a text of blanks is kept.
QString orText(const QString &value, const QString &fallback)
{
    return value.isEmpty() ? fallback : value;
}

// Ties a section to the title shown on the page and to the ending of its frame's object name, as
// in section-sales.
struct SectionInfo {
    Section section;
    const char *name;
    const char *key;
};

// The order here is the order on the page. A new section also needs its case in emptyText,
// rowCard, shownRows and showDetails; without the one in shownRows it would be listed with no
// rows.
constexpr SectionInfo kSections[] = {
    {Section::Sales, "Sales", "sales"},
    {Section::Payments, "Payments", "payments"},
    {Section::JobCards, "Service Job Cards", "job-cards"},
    {Section::Quotations, "Quotations", "quotations"},
    {Section::Leads, "CRM Leads / Opportunities", "leads"},
    {Section::Followups, "CRM Follow-up History", "followups"},
};

// A history row's card: its first line with the figure or mark at the
// right, then the lines under it (a lead shows four).
constexpr int kUnderLines = 4;

// Binds the card's lines to the keys that rowCard fills: first, right and under0 to under3. The
// names have to agree in both places.
CardListDescription historyCard()
{
    using Description = CardListDescription;
    Description card;
    card.lines.append({.text = Description::field(QStringLiteral("first")),
                       .bold = true,
                       .trailing = Description::field(QStringLiteral("right"))});
    for (int i = 0; i < kUnderLines; ++i)
        card.lines.append({.text = Description::field(QStringLiteral("under%1").arg(i)),
                           .colour = Description::themed(ThemeColor::TextSecondary)});
    return card;
}

// The note over the leads: only leads linked to this customer are listed.
QLabel *leadsNote(QWidget *parent)
{
    auto *note = new QLabel(
        QStringLiteral("CRM history shows leads explicitly linked to this Customer Master record. For an older "
                       "missing lead, open CRM, edit the lead, select this customer from the name suggestions, "
                       "and save. Its earlier follow-ups will appear here too."),
        parent);
    note->setWordWrap(true);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    return note;
}

// Leads and follow-ups tell a search without matches from a customer without records; the other
// sections use one text for both.
QString emptyText(Section section, bool searching)
{
    switch (section) {
    case Section::Sales:
        return QStringLiteral("No sales found");
    case Section::Payments:
        return QStringLiteral("No payments found");
    case Section::JobCards:
        return QStringLiteral("No service Job Cards found");
    case Section::Quotations:
        return QStringLiteral("No quotations found");
    case Section::Leads:
        return searching ? QStringLiteral("No linked leads match your search")
                         : QStringLiteral("No CRM leads linked to this customer");
    case Section::Followups:
        return searching ? QStringLiteral("No CRM follow-ups match your search")
                         : QStringLiteral("No CRM follow-up records for this customer");
    }
    return {};
}

// A history row's card: its first line with the figure or mark at the
// right, then the lines under it.
QVariantMap rowCard(Section section, const QVariantMap &row)
{
    // Each case fills first and second, and right where the section has a figure or a mark to
    // show. The lines within second are parted by line breaks and are split into separate keys at
    // the end.
    QString first;
    QString second;
    QString right;
    switch (section) {
    case Section::Sales:
        // A bill without a number gets a general title, so that its first line is not left blank.
        first = orText(text(row, "bill_number"), QStringLiteral("Sales Invoice"));
        second =
            AppDate::format(row.value(QStringLiteral("bill_date"))) + QStringLiteral("  •  ") + text(row, "bill_type");
        right = MoneyText::screen(Rules::total(row));
        break;
    case Section::Payments:
        first = orText(text(row, "receipt_number"), QStringLiteral("Payment"));
        second = AppDate::format(row.value(QStringLiteral("payment_date"))) + QStringLiteral("  •  ") +
                 text(row, "payment_mode");
        right = money(row, "amount");
        break;
    case Section::JobCards:
        first = text(row, "job_card_number");
        second = text(row, "service_category") + QStringLiteral("  •  ") + text(row, "product_or_project");
        right = text(row, "job_status");
        break;
    case Section::Quotations:
        first = text(row, "quotation_number");
        second = AppDate::format(row.value(QStringLiteral("quotation_date"))) + QStringLiteral("  •  ") +
                 text(row, "status");
        right = MoneyText::screen(Rules::total(row));
        break;
    case Section::Leads:
        first = text(row, "lead_number") + QStringLiteral(" • ") + text(row, "status");
        // These four parts become under0 to under3, the fullest card there is and the reason for
        // the size of kUnderLines. A line break inside the requirement counts as a line too.
        second =
            QStringList{text(row, "requirement"),
                        Rules::temperature(row) + QStringLiteral(" • ") + money(row, "expected_value") +
                            QStringLiteral(" • Salesperson: ") + text(row, "assigned_to"),
                        QStringLiteral("Follow-up: ") + AppDate::format(row.value(QStringLiteral("next_follow_up"))),
                        QStringLiteral("Next action: ") + orText(text(row, "next_action"), QStringLiteral("-"))}
                .join(QLatin1Char('\n'));
        break;
    case Section::Followups: {
        const QString state = Rules::followupState(row);
        first = text(row, "linked_lead_number") + QStringLiteral(" • ") +
                AppDate::format(row.value(QStringLiteral("follow_up_date"))) + QStringLiteral(" • ") + state;
        // The note takes the first line even when it is empty. The response and the next date add
        // a line only when there is one, so a completed follow-up with a response but no next date
        // gives two.
        QStringList more{text(row, "note")};
        if (!text(row, "completion_note").isEmpty())
            more.append(QStringLiteral("Response: ") + text(row, "completion_note"));
        // The empty second argument stands in for a missing date, so that the test below can leave
        // the line out.
        const QString next = AppDate::format(row.value(QStringLiteral("next_follow_up_date")), QString());
        if (!next.isEmpty())
            more.append(QStringLiteral("Next follow-up: ") + next);
        second = more.join(QLatin1Char('\n'));
        // The mark hangs on the exact word that followupState returns; whatever else it returns
        // gets the hourglass.
        right = state == QLatin1String("Completed") ? QStringLiteral("✔") : QStringLiteral("⏳");
        break;
    }
    }
    // The row's whole text, as a reader of the list meets it.
    QVariantMap card{{QStringLiteral("text"), first + QStringLiteral("    ") + right + QLatin1Char('\n') + second},
                     {QStringLiteral("first"), first},
                     {QStringLiteral("right"), right}};
    // An empty second still splits into one empty line, so under0 is set for every row. Lines past
    // the fourth are left off the card but remain in the text key.
    const QStringList under = second.split(QLatin1Char('\n'));
    for (int line = 0; line < under.size() && line < kUnderLines; ++line)
        card.insert(QStringLiteral("under%1").arg(line), under.at(line));
    return card;
}

} // namespace

CustomerCompleteHistoryPage::CustomerCompleteHistoryPage(SessionContext &session, Database &database, PageStack *stack,
                                                         Customer customer, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_customer(std::move(customer))
{
    setObjectName(QStringLiteral("customer-complete-history-page"));
    // The reader must exist before loadHistory starts it, and buildUi must have made the widgets
    // that loadHistory draws into, so these three steps keep their order.
    m_read = new BackgroundRead(database, this);
    buildUi();
    loadHistory();
}

void CustomerCompleteHistoryPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Customer Complete History"), this);
    m_refresh = new QToolButton(bar);
    m_refresh->setObjectName(QStringLiteral("refresh-history"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_refresh, &QToolButton::clicked, this, [this] { loadHistory(); });
    bar->addAction(m_refresh);
    outer->addWidget(bar);

    // Holds the loading, error and content states of the page. isLoading and render ask it for the
    // state, so there is no separate flag to keep in step.
    m_body = new LoadState(this);
    m_body->setRetryText(QStringLiteral("Retry"));
    connect(m_body, &LoadState::retryRequested, this, [this] { loadHistory(); });
    auto *scroll = new QScrollArea(m_body);
    // Lets the content follow the width of the page; otherwise the scroll area would leave it at
    // its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made as a child of the page at first; the scroll area takes it over as its own widget in the
    // next step.
    m_content = buildContent();
    scroll->setWidget(m_content);
    m_body->setContent(scroll);
    outer->addWidget(m_body, 1);
}

QWidget *CustomerCompleteHistoryPage::buildContent()
{
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceMedium);

    auto *header = new QHBoxLayout;
    // Trimmed for the initial alone, so that leading blanks do not become the badge. The title
    // beside it shows the name as stored.
    const QString name = m_customer.name.trimmed();
    auto *badge = new QLabel(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), content);
    badge->setObjectName(QStringLiteral("history-badge"));
    badge->setFixedSize(48, 48);
    badge->setAlignment(Qt::AlignCenter);
    // The radius of 24 is half the fixed size of 48, which makes the label a circle.
    badge->setStyleSheet(QStringLiteral("border-radius: 24px; color: %1; background: %2; font-weight: bold;")
                             .arg(ThemePalette::css(ThemeColor::OnPrimary), ThemePalette::css(ThemeColor::Primary)));
    header->addWidget(badge);
    auto *names = new QVBoxLayout;
    auto *title = new QLabel(m_customer.name, content);
    title->setObjectName(QStringLiteral("history-name"));
    ThemePalette::applyFont(title, ThemeFont::FormHeading, true);
    names->addWidget(title);
    names->addWidget(new QLabel(m_customer.mobile, content));
    names->addWidget(new QLabel(m_customer.address, content));
    header->addLayout(names, 1);
    column->addLayout(header);

    auto *buttons = new QHBoxLayout;
    auto *ledger = new QPushButton(QStringLiteral("Ledger / WhatsApp / PDF"), content);
    ledger->setObjectName(QStringLiteral("history-ledger"));
    FilledButton::apply(ledger, ThemeColor::Primary, QStringLiteral("menu_book"));
    connect(ledger, &QPushButton::clicked, this, [this] { openLedger(); });
    buttons->addWidget(ledger);
    auto *crm = new QPushButton(QStringLiteral("Open CRM"), content);
    crm->setObjectName(QStringLiteral("history-crm"));
    FilledButton::apply(crm, ThemeColor::Accent, QStringLiteral("groups"));
    connect(crm, &QPushButton::clicked, this, [this] { openCrm(); });
    buttons->addWidget(crm);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto *grid = new QGridLayout;
    grid->setSpacing(ThemePalette::kSpaceSmall);
    // Two rows of four: card 5, counted from 0, lands in row 1, column 1. render fills the labels
    // by position, so the count here and the list there have to change together.
    for (int i = 0; i < 8; ++i) {
        auto *card = new QFrame(content);
        card->setObjectName(QStringLiteral("summary-card%1").arg(i));
        // The style is made for the object name, so the name has to be set first.
        card->setStyleSheet(ThemePalette::cardStyle(card->objectName()));
        auto *layout = new QVBoxLayout(card);
        auto *label = new QLabel(card);
        label->setObjectName(QStringLiteral("summary-title%1").arg(i));
        label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        auto *value = new QLabel(card);
        value->setObjectName(QStringLiteral("summary-value%1").arg(i));
        ThemePalette::applyFont(value, ThemeFont::CardHeading, true);
        layout->addWidget(label);
        layout->addWidget(value);
        m_summaryTitles.append(label);
        m_summaryValues.append(value);
        grid->addWidget(card, i / 4, i % 4);
    }
    column->addLayout(grid);

    m_searchBox = new QLineEdit(content);
    m_searchBox->setObjectName(QStringLiteral("history-search"));
    m_searchBox->setPlaceholderText(QStringLiteral("Invoice, Job Card, lead, follow-up, notes..."));
    m_searchBox->setToolTip(QStringLiteral("Search customer history"));
    m_searchBox->setClearButtonEnabled(true);
    // textChanged fires for text set by code as well as for typing; setSearch is written to cope
    // with being called from both.
    connect(m_searchBox, &QLineEdit::textChanged, this, [this](const QString &typed) { setSearch(typed); });
    column->addWidget(m_searchBox);

    // Stays empty until renderSections fills it. The stretch added after it keeps the sections at
    // the top when they do not fill the page.
    m_sections = new QVBoxLayout;
    m_sections->setSpacing(ThemePalette::kSpaceSmall);
    column->addLayout(m_sections);
    column->addStretch(1);
    return content;
}

bool CustomerCompleteHistoryPage::isLoading() const
{
    return m_body->state() == LoadState::State::Loading;
}

QString CustomerCompleteHistoryPage::errorText() const
{
    return m_body->errorText();
}

void CustomerCompleteHistoryPage::loadHistory()
{
    // The render that follows does no more than switch the refresh button off, because it stops
    // there while the body is loading.
    m_body->showLoading();
    render();
    // The id is optional, and reading it further down without this test would be undefined. The
    // second render switches the refresh button on again, now that the body is no longer loading.
    if (!m_customer.id) {
        m_body->showErrorText(QStringLiteral("Could not load customer history: Customer ID is missing."));
        render();
        return;
    }
    // A busy customer's thousands of bills and receipts are read off the
    // window's thread; job cards (their logins opened with this session's
    // key), quotations and CRM records, a few each, when they arrive.
    const qint64 customerId = *m_customer.id;
    // The job works on the connection it is handed and captures nothing but the id, so it touches
    // neither the page nor m_database from the other thread.
    m_read->start(
        [customerId](Database &connection) {
            CustomerHistoryStore::History history;
            CustomerHistoryStore::readSalesAndPayments(connection, customerId, history);
            // The result travels as std::any, so the type stored here has to be the very one that
            // any_cast names below.
            return std::any(std::move(history));
        },
        [this, customerId](const std::any &result, const QString &error) {
            QString failure;
            if (!error.isEmpty()) {
                failure = QStringLiteral("Could not load customer history: ") + error;
            } else {
                // Covers the cast as well as the second read, so that a failure in either ends as
                // a text on the page. m_history is replaced only once both parts have succeeded; a
                // failed reload leaves the earlier rows in it, behind the error text.
                try {
                    auto history = std::any_cast<CustomerHistoryStore::History>(result);
                    // Adds the remaining records to the history that already holds the sales and
                    // payments. This part uses the page's own database and session, which is why
                    // it is done here and not in the job.
                    CustomerHistoryStore(m_database, JobCardCredentialCipher::instance(m_session))
                        .readRecords(customerId, history);
                    m_history = std::move(history);
                } catch (const std::exception &problem) {
                    failure = ScreenFailure::text(QStringLiteral("Could not load customer history: "), problem);
                }
            }
            // The body's state is set before render is called, because render fills the page in
            // the content state alone and reads the same state for the refresh button.
            if (failure.isEmpty())
                m_body->showContent();
            else
                m_body->showErrorText(failure);
            render();
        });
}

// The totals cover all loaded rows and not the search result, so the summary figures stand still
// while the user types.
double CustomerCompleteHistoryPage::salesTotal() const
{
    return Rules::salesTotal(m_history.sales);
}

double CustomerCompleteHistoryPage::paymentTotal() const
{
    return Rules::paymentTotal(m_history.payments);
}

// Combines the totals of the latest load with m_customer, the copy given to the constructor.
// loadHistory does not read that record again, so its opening balance stays as it was when the
// page was opened.
double CustomerCompleteHistoryPage::outstanding() const
{
    return Rules::outstanding(m_customer, salesTotal(), paymentTotal());
}

// The one place where the rows meet the search text. The lists and showDetails both call it, which
// is what makes a row number mean the same row in each.
QList<QVariantMap> CustomerCompleteHistoryPage::shownRows(Section section) const
{
    switch (section) {
    case Section::Sales:
        return Rules::filtered(m_history.sales, Rules::kSalesKeys, m_search);
    case Section::Payments:
        return Rules::filtered(m_history.payments, Rules::kPaymentKeys, m_search);
    case Section::JobCards:
        return Rules::filtered(m_history.jobCards, Rules::kJobCardKeys, m_search);
    case Section::Quotations:
        return Rules::filtered(m_history.quotations, Rules::kQuotationKeys, m_search);
    case Section::Leads:
        return Rules::filtered(m_history.leads, Rules::kLeadKeys, m_search);
    case Section::Followups:
        return Rules::filtered(m_history.followups, Rules::kFollowupKeys, m_search);
    }
    return {};
}

void CustomerCompleteHistoryPage::setSearch(const QString &typed)
{
    m_search = typed;
    // Typing arrives here with the box already holding the text, so nothing is set. A call from
    // code with a new text changes the box, whose signal calls this method once more; that inner
    // call finds the texts equal and goes no further down this path. Without the test, each change
    // would write the text back into the box being typed in.
    if (m_searchBox->text() != typed)
        m_searchBox->setText(typed);
    renderSections();
}

void CustomerCompleteHistoryPage::render()
{
    m_refresh->setEnabled(!isLoading());
    if (m_body->state() != LoadState::State::Content)
        return;
    // May be negative. The title tells which way the balance runs, so the figure on the card is
    // shown without its sign.
    const double owing = outstanding();
    const QString owingTitle = Rules::outstandingTitle(owing);
    const QList<std::pair<QString, QString>> cards{
        {QStringLiteral("Opening"), MoneyText::screen(m_customer.openingBalance)},
        {QStringLiteral("Sales"), MoneyText::screen(salesTotal())},
        {QStringLiteral("Received"), MoneyText::screen(paymentTotal())},
        {owingTitle, MoneyText::screen(std::abs(owing))},
        {QStringLiteral("Jobs"), QString::number(m_history.jobCards.size())},
        {QStringLiteral("Quotations"), QString::number(m_history.quotations.size())},
        {QStringLiteral("CRM Leads"), QString::number(m_history.leads.size())},
        {QStringLiteral("CRM Follow-ups"), QString::number(m_history.followups.size())}};
    for (int i = 0; i < cards.size(); ++i) {
        m_summaryTitles[i]->setText(cards[i].first);
        m_summaryValues[i]->setText(cards[i].second);
    }
    // The colour is chosen by the exact words of the title. If outstandingTitle words them
    // differently, the comparison has to follow, or the figure falls through to the Success
    // colour.
    const ThemeColor owingColour = owingTitle == QLatin1String("Outstanding")        ? ThemeColor::Danger
                                   : owingTitle == QLatin1String("Customer Advance") ? ThemeColor::Primary
                                                                                     : ThemeColor::Success;
    // Index 3 is the place of the balance in the list above; moving that entry means changing this
    // number.
    m_summaryValues[3]->setStyleSheet(ThemePalette::textStyle(owingColour));
    renderSections();
}

void CustomerCompleteHistoryPage::renderSections()
{
    // takeAt hands over the layout's item, which has to be deleted here, but that does not delete
    // the widget in it. The widget goes by deleteLater, so it lives on until control is back in
    // the event loop and is not destroyed in the middle of a signal. The loop ends when takeAt
    // finds nothing more.
    while (QLayoutItem *item = m_sections->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // Blanks alone do not count as a search here, so the texts for a customer without records are
    // used.
    const bool searching = !m_search.trimmed().isEmpty();
    for (const SectionInfo &info : kSections) {
        if (info.section == Section::Leads)
            m_sections->addWidget(leadsNote(m_content));
        m_sections->addWidget(sectionGroup(info.section, info.name, info.key, searching));
    }
}

// One section's card: its title folds the list open and shut, then its rows
// or why there are none.
QFrame *CustomerCompleteHistoryPage::sectionGroup(Section section, const char *name, const char *slug, bool searching)
{
    // Already filtered, so the number in the title counts the matches: 12 bills of which 3 match
    // show as Sales (3).
    const QList<QVariantMap> rows = shownRows(section);
    auto *group = new QFrame(m_content);
    group->setObjectName(QStringLiteral("section-") + QLatin1String(slug));
    group->setStyleSheet(ThemePalette::cardStyle(group->objectName()));
    auto *layout = new QVBoxLayout(group);
    auto *toggle = new QToolButton(group);
    toggle->setObjectName(QStringLiteral("section-title"));
    toggle->setText(QStringLiteral("%1 (%2)").arg(QLatin1String(name)).arg(rows.size()));
    toggle->setCheckable(true);
    // The section's number is its key in m_collapsed, which lets a fold outlive the rebuilding of
    // the widgets at each change of the search.
    const int key = static_cast<int>(section);
    // Set before the toggled signal is connected, so that restoring the state does not write it
    // back. A section without an entry reads as false, which means open.
    toggle->setChecked(!m_collapsed.value(key));
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(toggle->isChecked() ? Qt::DownArrow : Qt::RightArrow);
    layout->addWidget(toggle);
    // Holds the rows or the text for none, so that hiding this one widget folds either.
    auto *list = new QWidget(group);
    auto *lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    list->setVisible(toggle->isChecked());
    // The toggle and the list belong to the same group, and the connection ends with the toggle,
    // so a rebuilt section gets a new connection and its old one goes with it.
    connect(toggle, &QToolButton::toggled, this, [this, key, list, toggle](bool open) {
        m_collapsed[key] = !open;
        list->setVisible(open);
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    layout->addWidget(list);
    if (rows.isEmpty()) {
        auto *label = new QLabel(emptyText(section, searching), list);
        label->setObjectName(QStringLiteral("section-empty"));
        lines->addWidget(label);
    }
    QList<QVariantMap> cards;
    cards.reserve(rows.size());
    for (const QVariantMap &row : rows)
        cards.append(rowCard(section, row));
    if (!cards.isEmpty())
        lines->addWidget(rowList(section, cards, list));
    return group;
}

CardListView *CustomerCompleteHistoryPage::rowList(Section section, const QList<QVariantMap> &cards, QWidget *parent)
{
    // The model serves slices of a copy of the cards held by the lambda, so it does not depend on
    // the caller's list. The page size is the number of cards, and one fetch brings them all: 40
    // cards are read as mid(0, 40). The lower limit of 1 keeps the page size from being 0 for an
    // empty list.
    auto *model = new PagedTableModel(
        {{QStringLiteral("text"), QString()}}, [cards](int offset, int limit) { return cards.mid(offset, limit); },
        std::max(1, int(cards.size())));
    auto *view = new CardListView(historyCard(), model, QStringLiteral("history-rows"), parent);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the section's own background show behind the rows.
    view->viewport()->setAutoFillBackground(false);
    // The height is summed over the rows in the model, so they have to be fetched before it is
    // worked out; a row fetched later would not be counted.
    if (model->canFetchMore({}))
        model->fetchMore({});
    // The page scrolls, not the list: it is as tall as its cards.
    int height = 0;
    // Rows with hints of 60, 60 and 80 give a fixed height of 200.
    for (int row = 0; row < model->rowCount(); ++row)
        height += view->sizeHintForRow(row);
    view->setFixedHeight(height);
    // The second argument, the action, is not used: whatever is asked for on a card opens its
    // details.
    connect(view, &CardListView::actionRequested, this, [this, section](int row, int) { showDetails(section, row); });
    return view;
}

void CustomerCompleteHistoryPage::showDetails(Section section, int index)
{
    // A local list, so that row and the lambdas referring to it stay valid while the sheet runs
    // its own event loop, even if a reload replaces m_history in the meantime.
    const QList<QVariantMap> rows = shownRows(section);
    // The number comes from a list drawn earlier, so it is checked against the rows as they are
    // now.
    if (index < 0 || index >= rows.size())
        return;
    const QVariantMap &row = rows[index];
    using Line = CustomerHistorySheet::Line;
    auto line = [&row](const QString &label, const char *key) { return Line{label, text(row, key)}; };
    // Passes an empty text for a missing date, so the line keeps its label and shows no value.
    auto date = [&row](const QString &label, const char *key) {
        return Line{label, AppDate::format(row.value(QString::fromLatin1(key)), QString())};
    };
    QString title;
    QList<Line> lines;
    // Filled for leads and follow-ups and left empty for the rest. It goes to the sheet and, if
    // CRM is chosen there, on to openCrm.
    QString lead;
    switch (section) {
    case Section::Sales:
        title = QStringLiteral("Sales Invoice");
        lines = {line(QStringLiteral("Invoice"), "bill_number"),
                 date(QStringLiteral("Date"), "bill_date"),
                 line(QStringLiteral("Type"), "bill_type"),
                 line(QStringLiteral("Branch"), "branch"),
                 {QStringLiteral("Total"), MoneyText::screen(Rules::total(row))}};
        break;
    case Section::Payments:
        title = QStringLiteral("Payment");
        lines = {line(QStringLiteral("Receipt"), "receipt_number"),
                 date(QStringLiteral("Date"), "payment_date"),
                 line(QStringLiteral("Mode"), "payment_mode"),
                 line(QStringLiteral("Reference"), "reference_number"),
                 {QStringLiteral("Amount"), money(row, "amount")}};
        break;
    case Section::Quotations:
        title = QStringLiteral("Quotation");
        lines = {line(QStringLiteral("Quotation"), "quotation_number"),
                 date(QStringLiteral("Date"), "quotation_date"),
                 line(QStringLiteral("Status"), "status"),
                 line(QStringLiteral("Branch"), "branch"),
                 {QStringLiteral("Total"), MoneyText::screen(Rules::total(row))}};
        break;
    case Section::JobCards:
        title = QStringLiteral("Service Job Card");
        // The date of a job card is its creation stamp, so it is formatted with the time, unlike
        // the dates of bills, payments and quotations.
        lines = {line(QStringLiteral("Job Card"), "job_card_number"),
                 {QStringLiteral("Date"), AppDate::formatDateTime(row.value(QStringLiteral("created_at")), QString())},
                 line(QStringLiteral("Category"), "service_category"),
                 line(QStringLiteral("Job Type"), "job_type"),
                 line(QStringLiteral("Status"), "job_status"),
                 line(QStringLiteral("Technician"), "technician"),
                 line(QStringLiteral("Product / Project"), "product_or_project"),
                 line(QStringLiteral("Invoice"), "invoice_number")};
        break;
    case Section::Leads:
        title = QStringLiteral("CRM Lead / Opportunity");
        lines = {line(QStringLiteral("Lead"), "lead_number"),
                 line(QStringLiteral("Requirement"), "requirement"),
                 line(QStringLiteral("Department"), "department"),
                 line(QStringLiteral("Status"), "status"),
                 {QStringLiteral("Temperature"), Rules::temperature(row)},
                 line(QStringLiteral("Priority"), "priority"),
                 {QStringLiteral("Expected Value"), money(row, "expected_value")},
                 line(QStringLiteral("Salesperson"), "assigned_to"),
                 date(QStringLiteral("Next Follow-up"), "next_follow_up"),
                 line(QStringLiteral("Next Action"), "next_action"),
                 line(QStringLiteral("Lost Reason"), "lost_reason"),
                 line(QStringLiteral("Notes"), "notes")};
        lead = text(row, "lead_number");
        break;
    case Section::Followups:
        title = QStringLiteral("CRM Follow-up");
        // The row mixes two records: keys starting with lead_ or linked_lead_ describe the lead,
        // while note, completion_note and the follow-up dates belong to the follow-up itself.
        lines = {line(QStringLiteral("Lead"), "linked_lead_number"),
                 line(QStringLiteral("Requirement"), "lead_requirement"),
                 line(QStringLiteral("Lead Status"), "lead_status"),
                 date(QStringLiteral("Follow-up Date"), "follow_up_date"),
                 {QStringLiteral("Status"), Rules::followupState(row)},
                 line(QStringLiteral("Notes"), "note"),
                 line(QStringLiteral("Recorded By"), "created_by"),
                 line(QStringLiteral("Salesperson"), "lead_assigned_to"),
                 {QStringLiteral("Completed At"),
                  AppDate::formatDateTime(row.value(QStringLiteral("completed_at")), QString())},
                 line(QStringLiteral("Response"), "completion_note"),
                 date(QStringLiteral("Next Follow-up"), "next_follow_up_date"),
                 line(QStringLiteral("Current Next Action"), "lead_next_action")};
        lead = text(row, "linked_lead_number");
        break;
    }
    CustomerHistorySheet sheet(title, lines, this);
    if (section == Section::JobCards) {
        // The login lies in the row under keys starting with _credential_. It is gathered into one
        // record here because loginRows works from the whole record and the service category to
        // give the lines to show.
        ServiceJobCardCredential login;
        login.username = text(row, "_credential_username");
        login.password = text(row, "_credential_password");
        login.videoEncryptionPassword = text(row, "_credential_video_encryption_password");
        login.cctvMobileLoginId = text(row, "_credential_cctv_mobile_login_id");
        login.cctvMobileLoginPassword = text(row, "_credential_cctv_mobile_login_password");
        QList<int> points;
        for (const QVariant &point : row.value(QStringLiteral("_credential_pattern")).toList())
            points.append(static_cast<int>(Lenient::toInt(point)));
        // The points arrive as a list of variants and are turned into numbers one by one; the
        // sheet gets the normalised pattern and not the raw points. A row without a pattern starts
        // from an empty list.
        login.pattern = JobCardCredentialRules::normalizePattern(points);
        QList<Line> logins;
        for (const Rules::LoginRow &loginRow : Rules::loginRows(text(row, "service_category"), login))
            logins.append({loginRow.label, loginRow.value, loginRow.secret});
        // Besides the lines and the pattern, the sheet is told whether this session has access to
        // the service area and whether the row is flagged as having no login available. A row
        // without the flag counts as false.
        sheet.setLogins(logins, login.pattern, m_session.canAccess(QStringLiteral("service")),
                        row.value(CustomerHistoryStore::kLoginUnavailable).toBool());
    }
    sheet.setLeadNumber(lead);
    // Returns once the sheet is closed. The choice is asked for after that, so CRM is not opened
    // while the sheet is still up.
    sheet.exec();
    if (sheet.openCrmChosen())
        openCrm(lead);
}

void CustomerCompleteHistoryPage::pushAndReload(QWidget *page)
{
    // Takes over the page it is given: the page goes on the stack or, where there is no stack, is
    // deleted here. Callers must not use it afterwards.
    if (!m_stack) {
        delete page;
        return;
    }
    // The callback can run after this page is gone, hence the guarded pointer. It ignores what the
    // pushed page returns and reloads if this page is on screen at that moment.
    QPointer<CustomerCompleteHistoryPage> self = this;
    m_stack->push(page, [self](const std::optional<QVariant> &) {
        if (self && self->isVisible())
            self->loadHistory();
    });
}

void CustomerCompleteHistoryPage::openLedger()
{
    // Passes AllBranches::kName where a single branch's name could stand, since the history is not
    // tied to one branch either.
    pushAndReload(new CustomerLedgerPage(m_session, m_database, m_stack, m_customer, AllBranches::kName,
                                         m_session.syncController()));
}

void CustomerCompleteHistoryPage::openCrm(const QString &leadNumber)
{
    NavigationContext context;
    context.workspaceStack = m_stack;
    context.session = &m_session;
    context.database = &m_database;
    // Without a number the argument is left out altogether, so CRM does not receive an empty lead
    // to look for.
    if (!leadNumber.isEmpty())
        context.arguments.insert(QStringLiteral("leadNumber"), leadNumber);
    // Where no CRM page is created the result is null; nothing is pushed and this page stays as it
    // is.
    if (QWidget *crm = NavigationTargets::create(NavigationTarget::Crm, context))
        pushAndReload(crm);
}

} // namespace erp

#include "moc_customer_complete_history_page.cpp"
