// The payment screen's widgets and how they show the page's state.
#include "models/customers/customer_ledger.h"
#include "pages/customer/customer_money_widgets.h"
#include "pages/customer/customer_payment_page.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/app_bar.h"
#include "widgets/filled_button.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/money_field_validator.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace erp {

namespace {

// This is set as a maximum width, so a narrower window still shrinks the column.
constexpr int kColumnWidth = 900;

// Returns the frame and, through `layout`, the vertical layout inside it for the caller to fill.
// `layout` is written to without a check and must not be null. An empty title adds no heading, so
// the layout starts with no items.
QFrame *card(const QString &objectName, const QString &title, QWidget *parent, QVBoxLayout **layout)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setStyleSheet(ThemePalette::cardStyle(objectName));
    *layout = new QVBoxLayout(frame);
    (*layout)->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceSmall, ThemePalette::kSpaceMedium,
                                  ThemePalette::kSpaceMedium);
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, frame);
        ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
        (*layout)->addWidget(heading);
    }
    return frame;
}

} // namespace

// Creates the widgets once and wires their signals. render(), renderLocks(), renderBillCard() and
// renderHistory() use the pointers set here without checking them, so this has to run before any
// of them.
void CustomerPaymentPage::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Customer Payment"), this);
    m_refresh = new QToolButton(bar);
    m_refresh->setObjectName(QStringLiteral("refresh-payment"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_refresh, &QToolButton::clicked, this, [this] { loadPaymentData(); });
    bar->addAction(m_refresh);
    outer->addWidget(bar);

    // Only the part below the app bar goes into the LoadState. isLoading() reads its state, and
    // render() turns that into the enabled flag of the refresh button.
    m_body = new LoadState(this);
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("payment-scroll"));
    // Makes the holder follow the width of the viewport; otherwise it would keep its own size and
    // the cards would not adapt to the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget(scroll);
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    m_content = new QWidget(holder);
    m_content->setMaximumWidth(kColumnWidth);
    // The stretch gives the content the whole row up to its maximum width. Beyond that Qt centres
    // it: a row of 1100 pixels leaves 100 on each side of the 900 wide column.
    centre->addWidget(m_content, 1);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ThemePalette::kSpaceMedium);
    // This card is filled here and render() does not touch it, so m_customer must be set before
    // the page is built.
    column->addWidget(
        CustomerMoneyWidgets::customerCard(m_customer, {m_customer.mobile, m_customer.city.trimmed()}, m_content));
    column->addWidget(buildSelectors(m_content));
    column->addWidget(buildFigures(m_content));
    column->addWidget(buildBillCard(m_content));
    column->addWidget(buildDetails(m_content));
    m_save = new QPushButton(QStringLiteral("SAVE PAYMENT"), m_content);
    m_save->setObjectName(QStringLiteral("save-payment"));
    m_save->setMinimumHeight(44);
    FilledButton::apply(m_save, ThemeColor::Primary, QStringLiteral("save"));
    connect(m_save, &QPushButton::clicked, this, [this] { savePayment(); });
    column->addWidget(m_save);
    QVBoxLayout *historyLayout = nullptr;
    // The card gets no title because renderHistory() empties this layout completely on each run
    // and adds the heading itself, and only when there are payments to list.
    m_history = card(QStringLiteral("payment-history"), QString(), m_content, &historyLayout);
    m_historyRows = historyLayout;
    // Lets eventFilter() see the events of the card before the card handles them.
    m_history->installEventFilter(this);
    column->addWidget(m_history);
    // Takes up the spare height, so that a short page keeps its cards together at the top.
    column->addStretch(1);
    scroll->setWidget(holder);
    m_body->setContent(scroll);
    outer->addWidget(m_body, 1);
}

bool CustomerPaymentPage::eventFilter(QObject *watched, QEvent *event)
{
    // A modal dialog over the window (the receipt's) sends these to every
    // widget in it, and a long history holds thousands that do nothing with
    // them: the blocked input is the window's.
    if (watched == m_history && (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked))
        return true;
    // QWidget::event() is what passes the blocked and unblocked events on to child widgets, so
    // stopping them at the card, by returning true above, also spares the rows inside it. Other
    // events take the normal way.
    return QWidget::eventFilter(watched, event);
}

