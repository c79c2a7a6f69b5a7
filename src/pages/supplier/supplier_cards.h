#pragma once

#include <QColor>
#include <QString>
#include <QVariantMap>

class QFrame;
class QLabel;
class QWidget;

namespace erp {

// The pieces the supplier screens build their cards from.
class SupplierCards {
public:
    // A rounded card named `name`, bordered in `border` (the theme's border
    // colour when none is given).
    static QFrame *card(const QString &name, QWidget *parent, const QColor &border = {});
    // A wrapping label named `name`.
    static QLabel *label(const QString &name, const QString &text, QWidget *parent);
    // The supplier as a card: the initial in a circle, the name ("Supplier"
    // when missing), then the mobile, "GSTIN: " and, when asked, the
    // address, each only when not empty.
    static QFrame *header(const QVariantMap &supplier, QWidget *parent, bool withAddress);
};

} // namespace erp
