/*
 * Builds the styled widgets that supplier screens put together: a bordered card frame, a wrapping
 * label, and a supplier header made from both. The functions are static and keep no state. Each
 * hands its new widget to the parent it is given, so Qt's parent-child ownership frees it. Object
 * names do double duty, as lookup keys and as style sheet selectors.
 */
#include "pages/supplier/supplier_cards.h"

#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace erp {

QFrame *SupplierCards::card(const QString &name, QWidget *parent, const QColor &border)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    // The selector is tied to the object name because QLabel derives from QFrame: a bare QFrame
    // rule would also draw the border around each label inside the card. The name must therefore
    // be set on the frame and in the style alike.
    if (border.isValid())
        frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                                 .arg(name, ThemePalette::css(ThemeColor::Surface), border.name())
                                 .arg(ThemePalette::kCardRadius));
    else
        frame->setStyleSheet(ThemePalette::cardStyle(name));
    return frame;
}

QLabel *SupplierCards::label(const QString &name, const QString &text, QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    result->setObjectName(name);
    result->setWordWrap(true);
    return result;
}

QFrame *SupplierCards::header(const QVariantMap &supplier, QWidget *parent, bool withAddress)
{
    QFrame *frame = card(QStringLiteral("supplier-header"), parent);
    auto *layout = new QHBoxLayout(frame);
    const QString name = RowValue::text(supplier, QStringLiteral("name"));
    // An empty name gives the letter S, otherwise the first character in upper case, so "ravi"
    // shows R.
    auto *avatar = new QLabel(name.isEmpty() ? QStringLiteral("S") : name.left(1).toUpper(), frame);
    avatar->setObjectName(QStringLiteral("supplier-avatar"));
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    // The radius is half of the fixed 44 pixel side, which turns the square label into a circle.
    // Change both numbers together.
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 22px; font-weight: bold;")
                              .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary)));
    layout->addWidget(avatar);
    auto *facts = new QVBoxLayout;
    auto *nameLabel =
        label(QStringLiteral("supplier-name"),
              Lenient::isPresent(supplier.value(QStringLiteral("name"))) ? name : QStringLiteral("Supplier"), frame);
    ThemePalette::applyFont(nameLabel, ThemeFont::DialogTitle, true);
    facts->addWidget(nameLabel);
    const QString mobile = RowValue::text(supplier, QStringLiteral("mobile"));
    if (!mobile.isEmpty())
        facts->addWidget(label(QStringLiteral("supplier-mobile"), mobile, frame));
    const QString gstin = RowValue::text(supplier, QStringLiteral("gstin"));
    if (!gstin.isEmpty())
        facts->addWidget(label(QStringLiteral("supplier-gstin"), QStringLiteral("GSTIN: ") + gstin, frame));
    const QString address = RowValue::text(supplier, QStringLiteral("address"));
    if (withAddress && !address.isEmpty())
        facts->addWidget(label(QStringLiteral("supplier-address"), address, frame));
    // The stretch of 1 gives the spare width to the text column, so the avatar stays at the left
    // edge.
    layout->addLayout(facts, 1);
    return frame;
}

} // namespace erp
