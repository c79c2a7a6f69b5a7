/*
 * Stacks a caption over a line edit and hands the text to the owner's callback on each user edit,
 * unchecked. The input hints only steer on-screen keyboards, so letters from a hardware keyboard
 * still reach the owner.
 */
#include "pages/server/inline_number_field.h"

#include "widgets/theme_palette.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace erp {

InlineNumberField::InlineNumberField(const QString &label, const QString &initialText, bool enabled, bool wholeNumber,
                                     std::function<void(const QString &)> onChanged, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ThemePalette::kSpaceHairline);
    m_label = new QLabel(label, this);
    m_label->setObjectName(QStringLiteral("inline-number-label"));
    m_label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(m_label);
    m_edit = new QLineEdit(initialText, this);
    m_edit->setObjectName(QStringLiteral("inline-number-edit"));
    m_edit->setEnabled(enabled);
    m_edit->setAccessibleName(label);
    // A number pad without a sign key; whole numbers get no decimal point.
    m_edit->setInputMethodHints(wholeNumber ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
    column->addWidget(m_edit);
    // Calling an empty std::function throws, so without a callback nothing is connected.
    if (onChanged) {
        // textEdited fires for typing but not for setText(), so an owner can show a stored value
        // without being called back for it.
        connect(m_edit, &QLineEdit::textEdited, this, [onChanged](const QString &text) { onChanged(text); });
    }
}

QString InlineNumberField::text() const
{
    return m_edit->text();
}

void InlineNumberField::setText(const QString &text)
{
    m_edit->setText(text);
}

QString InlineNumberField::label() const
{
    return m_label->text();
}

} // namespace erp

#include "moc_inline_number_field.cpp"
