#pragma once
// The form's text box: a QLineEdit that never holds a line break or a NUL, keeps its entry limit in
// whole characters, beeps and shows its tooltip when the limit turns text away, and moves the caret
// with Up and Down as with Left and Right. Its tooltip says what it accepts; a field that takes a
// dropped file hands the file's path on instead of its address.

#include <QLineEdit>

#include <functional>
#include <optional>

class QDropEvent;
class QMimeData;

namespace tovel::ui {

class ByteLimitValidator;

// The path of a drop that carries exactly one local file (text/uri-list), as the bytes its
// address spells ("drop%20me.txt" becomes "drop me.txt", "caf%E9.txt" the byte E9, which is not
// UTF-8); nothing for any other drop, nor for an address that may name something else than one
// absolute local path (see LocalPathOfAddress).
std::optional<QByteArray> DroppedLocalFile(const QMimeData& data);

class FieldEdit final : public QLineEdit
{
    Q_OBJECT
public:
    explicit FieldEdit(QWidget* parent = nullptr);

    // The field's rules for incoming text, including its entry limit; the field beeps and shows
    // its tooltip when the limit turns text away.
    ByteLimitValidator* Limit() const { return m_limit; }

    // The tooltip: what the field accepts, or, with wholeTextWhenCut, the field's whole text
    // while that is wider than the field shows; then lastLine on a line of its own.
    void SetToolTipTexts(const QString& accepts, const QString& lastLine, bool wholeTextWhenCut);

    // Whether the path of a local file dragged over the field would be taken; with take (the
    // file dropped), takes it.
    using DroppedFileTaker = std::function<bool(const QByteArray& path, bool take)>;

    // A dropped local file is never inserted as text: its path goes to taker instead, and one it
    // refuses is a refused drop, which the drag source hears of.
    void SetDroppedFileTaker(DroppedFileTaker taker) { m_takeDroppedFile = std::move(taker); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void UpdateToolTip();
    void OnLimitRefused();
    void ShowToolTipAtField();
    bool TextIsCut() const;
    bool TakeFileDrop(QDropEvent& event, bool dropped);

    ByteLimitValidator* m_limit;
    QString m_accepts;
    QString m_toolTipLastLine;
    bool m_wholeTextWhenCut = false;
    DroppedFileTaker m_takeDroppedFile;
    QMetaObject::Connection m_showWhenFocused;
};

} // namespace tovel::ui
