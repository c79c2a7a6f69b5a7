/*
 * Checks that lookups built over product and customer lists answer as the plain search rules do. A
 * lookup is built once from a list and then asked for pages by offset and limit, while the rules
 * examine the same list directly and supply the expected hits. Skus or ids are compared in order,
 * so a missing, extra or misplaced hit fails. Smaller tests fix which fields are searched and how
 * pages are cut.
 */
#include "models/customers/customer_entry_rules.h"
#include "models/customers/customer_list_lookup.h"
#include "models/products/product_list_lookup.h"
#include "models/products/product_search_rules.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

// The sku is derived from the id, so it identifies a product even where names repeat. The barcode
// is left unset for tests that need one.
Product product(qint64 id, const QString &name, const QString &category, const QString &hsn)
{
    Product p;
    p.id = id;
    p.name = name;
    p.category = category;
    p.hsnCode = hsn;
    p.sku = QStringLiteral("SKU%1").arg(id);
    return p;
}

QStringList names(const QList<Product> &products)
{
    QStringList result;
    for (const Product &p : products)
        result.append(p.name);
    return result;
}

// The item row also searches the barcode and the extra terms passed in, here a serial number; the
// picker does not. The picker accepts an empty or one-letter query, for which the item row finds
// nothing.
TEST(ProductSearchRulesTest, ItemRowAndPickerFindDifferentFields)
{
    Product p = product(1, QStringLiteral("Dome Camera"), QStringLiteral("CCTV"), QStringLiteral("8525"));
    p.barcode = QStringLiteral("BC-778");
    struct Case {
        QString typed;
        bool itemRow;
        bool picker;
    };
    for (const Case &c : {Case{QStringLiteral("d"), false, true}, Case{QStringLiteral("dome"), true, true},
                          Case{QStringLiteral("cctv"), true, true}, Case{QStringLiteral("852"), true, true},
                          Case{QStringLiteral("sku1"), true, true}, Case{QStringLiteral("bc-7"), true, false},
                          Case{QStringLiteral("sn-55"), true, false}, Case{QString(), false, true},
                          Case{QStringLiteral("zz"), false, false}}) {
        const QString q = ProductSearchRules::query(c.typed);
        EXPECT_EQ(ProductSearchRules::itemRowMatches(p, q, {QStringLiteral("SN-5501")}), c.itemRow)
            << c.typed.toStdString();
        EXPECT_EQ(ProductSearchRules::pickerMatches(p, q), c.picker) << c.typed.toStdString();
    }
}

TEST(ProductListLookupTest, PagesKeepTheListOrderAndPositionsFollowIt)
{
    QList<Product> products;
    // Ids fall from 100 to 71 while the names count up, so a result sorted by id would come out
    // reversed.
    for (int i = 0; i < 30; ++i)
        products.append(product(100 - i, QStringLiteral("Item %1").arg(i), QStringLiteral("Cat"), QString()));
    products.append(product(500, QStringLiteral("Other"), QStringLiteral("Misc"), QString()));
    ProductListLookup lookup(products);
    EXPECT_EQ(names(lookup.itemMatches(QStringLiteral("item"), 0, 3)),
              (QStringList{QStringLiteral("Item 0"), QStringLiteral("Item 1"), QStringLiteral("Item 2")}));
    // Thirty products match, so the page from offset 28 holds two, not the ten asked for.
    EXPECT_EQ(names(lookup.itemMatches(QStringLiteral("item"), 28, 10)),
              (QStringList{QStringLiteral("Item 28"), QStringLiteral("Item 29")}));
    EXPECT_EQ(lookup.pickerMatches(QString(), 0, 100).size(), 31);
    EXPECT_EQ(names(lookup.pickerMatches(QStringLiteral("MISC"), 0, 100)), QStringList{QStringLiteral("Other")});
    EXPECT_LT(lookup.position(products.at(3)), lookup.position(products.at(4)));
    // Position is the index in the list given to the lookup: id 500 is the highest but sits at 30
    // because it was added last.
    EXPECT_EQ(lookup.position(products.at(30)), 30);
}

