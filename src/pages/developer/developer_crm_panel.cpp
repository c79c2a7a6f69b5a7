/*
 * Lists developer leads as cards and lets the user add, edit, follow up and convert them. load()
 * reads the leads into m_rows, showCards() narrows them by m_filter and hands them to the card
 * list, and each card's menu leads to addLead(), followup() or convert(). Those three run a
 * dialog, write through a store only after it is accepted, and call load() again on success, so
 * the cards are redrawn from stored rows and not patched in place. Store errors are caught here
 * and shown on the panel.
 */
#include "pages/developer/developer_crm_panel.h"

#include "database/developer/developer_lead_store.h"
#include "database/developer/developer_product_store.h"
#include "database/developer/developer_sale_store.h"
#include "database/esavai/internal_customer_store.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/money_field_validator.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace erp {

namespace {

// The order counts: choice() falls back to the first entry for a text it does not find, so an
// unknown priority opens as "Low".
const QStringList kPriorities{QStringLiteral("Low"), QStringLiteral("Normal"), QStringLiteral("High"),
                              QStringLiteral("Urgent")};
const QStringList kTemperatures{QStringLiteral("HOT"), QStringLiteral("WARM"), QStringLiteral("COLD")};
const QStringList kModes{QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank"),
                         QStringLiteral("Mixed")};

QComboBox *choice(QWidget *parent, const char *name, const QStringList &values, const QString &current)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(values);
    // indexOf() gives -1 for a text not in the list, and the max turns that into 0. "High" among
    // the priorities selects index 2, while an unlisted text selects the first entry instead of
    // leaving the box blank.
    box->setCurrentIndex(std::max(0, static_cast<int>(values.indexOf(current))));
    return box;
}

QLineEdit *line(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QPlainTextEdit *lines(QWidget *parent, const char *name, const QString &text, int rows)
{
    auto *edit = new QPlainTextEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    // The height is fixed, so longer text scrolls inside the box. With a line spacing of 16, two
    // rows come to 16 * 2 + 14 = 46.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * rows + 14);
    return edit;
}

// CANCEL and the dialog's own action button at the bottom right.
QPushButton *addButtons(QDialog &dialog, QBoxLayout *layout, const char *prefix, const QString &action)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), &dialog);
    // The prefix keeps object names apart between dialogs: "dev-lead" gives "dev-lead-cancel" here
    // and "dev-lead-save" below.
    cancel->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("-cancel"));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto *save = new QPushButton(action, &dialog);
    save->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("-save"));
    save->setDefault(true);
    FilledButton::apply(save, ThemeColor::Primary);
    row->addWidget(cancel);
    row->addWidget(save);
    layout->addLayout(row);
    // Only CANCEL is wired up here. The caller must connect the returned button, either straight
    // to accept() or to a check that accepts later.
    return save;
}

// The fallback applies only when the box has no current text, for instance when nothing is
// selected.
QString choiceOr(const QComboBox *box, const QString &fallback)
{
    const QString text = box->currentText();
    return text.isEmpty() ? fallback : text;
}

} // namespace

const QStringList &DeveloperCrmPanel::statuses()
{
    // These texts are also the stored values. visible() compares them exactly with a lead's
    // status, and the edit form looks them up here, so changing one would leave existing leads out
    // of the filter and open them as "New" in the form.
    static const QStringList values{QStringLiteral("New"),       QStringLiteral("Contacted"),
                                    QStringLiteral("Follow-up"), QStringLiteral("Proposal"),
                                    QStringLiteral("Won"),       QStringLiteral("Lost")};
    return values;
}

