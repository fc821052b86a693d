// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The stored downloaded-books list, as read back from the preferences store. Only FormatException may come out;
// a list that is accepted is written back to text that reads as the same list, and writing is stable.
#include "core/errors.h"
#include "core/models/borrow_response.h"
#include "fuzz_support.h"

using namespace lorevane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QList<BorrowItem> items;
    try {
        items = borrowItemsFromJsonText(fuzz::textOf(data, size));
    } catch (const FormatException&) {
        return 0;
    }
    const QString written = borrowItemsToJsonText(items);
    const QList<BorrowItem> reread = borrowItemsFromJsonText(written);
    FUZZ_CHECK(reread == items);
    FUZZ_CHECK(borrowItemsToJsonText(reread) == written);
    return 0;
}
