// The program's run with the form answered from the command line: a confirmed form hands the
// record to the same step the program runs, and each message is printed instead of shown.
// Run under an injected fault, it tells the exact text the user would read, which the real
// program's message box does not expose to anything outside it.
// Usage: tovel_write_probe FILE [WIDTH HEIGHT]; exit status as the program's.

#include "AppRun.h"
#include "MapSettings.h"
#include "MessageBox.h"
#include "platform/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

class PrintedMessages final : public tovel::IMessageRoutine
{
public:
    int DoMessageBox(std::string_view text, unsigned, unsigned) override
    {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return tovel::kIdOk;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s FILE [WIDTH HEIGHT]\n", argv[0]);
        return 64;
    }
    // As the program does at start: a file-size limit is then told, not fatal.
    tovel::platform::IgnoreSignalsOfFailedWrites();
    tovel::CMapSettings settings;
    settings.m_fileName = argv[1];
    if (argc == 4) {
        settings.m_width = std::atoi(argv[2]);
        settings.m_height = std::atoi(argv[3]);
    }
    PrintedMessages messages;
    return tovel::FinishRun(tovel::kIdOk, settings, messages);
}
