/*
 * Shows the counter's start screen: an access check, a header with summary cards, a tab bar and
 * its pages, arranged to suit the window's width. When the module check refuses, the constructor
 * ends with a single label and the widget pointers stay null, so m_permitted is what keeps
 * reload() and resizeEvent() off them. The bill form and the expense panel call reload() after a
 * save, which reads today's summary and writes it into the card labels. applyWidth() moves one set
 * of widgets between the page's own layout and a scroll area as the width crosses kWideWidth.
 */
#include "pages/esavai/esavai_dashboard_page.h"

#include "database/esavai/esavai_bill_store.h"
#include "pages/esavai/esavai_bill_form.h"
#include "pages/esavai/esavai_panels.h"
#include "services/session/internal_feature_access.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "utils/money_text.h"
#include "widgets/internal_expense_panel.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/wrap_layout.h"

#include <QDate>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace erp {

namespace {

struct CardSpec {
    const char *label;
    const char *key;
};

// reload() pairs entry i here with m_cards.at(i), which the constructor fills by walking this same
// array. The entries may be reordered, but nothing else may add to m_cards.
constexpr CardSpec kCards[] = {
    {"Today Xerox", "xerox_income"}, {"Today E-Sevai Income", "esavai_income"},
    {"Cash In", "cash_in"},          {"Bank Cash Used", "cash_use"},
    {"Expenses", "expenses"},        {"Net Profit", "net_profit"},
};

} // namespace

