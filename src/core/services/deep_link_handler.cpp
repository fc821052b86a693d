// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/services/deep_link_handler.h"

#include "core/errors.h"
#include "core/logging.h"
#include "core/pinned_strings.h"
#include "core/ports/deep_link_source.h"

#include <QTimer>

namespace lorevane {

namespace {
// The parser's own message would quote the link, which may carry a sign-in token: describe it without it.
QUrl parseLink(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        throw FormatException(QString(pinned::error::kInvalidUri).arg(text.size()));
    return url;
}
} // namespace

DeepLinkHandler::DeepLinkHandler(DeepLinkSource& source, QObject* parent)
    : QObject(parent)
    , m_source(&source)
{
    // Listeners connect after construction: the first link waits for them.
    QTimer::singleShot(0, this, &DeepLinkHandler::initPlatformState);
}

void DeepLinkHandler::dispose() { m_state = State::Closed; }

void DeepLinkHandler::initPlatformState()
{
    if (!m_source)
        return;
    if (const std::optional<QString> initial = m_source->initialLink())
        handleLink(*initial);
    connect(m_source, &DeepLinkSource::linkArrived, this, &DeepLinkHandler::handleLink);
    if (m_state == State::Asking)
        m_state = State::Listening;
}

void DeepLinkHandler::handleLink(const QString& link)
{
    try {
        const QUrl address = parseLink(link);
        if (m_state == State::Closed)
            throw Exception(pinned::error::kDeepLinksClosed);
        Q_EMIT linkReceived(address);
    } catch (const Error& e) {
        qCDebug(lcDeepLink).noquote() << pinned::log::kDeepLinkParseError + e.description();
    }
}

} // namespace lorevane
