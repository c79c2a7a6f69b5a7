#pragma once

#include <QVariant>

#include <optional>

namespace erp {

// What a page on the PageStack may answer besides being shown. A page that
// inherits this (next to QWidget) can refuse the back action while it works
// and is told when a pop uncovers it again.
class StackedPage {
public:
    virtual ~StackedPage() = default;

    // False while the page must not be left (a save is running).
    virtual bool canGoBack() const { return true; }
    // Asked as the user goes back (Escape, the back arrow): a page holding
    // what the user typed may ask first; false stays on it. By default a
    // form asks when it holds typing it has not saved.
    virtual bool mayLeave();
    // What the opener hears when the user goes back: nothing, unless the page
    // already changed something the opener shows.
    virtual std::optional<QVariant> backResult() const { return std::nullopt; }
    // The page above it was closed; it is on top again.
    virtual void becameCurrent() {}

protected:
    StackedPage() = default;
    StackedPage(const StackedPage &) = default;
    StackedPage &operator=(const StackedPage &) = default;
};

} // namespace erp