EsavaiDashboardPage::EsavaiDashboardPage(SessionContext &session, Database &database, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database)
{
    setObjectName(QStringLiteral("esavai-dashboard-page"));
    try {
        InternalFeatureAccess::requireModule(session, QStringLiteral("e_sevai"));
    } catch (const ErpError &error) {
        buildRefusal(error.message());
        return;
    }
    m_permitted = true;

    // The header block (title, cards, load failure), the tab bar and the tab
    // pages are placed by applyWidth(): one above the other when wide; below
    // kWideWidth the tab bar stays on top and the rest scrolls as one, so the
    // header scrolls away above the tab page.
    m_header = new QWidget(this);
    auto *layout = new QVBoxLayout(m_header);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("E-Sevai Dashboard"), m_header);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    title->setFont(big);
    titles->addWidget(title);
    auto *subtitle =
        new QLabel(session.company().headOfficeTown() + QStringLiteral(" • Non-GST • Separate Billing"), m_header);
    subtitle->setObjectName(QStringLiteral("esavai-subtitle"));
    subtitle->setStyleSheet(QStringLiteral("color: #6b7280;"));
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch();
    auto *refresh = new QToolButton(m_header);
    refresh->setObjectName(QStringLiteral("esavai-refresh"));
    MaterialIcons::setButtonIcon(refresh, QStringLiteral("refresh"), QColor(0x37, 0x41, 0x51), QStringLiteral("↻"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QToolButton::clicked, this, &EsavaiDashboardPage::reload);
    header->addWidget(refresh);
    layout->addLayout(header);

    m_cardsOrProgress = new QStackedWidget(m_header);
    auto *progress = new QProgressBar(m_cardsOrProgress);
    progress->setRange(0, 0);
    // The progress bar must go in first: reload() switches the stack by number, 0 for the bar and
    // 1 for the cards.
    m_cardsOrProgress->addWidget(progress);
    auto *cards = new QWidget(m_cardsOrProgress);
    auto *cardRow = new WrapLayout(cards, 8);
    cardRow->setContentsMargins(0, 0, 0, 0);
    for (const CardSpec &spec : kCards) {
        auto *frame = new QFrame(cards);
        frame->setObjectName(QStringLiteral("esavai-card-frame-") + QString::fromUtf8(spec.key));
        frame->setFrameShape(QFrame::StyledPanel);
        auto *box = new QVBoxLayout(frame);
        auto *label = new QLabel(QString::fromUtf8(spec.label), frame);
        label->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
        auto *value = new QLabel(MoneyText::screen(0), frame);
        value->setObjectName(QStringLiteral("esavai-card-") + QString::fromUtf8(spec.key));
        QFont bold = value->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.3);
        value->setFont(bold);
        box->addWidget(label);
        box->addWidget(value);
        cardRow->addWidget(frame);
        m_cardFrames.append(frame);
        m_cards.append({QString::fromUtf8(spec.label), value});
    }
    m_cardsOrProgress->addWidget(cards);
    layout->addWidget(m_cardsOrProgress);
    m_loadFailure = new QLabel(m_header);
    m_loadFailure->setObjectName(QStringLiteral("esavai-load-failure"));
    m_loadFailure->setStyleSheet(QStringLiteral("color: #b91c1c;"));
    m_loadFailure->setWordWrap(true);
    // Hidden explicitly, so that showing m_header in applyWidth() does not bring it up.
    m_loadFailure->hide();
    layout->addWidget(m_loadFailure);

    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("esavai-tabs"));
    m_tabBar->setUsesScrollButtons(true);
    m_tabBar->setExpanding(false);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("esavai-tab-pages"));
    // Bar and stack are separate widgets so the narrow layout can place them apart. This
    // connection keeps them in step and relies on tab n and page n belonging together.
    connect(m_tabBar, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    const auto addTab = [this](QWidget *page, const char *icon, const QString &text) {
        // The page goes in before its tab: the first tab added becomes current and emits
        // currentChanged, and by then the stack already holds that page.
        m_pages->addWidget(page);
        m_tabBar->addTab(MaterialIcons::icon(QString::fromLatin1(icon), QColor(0x37, 0x41, 0x51)), text);
    };
    auto *form = new EsavaiBillForm(session, database, m_pages);
    form->setObjectName(QStringLiteral("esavai-bill-form"));
    form->setOnSaved([this] { reload(); });
    addTab(form, "add_card", QStringLiteral("New Bill"));
    auto *expenses = new EsavaiExpensePanel(database, m_pages);
    expenses->setObjectName(QStringLiteral("esavai-expense-panel"));
    expenses->setOnSaved([this] { reload(); });
    addTab(expenses, "money_off", QStringLiteral("Expenses"));
    auto *history = new EsavaiHistoryPanel(session, database, m_pages);
    history->setObjectName(QStringLiteral("esavai-history-panel"));
    addTab(history, "history", QStringLiteral("Bill History"));
    auto *report = new EsavaiReportPanel(database, m_pages);
    report->setObjectName(QStringLiteral("esavai-report-panel"));
    addTab(report, "assessment", QStringLiteral("Reports"));
    auto *managed = new InternalExpensePanel(session, database, false, m_pages);
    managed->setObjectName(QStringLiteral("esavai-managed-expenses"));
    addTab(managed, "edit_note", QStringLiteral("Manage Expenses"));
    // An expense saved on the "Expenses" tab shows here when it is looked at next.
    connect(m_pages, &QStackedWidget::currentChanged, managed, [this, managed](int index) {
        // Compared by widget rather than by number, so the tab can move without a change here.
        if (m_pages->widget(index) == managed)
            managed->load();
    });

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("esavai-narrow-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scrollBody = new QWidget(m_scroll);
    // applyWidth() casts this layout back with static_cast, so it has to stay a QVBoxLayout.
    auto *scrollColumn = new QVBoxLayout(m_scrollBody);
    scrollColumn->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidget(m_scrollBody);
    m_outer = new QVBoxLayout(this);
    applyWidth();

    reload();
}

void EsavaiDashboardPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_permitted)
        applyWidth();
}

int EsavaiDashboardPage::cardWidth(int available)
{
    // The 8 is the gap given to the cards' WrapLayout. With 408 px two cards of 200 and the gap
    // fill the row; from 600 px on, three cards of 190 and two gaps take 586. Under 8 px the max()
    // keeps the width from going negative.
    return available >= kCardsWideWidth ? 190 : std::max(0, (available - 8) / 2);
}