DeveloperCrmPanel::DeveloperCrmPanel(SessionContext &session, Database &database, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database)
{
    setObjectName(QStringLiteral("developer-crm-panel"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("NEW DEVELOPER LEAD"), this);
    add->setObjectName(QStringLiteral("dev-new-lead"));
    FilledButton::apply(add, ThemeColor::Primary, QStringLiteral("person_add"));
    // The lambda drops the checked flag that clicked() carries and passes no lead, which is how
    // addLead() knows to start a new one.
    connect(add, &QPushButton::clicked, this, [this] { addLead(); });
    top->addWidget(add);
    m_filterBox = new QComboBox(this);
    m_filterBox->setObjectName(QStringLiteral("dev-lead-filter"));
    m_filterBox->addItem(QStringLiteral("All"));
    m_filterBox->addItems(statuses());
    // Connected after the entries are added on purpose of order: adding the first one already
    // changes the current text, and showCards() would then run while m_cards is still null.
    connect(m_filterBox, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        m_filter = text.isEmpty() ? QStringLiteral("All") : text;
        showCards();
    });
    top->addWidget(m_filterBox);
    top->addStretch();
    auto *refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("dev-lead-refresh"));
    MaterialIcons::setButtonIcon(refresh, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::TextSecondary),
                                 QStringLiteral("↻"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QToolButton::clicked, this, &DeveloperCrmPanel::load);
    top->addWidget(refresh);
    layout->addLayout(top);
    m_cards = new DeveloperCardList(QStringLiteral("devLeads"), QStringLiteral("No Developer CRM leads."), this);
    layout->addWidget(m_cards, 1);
    // Must come last, since load() ends in showCards(), which needs both the filter and m_cards.
    load();
}

bool DeveloperCrmPanel::converted(const QVariantMap &lead)
{
    // A lead counts as converted once it carries a sale id above 0. The menu, the card text and
    // convert() all ask this one test, so they cannot disagree about the same row.
    return RowValue::integer(lead, QStringLiteral("converted_sale_id")) > 0;
}

Rows DeveloperCrmPanel::visible() const
{
    // "All" is not a status but the mark for no filtering; every other text must equal the lead's
    // status exactly, including case.
    if (m_filter == QLatin1String("All"))
        return m_rows;
    Rows shown;
    for (const Row &lead : m_rows) {
        if (RowValue::text(lead, QStringLiteral("status")) == m_filter)
            shown.append(lead);
    }
    return shown;
}

QStringList DeveloperCrmPanel::menuEntries(const QVariantMap &lead)
{
    // A converted lead can only be followed up; editing and a second conversion are no longer
    // offered.
    if (converted(lead))
        return {QStringLiteral("Add Follow-up")};
    return {QStringLiteral("Edit Lead"), QStringLiteral("Add Follow-up"), QStringLiteral("Convert to Sale")};
}

QString DeveloperCrmPanel::cardText(const QVariantMap &lead)
{
    // Empty fields still take their line, because join() keeps empty entries. A card therefore has
    // four entries, or five once the lead is converted.
    QStringList text{RowValue::text(lead, QStringLiteral("lead_number")) + QStringLiteral(" • ") +
                         RowValue::text(lead, QStringLiteral("name")),
                     RowValue::text(lead, QStringLiteral("mobile")),
                     RowValue::text(lead, QStringLiteral("requirement")),
                     QStringLiteral("Status: ") + RowValue::text(lead, QStringLiteral("status")) +
                         QStringLiteral(" • Next: ") + RowValue::text(lead, QStringLiteral("next_action"))};
    if (converted(lead))
        text << QStringLiteral("Converted: ") + RowValue::text(lead, QStringLiteral("converted_reference"));
    return text.join(QLatin1Char('\n'));
}

void DeveloperCrmPanel::load()
{
    try {
        // The assignment happens only after the read has returned, so an exception leaves m_rows
        // as it was.
        m_rows = DeveloperLeadStore(m_database).developerLeads();
    } catch (const std::exception &error) {
        // The previous leads stay listed.
        ScreenFailure::show(this, QStringLiteral("Could not load leads: "), error);
    }
    // Redrawing starts again from the first page: a user who had opened 60 cards sees at most 30
    // after a reload.
    showCards();
}

void DeveloperCrmPanel::setFilter(const QString &status)
{
    // Works through the box so that its signal updates m_filter and redraws. The box is not
    // editable, so a text that is not among its entries changes nothing, and neither does the text
    // already chosen.
    m_filterBox->setCurrentText(status.isEmpty() ? QStringLiteral("All") : status);
}

