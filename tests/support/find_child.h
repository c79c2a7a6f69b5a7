#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <source_location>
#include <stdexcept>
#include <string>

namespace erp::test {

// Raised after the failure is recorded, so that the test stops at the lookup
// instead of running on into a null pointer.
class MissingChild : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

inline std::string className(const QObject *object)
{
    return object ? object->metaObject()->className() : "(no parent)";
}

// Why `parent` has no single descendant of type `T` named `name`; empty when
// it has exactly one.
template <typename T> std::string childProblem(const QObject *parent, const QString &name, const QList<T *> &found)
{
    const std::string wanted = T::staticMetaObject.className();
    const std::string where = " named \"" + name.toStdString() + "\" under " + className(parent);
    if (found.size() == 1)
        return {};
    if (found.size() > 1)
        return std::to_string(found.size()) + " " + wanted + "s" + where + ": the name must pick one";
    const QObject *other = parent ? parent->findChild<QObject *>(name) : nullptr;
    if (other)
        return "The child" + where + " is a " + className(other) + ", not a " + wanted;
    return "No " + wanted + where;
}

} // namespace detail

// The one descendant of `parent` of type `T` named `name`, found as a user's
// eye finds a control: by what it is, not by a getter of the page. A missing,
// doubled or differently typed child fails the test at the caller's line.
template <typename T>
T *child(const QObject *parent, const QString &name, std::source_location where = std::source_location::current())
{
    const QList<T *> found = parent ? parent->findChildren<T *>(name) : QList<T *>();
    const std::string problem = detail::childProblem<T>(parent, name, found);
    if (problem.empty())
        return found.constFirst();
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << problem;
    throw MissingChild(problem);
}

template <typename T>
T *child(const QObject *parent, const char *name, std::source_location where = std::source_location::current())
{
    return child<T>(parent, QString::fromUtf8(name), where);
}

} // namespace erp::test
