#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>

#include <any>
#include <optional>
#include <utility>

namespace erp {

// A report page's memo of derived values by name, kept while the inputs they
// were derived from stay the same. Inputs compare value by value; a caller
// whose data set changes hands a new version number (or a new object
// identity) among the inputs rather than the rows themselves.
class GstReportCache {
public:
    // New inputs drop every stored value; equal inputs change nothing.
    // True when the values were dropped.
    bool useInputs(const QVariantList &inputs)
    {
        if (m_inputs && *m_inputs == inputs)
            return false;
        m_inputs = inputs;
        m_values.clear();
        return true;
    }
    // As useInputs, handing back the values it drops (none when the inputs
    // are the same) for the caller to free where it likes.
    QHash<QString, std::any> replaceInputs(const QVariantList &inputs)
    {
        if (m_inputs && *m_inputs == inputs)
            return {};
        m_inputs = inputs;
        return std::exchange(m_values, {});
    }

    // The value stored under `name`, or compute's result, stored first. A
    // compute that throws stores nothing.
    template <typename T, typename Compute> T read(const QString &name, Compute &&compute)
    {
        const auto found = m_values.constFind(name);
        if (found != m_values.cend())
            return std::any_cast<T>(*found);
        T value = std::forward<Compute>(compute)();
        m_values.insert(name, value);
        return value;
    }

    bool contains(const QString &name) const { return m_values.contains(name); }
    // The stored value as it was stored; none when there is none.
    const std::any *find(const QString &name) const
    {
        const auto found = m_values.constFind(name);
        return found == m_values.cend() ? nullptr : &*found;
    }
    void store(const QString &name, std::any value) { m_values.insert(name, std::move(value)); }
    const std::optional<QVariantList> &inputs() const { return m_inputs; }

private:
    std::optional<QVariantList> m_inputs;
    QHash<QString, std::any> m_values;
};

} // namespace erp
