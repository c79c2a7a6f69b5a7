/*
 * Lays out one job card record as a page of read-only labels. The constructor builds the whole
 * page once from m_jobCard: a title bar that stays fixed, then a scrolled card with the heading,
 * number box, sections and buttons. Texts from the record go through value(), which puts "-" for
 * blanks, and sectionBox() then formats money and date rows in their own way. The sections share
 * m_rows, where each value label is filed under its visible label for rowValue() to find. The
 * close icon and the BACK button both end in close(), which leaves the page only while it is on
 * top of the stack.
 */
#include "pages/services/service_job_card_preview_page.h"

#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// Each section has a grid of its own, so this one fixed width is what lines up the value columns
// from box to box.
constexpr int kLabelWidth = 190;
constexpr int kMaxWidth = 1000;

// Picks how a row's stored value becomes text in sectionBox().
enum class Shown { Text, Money, Date };

// `label` is both the text on screen and the row's key in m_rows, so it must be unique across the
// sections. `key` names the field in the record and also ends the value label's object name.
struct RowSpec {
    const char *label;
    const char *key;
    Shown kind;
};

// `rows` only refers to an array that lives as long as the SectionSpec variable it was braced
// into. A copy of a spec kept after buildSections() returns would point at a dead array.
struct SectionSpec {
    const char *title;
    const char *icon;
    std::initializer_list<RowSpec> rows;
};

QLabel *chip(const QString &label, const QString &text, QWidget *parent)
{
    // The label is read as rich text because of the <b> tags, so the value is escaped first: "A &
    // B" goes in as "A &amp; B" and shows as typed. `label` is not escaped, so pass fixed text
    // there.
    auto *chip = new QLabel(label + QStringLiteral(": <b>") + text.toHtmlEscaped() + QStringLiteral("</b>"), parent);
    chip->setObjectName(QStringLiteral("status-chip"));
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; padding: 4px 12px; }")
                            .arg(ThemePalette::css(ThemeColor::PrimaryLight)));
    return chip;
}

// One titled box of label : value rows; each value label is kept in `rows`
// by its label.
QFrame *sectionBox(const SectionSpec &section, const QVariantMap &jobCard, QHash<QString, QLabel *> &rows,
                   QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("preview-section"));
    // The object name has to be set before this line, because it is read back here to build the
    // style.
    box->setStyleSheet(ThemePalette::cardStyle(box->objectName()));
    auto *boxLayout = new QVBoxLayout(box);
    auto *head = new QHBoxLayout;
    head->addWidget(MaterialIcons::label(QString::fromLatin1(section.icon), ThemePalette::color(ThemeColor::Primary),
                                         20, QString(), box));
    auto *sectionTitle = new QLabel(QString::fromUtf8(section.title), box);
    ThemePalette::applyFont(sectionTitle, ThemeFont::CardHeading, true);
    head->addWidget(sectionTitle, 1);
    boxLayout->addLayout(head);
    auto *line = new QFrame(box);
    line->setFrameShape(QFrame::HLine);
    boxLayout->addWidget(line);
    auto *grid = new QGridLayout;
    int row = 0;
    for (const RowSpec &spec : section.rows) {
        const QString label = QString::fromUtf8(spec.label);
        auto *name = new QLabel(label, box);
        name->setFixedWidth(kLabelWidth);
        QFont semi = name->font();
        semi.setWeight(QFont::DemiBold);
        name->setFont(semi);
        const QString key = QString::fromLatin1(spec.key);
        QString text = ServiceJobCardPreviewPage::value(jobCard, key);
        // Money is formatted again from the raw value, so the "-" from value() is dropped and
        // MoneyText decides how an empty amount looks. A date is converted only when there is one:
        // a blank delivery_date stays "-" and does not reach AppDate.
        if (spec.kind == Shown::Money)
            text = MoneyText::screen(jobCard.value(key));
        else if (spec.kind == Shown::Date && text != QLatin1String("-"))
            text = AppDate::displayStored(jobCard.value(key));
        auto *shown = new QLabel(text, box);
        // The record key gives each value label its own name, such as "value_customer_id".
        shown->setObjectName(QStringLiteral("value_") + key);
        shown->setWordWrap(true);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Top alignment keeps the name and the colon beside the first line when a long value, such
        // as a complaint, wraps.
        grid->addWidget(name, row, 0, Qt::AlignTop);
        grid->addWidget(new QLabel(QStringLiteral(":  "), box), row, 1, Qt::AlignTop);
        grid->addWidget(shown, row, 2);
        // Inserting a label that is already there would replace the earlier entry, and rowValue()
        // could then reach only the later row.
        rows.insert(label, shown);
        ++row;
    }
    // The value column takes the spare width; the name and colon columns stay narrow.
    grid->setColumnStretch(2, 1);
    boxLayout->addLayout(grid);
    return box;
}

} // namespace