void EsavaiDashboardPage::applyWidth()
{
    // Before the layout has been given a size its contents rectangle is empty, so the first call
    // falls back to the page's own width. Cards go by this inner width, while the narrow test
    // below uses the full width.
    const int available = m_outer->contentsRect().width() > 0 ? m_outer->contentsRect().width() : width();
    for (QFrame *frame : std::as_const(m_cardFrames))
        frame->setFixedWidth(cardWidth(available));
    const bool narrow = width() < kWideWidth;
    // Card widths follow each resize, but the widgets are moved only when the limit is crossed.
    // m_placed lets the first call through: m_narrow starts as false, so a wide page would
    // otherwise look placed already and stay empty.
    if (m_placed && narrow == m_narrow)
        return;
    m_placed = true;
    m_narrow = narrow;
    auto *scrollColumn = static_cast<QVBoxLayout *>(m_scrollBody->layout());
    for (QWidget *widget : {m_header, static_cast<QWidget *>(m_tabBar), static_cast<QWidget *>(m_pages),
                            static_cast<QWidget *>(m_scroll)}) {
        // Removing a widget from a layout that does not hold it does nothing, so both layouts are
        // tried without tracking which one has it.
        m_outer->removeWidget(widget);
        scrollColumn->removeWidget(widget);
    }
    if (narrow) {
        m_outer->addWidget(m_tabBar);
        m_outer->addWidget(m_scroll, 1);
        m_header->setParent(m_scrollBody);
        m_pages->setParent(m_scrollBody);
        scrollColumn->addWidget(m_header);
        scrollColumn->addWidget(m_pages, 1);
        // The tab page needs room of its own inside the scrolling column.
        m_pages->setMinimumHeight(kNarrowPageHeight);
        m_scroll->show();
    } else {
        m_header->setParent(this);
        m_pages->setParent(this);
        m_outer->addWidget(m_header);
        m_outer->addWidget(m_tabBar);
        m_outer->addWidget(m_pages, 1);
        // Undoes the narrow layout's minimum, which would otherwise still hold the page tall.
        m_pages->setMinimumHeight(0);
        // When wide, the scroll area is in no layout but still a child of the page, so it has to
        // be hidden or it would lie over the rest.
        m_scroll->hide();
    }
    // setParent() leaves a widget hidden when its parent changes, so the moved ones are shown
    // again.
    m_header->show();
    m_pages->show();
}

// Installs the page's own layout, which a widget can have just once; the constructor therefore
// returns after this call and does not reach m_outer.
void EsavaiDashboardPage::buildRefusal(const QString &text)
{
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("esavai-refusal"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

// Looks up by the label text, not the key. An unknown label or a refused page gives an empty
// string; after a failed load the answer is the figure still on the card.
QString EsavaiDashboardPage::cardText(const QString &label) const
{
    for (const auto &[name, value] : m_cards) {
        if (name == label)
            return value->text();
    }
    return {};
}

void EsavaiDashboardPage::reload()
{
    if (!m_permitted)
        return;
    m_cardsOrProgress->setCurrentIndex(0);
    // Taken anew on each call, so a refresh after midnight moves to the new day. The same date as
    // first and last asks for a single day.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    try {
        const QVariantMap summary = EsavaiBillStore(m_database).esavaiSummary(today, today);
        for (std::size_t i = 0; i < std::size(kCards); ++i)
            m_cards.at(i).second->setText(
                MoneyText::screen(summary.value(QString::fromUtf8(kCards[i].key)).toDouble()));
        m_loadFailure->hide();
        m_cardsOrProgress->setCurrentIndex(1);
    } catch (const std::exception &error) {
        // The previous figures stay; the failure says why they did not change.
        m_loadFailure->setText(ScreenFailure::text(QStringLiteral("Could not load E-Sevai summary: "), error));
        m_loadFailure->show();
        m_cardsOrProgress->setCurrentIndex(1);
    }
}

} // namespace erp

#include "moc_esavai_dashboard_page.cpp"
