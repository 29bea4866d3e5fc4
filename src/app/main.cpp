#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Filbrac 1.0"));
    window.resize(844, 767);
    window.show();
    return app.exec();
}
