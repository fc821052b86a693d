// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/form_query.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace lorevane {

class Config;

// What the browser screen reads from the addresses the web application visits. Pure functions, so the rules
// can be checked without a web engine; the screen decides what to do with the answers.
namespace addressrules {

// The text of a web-view address: its normalised, fully encoded form when it is valid, the raw form
// otherwise.
QString addressText(const QUrl& url);

// Parses an address text. Throws FormatException when the text is not an address.
QUrl parseAddress(const QString& text);

// Decoded query parameters ("+" is a space, %XX is UTF-8, a bare name has the empty value, the last value of
// a repeated name wins), names in the order of their first occurrence.
QList<formquery::Entry> queryParameters(const QUrl& url);
std::optional<QString> queryParameter(const QUrl& url, const QString& name);

// The bookshelf page: a path ending in "/bookshelf", and whether it already carries "downloaded_books".
struct BookshelfCheck {
    bool pathEndsWithBookshelf = false;
    std::optional<QString> downloadedBooks; // none when the parameter is absent; empty counts as present
    bool needsDownloadedBooks() const { return pathEndsWithBookshelf && !downloadedBooks; }
};
BookshelfCheck checkBookshelf(const QUrl& url);

// The address with its existing parameters (first-seen order) followed by downloaded_books = the codes joined
// with ",", written in form encoding (so the comma travels as %2C; an empty value is written without "=").
// Scheme, host, port, path and fragment stay as they are.
QString withDownloadedBooks(const QUrl& url, const QStringList& contentCodes);

// The sign-in token carried by an address on one of the library's web origins (Config::isLibraryWebOrigin), if
// any; an empty token is none.
std::optional<QString> signInToken(const Config& config, const QUrl& url);

// A new loan: "is_borrow" is exactly "1".
bool isBorrowAddress(const QUrl& url);

// A reader page: "/reader" anywhere in the address text (path, query or fragment).
bool isReaderAddress(const QString& text);

// Sign-out: a library web origin and "/logout" anywhere in the path.
bool isSignOutAddress(const Config& config, const QUrl& url);

// How a navigation came about, as the web engine tells it.
enum class NavigationKind { Link, Typed, Form, HistoryStep, Reload, Redirect, Other };

// A navigation as the page's policy sees it, before it starts (a redirect's hop too).
struct NavigationStep {
    NavigationKind kind =
        NavigationKind::Other; // how its chain began: a redirect keeps the kind it came with
    bool mainFrame = true;
    QUrl shownPage;                // the page the main frame shows while the navigation starts
    bool chainLeftLibrary = false; // an earlier address of its redirect chain was on another origin
};

// Why a sign-in or sign-out address does not act; None when it does.
enum class Refusal { None, HistoryStep, Reload, Typed, SubFrame, ForeignPage, LeftLibrary, ForeignInitiator };

// Whether a sign-in or sign-out address in this navigation may act: only a navigation of the main frame that a
// library page started, never a step through history, a reload or an address typed or loaded by the client, and
// never at the end of a redirect chain that went through another origin.
Refusal signInOrOutRefusal(const Config& config, const NavigationStep& step);

// The document that started a navigation, as the engine reports it once the request leaves (it reports none for
// navigations a service worker answers): a page of another origin refuses what the step above let through.
bool isForeignInitiator(const Config& config, const QUrl& initiator);

// A short English name of the refusal, for the log.
QString describeRefusal(Refusal refusal);

// The web application's home path "/webapp/public/" (trailing slash included), compared with the whole path.
bool isWebAppHomePath(const QUrl& url);

} // namespace addressrules
} // namespace lorevane
