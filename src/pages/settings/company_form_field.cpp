/*
 * Stacks a label, a line edit, a helper text and an error text, and checks the typed value with a
 * replaceable rule. The rule answers a message; validate() shows it, or hides the error line when
 * it is empty. While an error is on show, each change of the text runs the rule again, so errors
 * first appear through validate() and can leave by typing.
 */
#include "pages/settings/company_form_field.h"

#include "widgets/theme_palette.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace erp {

CompanyFormField::CompanyFormField(const QString &label, const QString &key, QWidget *parent)
    : QWidget(parent), m_key(key)
{
    setObjectName(key);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceHairline);
    m_label = new QLabel(label, this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(key + QStringLiteral("-edit"));
    m_label->setBuddy(m_edit);
    m_helper = new QLabel(this);
    m_helper->setWordWrap(true);
    m_helper->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    m_helper->hide();
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("field-error"));
    m_error->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    m_error->hide();
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addWidget(m_helper);
    layout->addWidget(m_error);
    // Beside a taller neighbour (one showing its error) the field keeps to the top.
    layout->addStretch(1);
    // A shown message goes as soon as the value is put right.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        // isHidden() tells whether the label itself was hidden, even while the whole page is off
        // screen, where isVisible() would be false.
        if (!m_error->isHidden())
            validate();
    });
}

CompanyFormField::Rule CompanyFormField::required(const QString &message)
{
    // The message must not be empty, since an empty answer means the value passed.
    return [message](const QString &text) { return text.trimmed().isEmpty() ? message : QString(); };
}

CompanyFormField::Rule CompanyFormField::gstin(const QString &message)
{
    return [message](const QString &text) { return isValidGstin(text) ? QString() : message; };
}

bool CompanyFormField::isValidGstin(const QString &text)
{
    // Only the shape is checked. 12ABCDE3456F7Z8 passes: two digits, five letters, four digits, a
    // letter, 7, Z and a last digit, 15 in all. Lower case passes too, because a copy is
    // upper-cased; the field keeps what was typed.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$"));
    const QString value = text.trimmed().toUpper();
    return value.isEmpty() || pattern.match(value).hasMatch();
}

QString CompanyFormField::label() const
{
    return m_label->text();
}

QString CompanyFormField::text() const
{
    return m_edit->text();
}

void CompanyFormField::setText(const QString &text)
{
    m_edit->setText(text);
}

void CompanyFormField::setHelperText(const QString &text)
{
    m_helper->setText(text);
    m_helper->setVisible(!text.isEmpty());
}

bool CompanyFormField::validate()
{
    // A field without a rule always passes.
    const QString message = m_rule ? m_rule(m_edit->text()) : QString();
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
    return message.isEmpty();
}

QString CompanyFormField::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

} // namespace erp

#include "moc_company_form_field.cpp"
