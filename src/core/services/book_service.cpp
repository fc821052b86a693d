// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/services/book_service.h"

namespace lorevane {

// Builds the API half and the store half over the same SecureStore; the HTTP options go to the API
// half alone.
BookService::BookService(const Config& config, SecureStore& storage, AppDirectories& directories,
                         http::ClientOptions options)
    : m_api(config, storage, options)
    , m_store(storage, directories)
{
}

BookService::~BookService() = default;

} // namespace lorevane
