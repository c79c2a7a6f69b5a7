/*
 * Builds the editable card of one branch from a table of labels and keys, and turns it into a
 * record and back. The key of each field is also the key of its value in the record, so loadFrom()
 * and toMap() simply walk the fields, while the id is only carried along. The card does not delete
 * itself: its remove button emits removeRequested and the owner acts on it. The owner also numbers
 * the card, picks its layout with setWide() and calls validate() before it reads toMap().
 */
#include "pages/settings/company_branch_card.h"

#include "pages/settings/company_form_field.h"
#include "utils/money.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace erp {

namespace {

struct BranchField {
    const char *label;
    const char *key;
};

// Order matters: the constructor places entries 0 to 6 one below another and puts 7 and 8, contact
// number and GSTIN, in the pair. A new entry needs those indexes changed as well.
constexpr BranchField kBranchFields[] = {
    {"Branch Name *", "branch_name"},
    {"Address Line 1", "address_line1"},
    {"Address Line 2", "address_line2"},
    {"City / Town", "city"},
    {"District", "district"},
    {"State", "state"},
    {"PIN Code", "pin_code"},
    {"Contact Number", "contact_number"},
    {"GSTIN (optional)", "gstin"},
};

} // namespace

CompanyBranchCard::CompanyBranchCard(QWidget *parent) : QFrame(parent)
{
    // The name comes first because the card style is made from it.
    setObjectName(QStringLiteral("branch-card"));
    setStyleSheet(ThemePalette::cardStyle(objectName()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                               ThemePalette::kSpaceMedium);

    auto *top = new QHBoxLayout;
    m_title = new QLabel(this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_active = new QCheckBox(QStringLiteral("Active"), this);
    m_active->setChecked(true);
    m_remove = new QToolButton(this);
    MaterialIcons::setButtonIcon(m_remove, QStringLiteral("delete_outline"), ThemePalette::color(ThemeColor::Error),
                                 QStringLiteral("\u2715"));
    m_remove->setToolTip(QStringLiteral("Remove branch"));
    connect(m_remove, &QToolButton::clicked, this, [this] { Q_EMIT removeRequested(this); });
    top->addWidget(m_title, 1);
    top->addWidget(m_active);
    top->addWidget(m_remove);
    column->addLayout(top);

    for (const BranchField &entry : kBranchFields) {
        auto *field = new CompanyFormField(QLatin1String(entry.label), QLatin1String(entry.key), this);
        m_fields.append(field);
    }
    // field() answers null for a key that is not in the table, so the keys used here must match
    // kBranchFields exactly.
    field(QStringLiteral("branch_name"))
        ->setRule(CompanyFormField::required(QStringLiteral("Branch Name is required")));
    field(QStringLiteral("gstin"))
        ->setRule(CompanyFormField::gstin(QStringLiteral("Enter a valid 15-character GSTIN")));
    field(QStringLiteral("pin_code"))->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    field(QStringLiteral("contact_number"))->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    field(QStringLiteral("gstin"))->lineEdit()->setInputMethodHints(Qt::ImhUppercaseOnly);

    for (int i = 0; i < 7; ++i)
        column->addWidget(m_fields.at(i));
    m_pair = new QBoxLayout(QBoxLayout::LeftToRight);
    m_pair->addWidget(m_fields.at(7));
    m_pair->addWidget(m_fields.at(8));
    column->addLayout(m_pair);
    // Gives the title a text from the start; the page renumbers the card once it is in its list.
    setPosition(1);
}

CompanyFormField *CompanyBranchCard::field(const QString &key) const
{
    for (CompanyFormField *field : m_fields) {
        if (field->key() == key)
            return field;
    }
    return nullptr;
}

void CompanyBranchCard::loadFrom(const QVariantMap &row)
{
    m_id = Lenient::toInt(row.value(QStringLiteral("id")));
    // A key absent from the row clears its field, so nothing from an earlier load is left over. A
    // changed text also re-runs the rule of a field that is showing an error.
    for (CompanyFormField *field : std::as_const(m_fields))
        field->setText(Lenient::toText(row.value(field->key())));
    const QVariant active = row.value(QStringLiteral("is_active"));
    m_active->setChecked(!Lenient::isPresent(active) || Lenient::toInt(active) == 1);
}

QVariantMap CompanyBranchCard::toMap() const
{
    QVariantMap record;
    // Still 0 for a card that never went through loadFrom().
    record.insert(QStringLiteral("id"), m_id);
    for (const CompanyFormField *field : m_fields)
        record.insert(field->key(), field->text());
    record.insert(QStringLiteral("is_active"), m_active->isChecked() ? 1 : 0);
    return record;
}

QString CompanyBranchCard::branchName() const
{
    return field(QStringLiteral("branch_name"))->text();
}

bool CompanyBranchCard::isActive() const
{
    return m_active->isChecked();
}

void CompanyBranchCard::setPosition(int position)
{
    m_title->setText(QStringLiteral("Branch %1").arg(position));
}

QString CompanyBranchCard::title() const
{
    return m_title->text();
}

void CompanyBranchCard::setWide(bool wide)
{
    m_pair->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

bool CompanyBranchCard::validate()
{
    // Both rules run before their results are joined; with && between the calls a bad name would
    // keep the GSTIN message from showing.
    const bool name = field(QStringLiteral("branch_name"))->validate();
    const bool gstin = field(QStringLiteral("gstin"))->validate();
    return name && gstin;
}

} // namespace erp

#include "moc_company_branch_card.cpp"