void DeveloperCrmPanel::showCards()
{
    // Both lambdas hold their own copy of this list. "Show more" may build cards long after this
    // call, and their indexes must keep pointing into the same rows. No prepare step is passed
    // because all rows are already in memory.
    const Rows shown = visible();
    m_cards->setCards(
        static_cast<int>(shown.size()),
        [this, shown](int index, QWidget *parent) { return buildCard(shown.at(index), parent); },
        [shown](int index) {
            // Same wording as the first line of cardText(), so the titles reported by the list
            // match what the cards show.
            return RowValue::text(shown.at(index), QStringLiteral("lead_number")) + QStringLiteral(" • ") +
                   RowValue::text(shown.at(index), QStringLiteral("name"));
        });
}

QWidget *DeveloperCrmPanel::buildCard(const QVariantMap &lead, QWidget *parent)
{
    auto *card = new QWidget(parent);
    card->setObjectName(QStringLiteral("dev-lead-card"));
    auto *row = new QHBoxLayout(card);
    QString temperature = RowValue::text(lead, QStringLiteral("temperature"));
    // "HOT" becomes "H" and "COLD" becomes "C"; a lead without a temperature gets "W", in line
    // with the form's default of "WARM".
    auto *badge = new QLabel(temperature.isEmpty() ? QStringLiteral("W") : temperature.left(1), card);
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
    // The radius of 16 is half of the fixed 32 by 32 size, which turns the square label into a
    // circle.
    badge->setStyleSheet(
        QStringLiteral("border-radius: 16px; background: %1; color: %2; font-weight: bold;")
            .arg(ThemePalette::css(ThemeColor::PrimaryLight), ThemePalette::css(ThemeColor::OnPrimary)));
    row->addWidget(badge);
    auto *text = new QLabel(cardText(lead), card);
    text->setObjectName(QStringLiteral("dev-lead-text"));
    row->addWidget(text, 1);
    auto *actions = new QToolButton(card);
    actions->setObjectName(QStringLiteral("dev-lead-actions"));
    actions->setText(QStringLiteral("⋮"));
    actions->setPopupMode(QToolButton::InstantPopup);
    // The button does not take ownership in setMenu(), so the parent given here is what deletes
    // the menu together with the card.
    auto *menu = new QMenu(actions);
    for (const QString &entry : menuEntries(lead)) {
        // Entry and lead are captured by value, because the loop variable and the reference passed
        // in are gone by the time the user clicks. The action thus works on the lead as it was
        // when the card was drawn.
        menu->addAction(entry, this, [this, entry, lead] {
            // The choice is made by text, and the last branch takes whatever is left. A new entry
            // in menuEntries() needs its own branch here, or clicking it would start a conversion.
            if (entry == QLatin1String("Edit Lead"))
                addLead(lead);
            else if (entry == QLatin1String("Add Follow-up"))
                followup(lead);
            else
                convert(lead);
        });
    }
    actions->setMenu(menu);
    row->addWidget(actions);
    return card;
}

