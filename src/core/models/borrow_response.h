// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace lorevane {

using Json = nlohmann::ordered_json;

// One borrowed book: read from the library's borrow list and stored, in the same JSON form, as the
// downloaded-books list. Reads fail as a whole (FormatException) at the first value of the wrong type.
struct BorrowItem {
    QString contentCode;
    QString loanDate;
    QString returningDate;
    QString loanDateFormatted;
    QString returningDateFormatted;
    QString cover;
    QString title;
    QString synopsis;
    std::int64_t year = 0;
    QString isbn;
    std::optional<QString> eisbn;
    QString typeCode;
    QString subTypeCode;
    QString categoryCode;
    QString subCategoryCode;
    QString authorCode;
    QString publisherCode;
    QString author;
    QString publisher;
    QString type;
    QString subType;
    QString category;
    QString subCategory;

    static BorrowItem fromJson(const Json& json);
    // All 23 keys, in field order.
    Json toJson() const;

    bool operator==(const BorrowItem&) const = default;
};

struct BorrowData {
    QList<BorrowItem> borrowList;
    static BorrowData fromJson(const Json& json);
};

// The borrow-list answer: "code" (integer) and "message" (text) are required and checked, then dropped.
struct BorrowResponse {
    BorrowData data;
    static BorrowResponse fromJson(const Json& json);
};

// The stored downloaded-books list: a JSON array of BorrowItem objects.
QList<BorrowItem> borrowItemsFromJsonText(const QString& text);
// The content codes a stored list names, read as far as it can be: every element that is an object with a text
// "content_code". A list that is not JSON, or not an array, names none. Never throws: a wipe needs only the codes.
QStringList contentCodesFromJsonText(const QString& text);
QString borrowItemsToJsonText(const QList<BorrowItem>& items);

} // namespace lorevane
