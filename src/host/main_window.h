#pragma once

#include "platform/platform_registry.h"

#include <QMainWindow>

namespace lorevane {

// The host's main window: its own frame (1280×800, "Lorevane"), the platform services registered before the
// application library runs, then the application as its content.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    const PlatformRegistry& registry() const { return m_registry; }

private:
    PlatformRegistry m_registry;
};

} // namespace lorevane
