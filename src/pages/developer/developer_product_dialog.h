#pragma once

#include <QVariantMap>

#include <optional>

class QWidget;

namespace erp {

class Database;

// "Add Developer Product" / "Edit Developer Product": returns once the dialog
// has closed and any save has finished. A blank name saves nothing; a failed
// save shows in red.
class DeveloperProductDialog {
public:
    static void showProductDialog(QWidget *context, Database &database,
                                  const std::optional<QVariantMap> &existing = std::nullopt);
};

} // namespace erp
