#pragma once

#include "widgets/theme_palette.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QFrame;
class QLabel;
class QWidget;

namespace erp {

class Customer;

// Pieces the customer money screens share: the customer card and the small
// figure card.
class CustomerMoneyWidgets {
public:
    // "customerHeader": a round badge with the first letter of the trimmed
    // name in upper case ("?" for a blank name), the trimmed name and, under
    // it, the non-empty lines joined by "  •  ".
    static QFrame *customerCard(const Customer &customer, const QStringList &lines, QWidget *parent);
    // A card with a caption over an amount; the amount label is
    // "<objectName>Amount".
    static QFrame *figureCard(const QString &objectName, const QString &title, QLabel **amount, QWidget *parent);
    // Gives the box these choices (kept when unchanged) and selects `current`,
    // adding it when it is not among them; no change signals.
    static void fillChoices(QComboBox *box, const QStringList &items, const QString &current);
    // Tints a named card in a palette colour with a border of the same colour.
    static void tint(QWidget *card, ThemeColor colour);
};

} // namespace erp
