// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <optional>

namespace lorevane {

// Where the reader left a book: the page (from 0), how far down that page the top of the view was (0 to 1),
// and the zoom (1 to 3). Kept with the preferences per book, as a small JSON text; not a secret.
struct ReadingPosition {
    int page = 0;
    double offset = 0;
    double zoom = 1;

    QString toText() const;
    // None for text that is not a position; values out of range are brought into it.
    static std::optional<ReadingPosition> fromText(const QString& text);
    bool operator==(const ReadingPosition&) const = default;
};

// The preferences key of a book's reading position.
QString readingPositionKey(const QString& contentCode);

} // namespace lorevane
