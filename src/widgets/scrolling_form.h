#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

namespace erp {

class LoadState;

// The frame of a document entry page: its AppBar at the top and, below it, a
// scrolling column of sections that keep their full height. Answers the
// column's layout; the column widget itself comes back through `form`. With
// `state`, the column is the content of a LoadState (it comes back there),
// for a page whose first read the user waits out behind the busy view.
class ScrollingForm {
public:
    static QVBoxLayout *build(QWidget *page, const QString &title, QWidget **form, LoadState **state = nullptr);
};

} // namespace erp
