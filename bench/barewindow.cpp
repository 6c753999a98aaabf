// A bare Qt window of the tool's size and title, for comparing start-up costs: what any Qt
// Widgets program pays before its first window shows.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Z e l k  Box-Test"));
    window.resize(601, 480);
    window.show();
    return QApplication::exec();
}
