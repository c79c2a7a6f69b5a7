#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace erp {

// The camera scan request of serial entry. This desktop program has no
// scanner behind it (a USB scanner types into the focused field instead), so
// a request answers at once with no code and shows nothing.
class MobileBarcodeScanner {
public:
    static inline const QString kDefaultTitle = QStringLiteral("Scan Product Barcode");

    static std::optional<QString> scan(QWidget *context, const QString &title = kDefaultTitle);
};

} // namespace erp
