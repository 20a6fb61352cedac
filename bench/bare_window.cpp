// The reference for the start-up benchmark: a bare Qt window with the main window's four
// controls at their places, and nothing else.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(354, 105);
    (new QPlainTextEdit(&window))->setGeometry(88, 8, 257, 90);
    (new QPushButton(QStringLiteral("&New"), &window))->setGeometry(8, 8, 75, 25);
    (new QPushButton(QStringLiteral("&About"), &window))->setGeometry(8, 40, 75, 25);
    (new QPushButton(QStringLiteral("&Close"), &window))->setGeometry(8, 72, 75, 25);
    window.show();
    return application.exec();
}