TEST(ProductListLookupTest, AnswersExactlyAsTheSearchRules)
{
    // ASCII fields in any case, fields the case-insensitive rule folds from
    // other letters (the Kelvin sign reads as "k", the long s as "s"), a
    // field holding the separator the lookup joins fields with, and further
    // texts found only by the item row.
    QList<Product> products;
    const QStringList namesOf{QStringLiteral("Dome Camera"),
                              QStringLiteral("DVR 8 Channel"),
                              QStringLiteral("\u212Aelvin Probe"),
                              QStringLiteral("Cla\u017Fp Kit"),
                              QStringLiteral("Stra\u00DFe Sign"),
                              QStringLiteral("Odd\x1F"
                                             "Name"),
                              QStringLiteral("kelvin meter")};
    // The 28 products go four times through the seven names, with varying categories and codes.
    // Every fifth one has a barcode; bc-77 fits two of them, BC-770 and BC-775.
    for (int i = 0; i < 28; ++i) {
        Product p =
            product(i + 1, namesOf.at(i % namesOf.size()), i % 3 ? QStringLiteral("CCTV") : QStringLiteral("Tools"),
                    QStringLiteral("85%1").arg(i % 4));
        if (i % 5 == 0)
            p.barcode = QStringLiteral("BC-%1").arg(770 + i);
        products.append(p);
    }
    // Gives every fourth product an extra term, such as SN-44 for id 4. The lookup and the rules
    // must receive the same function, or their answers would differ for reasons unrelated to the
    // search. It dereferences the id, so each product needs one.
    const auto terms = [](const Product &p) {
        return *p.id % 4 == 0 ? QStringList{QStringLiteral("SN-%1").arg(*p.id * 11)} : QStringList();
    };
    ProductListLookup lookup(products, terms);
    for (const QString &typed :
         {QStringLiteral("ke"), QStringLiteral("KELVIN"), QStringLiteral("clas"), QStringLiteral("\u017Fp"),
          QStringLiteral("stra\u00DF"), QStringLiteral("dome"), QStringLiteral("  DVR 8 "), QStringLiteral("cctv"),
          QStringLiteral("852"), QStringLiteral("sku1"), QStringLiteral("bc-77"), QStringLiteral("sn-4"),
          QStringLiteral("d\x1Fn"), QStringLiteral("odd"), QStringLiteral("d"), QString(), QStringLiteral("zz")}) {
        const QString q = ProductSearchRules::query(typed);
        QStringList item;
        QStringList picker;
        // Asks the rules about each product in list order, which also sets the order the lookup
        // must return.
        for (const Product &p : products) {
            if (ProductSearchRules::itemRowMatches(p, q, terms(p)))
                item.append(p.sku);
            if (ProductSearchRules::pickerMatches(p, q))
                picker.append(p.sku);
        }
        QStringList itemFound;
        // The limit of 1000 is far above the 28 products, so one page holds every hit.
        for (const Product &p : lookup.itemMatches(typed, 0, 1000))
            itemFound.append(p.sku);
        QStringList pickerFound;
        for (const Product &p : lookup.pickerMatches(typed, 0, 1000))
            pickerFound.append(p.sku);
        EXPECT_EQ(itemFound, item) << typed.toStdString();
        EXPECT_EQ(pickerFound, picker) << typed.toStdString();
    }
}

