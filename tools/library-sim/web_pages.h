// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "sample_library.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <string_view>
#include <vector>

// The library's web application as plain server-rendered HTML with a little script. Texts are Indonesian, as
// the readers see them; every value that comes from outside is escaped.
namespace sim::pages {

std::string escape(std::string_view text);

// reader is null when nobody is signed in on this browser.
std::string home(const Reader* reader, const std::vector<const Book*>& loans);
std::string login(const std::vector<Reader>& readers);
std::string catalogue(const Reader* reader, const std::vector<const Book*>& books,
                      const std::set<std::string>& borrowed);
std::string bookshelf(const Reader* reader, const std::vector<std::string>& downloadedCodes,
                      const SampleLibrary& library, const std::vector<const Book*>& loans);
std::string readerPage(const Reader* reader, const Book& book);
std::string loggedOut();
// The service worker /webapp/public/sw.js. With answersNavigations it takes control of its pages at once and
// answers every navigation in its scope itself, as single-page applications do; else it passes all through.
std::string serviceWorker(bool answersNavigations);
// A page of /webapp/public/ that also registers that worker and marks on document.body when it is ready
// (data-sw="1") and whether it controls the page (data-sw-controlled="1" or "0").
std::string withServiceWorker(std::string html);
std::string message(int status, const std::string& title, const std::string& text);
// loans: the current loans of each reader of library.readers(), in the same order.
std::string control(const SampleLibrary& library, const nlohmann::ordered_json& faults,
                    const std::vector<std::vector<std::string>>& loans);

} // namespace sim::pages
