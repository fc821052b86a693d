// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/json_text.h"

#include "core/errors.h"
#include "core/pinned_strings.h"

namespace lorevane {

Json parseJsonText(QByteArrayView utf8)
{
    try {
        return Json::parse(utf8.begin(), utf8.end());
    } catch (const nlohmann::json::parse_error& e) {
        // e.what() ends with the last characters read, so only the position is kept.
        throw FormatException(QString(pinned::error::kInvalidJsonAt).arg(qulonglong(e.byte)));
    } catch (const nlohmann::json::exception&) {
        throw FormatException(pinned::error::kInvalidJson);
    }
}

} // namespace lorevane
