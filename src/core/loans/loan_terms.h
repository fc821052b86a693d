// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace lorevane::loans {

// The moment a loan ends, read from a borrow record's returning_date. Accepted: "yyyy-MM-dd HH:mm:ss" (what the
// library sends, in its own time), ISO 8601 dates with a time ("T" or a space between, minutes, seconds and a
// fraction optional) with or without an offset or "Z", and a bare date, which ends at the end of that day. A
// text without an offset is in libraryZone. None for empty or unreadable text: that loan has no known end.
std::optional<QDateTime> parseLoanEnd(const QString& text, const QTimeZone& libraryZone);

// Where a loan stands at a moment.
enum class LoanPhase {
    Unknown, // no known end: never closed
    Open,    // more than kDaysShown calendar days left
    Ending,  // kDaysShown days or fewer left (daysLeft 0: it ends today)
    Ended,   // the end has come
};

struct LoanStanding {
    LoanPhase phase = LoanPhase::Unknown;
    // Calendar days in the library's time zone from today to the loan's last day; meaningful while Ending.
    int daysLeft = 0;
    bool operator==(const LoanStanding&) const = default;
};

// From this many days left the shelf says how long is left.
inline constexpr int kDaysShown = 3;
// A loan that ends within this long is reminded of.
inline constexpr qint64 kRemindWithinSecs = 2 * 24 * 3600;

LoanStanding standingAt(const std::optional<QDateTime>& end, const QDateTime& now,
                        const QTimeZone& libraryZone);

// True when the loan ends after now and within kRemindWithinSecs of it.
bool endsSoon(const std::optional<QDateTime>& end, const QDateTime& now);

// The library's time zone from a deployment value: an IANA name ("Asia/Jakarta") or "UTC+07:00". Invalid for
// anything else.
QTimeZone libraryZone(const QString& id);

} // namespace lorevane::loans
