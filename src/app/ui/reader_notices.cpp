// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ui/reader_notices.h"

#include "app/pinned_strings.h"
#include "app/ui/notice.h"
#include "core/errors.h"
#include "core/pinned_strings.h"

#include <QCoreApplication>

namespace lorevane {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate(pinned::app::texts::kReaderNoticesContext, text);
}

} // namespace

// With books and site data gone, one text is the whole answer. Otherwise the answer is built from
// a sign-in part and a data part: with tokenGone and webGone set and booksGone not, it is
// kSignedOut, a space, kBooksLeft and then kWipeRetried.
std::optional<QString> signOutProblem(const readerwipe::Outcome& outcome)
{
    if (outcome.complete())
        return std::nullopt;
    if (outcome.booksGone && outcome.webGone)
        return tr(pinned::app::texts::kTokenLeftBooksGone);
    const QString signIn =
        outcome.tokenGone ? tr(pinned::app::texts::kSignedOut) : tr(pinned::app::texts::kTokenLeft);
    QString rest;
    if (!outcome.booksGone && !outcome.webGone)
        rest = tr(pinned::app::texts::kBooksAndSiteDataLeft);
    else if (!outcome.booksGone)
        rest = tr(pinned::app::texts::kBooksLeft);
    else
        rest = tr(pinned::app::texts::kSiteDataLeft);
    // No separator goes in before kWipeRetried, so any space there has to come from the texts
    // themselves.
    return signIn + QLatin1Char(' ') + rest + tr(pinned::app::texts::kWipeRetried);
}

bool isCredentialStoreFailure(std::exception_ptr error)
{
    // Rethrowing is how the type behind the pointer is learnt. A null pointer must not be rethrown
    // and answers false, as does any exception but a PlatformException.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const PlatformException& e) {
        return e.code() != pinned::securestore::kEntryNotFound;
    } catch (...) {
    }
    return false;
}

void showCredentialStoreNotice(QWidget* page)
{
    showNotice(page, tr(pinned::app::texts::kCredentialStoreMissing), 15000);
}

} // namespace lorevane
