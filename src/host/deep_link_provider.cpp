// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "host/deep_link_provider.h"

#include "core/logging.h"
#include "host/pinned_strings.h"

#include <QTimer>

namespace lorevane {

namespace {
bool isDeepLink(const QString& text)
{
    return text.startsWith(QLatin1String(pinned::host::handover::kLinkPrefix), Qt::CaseInsensitive);
}
} // namespace

DeepLinkProvider::DeepLinkProvider(std::optional<QString> initialLink, QObject* parent)
    : DeepLinkSource(parent)
    , m_initialLink(std::move(initialLink))
{
}

void DeepLinkProvider::deliver(const QString& link)
{
    if (!isDeepLink(link))
        return;
    qCDebug(lcHost).noquote() << pinned::host::log::kLinkFromOtherLaunch;
    // Not from inside the bus call that brought it: the application's handling may open dialogs.
    QTimer::singleShot(0, this, [this, link] { Q_EMIT linkArrived(link); });
}

std::optional<QString> DeepLinkProvider::linkFromArguments(const QStringList& arguments)
{
    for (const QString& a : arguments)
        if (isDeepLink(a))
            return a;
    return std::nullopt;
}

} // namespace lorevane