// The record is taken by value and moved in, so later changes to the caller's map do not show
// here. `stack` may be null, in which case close() does nothing. The session is used only while
// the page is being built, for the business name.
ServiceJobCardPreviewPage::ServiceJobCardPreviewPage(SessionContext &session, QVariantMap jobCard, PageStack *stack,
                                                     QWidget *parent)
    : QWidget(parent), m_jobCard(std::move(jobCard)), m_stack(stack)
{
    setObjectName(QStringLiteral("service-job-card-preview-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    buildTitleBar(outer);

    auto *scroll = new QScrollArea(this);
    // Lets the holder follow the width of the view, which the centring below relies on.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget(scroll);
    auto *centre = new QHBoxLayout(holder);
    auto *card = new QFrame(holder);
    card->setObjectName(QStringLiteral("job-card-preview-card"));
    card->setStyleSheet(ThemePalette::cardStyle(card->objectName()));
    card->setMaximumWidth(kMaxWidth);
    // Stretches of 1, 100 and 1 give the card nearly the full width until it reaches kMaxWidth;
    // the rest is then shared by the two sides. In a view 1400 wide the card stops at 1000 and
    // about 200 is left on each side.
    centre->addStretch(1);
    centre->addWidget(card, 100);
    centre->addStretch(1);
    auto *layout = new QVBoxLayout(card);
    layout->setSpacing(ThemePalette::kSpaceMedium);
    buildHeading(session, card, layout);
    buildNumberBox(card, layout);
    buildSections(card, layout);
    buildButtons(card, layout);
    // The scroll area takes ownership of the holder here. The holder must already have its layout
    // by then, or its contents may not show.
    scroll->setWidget(holder);
    outer->addWidget(scroll, 1);
}

// The bar goes into the outer layout and not into the card, so the close icon stays in reach while
// the card scrolls.
void ServiceJobCardPreviewPage::buildTitleBar(QVBoxLayout *outer)
{
    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                                  0);
    auto *title = new QLabel(QStringLiteral("Job Card Preview"), bar);
    title->setObjectName(QStringLiteral("page-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    barLayout->addWidget(title, 1);
    m_close = new QToolButton(bar);
    m_close->setObjectName(QStringLiteral("close-preview"));
    m_close->setToolTip(QStringLiteral("Close Preview"));
    m_close->setAutoRaise(true);
    m_close->setIcon(MaterialIcons::icon(QStringLiteral("close"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_close, &QToolButton::clicked, this, [this] { close(); });
    barLayout->addWidget(m_close);
    outer->addWidget(bar);
}

// The business's name over "SERVICE JOB CARD".
void ServiceJobCardPreviewPage::buildHeading(SessionContext &session, QFrame *card, QVBoxLayout *layout)
{
    // The name is read once, so a change of company details shows only on a page opened
    // afterwards.
    m_business = new QLabel(session.company().businessName(), card);
    m_business->setObjectName(QStringLiteral("business-name"));
    m_business->setAlignment(Qt::AlignCenter);
    ThemePalette::applyFont(m_business, ThemeFont::FormHeading, true);
    layout->addWidget(m_business);
    auto *heading = new QLabel(QStringLiteral("SERVICE JOB CARD"), card);
    heading->setAlignment(Qt::AlignCenter);
    QFont spaced = heading->font();
    spaced.setBold(true);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    heading->setFont(spaced);
    layout->addWidget(heading);
}

// The number, and chips of the category, the type and the status.
void ServiceJobCardPreviewPage::buildNumberBox(QFrame *card, QVBoxLayout *layout)
{
    auto *numberBox = new QFrame(card);
    numberBox->setObjectName(QStringLiteral("preview-number-box"));
    numberBox->setStyleSheet(ThemePalette::cardStyle(numberBox->objectName(), ThemeColor::InfoTint));
    auto *numberLayout = new QVBoxLayout(numberBox);
    numberLayout->addWidget(new QLabel(QStringLiteral("JOB CARD NUMBER"), numberBox));
    // A card without a number shows "-" here, as the chips do for a blank category, type or
    // status.
    m_number = new QLabel(value(m_jobCard, QStringLiteral("job_card_number")), numberBox);
    m_number->setObjectName(QStringLiteral("preview-number"));
    m_number->setStyleSheet(ThemePalette::textStyle(ThemeColor::Primary));
    ThemePalette::applyFont(m_number, ThemeFont::MetricValue, true);
    numberLayout->addWidget(m_number);
    auto *chips = new QHBoxLayout;
    chips->addWidget(chip(QStringLiteral("Category"), value(m_jobCard, QStringLiteral("service_category")), numberBox));
    chips->addWidget(chip(QStringLiteral("Type"), value(m_jobCard, QStringLiteral("job_type")), numberBox));
    chips->addWidget(chip(QStringLiteral("Status"), value(m_jobCard, QStringLiteral("job_status")), numberBox));
    // The trailing stretch keeps the chips together at the left instead of spreading them over the
    // box.
    chips->addStretch(1);
    numberLayout->addLayout(chips);
    layout->addWidget(numberBox);
}

// The table below drives the layout: sections and rows appear in the order written, and a new
// field needs only a new entry. Amounts are shown as stored; the balance is read from
// balance_amount and not worked out from the estimate and the advance.
void ServiceJobCardPreviewPage::buildSections(QFrame *card, QVBoxLayout *layout)
{
    const SectionSpec sections[] = {
        {"Customer Details",
         "person",
         {{"Customer", "customer_name", Shown::Text},
          {"Mobile Number", "mobile_number", Shown::Text},
          {"Customer ID", "customer_id", Shown::Text}}},
        {"Product / Service Details",
         "devices",
         {{"Product / Project", "product_or_project", Shown::Text},
          {"Serial / IMEI", "serial_number", Shown::Text},
          {"Service Complaint Checklist", "complaint", Shown::Text},
          {"Warranty", "warranty_status", Shown::Text},
          {"Service Location", "service_location", Shown::Text}}},
        {"Estimate & Payment",
         "payments",
         {{"Estimated Amount", "estimate_amount", Shown::Money},
          {"Advance Amount", "advance_amount", Shown::Money},
          {"Balance Amount", "balance_amount", Shown::Money},
          {"Advance Payment Mode", "advance_payment_mode", Shown::Text},
          {"Payment Reference", "advance_payment_reference", Shown::Text}}},
        {"Delivery / Assignment",
         "calendar_month",
         {{"Expected Delivery", "delivery_date", Shown::Date},
          {"Delivery Time", "delivery_time", Shown::Text},
          {"Technician", "technician", Shown::Text},
          {"Accessories / Materials", "accessories", Shown::Text}}},
        {"Technician Work Record", "engineering", {{"Work Details", "notes", Shown::Text}}},
    };
    for (const SectionSpec &section : sections)
        layout->addWidget(sectionBox(section, m_jobCard, m_rows, card));
}

// BACK does the same as the close icon. The print button prints nothing; it only shows kPrintHint,
// which sends the user to the job card screen.
void ServiceJobCardPreviewPage::buildButtons(QFrame *card, QVBoxLayout *layout)
{
    auto *buttons = new QHBoxLayout;
    m_back =
        new QPushButton(MaterialIcons::icon(QStringLiteral("arrow_back"), ThemePalette::color(ThemeColor::Primary)),
                        QStringLiteral("BACK"), card);
    m_back->setObjectName(QStringLiteral("preview-back"));
    m_print = new QPushButton(MaterialIcons::icon(QStringLiteral("print"), ThemePalette::color(ThemeColor::Primary)),
                              QStringLiteral("PRINT / PDF"), card);
    m_print->setObjectName(QStringLiteral("preview-print"));
    connect(m_back, &QPushButton::clicked, this, [this] { close(); });
    connect(m_print, &QPushButton::clicked, this, [this] { SnackBar::showMessage(this, kPrintHint, 4000); });
    buttons->addWidget(m_back, 1);
    buttons->addWidget(m_print, 1);
    layout->addLayout(buttons);
}

// Trims before testing, so a value of spaces alone also gives "-", while "  Screen repair " gives
// "Screen repair". A stored "-" cannot be told from a blank afterwards.
QString ServiceJobCardPreviewPage::value(const QVariantMap &jobCard, const QString &key)
{
    const QString text = Lenient::toText(jobCard.value(key)).trimmed();
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// Looks up by the visible label, "Customer ID" and not "customer_id". An unknown label gives null,
// so test the result before using it. The label still belongs to the page.
QLabel *ServiceJobCardPreviewPage::rowValue(const QString &label) const
{
    return m_rows.value(label);
}

// Hides QWidget::close() within this class. The test for the top page means that a click arriving
// after the page has been left, or while another page covers it, does not take a different page
// off the stack.
void ServiceJobCardPreviewPage::close()
{
    if (m_stack && m_stack->top() == this)
        m_stack->back();
}

} // namespace erp

#include "moc_service_job_card_preview_page.cpp"
