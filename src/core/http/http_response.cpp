// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/http/http_response.h"

namespace lorevane::http {

// Finds a header by a linear scan, which HttpResponse::header() runs over its own list.
QByteArray findHeader(const HeaderList& headers, QByteArrayView name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    // A header sent with an empty value gives an empty array too, so emptiness does not prove
    // absence.
    return {};
}

QByteArray HttpResponse::header(QByteArrayView name) const { return findHeader(headers, name); }

} // namespace lorevane::http
