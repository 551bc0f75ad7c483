#pragma once
// The message routine: every message of the system goes through an IMessageRoutine, so the
// core decides what to say and the user-interface layer decides how to show it.

#include <string>
#include <string_view>

namespace tovel {

// Message-box types, with the values of the classic message-box flags so that the icon rule
// below reads the same as its description.
inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbOkCancel = 0x1;
inline constexpr unsigned kMbAbortRetryIgnore = 0x2;
inline constexpr unsigned kMbYesNoCancel = 0x3;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbRetryCancel = 0x5;
inline constexpr unsigned kMbButtonMask = 0xF;
inline constexpr unsigned kMbIconHand = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconExclamation = 0x30;
inline constexpr unsigned kMbIconAsterisk = 0x40;
inline constexpr unsigned kMbIconMask = 0xF0;

// Dialog and message-box results.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Shows one modal message and returns the id of the button pressed. Implementations apply
// the message-box convention (caption, owner, icon rule, help context).
class IMessageRoutine
{
public:
    virtual ~IMessageRoutine() = default;
    virtual int DoMessageBox(std::string_view text, unsigned type, unsigned helpId) = 0;
};

// Text form: shows text as given.
int AfxMessageBox(IMessageRoutine& routine, std::string_view text, unsigned type = kMbOk,
                  unsigned helpId = 0);

// Help id that stands for "use the string number as help id" in the string-number form.
inline constexpr unsigned kHelpIdFromString = static_cast<unsigned>(-1);

// String-number form: loads the text from the string table first.
int AfxMessageBoxById(IMessageRoutine& routine, unsigned stringId, unsigned type = kMbOk,
                      unsigned helpId = kHelpIdFromString);

// Replaces "%1" and "%2" in a message template by the argument texts.
std::string FillMessage(std::string_view messageTemplate, std::string_view arg1,
                        std::string_view arg2 = {});

// The icon rule: a type that carries no icon gets the exclamation icon when its buttons are
// OK, OK/Cancel, Yes/No/Cancel or Yes/No; every other type is shown as requested.
unsigned WithDefaultIcon(unsigned type);

// Help context while a box with helpId is open: 0x30000 + helpId, or the current one for 0.
inline constexpr unsigned kHelpContextBoxBase = 0x30000;
unsigned HelpContextWhileOpen(unsigned currentContext, unsigned helpId);

} // namespace tovel
