// A bare Qt window of the tool's size and title, for comparing start-up costs: what any Qt
// Widgets program pays before its first window shows. With --label it shows one line of text,
// what any window with text pays besides.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Z e l k  Box-Test"));
    window.resize(601, 480);
    if (QApplication::arguments().contains(QStringLiteral("--label"))) {
        auto* label = new QLabel(QStringLiteral("Schnittstelle wählen"), &window);
        label->move(8, 8);
    }
    window.show();
    return QApplication::exec();
}
