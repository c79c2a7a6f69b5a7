/*
 * Builds the form for an unpaid purchase and sends it to the server. Product lines are kept in
 * `m_form.lines` as they are added, while the text fields are copied into `m_form` when `save`
 * runs; `Rules::prepare` then yields either a refusal or the request body. The base class holds
 * the editable and saving states, and `applyState` brings the fields, the line cards and the foot
 * in line with them.
 */
#include "pages/server/server_purchase_create_page.h"

#include "data/api/ostrel_sales_document_calls.h"
#include "models/server/ostrel_json.h"
#include "models/server/server_value_rules.h"
#include "widgets/guarded_continuation.h"
#include "widgets/material_icons.h"
#include "widgets/scrolling_form.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QDate>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

using json = nlohmann::ordered_json;
using Rules = ServerPurchaseRules;

namespace {

constexpr int kInfoIconPx = 26;
constexpr int kNotesLines = 2;

QString saveText()
{
    return QStringLiteral("Save unpaid Purchase to server");
}

QFrame *supplierNotice(QWidget *parent)
{
    auto *card = new QFrame(parent);
    // The name is set before the style because `cardStyle` is given `objectName()`, which would
    // still be empty otherwise.
    card->setObjectName(QStringLiteral("purchase-supplier-notice"));
    card->setStyleSheet(ThemePalette::cardStyle(card->objectName(), ThemeColor::InfoTint, ThemeColor::InfoBorder));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                            ThemePalette::kSpaceMedium);
    row->setSpacing(ThemePalette::kSpaceWide);
    // Top alignment holds the icon beside the title when the text below it wraps onto more lines.
    row->addWidget(MaterialIcons::label(QStringLiteral("info"), ThemePalette::color(ThemeColor::Primary), kInfoIconPx,
                                        QString(), card),
                   0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Supplier list is not available"), card);
    ThemePalette::applyFont(title, ThemeFont::CardHeading, true);
    texts->addWidget(title);
    auto *text = new QLabel(QStringLiteral("Enter an existing server Supplier ID. This screen saves the Purchase as "
                                           "unpaid (paid amount 0)."),
                            card);
    text->setWordWrap(true);
    texts->addWidget(text);
    row->addLayout(texts, 1);
    return card;
}

} // namespace

ServerPurchaseCreatePage::ServerPurchaseCreatePage(OstrelServerConfig config, OstrelServerSession session,
                                                   QWidget *parent)
    : ServerEntryPage(std::move(config), std::move(session), std::nullopt, parent)
{
    setObjectName(QStringLiteral("server-purchase-page"));
    QWidget *form = nullptr;
    // `build` hands back the form widget through its last argument; the fields below take it as
    // their parent.
    QVBoxLayout *column = ScrollingForm::build(this, QStringLiteral("New Server Purchase"), &form);
    column->addWidget(supplierNotice(form));

    auto *supplier = new QHBoxLayout;
    supplier->setSpacing(ThemePalette::kSpaceMedium);
    m_supplier = ServerEntryParts::labelled(
        supplier, QStringLiteral("Server Supplier ID"),
        ServerEntryParts::textField(form, "purchase-supplier", QStringLiteral("Server Supplier ID")));
    // Only a hint for on-screen keyboards: a hardware keyboard can still type other characters, so
    // the text goes to `Rules::prepare` as it stands.
    m_supplier->setInputMethodHints(Qt::ImhDigitsOnly);
    m_invoice = ServerEntryParts::labelled(
        supplier, QStringLiteral("Supplier invoice no."),
        ServerEntryParts::textField(form, "purchase-invoice", QStringLiteral("Supplier invoice no.")));
    column->addLayout(supplier);

    auto *where = new QHBoxLayout;
    where->setSpacing(ThemePalette::kSpaceMedium);
    m_date =
        ServerEntryParts::labelled(where, QStringLiteral("Purchase date"),
                                   ServerEntryParts::textField(form, "purchase-date", QStringLiteral("Purchase date"),
                                                               ServerValueRules::_dateText(QDate::currentDate())));
    m_date->setPlaceholderText(QStringLiteral("DD-MM-YYYY"));
    // `this->` is needed here: the plain name `session` is the constructor's argument, which has
    // already been moved into the base class.
    m_branch =
        ServerEntryParts::labelled(where, QStringLiteral("Branch"),
                                   ServerEntryParts::textField(form, "purchase-branch", QStringLiteral("Branch"),
                                                               Rules::initialBranch(this->session().user.branchScope)));
    column->addLayout(where);

    auto *notesRow = new QHBoxLayout;
    m_notes = new QPlainTextEdit(form);
    m_notes->setObjectName(QStringLiteral("purchase-notes"));
    // Tab moves on to the next field instead of being typed into the notes.
    m_notes->setTabChangesFocus(true);
    // Sized from the font: with a line spacing of 18 the two lines take 36, plus `kSpaceMedium`
    // twice.
    const QFontMetrics metrics(m_notes->font());
    m_notes->setFixedHeight(metrics.lineSpacing() * kNotesLines + ThemePalette::kSpaceMedium * 2);
    ServerEntryParts::labelled(notesRow, QStringLiteral("Notes"), m_notes);
    column->addLayout(notesRow);

    const ServerEntryParts::Items items = ServerEntryParts::items(form, column, QStringLiteral("purchase-add-product"));
    m_addProduct = items.addProduct;
    m_lineColumn = items.lines;

    m_totals = ServerEntryParts::totals(form, column, QStringLiteral("purchase"));
    addFoot(form, column, QStringLiteral("purchase"), saveText());
    // Spare height gathers below the foot and not between the rows.
    column->addStretch(1);

    connect(m_addProduct, &QPushButton::clicked, this, &ServerPurchaseCreatePage::addProduct);
    // Comes last, because it uses the field pointers, which are null until the rows above are
    // built.
    applyState();
}

