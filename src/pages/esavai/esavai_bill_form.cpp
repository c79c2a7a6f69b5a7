/*
 * Takes a new counter bill from entry to storage, as either xerox product lines or a single
 * e-sevai work. The constructor builds the cards, and edits to quantities, prices and cash figures
 * lead to refresh(), which recomputes the shown totals from the fields in whole paise. save()
 * checks the entries, settles the customer, stores the bill, reads it back, announces it, clears
 * the form and then offers to print. m_kind decides which card is visible and which total counts,
 * while m_selected holds the picked customer until the name or mobile is edited.
 */
#include "pages/esavai/esavai_bill_form.h"

#include "database/esavai/esavai_bill_store.h"
#include "database/esavai/internal_customer_store.h"
#include "models/esavai/esavai_money.h"
#include "pages/esavai/esavai_receipt_printer.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "utils/money_text.h"
#include "widgets/entry/suggestion_list_keys.h"
#include "widgets/filled_button.h"
#include "widgets/money_field_validator.h"
#include "widgets/page_dialog_runner.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace erp {

namespace {

// A field's value: its trimmed text as a decimal number, or none.
std::optional<double> numberIn(const QLineEdit *field)
{
    bool ok = false;
    const double value = field->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Paise of a non-negative amount as the store rounds it; 0 for anything else.
qint64 paiseOf(const QLineEdit *field, int decimals = 2)
{
    // The result is scaled by `decimals`, so it is paise only with the default of 2. Quantities
    // are read with 3, which makes 1.5 come back as 1500 thousandths.
    const std::optional<double> value = numberIn(field);
    if (!value || *value < 0.0)
        return 0;
    try {
        return EsavaiMoney::scaled(*value, decimals);
    } catch (const ErpError &) {
        // refresh() reads fields while the user is still typing, so a number that scaled() refuses
        // counts as 0 here instead of throwing out of a signal handler.
        return 0;
    }
}

// The parent owns the frame, as it does the widgets made by the helpers below, so callers keep
// plain pointers and delete nothing.
QFrame *card(QWidget *parent, const QString &objectName)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
    return label;
}

QLineEdit *field(const QString &objectName, const QString &placeholder, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

// Defined here and not in the header because the unique_ptr member needs the complete
// EsavaiReceiptPrinter type to destroy it, and the header only declares that class.
EsavaiBillForm::~EsavaiBillForm() = default;

// Can be called as soon as the form is constructed, because m_printer is made in the constructor's
// initializer list.
void EsavaiBillForm::setPrintDialog(PrintDialogService *printDialog)
{
    m_printer->setPrintDialog(printDialog);
}

// The order of building matters: the cards and the payment field come first, the total label after
// them, and only then setKind() and applyWidth(), which touch widgets from all of these parts. The
// session and database are held by reference and must outlive the form.
EsavaiBillForm::EsavaiBillForm(SessionContext &session, Database &database, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_printer(std::make_unique<EsavaiReceiptPrinter>(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(content);

    auto *chips = new QHBoxLayout;
    m_xeroxChip = new QRadioButton(QStringLiteral("1. Xerox Bill"), content);
    m_xeroxChip->setObjectName(QStringLiteral("esavai-kind-xerox"));
    m_esavaiChip = new QRadioButton(QStringLiteral("2. E-Sevai Work"), content);
    m_esavaiChip->setObjectName(QStringLiteral("esavai-kind-work"));
    // Checked before the toggled handlers are connected; otherwise setKind() would run here, while
    // the cards it shows and hides are still null.
    m_xeroxChip->setChecked(true);
    chips->addWidget(m_xeroxChip);
    chips->addWidget(m_esavaiChip);
    // The counter's fixed kind and place.
    const QList<std::pair<QString, QString>> fixedChips = {
        {QStringLiteral("esavai-gst-chip"), QStringLiteral("NON-GST")},
        {QStringLiteral("esavai-branch-chip"), session.company().headOfficeTown()}};
    for (const auto &[name, fixed] : fixedChips) {
        auto *chip = new QLabel(fixed, content);
        chip->setObjectName(name);
        chip->setStyleSheet(QStringLiteral("border: 1px solid #9ca3af; border-radius: 10px; padding: 2px 8px;"));
        chips->addWidget(chip);
    }
    chips->addStretch();
    layout->addLayout(chips);
    // A switch makes both chips emit toggled, one with false and one with true. Acting only on
    // true runs setKind() once per switch.
    connect(m_xeroxChip, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setKind(QStringLiteral("XEROX"));
    });
    connect(m_esavaiChip, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setKind(QStringLiteral("ESAVAI"));
    });

    buildCustomerCard(layout);
    buildXeroxCard(layout);
    buildWorkCard(layout);

    auto *payment = card(content, QStringLiteral("esavai-payment-card"));
    auto *paymentLayout = new QGridLayout(payment);
    m_paymentMode = new QComboBox(payment);
    m_paymentMode->setObjectName(QStringLiteral("esavai-payment-mode"));
    m_paymentMode->addItems(
        {QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank"), QStringLiteral("Mixed")});
    m_received = field(QStringLiteral("esavai-received"), QString(), payment);
    MoneyFieldValidator::apply(m_received);
    // The pair is only registered here. Its widgets enter the grid when applyWidth() runs at the
    // end of the constructor, and they are placed again on every resize.
    m_pairRows.append({paymentLayout,
                       {{new QLabel(QStringLiteral("Payment Mode"), payment), m_paymentMode},
                        {new QLabel(QStringLiteral("Received Now"), payment), m_received}},
                       kWideWidth});
    layout->addWidget(payment);

    m_remarks = new QPlainTextEdit(content);
    m_remarks->setObjectName(QStringLiteral("esavai-remarks"));
    m_remarks->setPlaceholderText(QStringLiteral("Remarks (optional)"));
    // Room for two lines of text plus 16 px: a line spacing of 18 gives a height of 52.
    m_remarks->setFixedHeight(m_remarks->fontMetrics().lineSpacing() * 2 + 16);
    // Tab moves on to the next widget instead of typing a tab character into the remarks.
    m_remarks->setTabChangesFocus(true);
    layout->addWidget(m_remarks);

    auto *total = card(content, QStringLiteral("esavai-total-card"));
    auto *totalLayout = new QHBoxLayout(total);
    auto *titles = new QVBoxLayout;
    titles->addWidget(heading(QStringLiteral("Bill Total"), total));
    m_totalSubtitle = new QLabel(total);
    m_totalSubtitle->setObjectName(QStringLiteral("esavai-total-subtitle"));
    titles->addWidget(m_totalSubtitle);
    totalLayout->addLayout(titles);
    totalLayout->addStretch();
    m_totalValue = new QLabel(total);
    m_totalValue->setObjectName(QStringLiteral("esavai-bill-total"));
    QFont big = m_totalValue->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    m_totalValue->setFont(big);
    totalLayout->addWidget(m_totalValue);
    layout->addWidget(total);

    m_saveButton = new QPushButton(QStringLiteral("SAVE NON-GST E-SEVAI BILL"), content);
    m_saveButton->setObjectName(QStringLiteral("esavai-save-bill"));
    m_saveButton->setAutoDefault(false);
    FilledButton::apply(m_saveButton, ThemeColor::Primary, QStringLiteral("save"));
    connect(m_saveButton, &QPushButton::clicked, this, &EsavaiBillForm::save);
    layout->addWidget(m_saveButton);
    layout->addStretch();

    // Makes the chips and cards agree with the default kind and performs the first refresh that is
    // not skipped, since m_totalValue now exists.
    setKind(m_kind);
    applyWidth();
}

// Sets up both ways of choosing a customer, by mouse and by keyboard, which meet in
// pickCustomer(). The frame starts as a child of the form and moves under the scroll content when
// it is added to `layout`.
void EsavaiBillForm::buildCustomerCard(QVBoxLayout *layout)
{
    auto *frame = card(this, QStringLiteral("esavai-customer-card"));
    auto *box = new QVBoxLayout(frame);
    box->addWidget(heading(QStringLiteral("Customer"), frame));
    auto *fields = new QGridLayout;
    m_name = field(QStringLiteral("esavai-customer-name"), QStringLiteral("Type first 2 letters"), frame);
    m_mobile = field(QStringLiteral("esavai-customer-mobile"), QString(), frame);
    m_mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_pairRows.append({fields,
                       {{new QLabel(QStringLiteral("Customer Name (optional)"), frame), m_name},
                        {new QLabel(QStringLiteral("Mobile Number"), frame), m_mobile}},
                       kCustomerWideWidth});
    box->addLayout(fields);
    m_suggestionList = new QListWidget(frame);
    m_suggestionList->setObjectName(QStringLiteral("esavai-customer-suggestions"));
    m_suggestionList->setMaximumHeight(180);
    m_suggestionList->hide();
    box->addWidget(m_suggestionList);
    m_selectedNote = new QLabel(QStringLiteral("Existing customer selected • Ledger will be updated"), frame);
    m_selectedNote->setObjectName(QStringLiteral("esavai-customer-selected"));
    m_selectedNote->setStyleSheet(QStringLiteral("color: #15803d; font-size: 11px;"));
    m_selectedNote->hide();
    box->addWidget(m_selectedNote);
    box->addWidget(note(QStringLiteral("Leave blank for walk-in. New name + mobile will be added automatically to "
                                       "Customer Master."),
                        frame));
    layout->addWidget(frame);

    // Typing a name breaks the link to a picked customer before searching again, so an edited name
    // is not saved under the earlier selection. The flag keeps the form's own setText() and
    // clear() calls from being taken for typing.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_settingCustomer)
            return;
        dropSelection();
        searchCustomers(text);
    });
    // A changed mobile number also ends the selection, but it starts no search: suggestions come
    // from the name alone.
    connect(m_mobile, &QLineEdit::textChanged, this, [this] {
        if (!m_settingCustomer)
            dropSelection();
    });
    connect(m_suggestionList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { pickCustomer(m_suggestionList->row(item)); });
    SuggestionListKeys::attach(m_name, m_suggestionList, [this](int row) { pickCustomer(row); });
}

void EsavaiBillForm::buildXeroxCard(QVBoxLayout *layout)
{
    m_xeroxCard = card(this, QStringLiteral("esavai-xerox-card"));
    auto *box = new QVBoxLayout(m_xeroxCard);
    auto *top = new QHBoxLayout;
    top->addWidget(heading(QStringLiteral("Xerox Products"), m_xeroxCard));
    top->addStretch();
    auto *add = new QPushButton(QStringLiteral("ADD PRODUCT"), m_xeroxCard);
    add->setObjectName(QStringLiteral("esavai-add-product"));
    add->setAutoDefault(false);
    add->setFlat(true);
    connect(add, &QPushButton::clicked, this, &EsavaiBillForm::addLine);
    top->addWidget(add);
    box->addLayout(top);
    m_linesLayout = new QVBoxLayout;
    box->addLayout(m_linesLayout);
    layout->addWidget(m_xeroxCard);
    // A xerox bill has at least one line from the start; removeLine() and startNewBill() keep to
    // this. The refresh() inside this call returns at once because the total label has not been
    // made yet.
    addLine();
}

void EsavaiBillForm::buildWorkCard(QVBoxLayout *layout)
{
    m_workCard = card(this, QStringLiteral("esavai-work-card"));
    auto *box = new QVBoxLayout(m_workCard);
    box->addWidget(heading(QStringLiteral("E-Sevai Work"), m_workCard));
    box->addWidget(new QLabel(QStringLiteral("Work Type"), m_workCard));
    auto *grid = new QGridLayout;
    m_workType = field(QStringLiteral("esavai-work-type"),
                       QStringLiteral("Example: Aadhaar / PAN / EB / Certificate / Online Application"), m_workCard);
    m_cashUse = field(QStringLiteral("esavai-cash-use"), QString(), m_workCard);
    m_cashIn = field(QStringLiteral("esavai-cash-in"), QString(), m_workCard);
    MoneyFieldValidator::apply(m_cashUse);
    MoneyFieldValidator::apply(m_cashIn);
    m_incomeBox = new QLabel(m_workCard);
    m_incomeBox->setObjectName(QStringLiteral("esavai-service-income"));
    QFont bold = m_incomeBox->font();
    bold.setBold(true);
    m_incomeBox->setFont(bold);
    box->addWidget(m_workType);
    // The income box is a label, not an entry field, yet it is laid out as the third pair so that
    // it moves with the two cash fields when the width changes.
    m_pairRows.append({grid,
                       {{new QLabel(QStringLiteral("Cash Use (from Bank Account)"), m_workCard), m_cashUse},
                        {new QLabel(QStringLiteral("Cash In / Customer Charge"), m_workCard), m_cashIn},
                        {new QLabel(QStringLiteral("Total Sale / E-Sevai Income"), m_workCard), m_incomeBox}},
                       kWorkWideWidth});
    box->addLayout(grid);
    box->addWidget(note(QStringLiteral("P&L uses only Cash In − Cash Use as E-Sevai service income. Cash Use and Cash "
                                       "In stay separate in Cash Flow."),
                        m_workCard));
    layout->addWidget(m_workCard);
    // Only the two cash fields affect the figures, so the work type is not connected and is read
    // when the bill is saved.
    connect(m_cashUse, &QLineEdit::textChanged, this, &EsavaiBillForm::refresh);
    connect(m_cashIn, &QLineEdit::textChanged, this, &EsavaiBillForm::refresh);
}

// Builds one product row, gives it the direction that suits the present width, and adds it to
// m_lines before refreshing, so the new row's total and the state of all delete buttons are
// brought up to date together.
void EsavaiBillForm::addLine()
{
    Line line;
    line.row = new QWidget(m_xeroxCard);
    line.row->setObjectName(QStringLiteral("esavai-line"));
    // Below kWideWidth the product stands above the rest of its line.
    auto *row = new QBoxLayout(QBoxLayout::LeftToRight, line.row);
    row->setContentsMargins(0, 0, 0, 0);
    auto *figures = new QHBoxLayout;
    line.product = field(QStringLiteral("esavai-line-product"), QStringLiteral("Product / Xerox Type"), line.row);
    line.quantity = field(QStringLiteral("esavai-line-quantity"), QStringLiteral("Qty"), line.row);
    // Set before textChanged is connected, so the default quantity causes no refresh while the
    // line is still missing from m_lines.
    line.quantity->setText(QStringLiteral("1"));
    line.price = field(QStringLiteral("esavai-line-price"), QStringLiteral("Price"), line.row);
    MoneyFieldValidator::apply(line.price);
    line.total = new QLabel(line.row);
    line.total->setObjectName(QStringLiteral("esavai-line-total"));
    line.total->setMinimumWidth(90);
    line.remove = new QPushButton(QStringLiteral("✕"), line.row);
    line.remove->setObjectName(QStringLiteral("esavai-line-remove"));
    line.remove->setToolTip(QStringLiteral("Delete"));
    line.remove->setAutoDefault(false);
    row->addWidget(line.product, 4);
    figures->addWidget(line.quantity, 1);
    figures->addWidget(line.price, 1);
    figures->addWidget(line.total);
    figures->addWidget(line.remove);
    row->addLayout(figures, 2);
    line.layout = row;
    placeLine(line);
    m_linesLayout->addWidget(line.row);
    connect(line.quantity, &QLineEdit::textChanged, this, &EsavaiBillForm::refresh);
    connect(line.price, &QLineEdit::textChanged, this, &EsavaiBillForm::refresh);
    // The row widget identifies the line in the delete handler. An index would go stale as soon as
    // an earlier line was removed.
    QWidget *rowWidget = line.row;
    connect(line.remove, &QPushButton::clicked, this, [this, rowWidget] { removeLine(rowWidget); });
    m_lines.append(line);
    refresh();
}

void EsavaiBillForm::placeLine(const Line &line) const
{
    // Measures the form's own width, so all lines change direction together. Changing the
    // direction rearranges the existing layout without moving widgets between layouts.
    line.layout->setDirection(width() >= kWideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void EsavaiBillForm::placePairs(const PairRow &row, bool wide)
{
    for (const auto &[label, input] : row.pairs) {
        // Taking a widget out of the grid neither hides nor deletes it. It must leave its old cell
        // before being added again, or the grid would hold it twice; on the first pass there is
        // nothing to remove.
        row.grid->removeWidget(label);
        row.grid->removeWidget(input);
    }
    for (int i = 0; i < row.pairs.size(); ++i) {
        const auto &[label, input] = row.pairs.at(i);
        // Wide puts pair i in column i, label in row 0 and input in row 1. Narrow stacks the pairs
        // in column 0, so pair 1 has its label in row 2 and its input in row 3.
        if (wide) {
            row.grid->addWidget(label, 0, i);
            row.grid->addWidget(input, 1, i);
        } else {
            row.grid->addWidget(label, 2 * i, 0);
            row.grid->addWidget(input, 2 * i + 1, 0);
        }
        // In the narrow arrangement the columns after the first go back to stretch 0; otherwise
        // the emptied columns would still claim a share of the width.
        row.grid->setColumnStretch(i, wide || i == 0 ? 1 : 0);
    }
}

void EsavaiBillForm::applyWidth()
{
    // Each group has its own threshold: at a width of 710 the payment and customer pairs stand
    // side by side while the work figures, which need 720, are stacked.
    for (const PairRow &row : std::as_const(m_pairRows))
        placePairs(row, width() >= row.wideFrom);
    for (const Line &line : std::as_const(m_lines))
        placeLine(line);
}

void EsavaiBillForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

void EsavaiBillForm::removeLine(QWidget *row)
{
    // The last line cannot be removed, because startNewBill() takes m_lines.first() without
    // checking. refresh() also disables its delete button.
    if (m_lines.size() <= 1)
        return;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).row == row) {
            m_lines.removeAt(i);
            // The click being handled comes from a button inside this row, so the row is destroyed
            // later from the event loop and not under its own signal. Its entry has already left
            // m_lines, so the totals no longer count it.
            row->deleteLater();
            break;
        }
    }
    refresh();
}

void EsavaiBillForm::setKind(const QString &kind)
{
    // Any value other than ESAVAI falls back to XEROX, so m_kind holds one of two strings and the
    // other methods need only compare it with one.
    m_kind = kind == QLatin1String("ESAVAI") ? QStringLiteral("ESAVAI") : QStringLiteral("XEROX");
    const bool xerox = m_kind == QLatin1String("XEROX");
    {
        // With the signals blocked, setting the chips does not call back into setKind() through
        // their toggled handlers.
        const QSignalBlocker a(m_xeroxChip);
        const QSignalBlocker b(m_esavaiChip);
        m_xeroxChip->setChecked(xerox);
        m_esavaiChip->setChecked(!xerox);
    }
    // The hidden card keeps what was typed in it, so switching back loses nothing; billTotal() and
    // save() go by m_kind and leave the hidden entries out of the bill.
    m_xeroxCard->setVisible(xerox);
    m_workCard->setVisible(!xerox);
    refresh();
}

qint64 EsavaiBillForm::xeroxTotal() const
{
    // Two 64-bit factors can overflow 64 bits when multiplied, so products and sum are kept in 128
    // bits.
    __int128 sum = 0;
    for (const Line &line : m_lines) {
        const qint64 quantity = paiseOf(line.quantity, 3);
        const qint64 price = paiseOf(line.price, 2);
        // Thousandths times paise is divided by 1000, and the added 500 rounds half up. A quantity
        // of 1.5 at 2.25 is 1500 * 225 = 337500, which gives 338 paise. Rounding each line before
        // adding keeps the sum equal to the line totals shown.
        sum += (static_cast<__int128>(quantity) * price + 500) / 1000;
    }
    // A sum beyond the 64-bit range would be cut to a wrong, perhaps negative, figure by the cast,
    // so it is capped at 2^62.
    return sum > (static_cast<__int128>(1) << 62) ? (qint64(1) << 62) : static_cast<qint64>(sum);
}

qint64 EsavaiBillForm::cashInValue() const
{
    return paiseOf(m_cashIn);
}

qint64 EsavaiBillForm::cashUseValue() const
{
    return paiseOf(m_cashUse);
}

qint64 EsavaiBillForm::serviceIncome() const
{
    // Shows 0 while the charge is still below the cost, for example before Cash In is typed.
    // save() compares the two amounts itself and refuses such a bill.
    return std::max<qint64>(0, cashInValue() - cashUseValue());
}

qint64 EsavaiBillForm::billTotal() const
{
    // For e-sevai work the customer's bill is the whole charge, not the income: with 150 charged
    // and 100 paid out the total is 150 and the income 50.
    return m_kind == QLatin1String("XEROX") ? xeroxTotal() : cashInValue();
}

QString EsavaiBillForm::billTotalText() const
{
    // Returns what the last refresh() put on the label, not a fresh calculation.
    return m_totalValue->text();
}

QString EsavaiBillForm::serviceIncomeText() const
{
    return m_incomeBox->text();
}

QStringList EsavaiBillForm::suggestionNames() const
{
    QStringList names;
    for (const Customer &customer : m_suggestions)
        names << customer.name;
    return names;
}

void EsavaiBillForm::refresh()
{
    // m_totalValue is the last created of the widgets used below, so once it is set the others
    // exist too.
    if (!m_totalValue)
        return; // still being built
    for (const Line &line : m_lines) {
        const qint64 quantity = paiseOf(line.quantity, 3);
        const qint64 price = paiseOf(line.price, 2);
        line.total->setText(
            MoneyText::screenPaise(static_cast<qint64>((static_cast<__int128>(quantity) * price + 500) / 1000)));
        // Set on every row each time, since adding a second line must enable the first row's
        // button and removing it must disable that button again.
        line.remove->setEnabled(m_lines.size() > 1);
    }
    m_incomeBox->setText(MoneyText::screenPaise(serviceIncome()));
    m_totalSubtitle->setText(m_kind == QLatin1String("XEROX")
                                 ? QStringLiteral("Xerox revenue")
                                 : QStringLiteral("Actual E-Sevai income: ") + MoneyText::screenPaise(serviceIncome()));
    m_totalValue->setText(MoneyText::screenPaise(billTotal()));
    m_received->setPlaceholderText(QStringLiteral("Blank = full ") + MoneyText::fixed2(billTotal() / 100.0));
}

void EsavaiBillForm::dropSelection()
{
    // Only the link to the stored customer is dropped. The typed name and mobile stay, and save()
    // passes them on without a selection.
    m_selected.reset();
    m_selectedNote->hide();
}

void EsavaiBillForm::searchCustomers(const QString &text)
{
    try {
        m_suggestions = InternalCustomerStore(m_database).customerSuggestions(text);
    } catch (const std::exception &) {
        // A suggestion list is a convenience: typing goes on without it.
        m_suggestions.clear();
    }
    // List rows and m_suggestions must stay in the same order and number, because pickCustomer()
    // uses the row as an index into m_suggestions.
    m_suggestionList->clear();
    for (const Customer &customer : m_suggestions)
        m_suggestionList->addItem(customer.name + QLatin1Char('\n') + customer.mobile);
    // Nothing is highlighted until Down or Up moves into the list.
    m_suggestionList->setCurrentRow(-1);
    m_suggestionList->setVisible(!m_suggestions.isEmpty());
}

void EsavaiBillForm::pickCustomer(int index)
{
    // Covers a row of -1, meaning no current item, as well as a row left over from a list that has
    // since been cleared.
    if (index < 0 || index >= m_suggestions.size())
        return;
    // A copy, because m_suggestions is cleared below while the customer is still needed.
    const Customer customer = m_suggestions.at(index);
    // Without the flag, the first setText() would drop the selection and start a new search,
    // replacing the suggestions in the middle of the pick.
    m_settingCustomer = true;
    m_name->setText(customer.name);
    m_mobile->setText(customer.mobile);
    m_settingCustomer = false;
    m_selected = customer;
    m_suggestions.clear();
    m_suggestionList->clear();
    m_suggestionList->hide();
    m_selectedNote->show();
}

// Runs all checks before touching the database, and the first failure leaves the entries as they
// are. The store calls then share one try block, so an exception from any of them is reported as a
// failed save and the fields are kept for another attempt.
void EsavaiBillForm::save()
{
    // save() is public and can be called without the button, so disabling the button alone would
    // not stop a second save during the first.
    if (m_saving)
        return;
    const QString name = m_name->text().trimmed();
    const QString mobile = m_mobile->text().trimmed();
    const bool customerGiven = !name.isEmpty() || !mobile.isEmpty();
    // Both fields blank means a walk-in and both filled means a customer; one without the other is
    // refused.
    if (customerGiven && (name.isEmpty() || mobile.isEmpty())) {
        SnackBar::showError(this, QStringLiteral("Enter both customer name and mobile number."));
        return;
    }
    const bool xerox = m_kind == QLatin1String("XEROX");
    if (xerox) {
        for (const Line &line : m_lines) {
            const std::optional<double> quantity = numberIn(line.quantity);
            // A price that is blank or not a number counts as 0 and passes, so a free line is
            // allowed beside paid ones. The total check below refuses the bill if nothing on it
            // costs anything.
            const double price = numberIn(line.price).value_or(0.0);
            if (line.product->text().trimmed().isEmpty() || !quantity || *quantity <= 0.0 || price < 0.0) {
                SnackBar::showError(this, QStringLiteral("Enter Xerox product, quantity and price correctly."));
                return;
            }
        }
    } else {
        if (m_workType->text().trimmed().isEmpty()) {
            SnackBar::showError(this, QStringLiteral("Enter E-Sevai work type."));
            return;
        }
        // Equal amounts are allowed and give a bill with no income. The comparison is in whole
        // paise, so floating-point remainders cannot tip it.
        if (cashInValue() < cashUseValue()) {
            SnackBar::showError(this, QStringLiteral("Cash In cannot be less than Cash Use for this bill."));
            return;
        }
    }
    const qint64 total = billTotal();
    if (total <= 0) {
        SnackBar::showError(this, QStringLiteral("Bill total must be greater than zero."));
        return;
    }
    // A blank field means paid in full, as its placeholder says. A typed 0 is different: it is
    // accepted and records that nothing was received.
    qint64 received = total;
    if (!m_received->text().trimmed().isEmpty()) {
        const std::optional<double> typed = numberIn(m_received);
        // -1 marks an entry that is not a number, is negative or cannot be scaled, and the range
        // check below refuses it with the same message as an amount above the total. With a total
        // of 500.00, typing 600 gives 60000 against 50000 and is refused too.
        received = -1;
        if (typed && *typed >= 0.0) {
            try {
                received = EsavaiMoney::scaled(*typed, 2);
            } catch (const ErpError &) {
                received = -1;
            }
        }
    }
    // The store keeps the exact total, so the form allows no more than it.
    if (received < 0 || received > total) {
        SnackBar::showError(
            this, QStringLiteral("Received Now must be between 0 and %1.").arg(MoneyText::fixed2(total / 100.0)));
        return;
    }

    m_saving = true;
    m_saveButton->setEnabled(false);
    m_saveButton->setText(QStringLiteral("SAVING..."));
    QPointer<EsavaiBillForm> self(this);
    // Ends the saving state on both the failure and the success path. It goes through the
    // QPointer, so it does nothing once the form has been destroyed.
    const auto finish = [self] {
        if (!self)
            return;
        self->m_saving = false;
        self->m_saveButton->setEnabled(true);
        self->m_saveButton->setText(QStringLiteral("SAVE NON-GST E-SEVAI BILL"));
    };

    QVariantMap stored;
    QList<QVariantMap> items;
    try {
        std::optional<Customer> customer = m_selected;
        if (customerGiven) {
            // The earlier selection, if there still is one, goes along with the typed values. A
            // result without a positive id ends the save before any bill is written, so no bill is
            // stored without its customer.
            customer = InternalCustomerStore(m_database).ensureCustomer(m_mobile->text(), m_name->text(), m_selected);
            if (!customer->id || *customer->id <= 0)
                throw StateError(QStringLiteral("The customer could not be added to Customer Master."));
        }
        EsavaiBillStore store(m_database, &m_session.customerLedgerSync());
        EsavaiBillStore::NewBill bill;
        // Local time with milliseconds; Qt writes no UTC offset for a local time in this format.
        bill.billDate = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        bill.billType = m_kind;
        bill.billNumber = store.nextEsavaiBillNumber(m_kind);
        if (customerGiven) {
            bill.customerId = *customer->id;
            bill.customerName = customer->name;
            bill.customerMobile = customer->mobile;
        }
        if (xerox) {
            for (const Line &line : m_lines) {
                bill.items.append({{QStringLiteral("item_name"), line.product->text().trimmed()},
                                   {QStringLiteral("quantity"), numberIn(line.quantity).value_or(0.0)},
                                   {QStringLiteral("unit_price"), numberIn(line.price).value_or(0.0)}});
            }
            // For a xerox bill the cash in is what was received now, which may be less than the
            // total. E-sevai work below records the full charge as cash in and leaves the part
            // received to receivedAmount.
            bill.cashIn = received / 100.0;
        } else {
            // The single item carries the income, not the charge: 150 charged with 100 paid out is
            // stored as one item at 50, with cash in 150 and cash use 100 beside it.
            bill.items.append({{QStringLiteral("item_name"), m_workType->text().trimmed()},
                               {QStringLiteral("quantity"), 1},
                               {QStringLiteral("unit_price"), serviceIncome() / 100.0}});
            bill.cashIn = cashInValue() / 100.0;
            bill.cashUse = cashUseValue() / 100.0;
        }
        bill.receivedAmount = received / 100.0;
        bill.paymentMode = m_paymentMode->currentText();
        bill.remarks = m_remarks->toPlainText().trimmed();
        const EsavaiBillStore::SavedBill saved = store.saveEsavaiBill(bill);

        // What was stored, read back: the dialog and the receipt show it.
        for (const Row &row : store.esavaiBills({}, saved.billNumber)) {
            // The lookup goes by bill number, so the id from the save decides which returned row
            // is this bill.
            if (row.value(QStringLiteral("id")).toLongLong() == saved.id)
                stored = row;
        }
        // Only the copy in memory gets this name, for the listeners, the dialog and the receipt.
        // It is filled in after reading back, so the stored bill is not changed.
        if (stored.value(QStringLiteral("customer_name")).toString().trimmed().isEmpty())
            stored.insert(QStringLiteral("customer_name"), QStringLiteral("Walk-in"));
        items = store.esavaiBillItems(saved.id);
    } catch (const std::exception &error) {
        if (self)
            ScreenFailure::show(this, QStringLiteral("Could not save bill: "), error);
        finish();
        return;
    }
    if (!self)
        return;

    SnackBar::showSuccess(this, stored.value(QStringLiteral("bill_number")).toString() +
                                    QStringLiteral(" saved successfully."));
    // Sent before the form is cleared, with copies read back from the store, so listeners need not
    // look at the fields.
    Q_EMIT billSaved(stored, items);
    if (m_onSaved) {
        try {
            m_onSaved();
        } catch (const std::exception &error) {
            ScreenFailure::show(this, QStringLiteral("Could not refresh E-Sevai summary: "), error);
        }
    }
    // The form is cleared and the save button restored before the dialog opens. The dialog and the
    // receipt work from `stored` and `items`, not from the fields just emptied.
    startNewBill();
    finish();
    showSavedDialog(stored, items);
}

// Returns the entries to one empty line of quantity 1 and no customer. The bill kind and the
// payment mode are left as they were, ready for the next bill of the same sort.
void EsavaiBillForm::startNewBill()
{
    while (m_lines.size() > 1) {
        m_lines.last().row->deleteLater();
        m_lines.removeLast();
    }
    const Line &first = m_lines.first();
    first.product->clear();
    first.quantity->setText(QStringLiteral("1"));
    first.price->clear();
    m_workType->clear();
    m_cashUse->clear();
    m_cashIn->clear();
    m_received->clear();
    m_remarks->clear();
    // Clearing the two fields would otherwise count as typing and run a customer search with an
    // empty name.
    m_settingCustomer = true;
    m_name->clear();
    m_mobile->clear();
    m_settingCustomer = false;
    m_suggestions.clear();
    m_suggestionList->clear();
    m_suggestionList->hide();
    dropSelection();
    // Brings the figures and the remaining row's delete button up to date even when none of the
    // cleared fields held anything and so no textChanged was sent.
    refresh();
}

void EsavaiBillForm::showSavedDialog(const QVariantMap &bill, const QList<QVariantMap> &items)
{
    // A child of the window, not of the form, which is disabled while it shows.
    QDialog dialog(window());
    dialog.setObjectName(QStringLiteral("esavai-saved-dialog"));
    dialog.setWindowTitle(QStringLiteral("E-Sevai Bill Saved"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(heading(QStringLiteral("E-Sevai Bill Saved"), &dialog));
    auto *text = new QLabel(bill.value(QStringLiteral("bill_number")).toString() + QLatin1Char('\n') +
                                QStringLiteral("Bill Total: ") +
                                MoneyText::screen(bill.value(QStringLiteral("grand_total"))) + QLatin1Char('\n') +
                                QStringLiteral("This bill is Non-GST and separate from Sales/Service invoices."),
                            &dialog);
    text->setObjectName(QStringLiteral("esavai-saved-text"));
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *close = buttons->addButton(QStringLiteral("CLOSE"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("esavai-saved-close"));
    QPushButton *print = buttons->addButton(QStringLiteral("PRINT / PDF"), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("esavai-saved-print"));
    print->setAutoDefault(false);
    close->setAutoDefault(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    // Printing starts only after the dialog has closed with PRINT / PDF, whose accept role ends in
    // Accepted. CLOSE rejects the dialog and leaves the bill stored but unprinted.
    if (PageDialogRunner::run(&dialog, this, false) == QDialog::Accepted)
        m_printer->print(bill, items, m_session.company().headOfficeCity());
}

} // namespace erp

#include "moc_esavai_bill_form.cpp"
