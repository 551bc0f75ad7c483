/*
 * Builds the map dialog from the form template: each template control becomes a line edit with a
 * byte-limit validator, a push button or a label, and is placed in dialog units scaled to the
 * form's font. Fields are kept by id in m_fields and m_limits, at the positions kFieldIds gives
 * them. DoModal loads m_settings into the fields through UpdateData(false), centres the window,
 * selects the file name and runs the event loop. OK reads and validates the fields before ending
 * with kIdOk, Browse asks the chooser service for a save path, and F1, Alt+F4 and the arrow keys
 * on buttons are handled here rather than left to the window manager.
 */
#include "MapDlg.h"

#include "ByteLimitValidator.h"
#include "FileTypeFilter.h"
#include "FormGeometry.h"
#include "FormTemplate.h"
#include "LocalText.h"
#include "ProgramIcon.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace tovel::ui {
namespace {

// The template's font where the system has it; elsewhere the system's own user-interface font
// at its own size, as on systems whose default font replaces the template's.
QFont FormFont()
{
    // The family name comes through the local 8-bit conversion, and it is used only when the font
    // database lists exactly that name.
    const QString family = FromLocal8(form::kFontFamily);
    if (QFontDatabase::families().contains(family))
        return QFont(family, form::kFontPointSize);
    return QApplication::font("QDialog");
}

// The order here fixes each field's slot in m_fields and m_limits; FieldIndex returns
// kFieldIds.size(), 9, for an id not listed, which FieldById turns into nullptr.
constexpr std::array<int, 9> kFieldIds = {field::kFileName, field::kName,  field::kDesign,
                                          field::kLevel,    field::kLimit, field::kWidth,
                                          field::kHeight,   field::kSize,  field::kType};

std::size_t FieldIndex(int fieldId)
{
    for (std::size_t i = 0; i < kFieldIds.size(); ++i) {
        if (kFieldIds[i] == fieldId)
            return i;
    }
    return kFieldIds.size();
}

bool IsArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

// Only these three modifiers are tested, so a key held with any other modifier still counts as
// pressed alone.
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
    const DialogBaseUnits base = BaseUnitsOf(font());

