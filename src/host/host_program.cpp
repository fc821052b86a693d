#include "host/host_program.h"

#include "core/build_config.h"
#include "core/logging.h"
#include "host/deep_link_provider.h"
#include "host/main_window.h"
#include "host/single_instance.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace lorevane {

int runHostProgram(int argc, char* argv[], Config config)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lorevane"));
    QApplication::setApplicationVersion(QString::fromLatin1(build::kVersion));
    // The installed desktop entry is named after the application id.
    QApplication::setDesktopFileName(QStringLiteral("com.lorevane.edu"));
    // Closing the last window ends the application, without a confirmation of the host's own.
    QApplication::setQuitOnLastWindowClosed(true);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lorevane: the school library's reading client"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("link"),
                                 QStringLiteral("A lorevane://baca?content=... link to open"),
                                 QStringLiteral("[link]"));
    parser.process(app);
    const std::optional<QString> link = DeepLinkProvider::linkFromArguments(parser.positionalArguments());

    SingleInstance instance;
    if (instance.handToRunningInstance(link.value_or(QString()))) {
        std::fprintf(stderr, "Lorevane is already running; %s\n",
                     link ? "the link was handed to it." : "its window was brought forward.");
        return 0;
    }
    if (instance.listen())
        qCDebug(lcHost).noquote() << QStringLiteral("Listening for links from other launches");

    MainWindow window(link, std::move(config));
    QObject::connect(&instance, &SingleInstance::messageReceived, &window, [&window](const QString& message) {
        window.bringToFront();
        if (!message.isEmpty())
            window.deepLinks().deliver(message);
    });
    window.show();
    return QApplication::exec();
}

} // namespace lorevane