// One form serves both cases: without a lead, an empty map feeds the fields and their defaults
// apply; with one, its row fills them. Whether `lead` is set later also decides the lead number
// and the id passed to the store.
void DeveloperCrmPanel::addLead(const std::optional<QVariantMap> &lead)
{
    const QVariantMap values = lead.value_or(QVariantMap());
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("developer-lead-dialog"));
    dialog.setWindowTitle(lead ? QStringLiteral("Edit Developer Lead") : QStringLiteral("New Developer Lead"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    auto *name = line(&dialog, "dev-lead-name", RowValue::text(values, QStringLiteral("name")));
    auto *mobile = line(&dialog, "dev-lead-mobile", RowValue::text(values, QStringLiteral("mobile")));
    mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto *requirement =
        lines(&dialog, "dev-lead-requirement", RowValue::text(values, QStringLiteral("requirement")), 2);
    // An expected value of 0 opens as an empty field, so the user does not have to delete a zero
    // before typing.
    const double expectedValue = RowValue::real(values, QStringLiteral("expected_value"));
    auto *expected =
        line(&dialog, "dev-lead-expected", expectedValue == 0.0 ? QString() : MoneyText::shortestReal(expectedValue));
    MoneyFieldValidator::apply(expected);
    // The third argument of each lookup is the default for a new lead: status "New", temperature
    // "WARM", priority "Normal".
    auto *status = choice(&dialog, "dev-lead-status", statuses(),
                          RowValue::text(values, QStringLiteral("status"), QStringLiteral("New")));
    auto *temperature = choice(&dialog, "dev-lead-temperature", kTemperatures,
                               RowValue::text(values, QStringLiteral("temperature"), QStringLiteral("WARM")));
    auto *priority = choice(&dialog, "dev-lead-priority", kPriorities,
                            RowValue::text(values, QStringLiteral("priority"), QStringLiteral("Normal")));
    auto *nextAction = line(&dialog, "dev-lead-next-action", RowValue::text(values, QStringLiteral("next_action")));
    auto *notes = lines(&dialog, "dev-lead-notes", RowValue::text(values, QStringLiteral("notes")), 2);
    form->addRow(QStringLiteral("Lead / Customer Name"), name);
    form->addRow(QStringLiteral("Mobile"), mobile);
    form->addRow(QStringLiteral("Software / App Requirement"), requirement);
    form->addRow(QStringLiteral("Expected Value"), expected);
    auto *pair = new QHBoxLayout;
    pair->addWidget(new QLabel(QStringLiteral("Status"), &dialog));
    pair->addWidget(status, 1);
    pair->addWidget(new QLabel(QStringLiteral("Temperature"), &dialog));
    pair->addWidget(temperature, 1);
    form->addRow(pair);
    form->addRow(QStringLiteral("Priority"), priority);
    form->addRow(QStringLiteral("Next Action"), nextAction);
    form->addRow(QStringLiteral("Notes"), notes);
    layout->addLayout(form);
    QPushButton *save = addButtons(dialog, layout, "dev-lead", QStringLiteral("SAVE"));
    // A blank name keeps the dialog and its entries open.
    connect(save, &QPushButton::clicked, &dialog, [&] {
        // A name of spaces alone counts as blank. The handler borrows locals by reference, which
        // holds because exec() below runs it before this function returns.
        if (name->text().trimmed().isEmpty()) {
            SnackBar::showError(&dialog, QStringLiteral("Lead name is required."));
            return;
        }
        dialog.accept();
    });
    dialog.resize(ThemePalette::kNoticeMaxWidth, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        DeveloperLeadStore store(m_database);
        // The next number is requested only after SAVE, so a cancelled form asks for none. An
        // edited lead keeps the number it has.
        const QString number =
            lead ? RowValue::text(values, QStringLiteral("lead_number")) : store.nextDeveloperLeadNumber();
        // The form has no field for the source, so it is carried over from the row; otherwise an
        // edit would replace it with "Walk-in".
        const QString source = RowValue::text(values, QStringLiteral("lead_source"));
        // An edit hands over the whole set of values, not just the changed ones, so a field added
        // to the form must be added here too.
        const QVariantMap saved{
            {QStringLiteral("lead_number"), number},
            {QStringLiteral("name"), name->text().trimmed()},
            {QStringLiteral("mobile"), mobile->text().trimmed()},
            {QStringLiteral("requirement"), requirement->toPlainText().trimmed()},
            {QStringLiteral("expected_value"), Lenient::toDouble(expected->text().trimmed())},
            {QStringLiteral("lead_source"), source.isEmpty() ? QStringLiteral("Walk-in") : source},
            {QStringLiteral("priority"), choiceOr(priority, QStringLiteral("Normal"))},
            {QStringLiteral("temperature"), choiceOr(temperature, QStringLiteral("WARM"))},
            {QStringLiteral("status"), choiceOr(status, QStringLiteral("New"))},
            {QStringLiteral("next_action"), nextAction->text().trimmed()},
            {QStringLiteral("notes"), notes->toPlainText().trimmed()},
        };
        // Stays empty for a new lead; only an edit passes the id of its row.
        std::optional<qint64> id;
        if (lead)
            id = RowValue::integer(values, QStringLiteral("id"));
        store.saveDeveloperLead(saved, id);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not save Developer lead: "), error);
        return;
    }
    load();
}

void DeveloperCrmPanel::followup(const QVariantMap &lead)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("developer-followup-dialog"));
    dialog.setWindowTitle(QStringLiteral("Follow-up • ") + RowValue::text(lead, QStringLiteral("lead_number")));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Follow-up Note"), &dialog));
    auto *note = lines(&dialog, "dev-followup-note", QString(), 3);
    layout->addWidget(note);
    // Lives outside the click handler so that it survives from one pick to the next and can be
    // read after exec(). It is empty until a day is chosen.
    std::optional<QDate> day;
    auto *next = new QPushButton(QStringLiteral("Next Follow-up: Not set"), &dialog);
    next->setObjectName(QStringLiteral("dev-followup-day"));
    MaterialIcons::setButtonIcon(next, QStringLiteral("event"), ThemePalette::color(ThemeColor::TextSecondary),
                                 QString());
    connect(next, &QPushButton::clicked, &dialog, [&] {
        const QDate today = QDate::currentDate();
        // The picker opens on the day chosen before, or on today the first time, and today is also
        // the earliest day offered.
        const std::optional<QDate> picked =
            m_datePick(&dialog, QStringLiteral("Next Follow-up"), day.value_or(today), today, QDate(2100, 1, 1));
        // Cancelling the picker keeps the day and the button text from an earlier choice.
        if (!picked)
            return;
        day = picked;
        next->setText(QStringLiteral("Next Follow-up: ") + picked->toString(QStringLiteral("yyyy-MM-dd")));
    });
    layout->addWidget(next);
    QPushButton *save = addButtons(dialog, layout, "dev-followup", QStringLiteral("SAVE FOLLOW-UP"));
    connect(save, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        // The chosen day is passed as its midnight; without one, an empty text stands for no next
        // follow-up.
        DeveloperLeadStore(m_database)
            .addDeveloperFollowup(Timestamp::now(), RowValue::integer(lead, QStringLiteral("id")),
                                  day ? Timestamp::of(QDateTime(*day, QTime(0, 0))) : QString(),
                                  note->toPlainText().trimmed());
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not save follow-up: "), error);
        return;
    }
    load();
}

