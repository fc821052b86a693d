#include "core/models/borrow_response.h"

#include "core/errors.h"

namespace lorevane {

namespace {

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string toUtf8(const QString& s) { return s.toStdString(); }

[[noreturn]] void badValue(const char* key, const char* expected)
{
    throw FormatException(
        QStringLiteral("\"%1\" must be %2").arg(QLatin1String(key), QLatin1String(expected)));
}

const Json* member(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json& requireObject(const Json& json, const char* what)
{
    if (!json.is_object())
        throw FormatException(QStringLiteral("%1 must be a JSON object").arg(QLatin1String(what)));
    return json;
}

QString text(const Json& object, const char* key)
{
    const Json* v = member(object, key);
    if (!v || v->is_null())
        return {};
    if (!v->is_string())
        badValue(key, "text or null");
    return fromUtf8(v->get_ref<const std::string&>());
}

std::optional<QString> optionalText(const Json& object, const char* key)
{
    const Json* v = member(object, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_string())
        badValue(key, "text or null");
    return fromUtf8(v->get_ref<const std::string&>());
}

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
    badValue(key, "an integer or null");
}

} // namespace

BorrowItem BorrowItem::fromJson(const Json& json)
{
    const Json& o = requireObject(json, "a borrowed item");
    BorrowItem item;
    item.contentCode = text(o, "content_code");
    item.loanDate = text(o, "loan_date");
    item.returningDate = text(o, "returning_date");
    item.loanDateFormatted = text(o, "loan_date_formatted");
    item.returningDateFormatted = text(o, "returning_date_formatted");
    item.cover = text(o, "cover");
    item.title = text(o, "title");
    item.synopsis = text(o, "synopsis");
    item.year = integer(o, "year");
    item.isbn = text(o, "isbn");
    item.eisbn = optionalText(o, "eisbn");
    item.typeCode = text(o, "type_code");
    item.subTypeCode = text(o, "sub_type_code");
    item.categoryCode = text(o, "category_code");
    item.subCategoryCode = text(o, "sub_category_code");
    item.authorCode = text(o, "author_code");
    item.publisherCode = text(o, "publisher_code");
    item.author = text(o, "author");
    item.publisher = text(o, "publisher");
    item.type = text(o, "type");
    item.subType = text(o, "sub_type");
    item.category = text(o, "category");
    item.subCategory = text(o, "sub_category");
    return item;
}

Json BorrowItem::toJson() const
{
    Json o = Json::object();
    o["content_code"] = toUtf8(contentCode);
    o["loan_date"] = toUtf8(loanDate);
    o["returning_date"] = toUtf8(returningDate);
    o["loan_date_formatted"] = toUtf8(loanDateFormatted);
    o["returning_date_formatted"] = toUtf8(returningDateFormatted);
    o["cover"] = toUtf8(cover);
    o["title"] = toUtf8(title);
    o["synopsis"] = toUtf8(synopsis);
    o["year"] = year;
    o["isbn"] = toUtf8(isbn);
    o["eisbn"] = eisbn ? Json(toUtf8(*eisbn)) : Json(nullptr);
    o["type_code"] = toUtf8(typeCode);
    o["sub_type_code"] = toUtf8(subTypeCode);
    o["category_code"] = toUtf8(categoryCode);
    o["sub_category_code"] = toUtf8(subCategoryCode);
    o["author_code"] = toUtf8(authorCode);
    o["publisher_code"] = toUtf8(publisherCode);
    o["author"] = toUtf8(author);
    o["publisher"] = toUtf8(publisher);
    o["type"] = toUtf8(type);
    o["sub_type"] = toUtf8(subType);
    o["category"] = toUtf8(category);
    o["sub_category"] = toUtf8(subCategory);
    return o;
}

BorrowData BorrowData::fromJson(const Json& json)
{
    const Json& o = requireObject(json, "\"data\"");
    const Json* list = member(o, "borrow_list");
    if (!list || !list->is_array())
        badValue("borrow_list", "an array");
    BorrowData data;
    data.borrowList.reserve(qsizetype(list->size()));
    for (const Json& element : *list)
        data.borrowList.append(BorrowItem::fromJson(element));
    return data;
}

BorrowResponse BorrowResponse::fromJson(const Json& json)
{
    const Json& o = requireObject(json, "the borrow-list answer");
    const Json* code = member(o, "code");
    if (!code || !(code->is_number_integer() || code->is_number_unsigned()))
        badValue("code", "an integer");
    const Json* message = member(o, "message");
    if (!message || !message->is_string())
        badValue("message", "text");
    const Json* data = member(o, "data");
    if (!data)
        badValue("data", "a JSON object");
    return BorrowResponse{BorrowData::fromJson(*data)};
}

QList<BorrowItem> borrowItemsFromJsonText(const QString& text)
{
    Json parsed;
    try {
        parsed = Json::parse(text.toStdString());
    } catch (const Json::exception& e) {
        throw FormatException(
            QStringLiteral("the downloaded-books list is not JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!parsed.is_array())
        throw FormatException(QStringLiteral("the downloaded-books list must be a JSON array"));
    QList<BorrowItem> items;
    items.reserve(qsizetype(parsed.size()));
    for (const Json& element : parsed)
        items.append(BorrowItem::fromJson(element));
    return items;
}

QStringList contentCodesFromJsonText(const QString& text)
{
    const Json parsed = Json::parse(text.toStdString(), nullptr, false);
    QStringList codes;
    if (!parsed.is_array())
        return codes;
    for (const Json& element : parsed) {
        if (!element.is_object())
            continue;
        const auto code = element.find("content_code");
        if (code != element.end() && code->is_string())
            codes << QString::fromStdString(code->get<std::string>());
    }
    return codes;
}

QString borrowItemsToJsonText(const QList<BorrowItem>& items)
{
    Json array = Json::array();
    for (const BorrowItem& item : items)
        array.push_back(item.toJson());
    return QString::fromStdString(array.dump());
}

} // namespace lorevane
