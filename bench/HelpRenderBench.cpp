// Time from a help file's text to its page on screen, laid out to the end and drawn, for the
// shapes of page that cost the toolkit's Markdown import and layout the most. Each shape is
// timed twice: at the largest size the page budget lets through (the page is shown), and at the
// largest help file that is read at all, 1 MiB (the page is refused, the built-in one shown).
// "everything at once" fills every part of the budget in one page. "tab/" times Tab from the
// page's last line, where reading with the arrow keys left the cursor, to the link on it: every
// link before that line is passed over on the way. Run under Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise:
//   build/test/bench/tovel_help_bench --benchmark_filter=fits
//   TOVEL_HELP_BENCH_FILES=/tmp/pages build/test/bench/tovel_help_bench   # keeps the files

#include "AppRun.h"
#include "HelpPageCost.h"
#include "HelpPages.h"
#include "HelpViewer.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBrowser>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using tovel::kFormHelpTopic;
using tovel::platform::SmallFileResult;
using tovel::platform::SmallFileStatus;

const std::string kTopicLine = "<!-- topic 0x20066 -->\n";

std::string Repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

std::string WideTable(std::size_t rows, std::string_view row)
{
    return "|" + Repeated(" a |", 100) + "\n|" + Repeated("---|", 100) + "\n" +
           Repeated(row, rows) + "\n";
}

struct Shape
{
    const char* name;
    std::function<std::string(std::size_t n)> page; // the page's text for size n
};

const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = {
        {"field tables", [](std::size_t n) { return Repeated("<!-- fields -->\n", n); }},
        {"many small tables", [](std::size_t n) { return Repeated("| a |\n|---|\n\n", n); }},
        {"table rows",
         [](std::size_t n) { return "| a | b |\n|---|---|\n" + Repeated("| x | y |\n", n); }},
        {"empty cells", [](std::size_t n) { return WideTable(n, Repeated("|", 101) + "\n"); }},
        {"rows without bars", [](std::size_t n) { return WideTable(n, "x\n"); }},
        {"emphases in a paragraph", [](std::size_t n) { return Repeated("*a* ", n) + "\n"; }},
        {"backticks in a paragraph", [](std::size_t n) { return Repeated("`a ", n) + "\n"; }},
        {"lines in a paragraph", [](std::size_t n) { return Repeated("word word\n", n); }},
        {"CR line ends", [](std::size_t n) { return Repeated("word\r", n) + "\n"; }},
        {"links in a paragraph",
         [](std::size_t n) { return Repeated("[a](topic:0x3F112) ", n) + "\n"; }},
        {"links in a list", [](std::size_t n) { return Repeated("- [a](topic:0x3F112)\n", n); }},
        {"entities in a paragraph", [](std::size_t n) { return Repeated("&amp;", n) + "\n"; }},
        {"NULs in a paragraph", [](std::size_t n) { return Repeated(std::string("a\0", 2), n); }},
        {"images in a paragraph", [](std::size_t n) { return Repeated("![a](x.png) ", n); }},
        {"HTML in a paragraph", [](std::size_t n) { return Repeated("<br>", n) + "\n"; }},
        {"tight list", [](std::size_t n) { return Repeated("- x\n", n); }},
        {"loose list", [](std::size_t n) { return Repeated("- x\n\n", n); }},
        {"numbered loose list", [](std::size_t n) { return Repeated("1. x\n\n", n); }},
        {"nested lists",
         [](std::size_t n) {
             std::string text;
             for (std::size_t i = 0; i < n; ++i)
                 text += std::string(2 * i, ' ') + "- x\n";
             return text;
         }},
        {"nested quotes", [](std::size_t n) { return std::string(n, '>') + " x\n"; }},
        {"list markers on a line", [](std::size_t n) { return Repeated("- ", n) + "x\n"; }},
        {"quote and list markers on a line",
         [](std::size_t n) { return Repeated("> 1. ", n) + "x\n"; }},
        {"paragraphs", [](std::size_t n) { return Repeated("word word word\n\n", n); }},
        {"headings", [](std::size_t n) { return Repeated("# x\n", n); }},
        {"code lines", [](std::size_t n) { return "```\n" + Repeated("x\n", n) + "```\n"; }},
        {"one long line", [](std::size_t n) { return Repeated("word ", n) + "\n"; }},
        {"one long word", [](std::size_t n) { return std::string(n, 'a') + "\n"; }},
        // Scripts whose shaping and line breaking cost more than Latin letters, in words as long
        // as the budget lets through.
        {"Arabic in a paragraph",
         [](std::size_t n) { return Repeated(Repeated("\u0643\u062A\u0628", 680) + " ", n); }},
        {"Thai in a paragraph",
         [](std::size_t n) {
             return Repeated(Repeated("\u0E20\u0E32\u0E29\u0E32", 340) + " ", n);
         }},
        {"combining marks in a paragraph",
         [](std::size_t n) { return Repeated(Repeated("a\u0301\u0323\u0308", 580) + " ", n); }},
        {"long words in a paragraph",
         [](std::size_t n) {
             return Repeated(std::string(tovel::kPageBudget.longestWord, 'a') + " ", n) + "\n";
         }},
    };
    return shapes;
}

bool Fits(const std::string& helpText)
{
    const std::optional<std::string> page =
        tovel::FindHelpPage(helpText, kFormHelpTopic, tovel::kPageBudget.bytes);
    return page && tovel::FitsPageBudget(tovel::EstimatePageCost(*page));
}

