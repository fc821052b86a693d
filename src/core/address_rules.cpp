// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/address_rules.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/pinned_strings.h"

namespace lorevane::addressrules {

namespace {
// Paths are compared in their encoded form, as the web application writes them.
QString encodedPath(const QUrl& url) { return url.path(QUrl::FullyEncoded); }
} // namespace

QString addressText(const QUrl& url)
{
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : url.toString();
}

QUrl parseAddress(const QString& text)
{
    // Strict mode reports malformed text instead of repairing it. Empty text throws too, but a
    // relative address such as "bookshelf" is valid and passes.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        throw FormatException(pinned::error::kInvalidAddress + url.errorString());
    return url;
}

QList<formquery::Entry> queryParameters(const QUrl& url)
{
    // The query is handed over still encoded so that it is decoded once: a %2B decoded beforehand
    // would become "+" and then be read as a space.
    return formquery::decode(url.query(QUrl::FullyEncoded));
}

// The scan stops at the first entry of that name, so it relies on decode() leaving a single entry,
// with the last value, for a repeated name.
std::optional<QString> queryParameter(const QUrl& url, const QString& name)
{
    for (const formquery::Entry& entry : queryParameters(url))
        if (entry.first == name)
            return entry.second;
    return std::nullopt;
}

BookshelfCheck checkBookshelf(const QUrl& url)
{
    BookshelfCheck check;
    // Compared with the very end of the path, so a trailing slash after the name fails the test.
    check.pathEndsWithBookshelf = encodedPath(url).endsWith(pinned::library::kBookshelfPathEnd);
    check.downloadedBooks = queryParameter(url, pinned::library::kDownloadedBooksParam);
    return check;
}

// Appends without looking for an existing downloaded_books, so ask needsDownloadedBooks() first.
// For "/bookshelf?a=1#x" and the codes B1 and B2 the result is
// "/bookshelf?a=1&downloaded_books=B1%2CB2#x".
QString withDownloadedBooks(const QUrl& url, const QStringList& contentCodes)
{
    QList<formquery::Entry> entries = queryParameters(url);
    entries.append({pinned::library::kDownloadedBooksParam, contentCodes.join(u',')});

    // Written by hand rather than through QUrl::setQuery so the form encoding reaches the wire unchanged.
    QUrl base = url;
    // A null string removes the query together with its "?"; an empty but non-null one would leave
    // the "?" behind, and the line below would add a second.
    base.setQuery(QString());
    base.setFragment(QString());
    QString out = base.toString(QUrl::FullyEncoded) + u'?' + formquery::encode(entries);
    if (url.hasFragment())
        out += u'#' + url.fragment(QUrl::FullyEncoded);
    return out;
}

std::optional<QString> signInToken(const Config& config, const QUrl& url)
{
    // The origin is tested before the query is read, so a token parameter on another site's
    // address is never picked up.
    if (!config.isLibraryWebOrigin(url))
        return std::nullopt;
    std::optional<QString> token = queryParameter(url, pinned::library::kTokenParam);
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}

bool isBorrowAddress(const QUrl& url)
{
    // An absent parameter compares unequal to any value, so it answers false without a separate
    // test.
    return queryParameter(url, pinned::library::kBorrowParam) == pinned::library::kBorrowParamSet;
}

bool isReaderAddress(const QString& text) { return text.contains(pinned::library::kReaderPathPart); }

bool isSignOutAddress(const Config& config, const QUrl& url)
{
    // Only the path is searched, so the same text in a query or fragment does not count, unlike in
    // isReaderAddress().
    return config.isLibraryWebOrigin(url) && encodedPath(url).contains(pinned::library::kSignOutPathPart);
}

bool isWebAppHomePath(const QUrl& url) { return encodedPath(url) == pinned::library::kWebAppHomePath; }

// The first test that fails names the refusal: a reload inside a frame gives Reload, not SubFrame.
// ForeignInitiator never comes from here, since the initiator is not part of the step;
// isForeignInitiator() is the test for it.
Refusal signInOrOutRefusal(const Config& config, const NavigationStep& step)
{
    switch (step.kind) {
    case NavigationKind::HistoryStep:
        return Refusal::HistoryStep;
    case NavigationKind::Reload:
        return Refusal::Reload;
    case NavigationKind::Typed:
        return Refusal::Typed;
    // Links, forms, redirects and other kinds are not refused for their kind and go on to the
    // tests below.
    default:
        break;
    }
    if (!step.mainFrame)
        return Refusal::SubFrame;
    if (!config.isLibraryWebOrigin(step.shownPage))
        return Refusal::ForeignPage;
    if (step.chainLeftLibrary)
        return Refusal::LeftLibrary;
    return Refusal::None;
}

bool isForeignInitiator(const Config& config, const QUrl& initiator)
{
    // An empty initiator means that none was reported, so it must not count as foreign, or
    // navigations without one would be refused.
    return !initiator.isEmpty() && !config.isLibraryWebOrigin(initiator);
}

QString describeRefusal(Refusal refusal)
{
    // There is no default case, so a compiler can warn when a new refusal has no text here. None
    // gives an empty string.
    switch (refusal) {
    case Refusal::None:
        break;
    case Refusal::HistoryStep:
        return QStringLiteral("a step through history");
    case Refusal::Reload:
        return QStringLiteral("a reload");
    case Refusal::Typed:
        return QStringLiteral("an address the client loaded");
    case Refusal::SubFrame:
        return QStringLiteral("a frame inside the page");
    case Refusal::ForeignPage:
        return QStringLiteral("started on a page of another site");
    case Refusal::LeftLibrary:
        return QStringLiteral("redirected through another site");
    case Refusal::ForeignInitiator:
        return QStringLiteral("asked for by a document of another site");
    }
    return QString();
}

} // namespace lorevane::addressrules
