#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

namespace erp {

// The frame of a document entry page: its AppBar at the top and, below it, a
// scrolling column of sections that keep their full height. Answers the
// column's layout; the column widget itself comes back through `form`.
class ScrollingForm {
public:
    static QVBoxLayout *build(QWidget *page, const QString &title, QWidget **form);
};

} // namespace erp
