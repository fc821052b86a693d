// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/services/reader_wipe.h"

#include <QString>

#include <exception>
#include <optional>

class QWidget;

namespace lorevane {

// What the reader is told when a sign-out could not remove everything: what is gone, what is not, and that the
// next start tries again. Nothing when everything went.
std::optional<QString> signOutProblem(const readerwipe::Outcome& outcome);

// A failure of the system's credential store itself (no Secret Service, a locked or refused keyring), as opposed
// to anything else that may go wrong around it.
bool isCredentialStoreFailure(std::exception_ptr error);

// Tells the reader, on `page`, that this computer cannot keep a sign-in.
void showCredentialStoreNotice(QWidget* page);

} // namespace lorevane
