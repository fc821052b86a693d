// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/http/http_errors.h"

#include "core/masking.h"
#include "core/pinned_strings.h"

namespace lorevane::http {

namespace {
// Builds the messages of the two HTTP errors, with the address masked in both.
QString maskedAddress(const QUrl& url) { return masking::maskUrl(url.toString()); }
} // namespace

// The base class is built before m_response, so the status and address are read before the
// response is moved away.
BadResponseException::BadResponseException(HttpResponse response)
    : Error(QString(pinned::error::kBadResponseException)
                .arg(response.statusCode)
                .arg(maskedAddress(response.url)))
    , m_response(std::move(response))
{
}

// Only the message is masked; url() gives the address in full.
RequestException::RequestException(Reason reason, const QString& message, const QUrl& url)
    : Error(QString(pinned::error::kRequestException).arg(masking::maskText(message), maskedAddress(url)))
    , m_reason(reason)
    , m_url(url)
{
}

} // namespace lorevane::http
