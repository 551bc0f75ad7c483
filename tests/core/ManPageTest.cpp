// The manual page's fields say what the field table says: each entry, in the form's order, opens
// with what the field accepts and the default the form opens with, in the words that the
// tooltip, the screen reader and the help pages' field table take from the same row. A range or
// a default changed in the table and not in the page fails here.

#include "FieldDescription.h"
#include "FormTemplate.h"
#include "MapSettings.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>

namespace tovel {
namespace {

// The page's section from its ".SH NAME" line up to the next section.
std::string Section(const std::string& page, const std::string& name)
{
    const std::string heading = ".SH " + name + "\n";
    const std::size_t start = page.find(heading);
    if (start == std::string::npos)
        return {};
    const std::size_t end = page.find("\n.SH ", start + heading.size());
    return page.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

// Text as the page's source writes it: letters beyond ASCII as roff's escapes for them, which
// render on every output device.
std::string AsRoff(std::string text)
{
    static const std::pair<std::string, std::string> kEscapes[] = {{"\xC3\xA9", "\\('e"}};
    for (const auto& [letter, escape] : kEscapes) {
        for (std::size_t at = text.find(letter); at != std::string::npos;
             at = text.find(letter, at + escape.size()))
            text.replace(at, letter.size(), escape);
    }
    return text;
}

// A field's entry as the page writes it: its label as the tag, then what it accepts as a
// sentence, then its default.
std::string ExpectedEntry(const form::FieldTemplate& field, const std::string& defaultText)
{
    std::string accepts = AsRoff(DescribeField(field));
    accepts[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(accepts[0])));
    return ".TP\n.B " + std::string(field.label) + "\n" + accepts +
           ".\nDefault: " + (defaultText.empty() ? "empty" : defaultText) + ".\n";
}

TEST(ManPage, StatesEveryFieldAsTheFieldTableDoesInTheFormsOrder)
{
    const std::string fields = Section(test::ReadWholeFile(TOVEL_MAN_PAGE), "FIELDS");
    ASSERT_FALSE(fields.empty()) << "tovel.1 has no FIELDS section";
    const CMapSettings defaults;
    std::size_t previous = 0;
    for (const form::FieldTemplate& field : form::kFields) {
        const std::string entry = ExpectedEntry(field, FieldTextFor(defaults, field.id));
        const std::size_t at = fields.find(entry);
        EXPECT_NE(at, std::string::npos) << "tovel.1 lacks the entry\n" << entry;
        if (at != std::string::npos) {
            EXPECT_GE(at, previous) << field.label << " is out of the form's order";
            previous = at;
        }
    }
}

} // namespace
} // namespace tovel