// Both boxes start empty; render() fills them and shows m_branch and m_year as the current
// choices.
QWidget *CustomerPaymentPage::buildSelectors(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    const auto selector = [box, line](const QString &label, const QString &name) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(2);
        cell->addWidget(new QLabel(label, box));
        auto *combo = new QComboBox(box);
        combo->setObjectName(name);
        // The width hint comes from the minimum contents length instead of the longest entry, so a
        // long branch name cannot push the page wider.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(12);
        cell->addWidget(combo);
        line->addLayout(cell, 1);
        return combo;
    };
    m_branchBox = selector(QStringLiteral("Branch"), QStringLiteral("payment-branch"));
    m_yearBox = selector(QStringLiteral("Financial Year"), QStringLiteral("payment-year"));
    // textActivated is sent only when the user picks an entry, so render() can refill the boxes
    // without starting setBranch() or setYear(). It is also sent when the user picks the entry
    // already shown, so both can be called with the current value.
    connect(m_branchBox, &QComboBox::textActivated, this, [this](const QString &text) { setBranch(text); });
    connect(m_yearBox, &QComboBox::textActivated, this, [this](const QString &text) { setYear(text); });
    return box;
}

// Lays out the figures without values. The label pointers passed to figureCard() are filled in
// there, and render() writes the amounts into those labels.
QWidget *CustomerPaymentPage::buildFigures(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ThemePalette::kSpaceMedium);
    auto *line = new QHBoxLayout;
    line->addWidget(
        CustomerMoneyWidgets::figureCard(QStringLiteral("sales-summary"), QStringLiteral("Sales"), &m_salesAmount, box),
        1);
    line->addWidget(CustomerMoneyWidgets::figureCard(QStringLiteral("received-summary"), QStringLiteral("Received"),
                                                     &m_receivedAmount, box),
                    1);
    line->addWidget(
        CustomerMoneyWidgets::figureCard(QStringLiteral("due-summary"), QStringLiteral("Due"), &m_dueAmount, box), 1);
    column->addLayout(line);

    auto *due = new QFrame(box);
    due->setObjectName(QStringLiteral("current-due-card"));
    // Not tinted here, because its colour and icon depend on the balance; render() sets both each
    // time.
    m_dueCard = due;
    auto *dueLine = new QHBoxLayout(due);
    m_dueIcon = new QLabel(due);
    dueLine->addWidget(m_dueIcon);
    auto *dueTitle = new QLabel(QStringLiteral("Current Customer Due"), due);
    ThemePalette::applyFont(dueTitle, ThemeFont::CardHeading, true);
    dueLine->addWidget(dueTitle, 1);
    m_currentDueAmount = new QLabel(due);
    m_currentDueAmount->setObjectName(QStringLiteral("current-due"));
    ThemePalette::applyFont(m_currentDueAmount, ThemeFont::CardHeading, true);
    dueLine->addWidget(m_currentDueAmount);
    column->addWidget(due);

    auto *advance = new QFrame(box);
    advance->setObjectName(QStringLiteral("advance-card"));
    // The colour of this card never depends on the figures, so it is set once and render() only
    // shows or hides the card and updates its amount.
    CustomerMoneyWidgets::tint(advance, ThemeColor::Accent);
    m_advanceCard = advance;
    auto *advanceLine = new QHBoxLayout(advance);
    advanceLine->addWidget(
        MaterialIcons::label(QStringLiteral("savings"), ThemePalette::color(ThemeColor::Accent), 26, {}, advance));
    auto *advanceTexts = new QVBoxLayout;
    auto *advanceTitle = new QLabel(QStringLiteral("Customer Advance Available"), advance);
    ThemePalette::applyFont(advanceTitle, ThemeFont::CardHeading, true);
    advanceTexts->addWidget(advanceTitle);
    advanceTexts->addWidget(
        new QLabel(QStringLiteral("Select an outstanding bill below to adjust this credit."), advance));
    advanceLine->addLayout(advanceTexts, 1);
    m_advanceAmount = new QLabel(advance);
    m_advanceAmount->setObjectName(QStringLiteral("advance-amount"));
    ThemePalette::applyFont(m_advanceAmount, ThemeFont::CardHeading, true);
    advanceLine->addWidget(m_advanceAmount);
    column->addWidget(advance);
    return box;
}

