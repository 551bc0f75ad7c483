/*
 * Each box goes through the caller's IMessageRoutine. The ById form first loads its text from the
 * string table. The other helpers are pure: template filling, the default icon, and the help
 * context while a box is open.
 */
#include "MessageBox.h"

#include "MessageStrings.h"

namespace tovel {

int AfxMessageBox(IMessageRoutine& routine, std::string_view text, unsigned type, unsigned helpId)
{
    return routine.DoMessageBox(text, type, helpId);
}

int AfxMessageBoxById(IMessageRoutine& routine, unsigned stringId, unsigned type, unsigned helpId)
{
    // With the default help id, a box for string 42 gets help id 42.
    if (helpId == kHelpIdFromString)
        helpId = stringId;
    return routine.DoMessageBox(strings::LoadString(stringId), type, helpId);
}

std::string FillMessage(std::string_view messageTemplate, std::string_view arg1,
                        std::string_view arg2)
{
    std::string out;
    out.reserve(messageTemplate.size() + arg1.size() + arg2.size());
    for (std::size_t i = 0; i < messageTemplate.size(); ++i) {
        const char c = messageTemplate[i];
        // A "%" before any other character, or at the very end, is copied as is, so "%1 of %3"
        // with arg1 "a" gives "a of %3". Inserted text is never rescanned.
        if (c == '%' && i + 1 < messageTemplate.size()) {
            const char n = messageTemplate[i + 1];
            if (n == '1' || n == '2') {
                out += n == '1' ? arg1 : arg2;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

unsigned WithDefaultIcon(unsigned type)
{
    // Any icon bit already set wins, whatever the buttons.
    if ((type & kMbIconMask) != 0)
        return type;
    switch (type & kMbButtonMask) {
    case kMbOk:
    case kMbOkCancel:
    case kMbYesNoCancel:
    case kMbYesNo:
        return type | kMbIconExclamation;
    default:
        return type;
    }
}

unsigned HelpContextWhileOpen(unsigned currentContext, unsigned helpId)
{
    // For example, help id 5 gives 0x30005.
    return helpId != 0 ? kHelpContextBoxBase + helpId : currentContext;
}

} // namespace tovel
