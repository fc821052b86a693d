#pragma once

#include "app/app_export.h"

class QApplication;

namespace lorevane {

// The light scheme derived from the seed colour deep purple (#673AB7), on the Fusion style.
LOREVANE_APP_EXPORT void applyTheme(QApplication& app);

} // namespace lorevane
