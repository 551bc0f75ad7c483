#pragma once
// What a help page costs the toolkit to lay out, estimated from its Markdown, and the most a
// page may cost before it is shown.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovel {

// What laying out a page costs the toolkit, estimated from its Markdown before the toolkit sees
// it. Its import re-reads a paragraph's whole text for every piece it adds to it (a line, an
// emphasis, a link, an escape, even a mark that ends up as plain text), and the whole page for
// every table row and every list item; its layout of a table takes long for every cell. None of
// that has a bound of its own: a page of 20 KB can take a minute. Nor has the layout of a word
// too long for a line, which is broken anywhere only after a search that grows with the word
// and its paragraph. The estimate errs on the high side, so that a page within the budget
// below is shown in well under a second.
struct PageCost
{
    std::size_t bytes = 0;           // the page's length
    std::size_t longestWord = 0;     // the longest run of bytes without a space or line end
    std::uint64_t pieceWork = 0;     // for every paragraph: its pieces times its length
    std::uint64_t structureWork = 0; // the lines that can be table rows or list items, times
                                     // the page's length
    std::uint64_t tableCells = 0;    // the cells its tables can have
};

PageCost EstimatePageCost(std::string_view markdown);

// The most a page from a help file may cost; the built-in pages use a small part of it.
inline constexpr PageCost kPageBudget{64 * 1024, 4096, 4'000'000, 6'000'000, 500};

bool FitsPageBudget(const PageCost& cost);

} // namespace tovel
