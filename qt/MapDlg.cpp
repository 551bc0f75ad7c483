#include "MapDlg.h"

#include "ByteLimitValidator.h"
#include "ChosenPath.h"
#include "FieldDescription.h"
#include "FieldEdit.h"
#include "FileTypeFilter.h"
#include "FormGeometry.h"
#include "FormTemplate.h"
#include "LocalText.h"
#include "ProgramIcon.h"
#include "platform/ForeignDestroyWatch.h"
#include "platform/LaunchFeedback.h"
#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <stdexcept>
#include <string>

namespace tovel::ui {
namespace {

// The template's font where the system has it; elsewhere the system's own user-interface font
// at its own size, as on systems whose default font replaces the template's.
QFont FormFont()
{
    const QString family = FromLocal8(form::kFontFamily);
    if (QFontDatabase::families().contains(family))
        return QFont(family, form::kFontPointSize);
    return QApplication::font("QDialog");
}

QRect PixelsOf(const form::DialogRect& rect, DialogBaseUnits base)
{
    return DialogUnitsToPixels(QRect(rect.x, rect.y, rect.width, rect.height), base);
}

QSize ClientSizeIn(DialogBaseUnits base)
{
    return DialogUnitsToPixels(QRect(0, 0, form::kClientWidth, form::kClientHeight), base).size();
}

bool IsArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

constexpr Qt::KeyboardModifiers kShiftCtrlAlt =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

} // namespace

CMapDlg::CMapDlg(MapDlgServices services, QWidget* parent)
    : QDialog(parent), m_services(services), m_hIcon(LoadProgramIcon())
{
    setObjectName(QStringLiteral("mapDialog"));
    setWindowTitle(FromLocal8(form::kTitle));
    // A fixed dialog frame with the system menu and close box only: no minimise, maximise or
    // context-help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(FormFont());
    // What the pointer shows over the buttons, the labels and the form's free space, which have
    // no tooltip of their own. Assistive technology hears it once, as the form's description,
    // rather than after every control.
    setToolTip(FromLocal8(form::kHelpKeyHint));
    const DialogBaseUnits base = BaseUnitsOf(font());

    // Template order: each field followed by the buttons beside it, then the other buttons, then
    // the labels. Creation order is stacking and focus-chain order, so it follows the template.
    std::size_t groupIndex = 0;
    const auto addToGroup = [&](QWidget* widget) { m_group[groupIndex++] = widget; };
    for (std::size_t i = 0; i < form::kFields.size(); ++i) {
        addToGroup(CreateField(i, base));
        for (const form::ButtonTemplate& button : form::kButtons) {
            if (button.besideField == form::kFields[i].id)
                addToGroup(CreateButton(button, base));
        }
    }
    for (const form::ButtonTemplate& button : form::kButtons) {
        if (button.besideField == form::kNoId)
            addToGroup(CreateButton(button, base));
    }
    for (std::size_t i = 0; i < form::kFields.size(); ++i)
        CreateLabel(form::kFields[i], m_fields[i], base);
    for (std::size_t i = 1; i < m_group.size(); ++i)
        setTabOrder(m_group[i - 1], m_group[i]);

    setFixedSize(ClientSizeIn(base));

    connect(m_okButton, &QPushButton::clicked, this, &CMapDlg::OnOK);
    connect(m_cancelButton, &QPushButton::clicked, this, &CMapDlg::OnCancel);
    connect(m_browseButton, &QPushButton::clicked, this, &CMapDlg::OnBrowse);
}

CMapDlg::~CMapDlg() = default;

QLineEdit* CMapDlg::CreateField(std::size_t index, DialogBaseUnits base)
{
    const form::FieldTemplate& row = form::kFields[index];
    auto* edit = new FieldEdit(this);
    edit->setObjectName(FromLocal8(row.objectName));
    edit->setGeometry(PixelsOf(row.field, base));
    // One text, two uses: what assistive technology reads is what the pointer shows, which
    // adds the help key.
    const QString accepts = FromLocal8(DescribeField(row));
    edit->setAccessibleDescription(accepts);
    // A path is longer than its field shows: the tooltip shows the whole path once it is cut.
    edit->SetToolTipTexts(accepts, FromLocal8(form::kHelpKeyHint), row.holdsPath);
    if (row.holdsPath) {
        edit->SetDroppedFileTaker(
            [this](const QByteArray& path, bool take) { return TakeDroppedPath(path, take); });
    }
    m_fields[index] = edit;
    return edit;
}

QPushButton* CMapDlg::CreateButton(const form::ButtonTemplate& row, DialogBaseUnits base)
{
    auto* button = new QPushButton(FromLocal8(row.text), this);
    button->setObjectName(FromLocal8(row.objectName));
    button->setGeometry(PixelsOf(row.rect, base));
    button->setAccessibleName(FromLocal8(SpokenName(row)));
    button->setAutoDefault(true);
    button->setDefault(row.isDefault);
    button->installEventFilter(this);
    if (row.id == field::kBrowse)
        m_browseButton = button;
    else if (row.id == kIdOk)
        m_okButton = button;
    else
        m_cancelButton = button;
    return button;
}

// The label names its field for assistive technology (the buddy relation) as well as on screen.
void CMapDlg::CreateLabel(const form::FieldTemplate& row, QLineEdit* buddy, DialogBaseUnits base)
{
    auto* label = new QLabel(FromLocal8(row.label), this);
    label->setObjectName(FromLocal8(row.labelObjectName));
    label->setGeometry(PixelsOf(row.labelRect, base));
    label->setAlignment(row.labelCentred ? Qt::AlignLeft | Qt::AlignVCenter
                                         : Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(!row.labelCentred);
    label->setBuddy(buddy);
}

FormMeasure CMapDlg::Measure()
{
    const DialogBaseUnits base = BaseUnitsOf(FormFont());
    return {ClientSizeIn(base), base.charHeight};
}

int CMapDlg::DoModal()
{
    if (!OnInitDialog())
        return -1;
    // Centred on the work area, frame and title bar included, before it first shows.
    platform::PlaceBeforeFirstShow(
        *this, [](const QRect& area, const QSize& outer, const QSize& /*minimum*/,
                  const QRect& /*owner*/) { return QRect(CentredPosition(area, outer), outer); });
    FocusFieldSelectAll(field::kFileName);
    // A window that another program destroys ends the form as Cancel does, rather than leaving
    // the process running without a window.
    const platform::ForeignDestroyWatch watch(*this, [this] { OnCancel(); });
    // A launcher's busy feedback ends when the form appears.
    platform::CompleteLaunchWhenShown(*this);
    return exec();
}

bool CMapDlg::OnInitDialog()
{
    if (!UpdateData(false))
        return false;
    // The window's icon, which the desktop shows in its title bar and task switcher, is the one
    // the form answers a drag-icon query with.
    setWindowIcon(OnQueryDragIcon());
    return true;
}

bool CMapDlg::UpdateData(bool saveAndValidate)
{
    return tovel::UpdateData(*this, m_services.messages, saveAndValidate,
                             [this](CDataExchange& dx) { DoDataExchange(dx); });
}

void CMapDlg::DoDataExchange(CDataExchange& dx)
{
    ExchangeMapSettings(dx, m_settings);
}

void CMapDlg::OnOK()
{
    if (UpdateData(true))
        EndDialog(kIdOk);
}

void CMapDlg::OnCancel()
{
    EndDialog(kIdCancel);
}

void CMapDlg::OnBrowse()
{
    // The chooser runs application-modal over the form, which blocks the form's input without
    // greying it out.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    const std::optional<QString> chosen = m_services.chooser.ChooseSaveFile(
        this,
        {{kMapFileTypes.begin(), kMapFileTypes.end()}, FromLocal8(kMapFileDefaultExtension), true});
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
    if (chosen)
        TakeChosenPath(*chosen);
}

// A path chosen in the chooser or dropped on FILE NAME replaces the field's whole text. One the
// field cannot hold exactly (see IsTakeablePath) counts as no choice and leaves it as it was.
bool CMapDlg::TakeChosenPath(const QString& path, bool take)
{
    QLineEdit* fileName = FieldById(field::kFileName);
    if (fileName == nullptr || !IsTakeablePath(path))
        return false;
    if (take)
        fileName->setText(path);
    return true;
}

bool CMapDlg::TakeDroppedPath(const QByteArray& path, bool take)
{
    const std::optional<QString> text = PathText(path);
    return text && TakeChosenPath(*text, take);
}

void CMapDlg::OnHelpKey()
{
    m_services.help.OnHelp();
}

void CMapDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        if ((event->modifiers() & kShiftCtrlAlt) == 0)
            OnHelpKey();
        event->accept();
        return;
    }
    // Alt+F4 closes like the close box, also where no window manager turns it into a close.
    if (event->key() == Qt::Key_F4 && (event->modifiers() & kShiftCtrlAlt) == Qt::AltModifier) {
        OnCancel();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CMapDlg::eventFilter(QObject* watched, QEvent* event)
{
    // On a push button the arrow keys walk the first group, wrapping around.
    if (event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (IsArrowKey(keyEvent->key()) && (keyEvent->modifiers() & kShiftCtrlAlt) == 0) {
            const bool backwards = keyEvent->key() == Qt::Key_Left || keyEvent->key() == Qt::Key_Up;
            MoveFocusInGroup(static_cast<QWidget*>(watched), backwards ? -1 : 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CMapDlg::MoveFocusInGroup(QWidget* from, int step)
{
    const auto count = static_cast<int>(m_group.size());
    int index = 0;
    while (index < count && m_group[static_cast<std::size_t>(index)] != from)
        ++index;
    if (index == count)
        return;
    const int next = (index + step + count) % count;
    // The tab reason makes a field select its whole text, as it does on Tab.
    m_group[static_cast<std::size_t>(next)]->setFocus(Qt::TabFocusReason);
}

void CMapDlg::paintEvent(QPaintEvent* event)
{
    if (!isMinimized()) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.eraseRect(rect());
    const int extent = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    const QSize iconSize(extent, extent);
    painter.drawPixmap(IconPosition(size(), iconSize), m_hIcon.pixmap(iconSize));
}

QLineEdit* CMapDlg::FieldById(int fieldId) const
{
    const std::optional<std::size_t> index = form::FieldIndex(fieldId);
    return index ? m_fields[*index] : nullptr;
}

// An exchange step on a field the form does not have is a fault of the exchange table: it stops
// the exchange, which reports an internal error, rather than reading or writing nothing.
QLineEdit& CMapDlg::ExchangedField(int fieldId) const
{
    QLineEdit* edit = FieldById(fieldId);
    if (edit == nullptr)
        throw std::out_of_range("no field with id " + std::to_string(fieldId));
    return *edit;
}

std::string CMapDlg::FieldText(int fieldId) const
{
    return ToLocal8(ExchangedField(fieldId).text());
}

void CMapDlg::SetFieldText(int fieldId, const std::string& text)
{
    ExchangedField(fieldId).setText(FromLocal8(text));
}

void CMapDlg::SetFieldEntryLimit(int fieldId, int maxBytes)
{
    if (const std::optional<std::size_t> index = form::FieldIndex(fieldId))
        m_fields[*index]->Limit()->SetMaxBytes(maxBytes);
}

// Where there is no such field the focus stays where it is: this runs as a failed step ends,
// and the step's own message has been shown.
void CMapDlg::FocusFieldSelectAll(int fieldId)
{
    if (QLineEdit* edit = FieldById(fieldId)) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
}

} // namespace tovel::ui
