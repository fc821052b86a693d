#include "core/build_config.h"
#include "host/main_window.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lorevane"));
    QApplication::setApplicationVersion(QString::fromLatin1(lorevane::build::kVersion));
    QApplication::setDesktopFileName(QStringLiteral("lorevane"));
    // Closing the last window ends the application, without a confirmation of the host's own.
    QApplication::setQuitOnLastWindowClosed(true);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lorevane: the school library's reading client"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    lorevane::MainWindow window;
    window.show();
    return QApplication::exec();
}
