/*
 * Checks the child lookup helper, which returns the one descendant with a given type and object
 * name. For any other outcome it must record a single test failure and throw MissingChild. Since
 * these failures are expected, lookUp intercepts them and catches the exception, then hands both
 * back as plain data to compare.
 */
#include "support/find_child.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace erp::test {
namespace {

// What a failed lookup reports: its failures, the file they point at and
// whether the exception stopped the test there.
struct Lookup {
    QStringList failures;
    QStringList files;
    bool stopped = false;
};

template <typename T> Lookup lookUp(const QObject *parent, const char *name)
{
    Lookup lookup;
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // The lookup runs while the fake reporter is in place, so its failure lands in results and
        // does not fail the running test.
        try {
            child<T>(parent, name);
        } catch (const MissingChild &) {
            lookup.stopped = true;
        }
    }
    // Read after the reporter's scope has ended, when assertions count for the real test again.
    for (int index = 0; index < results.size(); ++index) {
        const ::testing::TestPartResult &result = results.GetTestPartResult(index);
        lookup.failures.append(QString::fromUtf8(result.message()));
        // file_name() is null when a result has no known file.
        lookup.files.append(QString::fromUtf8(result.file_name() ? result.file_name() : ""));
    }
    return lookup;
}

class FindChildTest : public ::testing::Test {
protected:
    // The name field sits two levels down, so finding it takes a recursive search. The title label
    // serves the wrong-type case and the two equal "remove" buttons the ambiguous one.
    void SetUp() override
    {
        form.setObjectName(QStringLiteral("form"));
        auto *inner = new QWidget(&form);
        name = new QLineEdit(inner);
        name->setObjectName(QStringLiteral("customer-name"));
        auto *title = new QLabel(&form);
        title->setObjectName(QStringLiteral("title"));
        for (int copy = 0; copy < 2; ++copy)
            (new QPushButton(&form))->setObjectName(QStringLiteral("remove"));
    }

    QWidget form;
    QLineEdit *name = nullptr;
};

TEST_F(FindChildTest, FindsTheOneDescendantOfTheTypeAndName)
{
    EXPECT_EQ(child<QLineEdit>(&form, "customer-name"), name);
    // A QLineEdit is also a QWidget, so asking for the base type finds it too.
    EXPECT_EQ(child<QWidget>(&form, QStringLiteral("customer-name")), name);
}

TEST_F(FindChildTest, AnyOtherAnswerFailsAtTheLookupWithWhatWasWrong)
{
    const struct {
        const char *what;
        Lookup lookup;
        QString sentence;
    } cases[] = {
        {"missing", lookUp<QLineEdit>(&form, "mobile-number"),
         QStringLiteral("No QLineEdit named \"mobile-number\" under QWidget")},
        {"another type", lookUp<QLineEdit>(&form, "title"),
         QStringLiteral("The child named \"title\" under QWidget is a QLabel, not a QLineEdit")},
        {"doubled", lookUp<QPushButton>(&form, "remove"),
         QStringLiteral("2 QPushButtons named \"remove\" under QWidget: the name must pick one")},
        {"no parent", lookUp<QLineEdit>(nullptr, "customer-name"),
         QStringLiteral("No QLineEdit named \"customer-name\" under (no parent)")},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(c.lookup.stopped) << c.what;
        // Fatal, because first() below needs a non-empty list.
        ASSERT_EQ(c.lookup.failures.size(), 1) << c.what;
        EXPECT_TRUE(c.lookup.failures.first().endsWith(c.sentence)) << c.lookup.failures.first().toStdString();
        // The failure points at the test's own line, not at the helper.
        EXPECT_TRUE(c.lookup.files.first().endsWith(QStringLiteral("find_child_test.cpp")))
            << c.lookup.files.first().toStdString();
    }
}

} // namespace
} // namespace erp::test
