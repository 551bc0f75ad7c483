#pragma once
// What the form needs from the application around it, as small interfaces so that tests can
// answer in place of the real help viewer, file chooser and message boxes.

#include "FileTypeFilter.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tovel::ui {

// Receives the help command that F1 issues in the form.
class IHelpCommand
{
public:
    virtual ~IHelpCommand() = default;
    virtual void OnHelp() = 0;
};

// Starts a help viewer on a help file at a numbered topic; false when it cannot be started.
// The help file's path is the system's bytes, never decoded; empty when there is none.
class IHelpViewer
{
public:
    virtual ~IHelpViewer() = default;
    virtual bool ShowTopic(QWidget* owner, const std::string& helpFile, unsigned topic) = 0;
};

// Shows one modal message box with the given caption, text and message-box type (buttons and
// icon already decided) and returns the id of the button pressed. F1 in the box issues help.
class IMessageBoxPresenter
{
public:
    virtual ~IMessageBoxPresenter() = default;
    virtual int Show(QWidget* owner, const QString& caption, const QString& text, unsigned type,
                     IHelpCommand& help) = 0;
};

// One save-file chooser request.
struct SaveFileRequest
{
    std::vector<FileType> types; // in the order the chooser lists them
    QString defaultExtension;    // added to a name typed without one
    bool confirmOverwrite = true;
};

// Runs a modal save-file chooser; the chosen full path, or nothing when cancelled or failed.
class IFileChooser
{
public:
    virtual ~IFileChooser() = default;
    virtual std::optional<QString> ChooseSaveFile(QWidget* owner,
                                                  const SaveFileRequest& request) = 0;
};

} // namespace tovel::ui
