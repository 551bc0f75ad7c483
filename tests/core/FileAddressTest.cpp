// The address rule for a dropped file: which addresses give a local path, and as which bytes.
// Every other address is no file: reading it as one would write a file nobody chose (one in the
// working folder, two folders up through an escaped "/", or the name before a query).

#include "FileAddress.h"
#include "Printable.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace tovel {
namespace {

struct AddressCase
{
    std::string address;
    std::optional<std::string> path; // nothing: no local file
};

void PrintTo(const AddressCase& c, std::ostream* out)
{
    *out << test::Printable(c.address) << " -> "
         << (c.path ? test::Printable(*c.path) : std::string("no file"));
}

class FileAddressRule : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(FileAddressRule, GivesThePathOrNone)
{
    EXPECT_EQ(LocalPathOfAddress(GetParam().address), GetParam().path);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(LocalFiles, FileAddressRule, ::testing::Values(
    AddressCase{"file:///home/u/plan.txt", "/home/u/plan.txt"},
    AddressCase{"file://localhost/home/u/plan.txt", "/home/u/plan.txt"},
    AddressCase{"FILE://LocalHost/plan.txt", "/plan.txt"},
    AddressCase{"file:/home/u/plan.txt", "/home/u/plan.txt"},
    AddressCase{"file:///w/drop%20me.txt", "/w/drop me.txt"},
    AddressCase{"file:///w/caf%E9.txt", "/w/caf\xE9.txt"},
    AddressCase{"file:///w/caf%c3%a9.txt", "/w/caf\xC3\xA9.txt"},
    AddressCase{"file:///w/a%3Fb%23c.txt", "/w/a?b#c.txt"},
    AddressCase{"file:///w/a%0Ab.txt", "/w/a\nb.txt"},
    AddressCase{"file:///w/../x.txt", "/w/../x.txt"},
    AddressCase{"file:///w/maps/", "/w/maps/"}));

INSTANTIATE_TEST_SUITE_P(NoFile, FileAddressRule, ::testing::Values(
    AddressCase{"file:relative.txt", std::nullopt},
    AddressCase{"file:./relative.txt", std::nullopt},
    AddressCase{"file:", std::nullopt},
    AddressCase{"file://", std::nullopt},
    AddressCase{"file://localhost", std::nullopt},
    AddressCase{"file://server/maps/a.txt", std::nullopt},
    AddressCase{"file://localhost.invalid/a.txt", std::nullopt},
    AddressCase{"file://localhost:21/a.txt", std::nullopt},
    AddressCase{"file://u@localhost/a.txt", std::nullopt},
    AddressCase{"file:////server/share/a.txt", std::nullopt},
    AddressCase{"file:///w/%2F..%2F..%2Fvictim.txt", std::nullopt},
    AddressCase{"file:///w/a%2fb.txt", std::nullopt},
    AddressCase{"file:///w/x.txt%00.png", std::nullopt},
    AddressCase{std::string("file:///w/x.txt\0.png", 20), std::nullopt},
    AddressCase{"file:///w/x.txt?q=1#frag", std::nullopt},
    AddressCase{"file:///w/x.txt?", std::nullopt},
    AddressCase{"file:///w/x.txt#frag", std::nullopt},
    AddressCase{"file:///w/100%.txt", std::nullopt},
    AddressCase{"file:///w/x%4", std::nullopt},
    AddressCase{"file:///w/x%G0.txt", std::nullopt},
    AddressCase{"https://example.invalid/a.txt", std::nullopt},
    AddressCase{"/home/u/plan.txt", std::nullopt},
    AddressCase{"files:///a.txt", std::nullopt}));
// clang-format on

// A drag source's list: one address a line, CR LF or LF, "#" comment lines; exactly one address
// gives a path.
TEST(FileAddressList, OneAddressGivesItsPath)
{
    EXPECT_EQ(LocalPathOfUriList("file:///w/a.txt\r\n"), "/w/a.txt");
    EXPECT_EQ(LocalPathOfUriList("file:///w/a.txt"), "/w/a.txt");
    EXPECT_EQ(LocalPathOfUriList("# from a file manager\r\nfile:///w/a.txt\n"), "/w/a.txt");
    EXPECT_EQ(LocalPathOfUriList("file:///w/a.txt\r\nfile:///w/b.txt\r\n"), std::nullopt);
    EXPECT_EQ(LocalPathOfUriList("file:relative.txt\r\n"), std::nullopt);
    EXPECT_EQ(LocalPathOfUriList(""), std::nullopt);
    EXPECT_EQ(LocalPathOfUriList("\r\n# only a comment\r\n"), std::nullopt);
}

} // namespace
} // namespace tovel
