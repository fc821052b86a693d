// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/app_export.h"
#include "core/machine_policy.h"

#include "core/config.h"

#include <memory>

class QMainWindow;

namespace lorevane {

class DeepLinkSource;
class HostResolver;
class LorevaneApp;
class ReaderEngine;
struct PlatformServices;

// The application library's entry: takes the platform services the host made, then runs the root application
// as the window's content. The window keeps its own frame. The application takes its deep links from the host's
// source, resolves names through the host's resolver (both outlive it), and opens books with the host's reader
// engine. Tests run the whole application against the library simulator with another config.
LOREVANE_APP_EXPORT LorevaneApp* runApp(QMainWindow& window, const PlatformServices& services,
                                        DeepLinkSource& deepLinks, HostResolver& resolver,
                                        Config config = Config::fromBuild(),
                                        SharedComputerPolicy sharedComputer = {},
                                        std::shared_ptr<ReaderEngine> readerEngine = {});

} // namespace lorevane
