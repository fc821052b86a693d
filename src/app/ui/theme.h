// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QApplication;

namespace lorevane {

// The light scheme derived from the seed colour deep purple (#673AB7), on the Fusion style.
void applyTheme(QApplication& app);

} // namespace lorevane
