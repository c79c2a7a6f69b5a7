/*
 * Builds the customer and figure cards and keeps choice boxes and card colours up to date. The
 * card builders return frames owned by the given parent, with object names that style sheets and
 * lookups depend on. fillChoices and tint are meant for repeated calls: they compare with what is
 * there and skip work that would change nothing.
 */
#include "pages/customer/customer_money_widgets.h"

#include "models/customers/customer.h"
#include "models/customers/customer_ledger.h"
#include "utils/money_text.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace erp {

QFrame *CustomerMoneyWidgets::customerCard(const Customer &customer, const QStringList &lines, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("customer-header"));
    card->setStyleSheet(ThemePalette::cardStyle(card->objectName()));
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceSmall, ThemePalette::kSpaceMedium,
                               ThemePalette::kSpaceSmall);
    const QString name = customer.name.trimmed();
    // The first letter in upper case, so "acme" gives "A"; a blank name gives a question mark.
    auto *badge = new QLabel(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), card);
    badge->setObjectName(QStringLiteral("customer-badge"));
    badge->setAlignment(Qt::AlignCenter);
    // The fixed size of 40 and the radius of 20 in the sheet together make a circle.
    badge->setFixedSize(40, 40);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 20px; font-weight: bold; }")
                             .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary)));
    layout->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *nameLabel = new QLabel(name, card);
    nameLabel->setObjectName(QStringLiteral("customer-name"));
    ThemePalette::applyFont(nameLabel, ThemeFont::CardHeading, true);
    texts->addWidget(nameLabel);
    // Blank lines are left out before joining, so "", "City", "Retail" reads "City  •  Retail"
    // with no leading separator.
    QStringList shown;
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            shown.append(line);
    }
    auto *details = new QLabel(shown.join(QStringLiteral("  •  ")), card);
    details->setObjectName(QStringLiteral("customer-details"));
    details->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    texts->addWidget(details);
    layout->addLayout(texts, 1);
    return card;
}

// The sum's label is returned through amount, which must not be null. The card owns the label, so
// the pointer is good only as long as the card lives.
QFrame *CustomerMoneyWidgets::figureCard(const QString &objectName, const QString &title, QLabel **amount,
                                         QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setStyleSheet(ThemePalette::cardStyle(objectName));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceSmall, ThemePalette::kSpaceMedium,
                               ThemePalette::kSpaceSmall);
    layout->setSpacing(2);
    auto *caption = new QLabel(title, card);
    // Callers find the caption by this suffix, as the ledger page does for its closing balance.
    caption->setObjectName(objectName + QStringLiteral("-title"));
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    *amount = new QLabel(MoneyText::screen(0), card);
    (*amount)->setObjectName(objectName + QStringLiteral("-amount"));
    ThemePalette::applyFont(*amount, ThemeFont::CardHeading, true);
    layout->addWidget(caption);
    layout->addWidget(*amount);
    return card;
}

void CustomerMoneyWidgets::fillChoices(QComboBox *box, const QStringList &items, const QString &current)
{
    // Clearing and refilling would otherwise report changes of the current entry that no user
    // made.
    const QSignalBlocker blocker(box);
    QStringList present;
    for (int i = 0; i < box->count(); ++i)
        present.append(box->itemText(i));
    if (present != items) {
        box->clear();
        box->addItems(items);
    }
    // A current value outside the list is added, so the box can still show it. With A and B
    // offered and C current, the box holds A, B, C; the next call sees a difference from A, B and
    // rebuilds it, so C goes once it is no longer current.
    if (box->findText(current) < 0)
        box->addItem(current);
    box->setCurrentText(current);
}

// Gives the card a faint fill and a full-strength border in one colour. The sheet selects a QFrame
// by object name, so the card has to be a QFrame and have its name already.
void CustomerMoneyWidgets::tint(QWidget *card, ThemeColor colour)
{
    QColor tinted = ThemePalette::color(colour);
    // Written out with alpha first, since 28 is 1c in hex: the fill becomes "#1c" followed by the
    // colour's six digits.
    tinted.setAlpha(28);
    const QString sheet = QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                              .arg(card->objectName(), tinted.name(QColor::HexArgb), ThemePalette::css(colour));
    // Setting a sheet styles the card and all in it again, also the same one.
    if (card->styleSheet() != sheet)
        card->setStyleSheet(sheet);
}

} // namespace erp
