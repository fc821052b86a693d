/*
 * Assembles the application inside a window the host supplies. The service context is filled from
 * the build configuration and the registry first, then moved into the root widget, so everything
 * must be set before that. The window takes ownership of the root as its central widget; the
 * returned pointer does not own it.
 */
#include "app/app_entry.h"

#include "app/my_app.h"
#include "app/service_selection.h"
#include "app/ui/theme.h"
#include "core/channel/method_channel.h"
#include "core/services/deep_link_handler.h"
#include "platform/capture_guard.h"
#include "platform/pdf_viewer_platform.h"
#include "platform/platform_registry.h"
#include "platform/qt_host_resolver.h"
#include "platform/secure_store.h"

#include <QApplication>
#include <QMainWindow>

namespace lorevane {

MyApp* runApp(QMainWindow& window, const PlatformRegistry& registry, MethodChannelHub& channels)
{
    AppContext context{Config::fromBuild()};
    selectPlatformImplementations(registry, context);
    // These need no selection of their own: the host's registration is the implementation.
    context.secureStore = registry.first<SecureStore>();
    context.captureGuard = registry.first<CaptureGuard>();
    context.pdfViewer = registry.first<PdfViewerPlatform>();
    auto* resolver = new QtHostResolver;
    // The context holds a bare pointer, so the window owns the resolver.
    resolver->setParent(&window);
    context.resolver = resolver;

    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyTheme(*app);

    // Installing the central widget can resize the window, so its geometry is put back afterwards.
    const QRect frame = window.geometry();
    auto* root = new MyApp(std::move(context),
                           *channels.applicationEnd(QString::fromLatin1(DeepLinkHandler::kChannelName)));
    window.setCentralWidget(root);
    window.setGeometry(frame);
    return root;
}

} // namespace lorevane
