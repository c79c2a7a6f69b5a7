#pragma once

class QString;
class QWidget;

namespace erp {

// The layout pieces the CRM dialogs share: a caption above its control and
// two controls side by side.
class CrmFormFields {
public:
    static QWidget *field(const QString &caption, QWidget *control);
    // Each half the width.
    static QWidget *pair(QWidget *left, QWidget *right);
};

} // namespace erp
