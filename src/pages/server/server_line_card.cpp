/*
 * Lays out a card as a column holding a heading row and, below it, a row that starts empty and
 * that subclasses fill through addField. Subclasses then call rebind with each product they are
 * given and use its answer to decide whether to load the fields again. Edits and clicks on the
 * delete button go straight out through callbacks the owner passed in, so the card keeps only its
 * identity string.
 */
#include "pages/server/server_line_card.h"

#include "models/server/server_value_rules.h"
#include "pages/server/inline_number_field.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace erp {

ServerLineCard::ServerLineCard(const QString &name, std::function<void()> onRemove, QWidget *parent) : QFrame(parent)
{
    setObjectName(name);
    setStyleSheet(ThemePalette::cardStyle(name));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceSmall, ThemePalette::kSpaceWide,
                                 ThemePalette::kSpaceMedium);
    m_column->setSpacing(ThemePalette::kSpaceSmall);

    auto *head = new QHBoxLayout;
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("line-name"));
    m_name->setTextFormat(Qt::PlainText);
    ThemePalette::applyFont(m_name, ThemeFont::CardHeading, true);
    head->addWidget(m_name, 1);
    auto *remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("line-delete"));
    remove->setToolTip(QStringLiteral("Remove line"));
    MaterialIcons::setButtonIcon(remove, QStringLiteral("delete"), ThemePalette::color(ThemeColor::Error),
                                 QStringLiteral("Remove"));
    // The card is the connection's context, so the callback is dropped once the card is destroyed.
    connect(remove, &QToolButton::clicked, this, std::move(onRemove));
    head->addWidget(remove);
    m_column->addLayout(head);

    m_fields = new QHBoxLayout;
    m_fields->setSpacing(ThemePalette::kSpaceMedium);
    m_column->addLayout(m_fields);
}

InlineNumberField *ServerLineCard::addField(const char *name, const QString &label, bool wholeNumber,
                                            std::function<void(const QString &)> onEdited)
{
    auto *input = new InlineNumberField(label, QString(), true, wholeNumber, std::move(onEdited), this);
    input->setObjectName(QString::fromLatin1(name));
    m_fields->addWidget(input, 1);
    return input;
}

bool ServerLineCard::rebind(const nlohmann::ordered_json &product, int position, const QString &name)
{
    // Product 12 at position 0 gives "12-0". Moved to position 1 it gives "12-1", which counts as
    // a new line and is bound afresh.
    const QString identity =
        QString::number(ServerValueRules::_idOf(product)) + QLatin1Char('-') + QString::number(position);
    // m_identity starts empty and a built identity contains at least the dash, so the first call
    // gets past this check and returns true.
    if (identity == m_identity)
        return false;
    m_identity = identity;
    m_name->setText(name);
    return true;
}

} // namespace erp

#include "moc_server_line_card.cpp"
