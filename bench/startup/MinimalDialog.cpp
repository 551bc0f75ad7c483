// The start-up benchmark's yardstick: a plain Qt form with the program's content and nothing
// of its own making: a modal dialog titled "tovel" with the nine labels, the nine fields holding
// the texts every run starts with, the three buttons (OK the default) and the program's icon,
// laid out by a stock form layout in the stock style. What the program costs beyond this is its
// own work: the template's layout, the focus mark, the signal watch, the start-up guards.

#include "FormTemplate.h"
#include "MapSettings.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

// The same pictures as the program's, compiled in as it compiles them.
#include "icons/tovel-128.xpm"
#include "icons/tovel-16.xpm"
#include "icons/tovel-32.xpm"
#include "icons/tovel-48.xpm"
#include "icons/tovel-64.xpm"

namespace {

QString TextOf(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

int main(int argc, char* argv[])
{
    // Like the program, Qt gets only the program's path.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(qtArgc, qtArgv);

    QDialog dialog;
    dialog.setWindowTitle(TextOf(tovel::form::kTitle));
    QIcon icon;
    for (const char* const* picture : {tovel_32, tovel_16, tovel_48, tovel_64, tovel_128})
        icon.addPixmap(QPixmap(picture));
    dialog.setWindowIcon(icon);

    const tovel::CMapSettings defaults;
    auto* form = new QFormLayout(&dialog);
    for (const tovel::form::FieldTemplate& field : tovel::form::kFields) {
        auto* edit = new QLineEdit(TextOf(tovel::FieldTextFor(defaults, field.id)), &dialog);
        if (field.id != tovel::field::kFileName) {
            form->addRow(TextOf(field.label), edit);
            continue;
        }
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(new QPushButton(TextOf(tovel::form::kButtons[0].text), &dialog));
        form->addRow(TextOf(field.label), row);
    }
    auto* buttons = new QHBoxLayout;
    for (std::size_t i = 1; i < tovel::form::kButtons.size(); ++i) {
        auto* button = new QPushButton(TextOf(tovel::form::kButtons[i].text), &dialog);
        button->setDefault(tovel::form::kButtons[i].isDefault);
        buttons->addWidget(button);
    }
    form->addRow(buttons);
    return dialog.exec();
}
