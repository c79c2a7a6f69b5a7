/*
 * Shows one customer's details in a scrolling column and reports which follow-up the user picked.
 * The constructor builds everything from the customer passed in and keeps no copy, so the dialog
 * doesn't follow later changes to the record. Edit and the two tiles all go through choose(),
 * which stores the choice and then accepts. The caller reads choice() after the dialog has closed
 * and opens the next page itself. Close only rejects, which leaves the choice at None.
 */
#include "pages/customer/customer_details_dialog.h"

#include "models/customers/customer_ledger.h"
#include "utils/money_text.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kWidth = 500;

// A plain horizontal QFrame line is drawn in the widget's text colour, which is why a text style
// is enough to colour it.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(ThemePalette::textStyle(ThemeColor::Border));
    return line;
}

} // namespace

CustomerDetailsDialog::CustomerDetailsDialog(const Customer &customer, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("customer-details-dialog"));
    setWindowTitle(customer.name);
    setFixedWidth(kWidth);
    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(customer.name, this);
    title->setObjectName(QStringLiteral("details-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    outer->addWidget(title);

    // Only the rows and tiles scroll. The title above and the button box below sit in the outer
    // layout, so they stay in view however long the address or notes are.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    const QColor iconColour = ThemePalette::color(ThemeColor::Primary);
    // Appends one row at the current end of the column, so the order of the calls below is the
    // order on screen. The lambda captures locals by reference and must not outlive the
    // constructor.
    auto addRow = [&](const QString &icon, const QString &label, const QString &value) {
        // A value that is empty or only spaces gets no row at all, so a customer without an email
        // shows no "Email" label.
        if (value.trimmed().isEmpty())
            return;
        auto *row = new QWidget(body);
        // The row is named after its label, such as "detail-Mobile", while the value label has the
        // same name in every row. To find one value, look up the row first and then "detail-value"
        // inside it.
        row->setObjectName(QStringLiteral("detail-") + label);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->addWidget(MaterialIcons::label(icon, iconColour, 18, QString(), row));
        auto *name = new QLabel(label + QStringLiteral(":"), row);
        ThemePalette::applyFont(name, ThemeFont::CardHeading, true);
        name->setMinimumWidth(130);
        line->addWidget(name);
        auto *text = new QLabel(value, row);
        text->setObjectName(QStringLiteral("detail-value"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The stretch factor gives the value all the width left by the icon and the label, which
        // its word wrap then fills.
        line->addWidget(text, 1);
        column->addWidget(row);
    };
    addRow(QStringLiteral("phone"), QStringLiteral("Mobile"), customer.mobile);
    addRow(QStringLiteral("chat"), QStringLiteral("WhatsApp"), customer.whatsapp);
    addRow(QStringLiteral("email"), QStringLiteral("Email"), customer.email);
    addRow(QStringLiteral("home"), QStringLiteral("Address"), customer.address);
    addRow(QStringLiteral("location_city"), QStringLiteral("City"), customer.city);
    addRow(QStringLiteral("receipt"), QStringLiteral("GST"), customer.gst);
    addRow(QStringLiteral("category"), QStringLiteral("Customer Type"), customer.customerType);
    column->addWidget(divider(body));
    addRow(QStringLiteral("account_balance_wallet"), QStringLiteral("Opening Balance"),
           MoneyText::screen(customer.openingBalance));
    // Any type other than kReceivable gets the upward arrow. An empty type gets no row, because
    // addRow tests the value and not the icon.
    addRow(customer.openingBalanceType == Customer::kReceivable ? QStringLiteral("arrow_downward")
                                                                : QStringLiteral("arrow_upward"),
           QStringLiteral("Balance Type"), customer.openingBalanceType);
    addRow(QStringLiteral("credit_card"), QStringLiteral("Credit Limit"), MoneyText::screen(customer.creditLimit));
    column->addWidget(divider(body));
    auto tile = [&](const char *name, const QString &icon, const QString &heading, const QString &subtitle,
                    Choice choice) {
        auto *button = new QPushButton(body);
        button->setObjectName(QString::fromLatin1(name));
        button->setFlat(true);
        MaterialIcons::setButtonIcon(button, icon, iconColour, QString());
        button->setText(heading + QLatin1Char('\n') + subtitle);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
        // The choice is captured by value because the click comes long after this call has
        // returned. Capturing by reference would leave the slot reading a dead parameter.
        connect(button, &QPushButton::clicked, this, [this, choice] { choose(choice); });
        column->addWidget(button);
    };
    tile("details-ledger", QStringLiteral("menu_book"), QStringLiteral("Customer Ledger"),
         QStringLiteral("View customer transactions"), Choice::Ledger);
    tile("details-history", QStringLiteral("history"), QStringLiteral("Complete Customer History"),
         QStringLiteral("Sales, payments, service, quotations, CRM leads and follow-ups"), Choice::History);
    // Added after the tiles so that long notes cannot push the ledger and history buttons down.
    addRow(QStringLiteral("notes"), QStringLiteral("Notes"), customer.notes);
    // Takes up the spare height, so a customer with few rows has them packed at the top instead of
    // spread out.
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("details-close"));
    // ActionRole neither accepts nor rejects by itself; the connection to choose() below is what
    // closes the dialog.
    QPushButton *edit = buttons->addButton(QStringLiteral("Edit"), QDialogButtonBox::ActionRole);
    edit->setObjectName(QStringLiteral("details-edit"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(edit, &QPushButton::clicked, this, [this] { choose(Choice::Edit); });
    outer->addWidget(buttons);
    resize(kWidth, 560);
}

// The choice is stored before accept(), because accept() emits the dialog's signals and a slot
// connected to them may read choice() at once.
void CustomerDetailsDialog::choose(Choice choice)
{
    m_choice = choice;
    accept();
}

} // namespace erp

#include "moc_customer_details_dialog.cpp"