// Creates the bill card without bills. renderBillCard() fills the selector and decides whether the
// detail box and the advance button are visible, as both make sense only for a selected bill.
QWidget *CustomerPaymentPage::buildBillCard(QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QFrame *frame = card(QStringLiteral("bill-card"), QStringLiteral("Payment Against Bill"), parent, &layout);
    layout->addWidget(new QLabel(QStringLiteral("Select Bill (Optional)"), frame));
    m_billBox = new QComboBox(frame);
    m_billBox->setObjectName(QStringLiteral("bill-selector"));
    m_billBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_billBox->setMinimumContentsLength(20);
    connect(m_billBox, &QComboBox::activated, this, [this](int index) {
        // The first entry, "No bill", carries an invalid QVariant and so becomes nullopt. The
        // other entries carry the bill's id as text: an entry with "42" calls selectBill() with
        // "42".
        const QVariant id = m_billBox->itemData(index);
        selectBill(id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt);
    });
    layout->addWidget(m_billBox);
    m_billBoxDetails = new QFrame(frame);
    m_billBoxDetails->setObjectName(QStringLiteral("selected-bill-box"));
    auto *details = new QVBoxLayout(m_billBoxDetails);
    details->setContentsMargins(ThemePalette::kSpaceSmall, ThemePalette::kSpaceSmall, ThemePalette::kSpaceSmall,
                                ThemePalette::kSpaceSmall);
    m_billNumber = new QLabel(m_billBoxDetails);
    m_billNumber->setObjectName(QStringLiteral("selected-bill-number"));
    m_billTotal = new QLabel(m_billBoxDetails);
    m_billTotal->setObjectName(QStringLiteral("selected-bill-total"));
    m_billDue = new QLabel(m_billBoxDetails);
    m_billDue->setObjectName(QStringLiteral("selected-bill-due"));
    for (QLabel *label : {m_billNumber, m_billTotal, m_billDue})
        details->addWidget(label);
    layout->addWidget(m_billBoxDetails);
    m_useAdvance = new QPushButton(frame);
    m_useAdvance->setObjectName(QStringLiteral("use-customer-advance"));
    m_useAdvance->setMinimumHeight(40);
    FilledButton::apply(m_useAdvance, ThemeColor::Accent, QStringLiteral("savings"));
    connect(m_useAdvance, &QPushButton::clicked, this, [this] { applyCustomerAdvance(); });
    layout->addWidget(m_useAdvance);
    return frame;
}

// The amount, reference and notes live in their fields: none of the render functions writes to
// them, so redrawing the page keeps what was typed. The mode and date work the other way round:
// the page holds them in m_mode and m_paymentDate, and render() copies them to the widgets.
QWidget *CustomerPaymentPage::buildDetails(QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QFrame *frame = card(QStringLiteral("payment-details"), QStringLiteral("Payment Details"), parent, &layout);
    auto *form = new QFormLayout;
    m_amount = new QLineEdit(frame);
    m_amount->setObjectName(QStringLiteral("payment-amount"));
    MoneyFieldValidator::apply(m_amount);
    form->addRow(QStringLiteral("Payment Amount *"), m_amount);
    m_modeBox = new QComboBox(frame);
    m_modeBox->setObjectName(QStringLiteral("payment-mode"));
    m_modeBox->addItems(kPaymentModes);
    connect(m_modeBox, &QComboBox::textActivated, this, [this](const QString &mode) { setPaymentMode(mode); });
    form->addRow(QStringLiteral("Payment Mode"), m_modeBox);
    m_dateButton = new QPushButton(frame);
    m_dateButton->setObjectName(QStringLiteral("payment-date"));
    MaterialIcons::setButtonIcon(m_dateButton, QStringLiteral("calendar_today"),
                                 ThemePalette::color(ThemeColor::Primary), QString());
    connect(m_dateButton, &QPushButton::clicked, this, [this] { pickPaymentDate(); });
    form->addRow(QStringLiteral("Payment Date"), m_dateButton);
    m_reference = new QLineEdit(frame);
    m_reference->setObjectName(QStringLiteral("payment-reference"));
    form->addRow(QStringLiteral("Reference Number"), m_reference);
    m_notes = new QPlainTextEdit(frame);
    m_notes->setObjectName(QStringLiteral("payment-notes"));
    // Tab moves on to the next field instead of putting a tab character into the notes.
    m_notes->setTabChangesFocus(true);
    // Fixed at three text lines plus 16 pixels, so longer notes scroll instead of stretching the
    // card. With a line spacing of 18 that is 3 * 18 + 16 = 70 pixels.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 16);
    form->addRow(QStringLiteral("Notes"), m_notes);
    layout->addLayout(form);
    return frame;
}

