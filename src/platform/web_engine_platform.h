// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/web_view_platform.h"

#include <QString>

#include <memory>

namespace lorevane {

// Qt WebEngine with one named profile below the application's data location: cookies and site storage persist,
// the HTTP cache is kept in memory only. Qt 6.4 cannot delete site storage in place, so clearing the reader's
// data deletes the profile, removes its folder and makes a new profile of the same name.
class WebEnginePlatform : public WebViewPlatform {
    Q_OBJECT
public:
    WebEnginePlatform();
    ~WebEnginePlatform() override;

    QWebEngineProfile* profile() override;
    QCoro::Task<bool> clearSiteData() override;

    // The profile's folder on disk (where cookies and site storage live), whether or not the profile exists now.
    static QString storagePath();

private:
    std::unique_ptr<QWebEngineProfile> m_profile;
    bool m_clearing = false;
};

} // namespace lorevane