void ServerPurchaseCreatePage::appendProduct(const json &product)
{
    // While the page is not editable a product is dropped without a message, and the lines stay as
    // they are.
    if (!editable())
        return;
    // The callback recomputes the totals from `m_form.lines`, the same data `save` sends, and not
    // from what the cards display.
    appendLine(m_cards, m_form.lines, PurchaseLineDraft::fromProduct(product), m_lineColumn,
               [this] { m_totals.show(totals()); });
}

void ServerPurchaseCreatePage::save()
{
    if (!editable())
        return;
    m_form.supplierText = m_supplier->text();
    m_form.supplierInvoiceText = m_invoice->text();
    m_form.dateText = m_date->text();
    m_form.branch = m_branch->text();
    m_form.notes = m_notes->toPlainText();
    const Rules::Prepared prepared = Rules::prepare(m_form);
    // A refusal returns before `startSaving`, so nothing is sent and the typed values stay in
    // their fields to be corrected.
    if (prepared.refusal) {
        refuse(*prepared.refusal);
        return;
    }
    startSaving();
    continueOn(
        this, OstrelSalesDocumentCalls(client()).createPurchase(config(), session(), prepared.body),
        [this](const json &answer) { saved(answer); }, [this](std::exception_ptr error) { saveFailed(error); });
}

void ServerPurchaseCreatePage::saved(const json &answer)
{
    // The number is nested under `purchase_bill`. It serves the message only; the save is
    // confirmed whatever it reads.
    const QString number = OstrelJson::field(OstrelJson::at(answer, "purchase_bill"), "purchase_number");
    SnackBar::showSuccess(this, QStringLiteral("Purchase created: ") + number);
    saveConfirmed();
    finishWith(true);
}

void ServerPurchaseCreatePage::applyState()
{
    const bool editable = this->editable();
    // The list type is spelled out because these pointers differ in type and have to be brought to
    // their common `QWidget` base.
    for (QWidget *input :
         std::initializer_list<QWidget *>{m_supplier, m_invoice, m_date, m_branch, m_notes, m_addProduct})
        input->setEnabled(editable);
    // `std::as_const` keeps the loop from detaching the shared `QList`.
    for (PurchaseLineCard *card : std::as_const(m_cards))
        card->setEnabled(editable);
    showFoot();
}

} // namespace erp

#include "moc_server_purchase_create_page.cpp"
