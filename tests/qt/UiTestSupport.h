#pragma once
// Shared by the form's tests: fakes that answer in place of the seams, the form with those
// fakes around it, and a way to act from inside a modal window's own event loop with real key
// events.

#include "FakeMessageRoutine.h"
#include "MapDlg.h"
#include "MessageBox.h"
#include "QtFileChooser.h"
#include "Seams.h"

#include <QApplication>
#include <QByteArrayList>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace tovel::test {

class CountingHelpCommand final : public ui::IHelpCommand
{
public:
    void OnHelp() override { ++calls; }

    int calls = 0;
};

// Answers every request with a scripted path, or with nothing as a cancelled chooser does, and
// remembers each request together with the state of its owner while the chooser ran.
class ScriptedFileChooser final : public ui::IFileChooser
{
public:
    struct Call
    {
        QPointer<QWidget> owner;
        ui::SaveFileRequest request;
        bool ownerEnabled = false;
    };

    std::optional<QString> ChooseSaveFile(QWidget* owner,
                                          const ui::SaveFileRequest& request) override
    {
        calls.push_back({owner, request, owner != nullptr && owner->window()->isEnabled()});
        return answer;
    }

    std::optional<QString> answer;
    std::vector<Call> calls;
};

// The form with fakes for everything around it.
struct FormWithFakes
{
    FakeMessageRoutine messages;
    CountingHelpCommand help;
    ScriptedFileChooser chooser;
    ui::CMapDlg form{{messages, help, chooser}};
};

// The form with Qt's own file chooser behind "Brows...".
struct FormWithRealChooser
{
    FakeMessageRoutine messages;
    CountingHelpCommand help;
    ui::QtFileChooser chooser;
    ui::CMapDlg form{{messages, help, chooser}};
};

// The result a modal window is closed with when the code driving it left it open, so that a
// test can tell that apart from every result the window gives by itself.
inline constexpr int kLeftOpen = 77;

// The first visible top-level widget with the given object name.
inline QWidget* VisibleWindowNamed(const QString& objectName)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && window->objectName() == objectName)
            return window;
    }
    return nullptr;
}

// Runs an action from inside a modal window's own event loop: polls until `find` returns a
// window, activates it and waits until it has the keyboard focus (the offscreen platform
// activates windows late, or not at all) or, where no window ever gets the focus (a compositor
// without a seat), until it is on screen; runs the action once, and closes the window with
// kLeftOpen if the action left it open, so that a failed check never leaves the loop hanging.
// Polling stops when the object goes out of scope.
class WhenShown final
{
public:
    using Finder = std::function<QWidget*()>;
    using Action = std::function<void(QWidget&)>;
    enum class Ready
    {
        Focused,
        Exposed,
    };

    WhenShown(Finder find, Action action, Ready ready = Ready::Focused)
        : m_find(std::move(find)), m_action(std::move(action)), m_ready(ready)
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start();
    }
    WhenShown(const QString& objectName, Action action, Ready ready = Ready::Focused)
        : WhenShown([objectName] { return VisibleWindowNamed(objectName); }, std::move(action),
                    ready)
    {
    }
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;

    bool Ran() const { return m_ran; }

private:
    void Poll()
    {
        QWidget* window = m_find();
        if (window == nullptr)
            return;
        m_poll.stop();
        m_ran = true;
        const QPointer<QWidget> guard(window);
        window->activateWindow();
        // Not qWaitForWindowActive: a window counts as active there while its transient parent
        // has the focus, and keys would still go to the parent.
        const bool ready = QTest::qWaitFor([this, &guard] {
            if (!guard || guard->windowHandle() == nullptr)
                return false;
            return m_ready == Ready::Exposed
                       ? guard->windowHandle()->isExposed()
                       : QGuiApplication::focusWindow() == guard->windowHandle();
        });
        if (ready)
            m_action(*window);
        else
            QTest::qFail(m_ready == Ready::Exposed ? "the window never came on screen"
                                                   : "the window was never activated",
                         __FILE__, __LINE__);
        if (guard && guard->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
                dialog->done(kLeftOpen);
        }
    }

    Finder m_find;
    Action m_action;
    Ready m_ready;
    QTimer m_poll;
    bool m_ran = false;
};

