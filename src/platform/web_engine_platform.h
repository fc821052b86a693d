// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/ports/web_view_platform.h"

#include <QString>

#include <memory>

namespace lorevane {

// Qt WebEngine with one named profile below the application's data location: cookies and site storage persist,
// the HTTP cache is kept in memory only. Qt 6.4 cannot delete site storage in place, so clearing the reader's
// data deletes the profile and makes a new one whose storage is a new folder; the old folder is removed, and
// whatever of it the engine still held is removed at the next start.
class WebEnginePlatform : public WebViewPlatform {
    Q_OBJECT
public:
    WebEnginePlatform();
    ~WebEnginePlatform() override;

    QWebEngineProfile* profile() override;
    QCoro::Task<bool> clearSiteData() override;
    bool prepareFirstProfile(bool forgetReader) override;
    bool renewing() const override { return m_clearing; }

    // The folder that holds every profile's storage folder.
    static QString storageRoot();
    // The current profile's folder (where cookies and site storage live), whether or not the profile exists now.
    QString storagePath();
    // Whether this run's profiles are off the record (a folder could not be removed).
    bool offTheRecord() const { return m_offTheRecord; }

private:
    const QString& storageName();
    void useNewStorage();

    std::unique_ptr<QWebEngineProfile> m_profile;
    QString m_storageName;
    bool m_clearing = false;
    bool m_offTheRecord = false;
};

} // namespace lorevane
