// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QUrl>

namespace lorevane::http {

// Scheme, host and port (the scheme's default port when none is written) are equal.
bool sameOrigin(const QUrl& a, const QUrl& b);

// A valid http or https address with a host.
bool isHttpAddress(const QUrl& url);

// 301, 302, 303, 307 and 308: the statuses whose Location is followed.
bool isRedirectStatus(int status);

enum class RedirectVerdict {
    Follow,                   // same origin as the request's first address: base headers go along
    FollowWithoutBaseHeaders, // another origin: the identity headers stay behind
    RefuseDowngrade,          // https to http
    RefuseTarget,             // not an http(s) address with a host
};

// Judges one hop. first: the request's first address; from: the address that answered with the redirect;
// to: the Location resolved against from.
RedirectVerdict judgeRedirect(const QUrl& first, const QUrl& from, const QUrl& to);

} // namespace lorevane::http