TEST(CustomerListLookupTest, PagesFollowTheSuggestionOrder)
{
    QList<Customer> customers;
    for (int i = 0; i < 12; ++i) {
        // Names run backwards from Zed 11 to Zed 00, padded to two digits so that text order
        // equals number order. Getting Zed 00 first therefore shows that suggestions are sorted by
        // name, not left in list order.
        Customer c(QStringLiteral("Zed %1").arg(11 - i, 2, 10, QLatin1Char('0')),
                   QStringLiteral("98765%1").arg(10000 + i), QString(), QString(), QString());
        c.id = i + 1;
        customers.append(c);
    }
    CustomerListLookup lookup(customers);
    const QList<Customer> first = lookup.suggestions(QStringLiteral("zed"), 0, 5);
    ASSERT_EQ(first.size(), 5);
    EXPECT_EQ(first.at(0).name, QStringLiteral("Zed 00"));
    // Ten of the twelve matches are skipped, leaving two. A single letter, as in the next check,
    // suggests nobody.
    EXPECT_EQ(lookup.suggestions(QStringLiteral("zed"), 10, 5).size(), 2);
    EXPECT_TRUE(lookup.suggestions(QStringLiteral("z"), 0, 5).isEmpty());
    // Country code and spaces must not matter: the customer at i = 3 is stored as 9876510003.
    EXPECT_EQ(lookup.mobileMatches(QStringLiteral("+91 98765 10003")).size(), 1);
}

TEST(CustomerListLookupTest, AnswersExactlyAsTheEntryRules)
{
    const QStringList first{QStringLiteral("Ravi"), QStringLiteral("arun"), QStringLiteral("Kavitha  Raj"),
                            QStringLiteral("Rajesh"), QStringLiteral(" ravi ")};
    const QStringList last{QStringLiteral("Traders"), QStringLiteral("Kumar"), QStringLiteral("")};
    QList<Customer> customers;
    // Five first and three last parts give 15 combinations, so each recurs four times in 60
    // customers and ids are needed to tell them apart. Every seventh customer takes one of four
    // numbers with a country code: i = 0, 28 and 56 share the one ending in 43200. The others have
    // a leading 0.
    for (int i = 0; i < 60; ++i) {
        Customer c(first.at(i % first.size()) + QLatin1Char(' ') + last.at(i % last.size()),
                   i % 7 == 0 ? QStringLiteral("+91 98765 %1").arg(43200 + i % 4)
                              : QStringLiteral("0%1").arg(9000000000LL + i * 37),
                   QString(), QString(), i % 5 == 0 ? QStringLiteral("33ABCDE%1Z").arg(i) : QString());
        c.id = i + 1;
        customers.append(c);
    }
    CustomerListLookup lookup(customers);
    for (const QString &query :
         {QStringLiteral("ra"), QStringLiteral("RAVI"), QStringLiteral("  kavitha raj"), QStringLiteral("33abcde1"),
          QStringLiteral("98765"), QStringLiteral("+91 9000000"), QStringLiteral("37"), QStringLiteral("r"),
          QStringLiteral("traders"), QStringLiteral("zz")}) {
        // Ids are collected in the order returned, so the ranking has to agree with the rules, not
        // just the set of hits.
        QList<qint64> expected;
        for (const Customer &c : CustomerEntryRules::suggestions(customers, query))
            expected.append(*c.id);
        QList<qint64> actual;
        for (const Customer &c : lookup.suggestions(query, 0, 1000))
            actual.append(*c.id);
        EXPECT_EQ(actual, expected) << query.toStdString();
    }
    // Asks for numbers in other spellings than the stored ones, such as 0091 for +91, and as
    // stored, such as 09000000037 for i = 1. Empty and non-numeric text must also get the rules'
    // answer.
    for (const QString &mobile : {QStringLiteral("9876543201"), QStringLiteral("0091 98765 43200"),
                                  QStringLiteral("09000000037"), QStringLiteral(""), QStringLiteral("abc")}) {
        QList<qint64> expected;
        for (const Customer &c : CustomerEntryRules::mobileMatches(customers, mobile))
            expected.append(*c.id);
        QList<qint64> actual;
        for (const Customer &c : lookup.mobileMatches(mobile))
            actual.append(*c.id);
        EXPECT_EQ(actual, expected) << mobile.toStdString();
    }
}

} // namespace
} // namespace erp
