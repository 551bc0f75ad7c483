// Fuzz target: the integer text rule against the reference model. The whole input is one
// field's text.

#include "FuzzCheck.h"
#include "IntegerText.h"
#include "Printable.h"
#include "ReferenceRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Every input ends in 0; a disagreement aborts inside fuzz::Disagree instead of returning, so
// libFuzzer keeps the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tovel;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> actual = ParseIntegerText(text);
    const reference::IntegerVerdict expected = reference::IntegerText(text);

    // Acceptance is compared first, so the value check below only runs once both sides accepted
    // the text.
    if (actual.has_value() != expected.accepted)
        fuzz::Disagree(test::Printable(text) +
                       (expected.accepted
                            ? " should be accepted as " + std::to_string(expected.value)
                            : " should be rejected") +
                       (actual ? ", got " + std::to_string(*actual) : ", got rejected"));
    if (!actual)
        return 0;
    if (*actual != expected.value)
        fuzz::Disagree(test::Printable(text) + " should give " + std::to_string(expected.value) +
                       ", got " + std::to_string(*actual));

    // What the loading exchange writes back must read as the same number, and look like "%d".
    const std::string formatted = FormatInteger(*actual);
    // Sixteen bytes hold the longest "%d" result, "-2147483648", with its NUL.
    char plain[16];
    std::snprintf(plain, sizeof plain, "%d", static_cast<int>(*actual));
    if (formatted != plain)
        fuzz::Disagree(std::to_string(*actual) + " formats as " + test::Printable(formatted));
    // The formatted text is reread by the model, not by ParseIntegerText, so a shared mistake in
    // parsing and formatting cannot hide itself.
    const reference::IntegerVerdict reread = reference::IntegerText(formatted);
    if (!reread.accepted || reread.value != *actual)
        fuzz::Disagree(test::Printable(formatted) + " does not read back as " +
                       std::to_string(*actual));
    return 0;
}