// The largest n for which accepted(n) holds, accepted(1) holding.
std::size_t Largest(const std::function<bool(std::size_t)>& accepted)
{
    std::size_t low = 1;
    std::size_t high = 2;
    while (accepted(high) && high < (std::size_t{1} << 24))
        low = high, high *= 2;
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        (accepted(middle) ? low : high) = middle;
    }
    return low;
}

// One shape's help file, at the largest size within the budget or within the file limit.
std::string HelpFile(const Shape& shape, bool withinBudget)
{
    const auto file = [&shape](std::size_t n) { return kTopicLine + shape.page(n); };
    const std::size_t n = Largest([&](std::size_t size) {
        const std::string text = file(size);
        return withinBudget ? Fits(text) : text.size() <= tovel::kMaxHelpFileBytes;
    });
    return file(n);
}

// The costliest shape of each part of the budget in turn, each as large as still lets the whole
// page within the budget: table cells; the page's length in long words, leaving room for the
// rest; pieces in a paragraph; list items, whose cost grows with the page's length.
std::string EverythingAtOnce()
{
    const std::pair<std::string_view, std::size_t> steps[] = {
        {"empty cells", 0},
        {"long words in a paragraph", 8 * 1024}, // bytes left for the steps after it
        {"emphases in a paragraph", 0},
        {"loose list", 0},
    };
    std::string text = kTopicLine;
    for (const auto& [name, leave] : steps) {
        const Shape& shape =
            *std::find_if(Shapes().begin(), Shapes().end(),
                          [name = name](const Shape& s) { return s.name == name; });
        const auto fits = [&, leave = leave](std::size_t n) {
            const std::string longer = text + shape.page(n);
            return Fits(longer) && longer.size() + leave <= tovel::kPageBudget.bytes;
        };
        if (fits(1))
            text += shape.page(Largest(fits)) + "\n";
    }
    return text;
}

// Shows the help file's form page in window, laid out and drawn; returns its text.
QTextBrowser* ShowPage(tovel::ui::HelpWindow& window, const std::string& helpText,
                       const std::string& builtInPages)
{
    window.ShowTopic("/bench/tovel.HLP", SmallFileResult{SmallFileStatus::Read, helpText, {}, {}},
                     builtInPages, kFormHelpTopic);
    QCoreApplication::processEvents();
    window.grab();
    return window.findChild<QTextBrowser*>(QStringLiteral("helpText"));
}

void ShowAndScrollToTheEnd(benchmark::State& state, const std::string& helpText)
{
    const std::string builtInPages = tovel::ui::BuiltInHelpPages();
    bool fromTheFile = false;
    for (auto _ : state) {
        tovel::ui::HelpWindow window(nullptr);
        QTextBrowser* text = ShowPage(window, helpText, builtInPages);
        text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        window.grab();
        fromTheFile = window.Note().startsWith(QLatin1String("Help from"));
    }
    state.counters["file bytes"] = static_cast<double>(helpText.size());
    state.counters["shown"] = fromTheFile ? 1 : 0;
}

void TabFromTheLastLine(benchmark::State& state, const std::string& helpText)
{
    tovel::ui::HelpWindow window(nullptr);
    QTextBrowser* text = ShowPage(window, helpText, tovel::ui::BuiltInHelpPages());
    bool reached = false;
    for (auto _ : state) {
        state.PauseTiming();
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        text->moveCursor(QTextCursor::StartOfLine);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        state.ResumeTiming();
        QApplication::sendEvent(text, &tab);
        window.grab();
        reached = text->hasFocus() && text->textCursor().hasSelection();
    }
    state.counters["reached a link"] = reached ? 1 : 0;
    state.counters["links"] = static_cast<double>(text->toPlainText().count(QLatin1Char('a')));
}

// With TOVEL_HELP_BENCH_FILES naming a folder, each help file timed is also written there, for
// a run of the real program on it.
void KeepFile(const std::string& name, const std::string& helpText)
{
    const QString folder = qEnvironmentVariable("TOVEL_HELP_BENCH_FILES");
    if (folder.isEmpty())
        return;
    QFile file(folder + QLatin1Char('/') + QString::fromStdString(name).replace('/', '-') +
               QStringLiteral(".HLP"));
    if (file.open(QIODevice::WriteOnly))
        file.write(helpText.data(), static_cast<qint64>(helpText.size()));
}

void Register(const std::string& name, std::function<std::string()> makeFile)
{
    benchmark::RegisterBenchmark(name.c_str(),
                                 [name, makeFile = std::move(makeFile)](benchmark::State& state) {
                                     const std::string helpText = makeFile();
                                     KeepFile(name, helpText);
                                     ShowAndScrollToTheEnd(state, helpText);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    for (const Shape& shape : Shapes()) {
        Register(std::string("fits/") + shape.name, [&shape] { return HelpFile(shape, true); });
        Register(std::string("1MiB/") + shape.name, [&shape] { return HelpFile(shape, false); });
    }
    Register("fits/everything at once", EverythingAtOnce);
    for (const char* name : {"links in a paragraph", "links in a list"}) {
        const Shape& shape = *std::find_if(Shapes().begin(), Shapes().end(),
                                           [name](const Shape& s) { return s.name == name; });
        benchmark::RegisterBenchmark(
            (std::string("tab/") + name).c_str(),
            [&shape](benchmark::State& state) { TabFromTheLastLine(state, HelpFile(shape, true)); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
