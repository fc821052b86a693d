// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/models/borrow_response.h"

#include "core/errors.h"
#include "core/pinned_strings.h"

namespace lorevane {

namespace {

// Turns the JSON of the library's answer or of the stored list into BorrowItem values and back.
// The small readers in the unnamed namespace settle how a missing, null or wrongly typed member is
// treated, and BorrowItem::fromJson applies them member by member. BorrowResponse::fromJson hands
// its data member to BorrowData::fromJson, which passes each array element on to
// BorrowItem::fromJson; borrowItemsFromJsonText feeds that same function from text.
// contentCodesFromJsonText goes round these readers and skips what it cannot use, where they throw
// FormatException.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string toUtf8(const QString& s) { return s.toStdString(); }

// Being [[noreturn]], it lets integer() end on this call without a return and lets callers use the
// checked pointer straight after it. For a bad "year" the text reads: "year" must be an integer or
// null.
[[noreturn]] void badValue(const char* key, const char* expected)
{
    throw FormatException(
        QString(pinned::error::kMemberMustBe).arg(QLatin1String(key), QLatin1String(expected)));
}

// The pointer leads into the object itself, so it holds only while that object lives unchanged.
// Null means the key is absent; a JSON null comes back as a real pointer, which callers test
// separately.
const Json* member(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Gives back the same reference it was passed, not a copy, so the caller's JSON must outlive the
// result.
const Json& requireObject(const Json& json, const char* what)
{
    if (!json.is_object())
        throw FormatException(QString(pinned::error::kMustBeJsonObject).arg(QLatin1String(what)));
    return json;
}

// Missing and null both become an empty QString, so toJson() later writes such a member as "" and
// not as null.
QString text(const Json& object, const char* key)
{
    const Json* v = member(object, key);
    if (!v || v->is_null())
        return {};
    if (!v->is_string())
        badValue(key, pinned::error::kTextOrNull);
    return fromUtf8(v->get_ref<const std::string&>());
}

// Unlike text(), keeps "no value" apart from empty text: missing or null gives nullopt, "" gives
// an empty string.
std::optional<QString> optionalText(const Json& object, const char* key)
{
    const Json* v = member(object, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_string())
        badValue(key, pinned::error::kTextOrNull);
    return fromUtf8(v->get_ref<const std::string&>());
}

// Missing and null both read as 0, so a year of 0 can mean that none was given.
std::int64_t integer(const Json& object, const char* key)
{
    const Json* v = member(object, key);
    if (!v || v->is_null())
        return 0;
    // A number written with a decimal point or an exponent parses as a float and is refused, even 2021.0.
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    if (v->is_number_unsigned() && v->get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
        return std::int64_t(v->get<std::uint64_t>());
    badValue(key, pinned::error::kIntegerOrNull);
}

} // namespace

BorrowItem BorrowItem::fromJson(const Json& json)
{
    // The reads below go in a fixed order, so with several bad members the error names the first
    // one read here, whatever their order in the JSON.
    const Json& o = requireObject(json, pinned::error::kBorrowedItem);
    BorrowItem item;
    item.contentCode = text(o, pinned::borrowitem::kContentCode);
    item.loanDate = text(o, pinned::borrowitem::kLoanDate);
    item.returningDate = text(o, pinned::borrowitem::kReturningDate);
    item.loanDateFormatted = text(o, pinned::borrowitem::kLoanDateFormatted);
    item.returningDateFormatted = text(o, pinned::borrowitem::kReturningDateFormatted);
    item.cover = text(o, pinned::borrowitem::kCover);
    item.title = text(o, pinned::borrowitem::kTitle);
    item.synopsis = text(o, pinned::borrowitem::kSynopsis);
    item.year = integer(o, pinned::borrowitem::kYear);
    item.isbn = text(o, pinned::borrowitem::kIsbn);
    item.eisbn = optionalText(o, pinned::borrowitem::kEisbn);
    item.typeCode = text(o, pinned::borrowitem::kTypeCode);
    item.subTypeCode = text(o, pinned::borrowitem::kSubTypeCode);
    item.categoryCode = text(o, pinned::borrowitem::kCategoryCode);
    item.subCategoryCode = text(o, pinned::borrowitem::kSubCategoryCode);
    item.authorCode = text(o, pinned::borrowitem::kAuthorCode);
    item.publisherCode = text(o, pinned::borrowitem::kPublisherCode);
    item.author = text(o, pinned::borrowitem::kAuthor);
    item.publisher = text(o, pinned::borrowitem::kPublisher);
    item.type = text(o, pinned::borrowitem::kType);
    item.subType = text(o, pinned::borrowitem::kSubType);
    item.category = text(o, pinned::borrowitem::kCategory);
    item.subCategory = text(o, pinned::borrowitem::kSubCategory);
    return item;
}

Json BorrowItem::toJson() const
{
    // ordered_json keeps members in the order they are inserted, so moving an assignment below
    // changes the text that is stored.
    Json o = Json::object();
    o[pinned::borrowitem::kContentCode] = toUtf8(contentCode);
    o[pinned::borrowitem::kLoanDate] = toUtf8(loanDate);
    o[pinned::borrowitem::kReturningDate] = toUtf8(returningDate);
    o[pinned::borrowitem::kLoanDateFormatted] = toUtf8(loanDateFormatted);
    o[pinned::borrowitem::kReturningDateFormatted] = toUtf8(returningDateFormatted);
    o[pinned::borrowitem::kCover] = toUtf8(cover);
    o[pinned::borrowitem::kTitle] = toUtf8(title);
    o[pinned::borrowitem::kSynopsis] = toUtf8(synopsis);
    o[pinned::borrowitem::kYear] = year;
    o[pinned::borrowitem::kIsbn] = toUtf8(isbn);
    // The one member written as null when absent, which optionalText() reads back as nullopt; an
    // item therefore compares equal to itself after a round trip.
    o[pinned::borrowitem::kEisbn] = eisbn ? Json(toUtf8(*eisbn)) : Json(nullptr);
    o[pinned::borrowitem::kTypeCode] = toUtf8(typeCode);
    o[pinned::borrowitem::kSubTypeCode] = toUtf8(subTypeCode);
    o[pinned::borrowitem::kCategoryCode] = toUtf8(categoryCode);
    o[pinned::borrowitem::kSubCategoryCode] = toUtf8(subCategoryCode);
    o[pinned::borrowitem::kAuthorCode] = toUtf8(authorCode);
    o[pinned::borrowitem::kPublisherCode] = toUtf8(publisherCode);
    o[pinned::borrowitem::kAuthor] = toUtf8(author);
    o[pinned::borrowitem::kPublisher] = toUtf8(publisher);
    o[pinned::borrowitem::kType] = toUtf8(type);
    o[pinned::borrowitem::kSubType] = toUtf8(subType);
    o[pinned::borrowitem::kCategory] = toUtf8(category);
    o[pinned::borrowitem::kSubCategory] = toUtf8(subCategory);
    return o;
}

BorrowData BorrowData::fromJson(const Json& json)
{
    const Json& o = requireObject(json, pinned::error::kBorrowListData);
    const Json* list = member(o, pinned::library::kBorrowList);
    // An empty array is a valid list with no loans, but a missing or null one is refused, so a
    // malformed answer is not mistaken for an empty shelf.
    if (!list || !list->is_array())
        badValue(pinned::library::kBorrowList, pinned::error::kArray);
    BorrowData data;
    data.borrowList.reserve(qsizetype(list->size()));
    for (const Json& element : *list)
        data.borrowList.append(BorrowItem::fromJson(element));
    return data;
}

BorrowResponse BorrowResponse::fromJson(const Json& json)
{
    const Json& o = requireObject(json, pinned::error::kBorrowListWhole);
    const Json* code = member(o, pinned::library::kAnswerCode);
    // Only the type is tested: an answer with any integer code goes on to the checks below.
    if (!code || !(code->is_number_integer() || code->is_number_unsigned()))
        badValue(pinned::library::kAnswerCode, pinned::error::kInteger);
    const Json* message = member(o, pinned::library::kAnswerMessage);
    if (!message || !message->is_string())
        badValue(pinned::library::kAnswerMessage, pinned::error::kText);
    const Json* data = member(o, pinned::library::kAnswerData);
    // Only absence is caught here. A null or an array passes this test and is refused by
    // requireObject() in BorrowData::fromJson.
    if (!data)
        badValue(pinned::library::kAnswerData, pinned::error::kJsonObject);
    return BorrowResponse{BorrowData::fromJson(*data)};
}

QList<BorrowItem> borrowItemsFromJsonText(const QString& text)
{
    Json parsed;
    // Only the parsing sits in the try block: the library's own exception is turned into
    // FormatException, the type the item checks below throw too. Empty text is not JSON and ends
    // here as well.
    try {
        parsed = Json::parse(text.toStdString());
    } catch (const Json::exception& e) {
        throw FormatException(QString(pinned::error::kListNotJson).arg(QString::fromUtf8(e.what())));
    }
    if (!parsed.is_array())
        throw FormatException(pinned::error::kListNotArray);
    QList<BorrowItem> items;
    items.reserve(qsizetype(parsed.size()));
    for (const Json& element : parsed)
        items.append(BorrowItem::fromJson(element));
    return items;
}

QStringList contentCodesFromJsonText(const QString& text)
{
    // With exceptions switched off, a failed parse gives a discarded value, which is not an array,
    // so the test below covers bad JSON too.
    const Json parsed = Json::parse(text.toStdString(), nullptr, false);
    QStringList codes;
    if (!parsed.is_array())
        return codes;
    for (const Json& element : parsed) {
        // One bad element costs only itself: [{"content_code":"A1"}, 5, {"content_code":null}]
        // gives just "A1". Duplicate codes are kept.
        if (!element.is_object())
            continue;
        const auto code = element.find(pinned::borrowitem::kContentCode);
        if (code != element.end() && code->is_string())
            codes << QString::fromStdString(code->get<std::string>());
    }
    return codes;
}

QString borrowItemsToJsonText(const QList<BorrowItem>& items)
{
    // Starting from an explicit array makes an empty list come out as "[]", which
    // borrowItemsFromJsonText accepts; a default Json would be written as null and refused.
    Json array = Json::array();
    for (const BorrowItem& item : items)
        array.push_back(item.toJson());
    return QString::fromStdString(array.dump());
}

} // namespace lorevane