    // Counts the non-label controls in template order; they fill m_group until it is full, and any
    // later ones stay out of the arrow-key group.
    std::size_t groupIndex = 0;
    for (const form::ControlTemplate& control : form::kControls) {
        QWidget* widget = nullptr;
        switch (control.kind) {
        case form::ControlKind::Field: {
            auto* edit = new QLineEdit(this);
            auto* limit = new ByteLimitValidator(edit);
            edit->setValidator(limit);
            // The validator is told of every change of text, including changes made by setText,
            // not only of typing.
            connect(edit, &QLineEdit::textChanged, limit, &ByteLimitValidator::SetCurrentText);
            const std::size_t index = FieldIndex(control.id);
            m_fields[index] = edit;
            m_limits[index] = limit;
            widget = edit;
            break;
        }
        case form::ControlKind::PushButton:
        case form::ControlKind::DefaultPushButton: {
            auto* button = new QPushButton(FromLocal8(control.text), this);
            // Auto-default lets a focused button take Enter; only the template's DefaultPushButton
            // is the dialog's default.
            button->setAutoDefault(true);
            button->setDefault(control.kind == form::ControlKind::DefaultPushButton);
            // Routes the button's key presses through eventFilter for arrow-key movement.
            button->installEventFilter(this);
            widget = button;
            // Any push button that is neither Browse nor OK is taken as the Cancel button, so the
            // last such one in the template wins.
            if (control.id == field::kBrowse)
                m_browseButton = button;
            else if (control.id == kIdOk)
                m_okButton = button;
            else
                m_cancelButton = button;
            break;
        }
        case form::ControlKind::Label: {
            auto* label = new QLabel(FromLocal8(control.text), this);
            // A vertically centred label is a single line; any other is top-aligned and wraps
            // within its rectangle.
            label->setAlignment(control.centredVertically ? Qt::AlignLeft | Qt::AlignVCenter
                                                          : Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(!control.centredVertically);
            widget = label;
            break;
        }
        }
        widget->setObjectName(FromLocal8(control.objectName));
        // Dialog units are converted with the base units of the font set above, so the layout
        // grows with the font.
        widget->setGeometry(
            DialogUnitsToPixels(QRect(control.x, control.y, control.width, control.height), base));
        if (control.kind != form::ControlKind::Label && groupIndex < m_group.size())
            m_group[groupIndex++] = widget;
    }
    // Tab follows the same template order as the arrow keys.
    for (std::size_t i = 1; i < m_group.size(); ++i)
        setTabOrder(m_group[i - 1], m_group[i]);
    for (const auto& [fieldId, label] : form::kFieldLabels)
        FieldById(fieldId)->setAccessibleName(FromLocal8(label));

    // The client area is the template's size in the same units, and the user cannot resize it.
    setFixedSize(
        DialogUnitsToPixels(QRect(0, 0, form::kClientWidth, form::kClientHeight), base).size());

    connect(m_okButton, &QPushButton::clicked, this, &CMapDlg::OnOK);
    connect(m_cancelButton, &QPushButton::clicked, this, &CMapDlg::OnCancel);
    connect(m_browseButton, &QPushButton::clicked, this, &CMapDlg::OnBrowse);
}

CMapDlg::~CMapDlg() = default;

int CMapDlg::DoModal()
{
    // Returns -1 without showing the window when the settings cannot be put into the fields.
    if (!OnInitDialog())
        return -1;
    PlaceCentred();
    QLineEdit* first = FieldById(field::kFileName);
    first->setFocus(Qt::OtherFocusReason);
    first->selectAll();
    return exec();
}

bool CMapDlg::OnInitDialog()
{
    if (!UpdateData(false))
        return false;
    setWindowIcon(m_hIcon);
    return true;
}

bool CMapDlg::UpdateData(bool saveAndValidate)
{
    // The messages service reports problems; false copies m_settings into the fields, true reads
    // the fields back and validates them.
    return tovel::UpdateData(*this, m_services.messages, saveAndValidate,
                             [this](CDataExchange& dx) { DoDataExchange(dx); });
}

void CMapDlg::DoDataExchange(CDataExchange& dx)
{
    ExchangeMapSettings(dx, m_settings);
}

void CMapDlg::OnOK()
{
    // A failed validation leaves the dialog open.
    if (UpdateData(true))
        EndDialog(kIdOk);
}

void CMapDlg::OnCancel()
{
    EndDialog(kIdCancel);
}

void CMapDlg::OnBrowse()
{
    // Held by QPointer because the focused widget may be destroyed while the chooser runs; the
    // dialog is re-enabled only if this call disabled it.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    const bool disable = isEnabled();
    if (disable)
        setEnabled(false);
    const std::optional<QString> chosen = m_services.chooser.ChooseSaveFile(
        this, {FromLocal8(kMapFileFilter), FromLocal8(kMapFileDefaultExtension), true});
    if (disable)
        setEnabled(true);
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
    // A path the chooser could not hand back whole counts as no choice.
    if (chosen && !chosen->isEmpty() &&
        static_cast<std::size_t>(Local8Length(*chosen)) <= kMaxChosenPathLength)
        FieldById(field::kFileName)->setText(*chosen);
}

void CMapDlg::OnHelpKey()
{
    m_services.help.OnHelp();
}

void CMapDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        // F1 with Shift, Ctrl or Alt is swallowed without opening help.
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
            // Left and Up move backwards, Right and Down forwards.
            const bool backwards = keyEvent->key() == Qt::Key_Left || keyEvent->key() == Qt::Key_Up;
            MoveFocusInGroup(static_cast<QWidget*>(watched), backwards ? -1 : 1);
            // Returning true keeps the key from reaching the button itself.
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
    // A widget outside the group leaves focus where it is.
    if (index == count)
        return;
    // Adding count keeps the sum non-negative: with four widgets, index 0 and step -1 give (0 - 1
    // + 4) % 4 = 3, the last; index 3 and step 1 give 0.
    const int next = (index + step + count) % count;
    // The tab reason makes a field select its whole text, as it does on Tab.
    m_group[static_cast<std::size_t>(next)]->setFocus(Qt::TabFocusReason);
}

void CMapDlg::paintEvent(QPaintEvent* event)
{
    // Minimised, the window shows only the program icon, at the large-icon size, on an erased
    // background.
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

void CMapDlg::PlaceCentred()
{
    // With no screen at all, the window keeps its position.
    const QScreen* target = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (target == nullptr)
        return;
    // Remembers the outer size used, so showEvent can tell whether the frame changed it.
    m_placedOuterSize = frameGeometry().size();
    move(CentredPosition(target->availableGeometry(), m_placedOuterSize));
}

void CMapDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The frame is known only once the window is shown (a window manager reports it after
    // mapping), so the placement before showing used the bare client size; centre again on the
    // outer size if the frame changed it.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && frameGeometry().size() != m_placedOuterSize)
            PlaceCentred();
    });
}

QLineEdit* CMapDlg::FieldById(int fieldId) const
{
    const std::size_t index = FieldIndex(fieldId);
    return index < m_fields.size() ? m_fields[index] : nullptr;
}

std::string CMapDlg::FieldText(int fieldId) const
{
    // Text passes through the local 8-bit conversion in both directions, in this getter and in
    // SetFieldText.
    return ToLocal8(FieldById(fieldId)->text());
}

void CMapDlg::SetFieldText(int fieldId, const std::string& text)
{
    FieldById(fieldId)->setText(FromLocal8(text));
}

void CMapDlg::SetFieldEntryLimit(int fieldId, int maxBytes)
{
    m_limits[FieldIndex(fieldId)]->SetMaxBytes(maxBytes);
}

void CMapDlg::FocusFieldSelectAll(int fieldId)
{
    QLineEdit* edit = FieldById(fieldId);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

} // namespace tovel::ui