// Shows the form modally and runs script from inside its event loop; returns DoModal's result.
inline int RunForm(ui::CMapDlg& form, const std::function<void(ui::CMapDlg&)>& script)
{
    const WhenShown driver(QStringLiteral("mapDialog"), [&](QWidget&) { script(form); });
    return form.DoModal();
}

// Keys go to whatever has the keyboard focus, through the window system's path, as a user's
// keys would.
// Activation arrives as a queued window-system event, so a window closed a moment ago may still
// be handing the focus back.
inline bool SomeWindowHasFocus()
{
    if (QTest::qWaitFor([] { return QGuiApplication::focusWindow() != nullptr; }, 2000))
        return true;
    QTest::qFail("no window has the keyboard focus", __FILE__, __LINE__);
    return false;
}

inline void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (SomeWindowHasFocus())
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

// Types text one character at a time; a surrogate pair is one keystroke.
inline void Type(const QString& text)
{
    for (qsizetype i = 0; i < text.size() && SomeWindowHasFocus();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        const char16_t unit = character[0].unicode();
        const Qt::Key key = character.size() == 1 && unit > 0 && unit < 0x80
                                ? QTest::asciiToKey(static_cast<char>(unit))
                                : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, static_cast<QWidget*>(nullptr), key, character,
                            Qt::NoModifier);
        i += length;
    }
}

inline QLineEdit* Field(QWidget& form, const char* objectName)
{
    return form.findChild<QLineEdit*>(QLatin1String(objectName));
}

inline QString FocusName()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QStringLiteral("<no focus>");
}

// Puts the focus into a field and types its new text over the whole old one.
inline void TypeInto(QLineEdit* field, const QString& text)
{
    field->setFocus(Qt::MouseFocusReason);
    Press(Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        Press(Qt::Key_Delete);
    else
        Type(text);
}

// While a modal window is open over it, the form looks as always (nothing greyed out) but takes
// no input: Escape sent to its window through the window system, which would close it, is held
// back.
inline bool BlockedButNotGreyed(QWidget& form)
{
    if (!form.isEnabled() || form.windowHandle() == nullptr)
        return false;
    QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
    return form.isVisible();
}

inline bool WholeTextSelected(const QLineEdit* field)
{
    return field->selectedText() == field->text() &&
           (field->text().isEmpty() || field->selectionStart() == 0);
}

// A temporary folder with entries made by their bytes, names that are not UTF-8 among them (no
// QString names such a file, and QTemporaryDir, which lists the folder through Qt, would leave
// one behind). A name that ends in "/" is a folder.
class ByteNamedFolder final
{
public:
    explicit ByteNamedFolder(const QByteArrayList& names)
    {
        for (const QByteArray& name : names) {
            const QByteArray path = m_bytes + '/' + name;
            std::FILE* file = name.endsWith('/') ? nullptr : std::fopen(path.constData(), "w");
            if (file != nullptr)
                std::fclose(file);
            m_made = m_made && (file != nullptr || ::mkdir(path.constData(), 0700) == 0);
        }
    }
    ~ByteNamedFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_bytes.toStdString(), ignored);
    }
    ByteNamedFolder(const ByteNamedFolder&) = delete;
    ByteNamedFolder& operator=(const ByteNamedFolder&) = delete;

    bool Made() const { return m_made; }
    // The folder's canonical path, as the chooser reports it.
    const QString& Path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path = QDir(m_folder.path()).canonicalPath();
    QByteArray m_bytes = QFile::encodeName(m_path);
    bool m_made = m_folder.isValid();
};

} // namespace tovel::test