void CustomerPaymentPage::setSaving(bool saving)
{
    // The flag has to change before renderLocks() reads it. appendHistory() reads it too, so
    // history rows that arrive during a save get a disabled delete button.
    m_saving = saving;
    // A save changes only what it locks: the figures and bills stay shown.
    renderLocks();
}

bool CustomerPaymentPage::isLoading() const
{
    return m_body->state() == LoadState::State::Loading;
}

// Copies the page's state into the widgets; it loads nothing and leaves the history to
// renderHistory(). It can run repeatedly, since it sets each value anew.
void CustomerPaymentPage::render()
{
    m_refresh->setEnabled(!isLoading());
    CustomerMoneyWidgets::fillChoices(m_branchBox, m_session.allowedBranches(true), m_branch);
    CustomerMoneyWidgets::fillChoices(m_yearBox, m_years, m_year);
    {
        // Keeps the box from announcing a change that comes from the page itself. The inner braces
        // end the blocking right after the text is set.
        const QSignalBlocker blocker(m_modeBox);
        // The box is not editable, so this selects the entry with the same text; a mode that is
        // not in the list leaves the selection as it was.
        m_modeBox->setCurrentText(m_mode);
    }
    m_dateButton->setText(AppDate::display(m_paymentDate));

    m_salesAmount->setText(MoneyText::screen(m_totalSales));
    m_receivedAmount->setText(MoneyText::screen(m_totalReceived));
    m_dueAmount->setText(MoneyText::screen(m_currentDue));
    // A due within the tolerance counts as settled, so a rounding remainder does not turn the card
    // to the danger colour. A negative due counts as settled too.
    const bool owing = m_currentDue > Money::kTolerance;
    CustomerMoneyWidgets::tint(m_dueCard, owing ? ThemeColor::Danger : ThemeColor::Success);
    m_dueIcon->setPixmap(
        MaterialIcons::pixmap(owing ? QStringLiteral("account_balance_wallet") : QStringLiteral("check_circle"), 26,
                              ThemePalette::color(owing ? ThemeColor::Danger : ThemeColor::Success)));
    m_currentDueAmount->setText(MoneyText::screen(m_currentDue));
    m_advanceCard->setVisible(m_advance > Money::kTolerance);
    m_advanceAmount->setText(MoneyText::screen(m_advance));
    renderBillCard();
    renderLocks();
}

// Applies m_saving to the selectors, the buttons and the delete buttons of the rows shown so far.
// It is separate from render() so that starting or ending a save need not redraw the figures.
void CustomerPaymentPage::renderLocks()
{
    m_branchBox->setEnabled(!m_saving);
    m_yearBox->setEnabled(!m_saving);
    m_modeBox->setEnabled(!m_saving);
    m_billBox->setEnabled(!m_saving);
    m_useAdvance->setEnabled(!m_saving);
    m_save->setEnabled(!m_saving);
    m_save->setText(m_saving ? QStringLiteral("SAVING...") : QStringLiteral("SAVE PAYMENT"));
    // The list holds only buttons of rows still on the page, because renderHistory() clears it
    // before it removes them. as_const keeps the loop from detaching the shared list.
    for (QToolButton *remove : std::as_const(m_deleteButtons))
        remove->setEnabled(!m_saving);
}

