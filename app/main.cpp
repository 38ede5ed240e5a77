// Program entry. The start order lives in the shell; until it is in place the
// program shows an empty main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("ระบบควบคุมงบประมาณ"));
    w.resize(800, 600);
    w.show();
    return app.exec();
}
