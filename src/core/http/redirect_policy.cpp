// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/http/redirect_policy.h"

namespace lorevane::http {

namespace {

// Decides whether a redirect hop is followed and whether the base headers go with it.
// judgeRedirect() turns away unusable targets and downgrades, then leaves the header question to
// sameOrigin(), which compares ports after effectivePort() has filled in the default ones.
int effectivePort(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

} // namespace

bool isHttpAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

RedirectVerdict judgeRedirect(const QUrl& first, const QUrl& from, const QUrl& to)
{
    if (!isHttpAddress(to))
        return RedirectVerdict::RefuseTarget;
    if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        to.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        return RedirectVerdict::RefuseDowngrade;
    // Compared with the first address, not the previous hop: on a chain from host A to B and back
    // to A, the last hop carries the base headers again.
    return sameOrigin(first, to) ? RedirectVerdict::Follow : RedirectVerdict::FollowWithoutBaseHeaders;
}

} // namespace lorevane::http
