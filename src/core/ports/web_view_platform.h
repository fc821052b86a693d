// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

class QWebEngineProfile;

namespace lorevane {

// The embedded web engine: the one persistent profile (cookies, cache and site storage survive restarts), and the
// way to drop everything it keeps of a reader.
class WebViewPlatform : public QObject {
    Q_OBJECT
public:
    // Made on first use, and made again after clearSiteData. Throws PlatformException when the engine cannot.
    virtual QWebEngineProfile* profile() = 0;

    // Drops the profile with everything it keeps, on disk and in memory: cookies, HTTP cache, Local and Session
    // Storage, IndexedDB, service workers and their caches, visited links. It first emits releaseProfile, on
    // which every holder deletes its pages on the profile (deleteLater is enough), and profileRenewed once a new,
    // empty profile may be asked for. True when nothing of the old profile is left on disk.
    virtual QCoro::Task<bool> clearSiteData() = 0;

    // Before the first profile: removes what earlier runs left of other profiles, and, when forgetReader, the
    // current profile's data too, so that no earlier reader's cookies are ever live. Where a folder cannot be
    // removed, the profiles of this run are off the record. True when everything to remove went.
    virtual bool prepareFirstProfile(bool forgetReader) = 0;

    // Between releaseProfile and profileRenewed: profile() refuses meanwhile.
    virtual bool renewing() const = 0;

Q_SIGNALS:
    void releaseProfile();
    void profileRenewed();
};

} // namespace lorevane
