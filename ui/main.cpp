#include "common/StringTable.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessel"));
    QApplication::setOrganizationName(QStringLiteral("Ombrix"));

    QMainWindow window;
    window.setWindowTitle(StringTable::Text(StringTable::Untitled) + QStringLiteral(" - Tessel"));
    window.setCentralWidget(new QLabel(QStringLiteral("Tessel"), &window));
    window.resize(900, 600);
    window.show();
    return app.exec();
}
