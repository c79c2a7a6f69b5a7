#pragma once

#include <QString>

#include <functional>

namespace erp {

// One button of a document line (serial review, HSN / GST editor, remove):
// a Material icon name, its tooltip and what it runs.
struct EntryRowAction {
    QString icon;
    QString tooltip;
    std::function<void()> run;
    bool enabled = true;
};

} // namespace erp
