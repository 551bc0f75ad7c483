// The start-up benchmark's yardstick: about the least a Qt Widgets program can do to show a
// modal dialog titled "tovel" with nine single-line fields.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

int main(int argc, char* argv[])
{
    // Like the program, Qt gets only the program's path.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(qtArgc, qtArgv);

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("tovel"));
    auto* layout = new QVBoxLayout(&dialog);
    for (int i = 0; i < 9; ++i)
        layout->addWidget(new QLineEdit(&dialog));
    return dialog.exec();
}
