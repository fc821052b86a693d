// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The library's borrow-list answer, read as the API client reads it: the body decoded as JSON, then the record.
// Only FormatException may come out; every record that is accepted survives a write and a read unchanged.
#include "core/errors.h"
#include "core/form_query.h"
#include "core/http/body_decoding.h"
#include "core/models/borrow_response.h"
#include "core/store/store_layout.h"
#include "fuzz_support.h"

#include <QFileInfo>
#include <QUrl>

#include <limits>
#include <optional>

using namespace lorevane;

namespace {

// decodeBody only suspends for bodies it parses on a worker thread; with the threshold out of reach it runs to
// its end before this returns.
QCoro::Task<> decodeJson(QByteArray body, std::optional<http::ResponseBody>& out, std::exception_ptr& error)
{
    try {
        out = co_await http::decodeBody(http::ResponseType::Json, QByteArrayLiteral("application/json"),
                                        std::move(body), -1, std::numeric_limits<qint64>::max());
    } catch (...) {
        error = std::current_exception();
    }
}

void checkRoundTrip(const QList<BorrowItem>& items)
{
    for (const BorrowItem& item : items) {
        const Json written = item.toJson();
        FUZZ_CHECK(written.size() == 23);
        FUZZ_CHECK(BorrowItem::fromJson(written) == item, item.contentCode);
    }
    FUZZ_CHECK(borrowItemsFromJsonText(borrowItemsToJsonText(items)) == items);
}

void checkCode(const QString& code)
{
    try {
        store::requireStorableCode(code);
    } catch (const Exception&) {
        return;
    }
    FUZZ_CHECK(!code.isEmpty() && code != u"." && code != u"..", code);
    const QString stem = store::fileStem(code);
    FUZZ_CHECK(store::contentCodeOfFileStem(stem) == code, code);
    FUZZ_CHECK(stem.toUtf8().size() <= 200 && !stem.contains(u'\\') && !stem.contains(u':'), code);
    const QString dir = QStringLiteral("/data/books");
    FUZZ_CHECK(QFileInfo(store::bookFilePath(dir, code)).absolutePath() == dir, code);
    FUZZ_CHECK(QFileInfo(store::coverFilePath(dir, code)).absolutePath() == dir + "/covers", code);
    const QUrl api(QStringLiteral("https://api.example/api/read-content/") +
                       formquery::encodePathSegment(code),
                   QUrl::StrictMode);
    FUZZ_CHECK(api.isValid() && api.host() == u"api.example" && !api.hasQuery() && !api.hasFragment(), code);
    FUZZ_CHECK(api.path(QUrl::FullyEncoded).count(u'/') == 3, code);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::optional<http::ResponseBody> body;
    std::exception_ptr error;
    const QCoro::Task<> decoding =
        decodeJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), body, error);
    FUZZ_CHECK(decoding.isReady());
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const FormatException& e) {
            FUZZ_CHECK(fuzz::isKnownDecodeMessage(e.message()), e.message());
        }
        return 0;
    }
    FUZZ_CHECK(body.has_value());
    const Json* json = std::get_if<Json>(&*body);
    FUZZ_CHECK(json || size == 0);
    if (!json || !json->is_object())
        return 0;

    try {
        const BorrowResponse response = BorrowResponse::fromJson(*json);
        checkRoundTrip(response.data.borrowList);
        // A code the run accepts is one plain file name and one path segment of the API's address.
        for (const BorrowItem& item : response.data.borrowList)
            checkCode(item.contentCode);
    } catch (const FormatException&) {
    }
    return 0;
}
