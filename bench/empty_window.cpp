// The least that a Qt program with a window of reelwatch's size can be.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    const QApplication application(argc, argv);
    QWidget window;
    window.resize(1400, 900);
    window.show();
    return QApplication::exec();
}
