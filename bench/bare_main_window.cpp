// SPDX-License-Identifier: Apache-2.0
// A second start-up reference: the smallest Qt Widgets program that shows a main window with a
// menu bar of one menu, as Quillset's window is. What it costs over bare_window is the floor of
// any window of that design.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("Help"));
    window.setCentralWidget(new QWidget(&window));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
