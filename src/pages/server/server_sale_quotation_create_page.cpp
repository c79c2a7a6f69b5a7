/*
 * Builds an entry form for either a sale or a quotation and posts the result to the company
 * server. One flag, kept in m_form, decides which widgets exist, how the tax is split and which
 * server call is made. The chosen customer and the product lines live in m_form from the moment
 * they are picked, while the other inputs stay in their widgets until save() collects them. Saving
 * then runs in order: collect, check, lock, send, and finally saved() or saveFailed(). The base
 * class supplies the lock, and applyState() carries it over to the widgets made here.
 */
#include "pages/server/server_sale_quotation_create_page.h"

#include "data/api/ostrel_sales_document_calls.h"
#include "database/company/company_store.h"
#include "database/database_helper.h"
#include "models/server/ostrel_json.h"
#include "models/server/server_value_rules.h"
#include "pages/server/selected_record_tile.h"
#include "widgets/guarded_continuation.h"
#include "widgets/scrolling_form.h"
#include "widgets/theme_palette.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

using json = nlohmann::ordered_json;
using Rules = ServerSaleQuotationRules;

namespace {

// Builds a fixed, non-editable list. Qt makes the first item current when items are added to an
// empty box, so the order of the rule lists decides the starting choice.
QComboBox *choices(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

QString saveText()
{
    return QStringLiteral("Save to server");
}

} // namespace

// The mode must be in m_form before any totals are worked out, because totals() passes it to the
// split rule. The starting date is stored there too and then used to fill the date field.
ServerSaleQuotationCreatePage::ServerSaleQuotationCreatePage(OstrelServerConfig config, OstrelServerSession session,
                                                             bool quotation, std::optional<OstrelApiClient> client,
                                                             QWidget *parent)
    : ServerEntryPage(std::move(config), std::move(session), std::move(client), parent)
{
    m_form.quotation = quotation;
    m_form.dateText = ServerValueRules::_dateText(QDate::currentDate());
    setObjectName(QStringLiteral("server-sale-quotation-page"));
    QWidget *form = nullptr;
    QVBoxLayout *column = ScrollingForm::build(
        this, quotation ? QStringLiteral("New Server Quotation") : QStringLiteral("New Server Sale"), &form);

    m_customer = new SelectedRecordTile(QStringLiteral("Customer"), QStringLiteral("Select server customer"), form);
    column->addWidget(m_customer);

    auto *where = new QHBoxLayout;
    where->setSpacing(ThemePalette::kSpaceMedium);
    m_branch = ServerEntryParts::labelled(where, QStringLiteral("Branch"),
                                          ServerEntryParts::textField(form, "sale-branch", QStringLiteral("Branch")));
    const QString dateCaption = quotation ? QStringLiteral("Quotation date") : QStringLiteral("Bill date");
    m_date = ServerEntryParts::labelled(where, dateCaption,
                                        ServerEntryParts::textField(form, "sale-date", dateCaption, m_form.dateText));
    m_date->setPlaceholderText(QStringLiteral("DD-MM-YYYY"));
    column->addLayout(where);

    auto *gst = new QHBoxLayout;
    gst->setSpacing(ThemePalette::kSpaceMedium);
    // A quotation has no bill type, so m_billType stays null in that mode, as do m_received and
    // m_paymentMode further down. Code that uses these three has to test them first.
    if (!quotation)
        m_billType = ServerEntryParts::labelled(gst, QStringLiteral("Bill type"),
                                                choices(form, "sale-bill-type", Rules::kBillTypes));
    m_gstType =
        ServerEntryParts::labelled(gst, QStringLiteral("GST type"), choices(form, "sale-gst-type", Rules::kGstTypes));
    column->addLayout(gst);

    const ServerEntryParts::Items items = ServerEntryParts::items(form, column, QStringLiteral("sale-add-product"));
    m_addProduct = items.addProduct;
    m_lineColumn = items.lines;

    m_totals = ServerEntryParts::totals(form, column, QStringLiteral("sale"));

    if (!quotation) {
        auto *payment = new QHBoxLayout;
        payment->setSpacing(ThemePalette::kSpaceMedium);
        m_received = ServerEntryParts::labelled(
            payment, QStringLiteral("Received amount"),
            ServerEntryParts::textField(form, "sale-received", QStringLiteral("Received amount"), m_form.receivedText));
        m_received->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        m_paymentMode = ServerEntryParts::labelled(payment, QStringLiteral("Payment mode"),
                                                   choices(form, "sale-payment-mode", Rules::kPaymentModes));
        column->addLayout(payment);
    }

    addFoot(form, column, QStringLiteral("sale"), saveText());
    column->addStretch(1);

    connect(m_addProduct, &QPushButton::clicked, this, &ServerSaleQuotationCreatePage::addProduct);
    // The split of GST follows the bill and GST types at once.
    for (QComboBox *box : {m_billType, m_gstType}) {
        if (box)
            connect(box, &QComboBox::currentTextChanged, this, &ServerSaleQuotationCreatePage::refreshTotals);
    }
    // Both calls need the widgets above to exist: the totals read m_gstType and write to m_totals,
    // and applyState() uses m_customer without a null test. Being called from the constructor,
    // applyState() runs the version in this class, even if a subclass overrides it.
    refreshTotals();
    applyState();
}

void ServerSaleQuotationCreatePage::pickCustomer()
{
    if (!editable())
        return;
    // The callback stores the record before calling followPlaceOfSupply(), which reads the
    // customer from m_form and would otherwise work with the previous one or return at once.
    ServerEntryParts::pickRecord(this, config(), session(), OstrelServerMaster::customers, client(),
                                 [this](const json &record) {
                                     m_form.customer = record;
                                     m_customer->setRecord(record);
                                     followPlaceOfSupply();
                                 });
}

void ServerSaleQuotationCreatePage::followPlaceOfSupply()
{
    if (!m_form.customer)
        return;
    // The shop's GSTIN is the local company profile's (its branch's own when it has one).
    DatabaseHelper &helper = DatabaseHelper::instance();
    // The branch is taken as it stands in the field at this moment, trimmed. When the local
    // database is not open the shop's GSTIN is passed on as an empty string, and gstTypeFor()
    // still chooses the type.
    const QString shopGstin =
        helper.isOpen() ? CompanyStore::shopGstin(helper.database(), m_branch->text().trimmed()) : QString();
    // On a non-editable box this selects the entry with exactly this text and changes nothing if
    // there is none. A real change emits currentTextChanged, which refreshes the totals, so no
    // separate call is needed here. The user can still choose another type afterwards.
    m_gstType->setCurrentText(Rules::gstTypeFor(shopGstin, *m_form.customer));
}

void ServerSaleQuotationCreatePage::appendProduct(const json &product)
{
    if (!editable())
        return;
    // The new line goes into m_form.lines and its card into m_cards, the two lists that totals()
    // and applyState() later work from. The callback lets the line report back so that the totals
    // on screen can be worked out again.
    appendLine(m_cards, m_form.lines, LineDraft::fromProduct(product), m_lineColumn, [this] { refreshTotals(); });
}

ServerDocumentTotals ServerSaleQuotationCreatePage::totals() const
{
    // Works from the boxes and not from m_form, whose bill and GST types are filled only on
    // saving. A quotation hands an empty bill type to the split rule, together with the flag that
    // says why.
    const QString billType = m_billType ? m_billType->currentText() : QString();
    const QString gstType = m_gstType->currentText();
    return Rules::_totals(m_form.lines, Rules::split(m_form.quotation, billType, gstType));
}

void ServerSaleQuotationCreatePage::refreshTotals()
{
    m_totals.show(totals());
}

// Copies the raw texts into m_form, leaving the customer and the lines alone since they are
// already there. Inputs that this mode lacks become empty strings.
void ServerSaleQuotationCreatePage::collectForm()
{
    m_form.branch = m_branch->text();
    m_form.dateText = m_date->text();
    m_form.billType = m_billType ? m_billType->currentText() : QString();
    m_form.gstType = m_gstType->currentText();
    m_form.paymentMode = m_paymentMode ? m_paymentMode->currentText() : QString();
    m_form.receivedText = m_received ? m_received->text() : QString();
}

void ServerSaleQuotationCreatePage::save()
{
    if (!editable())
        return;
    collectForm();
    // The check comes before startSaving(), so a refused form sends no request. The refusal text
    // goes to refuse(), and prepared.body is used only when there is no refusal.
    const Rules::Prepared prepared = Rules::prepare(m_form);
    if (prepared.refusal) {
        refuse(*prepared.refusal);
        return;
    }
    startSaving();
    const OstrelSalesDocumentCalls calls(client());
    QFuture<json> request = m_form.quotation ? calls.createQuotation(config(), session(), prepared.body)
                                             : calls.createSale(config(), session(), prepared.body);
    // An answer leads to saved() and an exception to saveFailed(), so save() itself returns while
    // the request is still under way.
    continueOn(
        this, request, [this](const json &answer) { saved(answer); },
        [this](std::exception_ptr error) { saveFailed(error); });
}

void ServerSaleQuotationCreatePage::saved(const json &answer)
{
    // The number sits one level down, under a key that depends on the mode. For a sale, {"bill":
    // {"bill_number": "S-7"}} shows "Server number: S-7"; an empty number is still treated as a
    // completed save and only changes the text.
    const QString number = m_form.quotation ? OstrelJson::field(OstrelJson::at(answer, "quotation"), "quotation_number")
                                            : OstrelJson::field(OstrelJson::at(answer, "bill"), "bill_number");
    auto *dialog = new QMessageBox(
        QMessageBox::Information,
        m_form.quotation ? QStringLiteral("Quotation created") : QStringLiteral("Sales invoice created"),
        number.isEmpty() ? QStringLiteral("Server save completed.") : QStringLiteral("Server number: ") + number,
        QMessageBox::Ok, this);
    dialog->setObjectName(QStringLiteral("sale-created-dialog"));
    dialog->button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The finished signal comes however the dialog is closed, by OK or by Escape, so the page ends
    // with true in either case. open() does not block: this method returns with the dialog still
    // showing, and the page must stay until the signal arrives.
    connect(dialog, &QDialog::finished, this, [this] { finishWith(true); });
    saveConfirmed();
    dialog->open();
}

void ServerSaleQuotationCreatePage::applyState()
{
    const bool editable = this->editable();
    // A locked form gives the tile an empty function in place of the picker. pickCustomer() tests
    // editable() as well, because it is public and can be called without the tile.
    m_customer->setTapAction(editable ? std::function<void()>([this] { pickCustomer(); }) : std::function<void()>());
    for (QWidget *input : std::initializer_list<QWidget *>{m_branch, m_date, m_billType, m_gstType, m_addProduct,
                                                           m_received, m_paymentMode}) {
        if (input)
            input->setEnabled(editable);
    }
    // Cards are added while the page is in use, so they are reached through m_cards and not
    // through the fixed list above. The const view keeps the loop from detaching the shared QList.
    for (DocumentLineCard *card : std::as_const(m_cards))
        card->setEnabled(editable);
    showFoot();
}

} // namespace erp

#include "moc_server_sale_quotation_create_page.cpp"
