#include "DialogTemplate.h"

#include "FormTemplate.h"
#include "WinText.h"

#include <cstring>
#include <string>

#include <windows.h>

namespace tovel::win32 {
namespace {

// The classes a template names by their atoms.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;

class TemplateWriter final
{
public:
    void Word(WORD value) { Append(&value, sizeof value); }
    void Dword(DWORD value) { Append(&value, sizeof value); }
    void Text(std::string_view utf8)
    {
        const std::wstring wide = ToWide(utf8);
        Append(wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    }
    void AlignToDword()
    {
        while (m_bytes.size() % 4 != 0)
            m_bytes.push_back(0);
    }
    void Rect(const form::DialogRect& rect)
    {
        for (const int value : {rect.x, rect.y, rect.width, rect.height})
            Word(static_cast<WORD>(static_cast<short>(value)));
    }
    // One item: help id, extended style, style, place, id, class atom, text, no extra data.
    void Item(DWORD style, const form::DialogRect& rect, int id, WORD classAtom,
              std::string_view text)
    {
        AlignToDword();
        Dword(0);
        Dword(0);
        Dword(style);
        Rect(rect);
        Dword(static_cast<DWORD>(id));
        Word(0xFFFF);
        Word(classAtom);
        Text(text);
        Word(0);
    }
    std::vector<std::uint32_t> Take()
    {
        AlignToDword();
        std::vector<std::uint32_t> words(m_bytes.size() / 4);
        std::memcpy(words.data(), m_bytes.data(), m_bytes.size());
        return words;
    }

private:
    void Append(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }
    std::vector<unsigned char> m_bytes;
};

constexpr DWORD kFieldStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

DWORD ButtonStyle(const form::ButtonTemplate& button)
{
    return WS_CHILD | WS_VISIBLE | WS_TABSTOP |
           static_cast<DWORD>(button.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

DWORD LabelStyle(const form::FieldTemplate& field, bool first)
{
    // A centred label is one line, centred vertically; the others start at the top and wrap.
    // The first starts the group of labels, apart from the fields' and buttons' own, which
    // the arrow keys walk.
    return WS_CHILD | WS_VISIBLE | SS_LEFT |
           static_cast<DWORD>(field.labelCentred ? SS_CENTERIMAGE : 0) |
           static_cast<DWORD>(first ? WS_GROUP : 0);
}

} // namespace

std::vector<std::uint32_t> BuildFormTemplate()
{
    TemplateWriter out;
    out.Word(1);      // extended template, version 1
    out.Word(0xFFFF); // its signature
    out.Dword(0);     // help id
    out.Dword(WS_EX_APPWINDOW);
    out.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT);
    out.Word(static_cast<WORD>(form::kFields.size() * 2 + form::kButtons.size()));
    out.Rect({0, 0, form::kClientWidth, form::kClientHeight});
    out.Word(0); // no menu
    out.Word(0); // the dialog class
    out.Text(form::kTitle);
    out.Word(static_cast<WORD>(form::kFontPointSize));
    out.Word(FW_NORMAL);
    out.Word(static_cast<WORD>(DEFAULT_CHARSET << 8)); // not italic; the default character set
    out.Text(form::kFontFamily);

    bool firstLabel = true;
    for (const form::FieldTemplate& field : form::kFields) {
        out.Item(LabelStyle(field, firstLabel), field.labelRect, -1, kStaticClass, field.label);
        firstLabel = false;
        out.Item(kFieldStyle, field.field, field.id, kEditClass, {});
        for (const form::ButtonTemplate& button : form::kButtons) {
            if (button.besideField == field.id)
                out.Item(ButtonStyle(button), button.rect, button.id, kButtonClass, button.text);
        }
    }
    for (const form::ButtonTemplate& button : form::kButtons) {
        if (button.besideField == form::kNoId)
            out.Item(ButtonStyle(button), button.rect, button.id, kButtonClass, button.text);
    }
    return out.Take();
}

} // namespace tovel::win32
