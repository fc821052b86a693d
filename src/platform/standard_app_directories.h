#pragma once

#include "core/ports/app_directories.h"

namespace lorevane {

// The application's data location (QStandardPaths::AppDataLocation), created when missing.
class StandardAppDirectories : public AppDirectories {
public:
    QString documentsDirectory() override;
};

} // namespace lorevane