// Brings the selector in line with offeredBills() and m_selected, then shows the details of the
// selected bill and, where it can be used, the advance button.
void CustomerPaymentPage::renderBillCard()
{
    {
        // Clearing, filling and selecting would each emit index changes; the blocker silences them
        // until the end of this block.
        const QSignalBlocker blocker(m_billBox);
        QStringList texts{QStringLiteral("No bill (on account)")};
        // The empty id only keeps `ids` in step with `texts`, so that one index serves both lists.
        // It is not stored in the box: the first entry gets an invalid QVariant.
        QStringList ids{QString()};
        for (const QVariantMap &bill : offeredBills()) {
            texts.append(Lenient::toText(bill.value(QStringLiteral("bill_number"))) + QStringLiteral(" | Total ") +
                         MoneyText::screen(Lenient::toDouble(bill.value(QStringLiteral("grand_total")))) +
                         QStringLiteral(" | Due ") + MoneyText::screen(billDueAmount(bill)));
            ids.append(Lenient::toText(bill.value(QStringLiteral("id"))));
        }
        QStringList shownTexts;
        for (int i = 0; i < m_billBox->count(); ++i)
            shownTexts.append(m_billBox->itemText(i));
        // Rebuilt only when the bills changed: this also runs inside the
        // selector's own signal.
        if (shownTexts != texts) {
            // The comparison goes by the shown text, which includes the due. A bill whose due
            // drops from 500 to 300 therefore gets a different text and causes a rebuild.
            m_billBox->clear();
            for (int i = 0; i < texts.size(); ++i)
                m_billBox->addItem(texts.at(i), i == 0 ? QVariant() : QVariant(ids.at(i)));
        }
        // The id is converted to text the same way as when the entries were filled, so that
        // findData() can match it. The second offered bill is found at 2, since "No bill" takes
        // position 0. A selected bill that is not offered gives -1, which the next line turns into
        // 0.
        const int at = m_selected ? m_billBox->findData(Lenient::toText(m_selected->value(QStringLiteral("id")))) : 0;
        m_billBox->setCurrentIndex(std::max(0, at));
    }
    // Set here as well as in renderLocks(), so the lock is right even when this method runs on its
    // own.
    m_billBox->setEnabled(!m_saving);
    m_billBoxDetails->setVisible(m_selected.has_value());
    if (!m_selected) {
        // Without a bill there is nothing to set the advance against. The labels keep their old
        // texts, but the box around them is already hidden.
        m_useAdvance->setVisible(false);
        return;
    }
    const double due = billDueAmount(*m_selected);
    m_billNumber->setText(QStringLiteral("Bill: ") + Lenient::toText(m_selected->value(QStringLiteral("bill_number"))));
    m_billTotal->setText(QStringLiteral("Bill Total: ") +
                         MoneyText::screen(Lenient::toDouble(m_selected->value(QStringLiteral("grand_total")))));
    m_billDue->setText(QStringLiteral("Bill Due: ") + MoneyText::screen(due));
    const qint64 id = Lenient::toInt(m_selected->value(QStringLiteral("id")));
    // Needs credit to spend, a bill with a positive id and something still owed on it; amounts
    // within the tolerance count as nothing.
    const bool offer = m_advance > Money::kTolerance && id > 0 && due > Money::kTolerance;
    m_useAdvance->setVisible(offer);
    m_useAdvance->setEnabled(!m_saving);
    // The button names the smaller of the two amounts: an advance of 800 against a due of 500
    // offers 500, and an advance of 300 against the same due offers 300.
    m_useAdvance->setText(QStringLiteral("USE CUSTOMER ADVANCE ") + MoneyText::screen(std::min(m_advance, due)));
}

// Throws away the rows and starts again from m_payments. It has to be called whenever that list
// changes, because a waiting batch counts its position in the list it was started for.
void CustomerPaymentPage::renderHistory()
{
    // Makes batches still waiting in the event loop out of date. If the number goes from 4 to 5, a
    // pending appendHistory(4, ...) returns without adding rows.
    ++m_historyGeneration;
    // Must come before the rows are deleted, or renderLocks() would reach buttons that no longer
    // exist.
    m_deleteButtons.clear();
    // A row may be the sender of the click that got here: it leaves the page
    // now and is deleted once the event loop is back.
    while (QLayoutItem *item = m_historyRows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // A widget without a parent counts as a window of its own, which is why it is hidden
            // first and stays hidden until it is deleted.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands the layout item over to the caller. Deleting it frees only the item, not
        // the widget it held.
        delete item;
    }
    if (m_payments.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("No customer payments recorded."), m_history);
        empty->setObjectName(QStringLiteral("payment-history-empty"));
        m_historyRows->addWidget(empty);
        return;
    }
    auto *heading = new QLabel(QStringLiteral("Payment History"), m_history);
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
    m_historyRows->addWidget(heading);
    // The first batch is added at once, so the newest payments are there when this returns; the
    // rest follow from the event loop.
    appendHistory(m_historyGeneration, 0);
}

