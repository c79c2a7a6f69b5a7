#include "pages/server/document_line_card.h"

#include "data/api/server_value_rules.h"
#include "models/server/server_line_text.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

QLineEdit *numberField(QWidget *card, QHBoxLayout *row, const char *name, const QString &label, bool wholeNumber)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(ThemePalette::kSpaceHairline);
    auto *caption = new QLabel(label, card);
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(caption);
    auto *edit = new QLineEdit(card);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(label);
    edit->setInputMethodHints(wholeNumber ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
    column->addWidget(edit);
    row->addLayout(column, 1);
    return edit;
}

} // namespace

DocumentLineCard::DocumentLineCard(std::function<void(DocumentLineCard *, Field, const QString &)> onEdited,
                                   std::function<void(DocumentLineCard *)> onRemove, QWidget *parent)
    : QFrame(parent), m_onEdited(std::move(onEdited))
{
    setObjectName(QStringLiteral("document-line-card"));
    setStyleSheet(ThemePalette::cardStyle(objectName()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceSmall, ThemePalette::kSpaceWide,
                               ThemePalette::kSpaceMedium);
    column->setSpacing(ThemePalette::kSpaceSmall);

    auto *head = new QHBoxLayout;
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("line-name"));
    m_name->setTextFormat(Qt::PlainText);
    ThemePalette::applyFont(m_name, ThemeFont::CardHeading, true);
    head->addWidget(m_name, 1);
    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("line-delete"));
    m_remove->setToolTip(QStringLiteral("Remove line"));
    MaterialIcons::setButtonIcon(m_remove, QStringLiteral("delete"), ThemePalette::color(ThemeColor::Error),
                                 QStringLiteral("Remove"));
    connect(m_remove, &QToolButton::clicked, this, [this, onRemove] { onRemove(this); });
    head->addWidget(m_remove);
    column->addLayout(head);

    auto *fields = new QHBoxLayout;
    fields->setSpacing(ThemePalette::kSpaceMedium);
    m_quantity = numberField(this, fields, "line-quantity", QStringLiteral("Quantity"), true);
    m_rate = numberField(this, fields, "line-rate", QStringLiteral("Rate"), false);
    m_gst = numberField(this, fields, "line-gst", QStringLiteral("GST %"), false);
    column->addLayout(fields);
    connect(m_quantity, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_onEdited(this, Field::quantity, text); });
    connect(m_rate, &QLineEdit::textEdited, this, [this](const QString &text) { m_onEdited(this, Field::rate, text); });
    connect(m_gst, &QLineEdit::textEdited, this, [this](const QString &text) { m_onEdited(this, Field::gst, text); });

    m_hsn = new QLabel(this);
    m_hsn->setObjectName(QStringLiteral("line-hsn"));
    m_hsn->setTextFormat(Qt::PlainText);
    m_hsn->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(m_hsn);
}

void DocumentLineCard::bind(const LineDraft &line, int position)
{
    const QString identity =
        QString::number(ServerValueRules::_idOf(line.product)) + QLatin1Char('-') + QString::number(position);
    if (identity == m_identity)
        return;
    m_identity = identity;
    m_name->setText(line.name);
    m_quantity->setText(QString::number(line.quantity));
    m_rate->setText(ServerLineText::decimalText(line.rate));
    m_gst->setText(ServerLineText::decimalText(line.gstPercentage));
    m_hsn->setText(QStringLiteral("HSN: ") + (line.hsn.isEmpty() ? QStringLiteral("—") : line.hsn));
}

} // namespace erp
