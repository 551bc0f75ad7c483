/*
 * Maps a message-box type's icon and button bits onto a QMessageBox, runs it modally over the
 * owner through ExecOver, and turns the clicked standard button back into a button id. F1 in the
 * box reaches the caller's help command while it runs.
 */
#include "QtMessageBoxPresenter.h"

#include "MessageBox.h"
#include "ModalWindow.h"
#include "ProgramIcon.h"

#include <QMessageBox>
#include <QShortcut>

namespace tovel::ui {
namespace {

QMessageBox::Icon IconOf(unsigned type)
{
    // Only the icon bits are compared, so button bits in the type do not change the icon;
    // unrecognised bits give no icon.
    switch (type & kMbIconMask) {
    case kMbIconHand:
        return QMessageBox::Critical;
    case kMbIconQuestion:
        return QMessageBox::Question;
    case kMbIconExclamation:
        return QMessageBox::Warning;
    case kMbIconAsterisk:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons ButtonsOf(unsigned type)
{
    // Unrecognised button bits fall back to a single Ok button.
    switch (type & kMbButtonMask) {
    case kMbOkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case kMbAbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case kMbYesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case kMbYesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case kMbRetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

int IdOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return kIdOk;
    case QMessageBox::Cancel:
        return kIdCancel;
    case QMessageBox::Abort:
        return 3;
    case QMessageBox::Retry:
        return 4;
    case QMessageBox::Ignore:
        return 5;
    case QMessageBox::Yes:
        return 6;
    case QMessageBox::No:
        return 7;
    default:
        // Also reached when no button was clicked, since standardButton of a null button is
        // NoButton, so closing the box reports Cancel.
        return kIdCancel;
    }
}

} // namespace

int QtMessageBoxPresenter::Show(QWidget* owner, const QString& caption, const QString& text,
                                unsigned type, IHelpCommand& help)
{
    QMessageBox box(IconOf(type), caption, text, ButtonsOf(type));
    box.setObjectName(QStringLiteral("messageBox"));
    // Plain text, so markup characters in a message show as typed.
    box.setTextFormat(Qt::PlainText);
    // Its own icon: after the form has gone there is no owner to take it from.
    box.setWindowIcon(LoadProgramIcon());
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), &box);
    // The lambda holds help by reference, so the caller's object must live until ExecOver returns.
    QObject::connect(helpKey, &QShortcut::activated, &box, [&help] { help.OnHelp(); });
    ExecOver(box, owner);
    return IdOf(static_cast<QMessageBox::StandardButton>(box.standardButton(box.clickedButton())));
}

} // namespace tovel::ui