void DeveloperCrmPanel::convert(const QVariantMap &lead)
{
    // Menus of converted leads lack this entry, but the method checks again for itself, so another
    // caller cannot convert the same row twice.
    if (converted(lead)) {
        SnackBar::showError(this, QStringLiteral("This lead is already converted to ") +
                                      RowValue::text(lead, QStringLiteral("converted_reference")) +
                                      QStringLiteral("."));
        return;
    }
    Rows products;
    try {
        products = DeveloperProductStore(m_database).developerProducts(true);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not convert lead: "), error);
        return;
    }
    // The code below relies on at least one product: the price lookup starts at index 0, and
    // products.at() must have a row to return.
    if (products.isEmpty()) {
        SnackBar::showError(this, QStringLiteral("Add a Developer Product first, then convert the lead."));
        return;
    }
    const QString number = RowValue::text(lead, QStringLiteral("lead_number"));
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("developer-convert-dialog"));
    dialog.setWindowTitle(QStringLiteral("Convert ") + number + QStringLiteral(" to Developer Sale"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    auto *product = new QComboBox(&dialog);
    product->setObjectName(QStringLiteral("dev-convert-product"));
    // The box is filled in the order of `products`, so its current index can be used directly as
    // an index into that list.
    for (const Row &row : products)
        product->addItem(RowValue::text(row, QStringLiteral("product_name")),
                         RowValue::integer(row, QStringLiteral("id")));
    // value() returns an empty row for an index outside the list, and a missing price gives an
    // empty text instead of 0, so the amount field stays blank.
    const auto priceText = [&products](int index) {
        const double price = RowValue::real(products.value(index), QStringLiteral("default_price"));
        return RowValue::isPresent(products.value(index), QStringLiteral("default_price"))
                   ? MoneyText::shortestReal(price)
                   : QString();
    };
    const double expectedValue = RowValue::real(lead, QStringLiteral("expected_value"));
    // The lead's own estimate goes first. With an expected value of 5000 and a product priced at
    // 1200 the field starts at 5000; with an expected value of 0 it starts at 1200.
    auto *amount =
        line(&dialog, "dev-convert-amount", expectedValue > 0 ? MoneyText::shortestReal(expectedValue) : priceText(0));
    auto *received = line(&dialog, "dev-convert-received");
    for (QLineEdit *edit : {amount, received})
        MoneyFieldValidator::apply(edit);
    auto *mode = choice(&dialog, "dev-convert-mode", kModes, QStringLiteral("Cash"));
    auto *notes = lines(&dialog, "dev-convert-notes", QString(), 2);
    // Changing the product fills the amount only while the field is blank, so a figure already
    // there, typed or prefilled, is kept.
    connect(product, &QComboBox::currentIndexChanged, &dialog, [&, amount](int index) {
        if (index >= 0 && amount->text().trimmed().isEmpty())
            amount->setText(priceText(index));
    });
    form->addRow(QStringLiteral("Developer Product"), product);
    form->addRow(QStringLiteral("Sale Amount"), amount);
    form->addRow(QStringLiteral("Received Amount"), received);
    form->addRow(QStringLiteral("Payment Mode"), mode);
    form->addRow(QStringLiteral("Notes"), notes);
    layout->addLayout(form);
    QPushButton *save = addButtons(dialog, layout, "dev-convert", QStringLiteral("CONVERT TO SALE"));
    connect(save, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.resize(ThemePalette::kNoticeMaxWidth, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        const QString name = RowValue::text(lead, QStringLiteral("name"));
        const QString mobile = RowValue::text(lead, QStringLiteral("mobile"));
        DeveloperSaleStore::NewSale sale;
        sale.customerName = name;
        sale.customerMobile = mobile;
        // A customer record is sought only when both name and mobile are present. If either is
        // blank, the sale carries the lead's texts as they are and no customer id.
        if (!name.trimmed().isEmpty() && !mobile.trimmed().isEmpty()) {
            const Customer customer = InternalCustomerStore(m_database).ensureCustomer(mobile, name);
            // A customer the store could not keep leaves the sale without one.
            if (customer.id.value_or(0) > 0)
                sale.customerId = customer.id;
            // The texts are taken from the returned record, so the sale matches the customer it
            // points to even where the lead spells it differently.
            sale.customerName = customer.name;
            sale.customerMobile = customer.mobile;
        }
        // The index is -1 when nothing is selected; the max then chooses the first product.
        const Row &chosen = products.at(std::max(0, product->currentIndex()));
        sale.productId = RowValue::integer(chosen, QStringLiteral("id"));
        sale.productName = RowValue::text(chosen, QStringLiteral("product_name"));
        sale.saleDate = Timestamp::now();
        sale.amount = Lenient::toDouble(amount->text().trimmed());
        sale.receivedAmount = Lenient::toDouble(received->text().trimmed());
        sale.paymentMode = choiceOr(mode, QStringLiteral("Cash"));
        sale.notes = notes->toPlainText().trimmed();
        // This method does not mark the lead itself. It passes the lead's id with the sale, and
        // the reload below shows the lead as converted once its row carries a sale id.
        sale.leadId = RowValue::integer(lead, QStringLiteral("id"));
        DeveloperSaleStore(m_database, &m_session.customerLedgerSync()).saveDeveloperSale(sale);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not convert lead: "), error);
        return;
    }
    // Reached only when the sale was saved without an exception, so the cards are fresh before the
    // success message appears.
    load();
    SnackBar::showSuccess(this, QStringLiteral("Lead converted to Developer Sale."));
}

} // namespace erp

#include "moc_developer_crm_panel.cpp"
