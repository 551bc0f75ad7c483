#pragma once
// The form's text box: a QLineEdit that never holds a line break or a NUL, keeps its entry limit in
// whole characters, beeps and shows its tooltip when the limit turns text away, and moves the caret
// with Up and Down as with Left and Right. Its tooltip says what it accepts; a field that takes a
// dropped file hands the file's path on instead of its address.

#include <QLineEdit>

#include <optional>

class QDropEvent;
class QMimeData;

namespace tovel::ui {

class ByteLimitValidator;

// The path of a drop that carries exactly one local file (text/uri-list), as the bytes its
// address spells ("drop%20me.txt" becomes "drop me.txt", "caf%E9.txt" the byte E9, which is not
// UTF-8); nothing for any other drop.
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

    // A dropped local file is never inserted as text: its path goes to fileDropped instead.
    void SetTakesDroppedFile(bool takes) { m_takesDroppedFile = takes; }

signals:
    // A local file was dropped on a field that takes dropped files; its path, as bytes.
    void fileDropped(const QByteArray& path);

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
    bool m_takesDroppedFile = false;
    QMetaObject::Connection m_showWhenFocused;
};

} // namespace tovel::ui