// Adds one batch of rows and schedules the next. `from` is the number of payments already shown,
// counted from the newest, not an index into m_payments.
void CustomerPaymentPage::appendHistory(int generation, qsizetype from)
{
    if (generation != m_historyGeneration)
        return;
    // Newest first: the payments list read from its end.
    const qsizetype end = std::min(m_payments.size(), from + kHistoryBatch);
    for (qsizetype shown = from; shown < end; ++shown) {
        // With five payments, shown = 0 reads index 4, the last one, and shown = 4 reads index 0.
        const QVariantMap payment = m_payments.at(m_payments.size() - 1 - shown);
        const CustomerPaymentRules::Kind kind = CustomerPaymentRules::kind(payment);
        // The colour is used for both the icon and the amount. Any kind other than refund or
        // advance is drawn as an ordinary payment.
        const ThemeColor colour = kind == CustomerPaymentRules::Kind::Refund    ? ThemeColor::Primary
                                  : kind == CustomerPaymentRules::Kind::Advance ? ThemeColor::Accent
                                                                                : ThemeColor::Success;
        const QString icon = kind == CustomerPaymentRules::Kind::Refund    ? QStringLiteral("keyboard_return")
                             : kind == CustomerPaymentRules::Kind::Advance ? QStringLiteral("savings")
                                                                           : QStringLiteral("payment");
        auto *row = new QWidget(m_history);
        row->setObjectName(QStringLiteral("payment-history-row"));
        row->setProperty("paymentId", payment.value(QStringLiteral("id")));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, ThemePalette::kSpaceTight, 0, ThemePalette::kSpaceTight);
        line->addWidget(MaterialIcons::label(icon, ThemePalette::color(colour), 24, {}, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel(CustomerPaymentRules::historyTitle(payment), row);
        title->setObjectName(QStringLiteral("payment-title"));
        ThemePalette::applyFont(title, ThemeFont::CardHeading, true);
        auto *subtitle = new QLabel(CustomerPaymentRules::historySubtitle(payment), row);
        subtitle->setObjectName(QStringLiteral("payment-subtitle"));
        subtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        // The sign is dropped, so -250 is shown like 250; the title, icon and colour tell the
        // kinds apart.
        auto *amount =
            new QLabel(MoneyText::screen(std::abs(Lenient::toDouble(payment.value(QStringLiteral("amount"))))), row);
        amount->setObjectName(QStringLiteral("payment-amount-shown"));
        amount->setStyleSheet(ThemePalette::textStyle(colour));
        ThemePalette::applyFont(amount, ThemeFont::CardHeading, true);
        line->addWidget(amount);
        if (!CustomerPaymentRules::isLocked(payment)) {
            auto *remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("delete-payment"));
            remove->setToolTip(QStringLiteral("Delete payment"));
            remove->setAutoRaise(true);
            remove->setIcon(MaterialIcons::icon(QStringLiteral("delete"), ThemePalette::color(ThemeColor::Error)));
            // A row can be added by the timer while a save is running, after renderLocks() has
            // already gone through the list.
            remove->setEnabled(!m_saving);
            // The lambda keeps its own copy of the payment, so the click still refers to this
            // row's record even if m_payments has been replaced since.
            connect(remove, &QToolButton::clicked, this, [this, payment] { deletePayment(payment); });
            line->addWidget(remove);
            m_deleteButtons.append(remove);
        }
        m_historyRows->addWidget(row);
    }
    if (end < m_payments.size())
        QTimer::singleShot(0, this, [this, generation, end] { appendHistory(generation, end); });
}

} // namespace erp
