#pragma once
// A message routine that shows nothing and remembers every message it was asked to show.

#include "MessageBox.h"
#include "Printable.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::test {

struct ShownMessage
{
    std::string text;
    unsigned type = 0;
    unsigned helpId = 0;

    friend bool operator==(const ShownMessage& a, const ShownMessage& b)
    {
        return a.text == b.text && a.type == b.type && a.helpId == b.helpId;
    }
};

inline void PrintTo(const ShownMessage& message, std::ostream* out)
{
    *out << "{" << Printable(message.text) << ", type 0x" << std::hex << message.type << ", help 0x"
         << message.helpId << std::dec << "}";
}

// Ordered record of what a fake form and a fake routine were asked to do, so a test can see
// that the message came before the focus and that nothing followed.
using CallLog = std::vector<std::string>;

class FakeMessageRoutine final : public IMessageRoutine
{
public:
    FakeMessageRoutine() = default;
    explicit FakeMessageRoutine(CallLog& log) : m_log(&log) {}

    int DoMessageBox(std::string_view text, unsigned type, unsigned helpId) override
    {
        shown.push_back({std::string(text), type, helpId});
        if (m_log != nullptr)
            m_log->push_back("message");
        return buttonToReturn;
    }

    std::vector<ShownMessage> shown;
    int buttonToReturn = kIdOk;

private:
    CallLog* m_log = nullptr;
};

} // namespace tovel::test
