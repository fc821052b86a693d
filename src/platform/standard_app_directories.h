#pragma once

#include "platform/app_directories.h"

namespace lorevane {

// The application's data location (QStandardPaths::AppDataLocation), created when missing.
class StandardAppDirectories : public AppDirectories {
public:
    QString serviceKey() const override { return QStringLiteral("StandardAppDirectories"); }
    QString documentsDirectory() override;
};

} // namespace lorevane
