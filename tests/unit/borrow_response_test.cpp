// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/errors.h"
#include "core/models/borrow_response.h"

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

// Pins how borrowed books are read from JSON and written back, from one item up to the response
// that carries a list and the list text on its own. A table of snippets drives the parameterised
// test of an item's type rules; the tests after it cover defaults, key order, the round trip and
// the required parts of the response. Every refusal has to surface as FormatException, whether the
// wrong value sits at the top or deep inside a list.
struct ItemCase {
    const char* name;
    const char* json;
    bool ok;
};

class BorrowItemRead : public ::testing::TestWithParam<ItemCase> {};

TEST_P(BorrowItemRead, FollowsTheTypeRules)
{
    const ItemCase& c = GetParam();
    // Parsed outside the expectations, so a snippet that is not valid JSON fails the test with its
    // own exception and cannot pass for a refusal by fromJson.
    const Json json = Json::parse(c.json);
    if (c.ok)
        EXPECT_NO_THROW(BorrowItem::fromJson(json)) << c.name;
    else
        EXPECT_THROW(BorrowItem::fromJson(json), FormatException) << c.name;
}

// 2021.0 and 2e3 are whole in value yet refused, so the year rule goes by how the number is
// written. Null passes where a missing key does, but no value is converted from another type.
const ItemCase itemCases[] = {
    {"empty object", "{}", true},
    {"year integer", R"({"year": 2021})", true},
    {"year null", R"({"year": null})", true},
    {"year as text", R"({"year": "2021"})", false},
    {"year with fraction", R"({"year": 2021.5})", false},
    {"year written 2021.0", R"({"year": 2021.0})", false},
    {"year with exponent", R"({"year": 2e3})", false},
    {"title number", R"({"title": 12})", false},
    {"title null", R"({"title": null})", true},
    {"title bool", R"({"title": true})", false},
    {"author array", R"({"author": []})", false},
    {"eisbn text", R"({"eisbn": "978"})", true},
    {"eisbn number", R"({"eisbn": 978})", false},
    {"unknown keys ignored", R"({"extra": {"x": 1}})", true},
    {"not an object", R"([1])", false},
};
INSTANTIATE_TEST_SUITE_P(Table, BorrowItemRead, ::testing::ValuesIn(itemCases));

TEST(BorrowItem, MissingAndNullReadAsDefaultsAndToJsonWritesAll23KeysInOrder)
{
    const BorrowItem item = BorrowItem::fromJson(Json::parse(R"({"title": null, "year": null})"));
    EXPECT_EQ(item, BorrowItem{});
    EXPECT_FALSE(item.eisbn.has_value());

    const Json out = item.toJson();
    // The expected order is not alphabetical (cover comes after returning_date_formatted), so the
    // comparison holds only while Json keeps its keys in the order they were added.
    std::vector<std::string> keys;
    for (const auto& [k, v] : out.items())
        keys.push_back(k);
    const std::vector<std::string> expected = {"content_code",
                                               "loan_date",
                                               "returning_date",
                                               "loan_date_formatted",
                                               "returning_date_formatted",
                                               "cover",
                                               "title",
                                               "synopsis",
                                               "year",
                                               "isbn",
                                               "eisbn",
                                               "type_code",
                                               "sub_type_code",
                                               "category_code",
                                               "sub_category_code",
                                               "author_code",
                                               "publisher_code",
                                               "author",
                                               "publisher",
                                               "type",
                                               "sub_type",
                                               "category",
                                               "sub_category"};
    EXPECT_EQ(keys, expected);
    // An absent eisbn is written as null, while an unset year or title is written as a plain
    // default. A null title that was read therefore comes back out as an empty string.
    EXPECT_TRUE(out["eisbn"].is_null());
    EXPECT_TRUE(out["year"].is_number_integer());
    EXPECT_EQ(out["title"], "");
}

TEST(BorrowItem, RoundTripsThroughItsJson)
{
    BorrowItem item;
    item.contentCode = "BK-001";
    item.title = "Laskar Pelangi — edisi sekolah";
    item.author = "Penulis";
    // A negative year must survive, so reading applies no range check.
    item.year = -5;
    item.eisbn = "978-602";
    item.cover = "https://lib.example/covers/BK-001.jpg";
    EXPECT_EQ(BorrowItem::fromJson(item.toJson()), item);
    // The default item comes along to show that an eisbn written as null reads back as absent and
    // not as empty text.
    EXPECT_EQ(borrowItemsFromJsonText(borrowItemsToJsonText({item, BorrowItem{}})),
              QList<BorrowItem>({item, BorrowItem{}}));
}

TEST(BorrowResponse, RequiresCodeMessageAndData)
{
    const char* good = R"({"code":200,"message":"OK","data":{"borrow_list":[{},{"content_code":"A"}]}})";
    const BorrowResponse r = BorrowResponse::fromJson(Json::parse(good));
    ASSERT_EQ(r.data.borrowList.size(), 2);
    EXPECT_EQ(r.data.borrowList[1].contentCode, QStringLiteral("A"));

    // The first six break the response around the list; a null message is refused there although a
    // null title is not. The last two hold one wrong element each, which must fail the whole
    // response instead of being skipped.
    const char* bad[] = {
        R"({"message":"OK","data":{"borrow_list":[]}})",
        R"({"code":200,"data":{"borrow_list":[]}})",
        R"({"code":"200","message":"OK","data":{"borrow_list":[]}})",
        R"({"code":200,"message":null,"data":{"borrow_list":[]}})",
        R"({"code":200,"message":"OK"})",
        R"({"code":200,"message":"OK","data":{}})",
        R"({"code":200,"message":"OK","data":{"borrow_list":[{}, 3]}})",
        R"({"code":200,"message":"OK","data":{"borrow_list":[{"year":"x"}]}})",
    };
    for (const char* json : bad)
        EXPECT_THROW(BorrowResponse::fromJson(Json::parse(json)), FormatException) << json;
}

TEST(DownloadedBooksList, RefusesWhatIsNotAnArrayOfObjects)
{
    // Empty text is an error, not an empty list, and text the JSON parser itself rejects must also
    // come out as FormatException.
    for (const char* text : {"", "{}", "[1]", "not json", "[{\"year\": 1.5}]"})
        EXPECT_THROW(borrowItemsFromJsonText(QString::fromLatin1(text)), FormatException) << text;
    EXPECT_TRUE(borrowItemsFromJsonText(QStringLiteral("[]")).isEmpty());
}

} // namespace
