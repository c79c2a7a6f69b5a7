#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace erp {

// What the job card's inline entries share: after a committed change the
// host's refresh runs, then the entry reads its own lines again, also when
// the refresh failed (whose failure then passes on to the entry's message).
class InlineEntryRefresh {
public:
    // False when the entry went away during the refresh.
    static bool run(QWidget *entry, const std::function<void()> &refreshEntries, const std::function<void()> &reload);

    // The trimmed text as a finite decimal; none otherwise.
    static std::optional<double> decimal(const QString &text);
};

} // namespace erp
