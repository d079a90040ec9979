#include "integration/TemplateReader.h"

#include <cctype>
#include <cstring>
#include <string>

namespace harness
{
namespace
{

class Reader
{
  public:
    Reader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}

    template <class T> T Get()
    {
        T value{};
        if (m_pos + sizeof(T) <= m_size)
            memcpy(&value, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return value;
    }

    std::string String()
    {
        std::string text;
        for (WORD c = Get<WORD>(); c != 0 && m_pos <= m_size; c = Get<WORD>())
            text += static_cast<char>(c);
        return text;
    }

    // A name or an ordinal: 0 alone means none, 0xFFFF is followed by the ordinal.
    std::string NameOrOrdinal(WORD* ordinal)
    {
        *ordinal = 0;
        const WORD first = Peek();
        if (first == 0) {
            Get<WORD>();
            return std::string();
        }
        if (first == 0xFFFF) {
            Get<WORD>();
            *ordinal = Get<WORD>();
            return std::string();
        }
        return String();
    }

    std::string NameOrOrdinalText()
    {
        WORD ordinal = 0;
        const std::string name = NameOrOrdinal(&ordinal);
        return ordinal ? "#" + std::to_string(ordinal) : name;
    }

    void AlignDword() { m_pos = (m_pos + 3) & ~static_cast<size_t>(3); }
    void Skip(size_t bytes) { m_pos += bytes; }

  private:
    WORD Peek()
    {
        WORD value = 0;
        if (m_pos + 2 <= m_size)
            memcpy(&value, m_data + m_pos, 2);
        return value;
    }

    const BYTE* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

std::string ClassName(const std::string& name, WORD ordinal)
{
    switch (ordinal) {
    case 0x80: return "BUTTON";
    case 0x81: return "EDIT";
    case 0x82: return "STATIC";
    case 0x83: return "LISTBOX";
    case 0x84: return "SCROLLBAR";
    case 0x85: return "COMBOBOX";
    default: break;
    }
    std::string upper = name;
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return upper;
}

} // namespace

DialogTemplate ReadDialogTemplate(int id)
{
    DialogTemplate result;
    HMODULE module = ::GetModuleHandleA(nullptr);
    HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5)); // RT_DIALOG
    if (!found)
        return result;
    const auto* data = static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
    Reader in(data, ::SizeofResource(module, found));
    result.extended = in.Get<WORD>() == 1 && in.Get<WORD>() == 0xFFFF;
    if (result.extended) {
        in.Get<DWORD>(); // help id
        result.exStyle = in.Get<DWORD>();
        result.style = in.Get<DWORD>();
    } else {
        in = Reader(data, ::SizeofResource(module, found));
        result.style = in.Get<DWORD>();
        result.exStyle = in.Get<DWORD>();
    }
    const WORD count = in.Get<WORD>();
    result.x = in.Get<short>();
    result.y = in.Get<short>();
    result.cx = in.Get<short>();
    result.cy = in.Get<short>();
    result.menu = in.NameOrOrdinalText();
    result.windowClass = in.NameOrOrdinalText();
    result.title = in.String();
    if (result.style & (DS_SETFONT | DS_SHELLFONT)) {
        result.pointSize = in.Get<WORD>();
        if (result.extended) {
            in.Get<WORD>(); // weight
            in.Get<BYTE>(); // italic
            in.Get<BYTE>(); // charset
        }
        result.font = in.String();
    }
    for (WORD i = 0; i < count; ++i) {
        in.AlignDword();
        TemplateControl control{};
        if (result.extended) {
            in.Get<DWORD>(); // help id
            control.exStyle = in.Get<DWORD>();
            control.style = in.Get<DWORD>();
        } else {
            control.style = in.Get<DWORD>();
            control.exStyle = in.Get<DWORD>();
        }
        control.x = in.Get<short>();
        control.y = in.Get<short>();
        control.cx = in.Get<short>();
        control.cy = in.Get<short>();
        control.id = result.extended ? static_cast<int>(in.Get<DWORD>()) : in.Get<short>();
        WORD classOrdinal = 0;
        const std::string className = in.NameOrOrdinal(&classOrdinal);
        control.className = ClassName(className, classOrdinal);
        WORD textOrdinal = 0;
        control.text = in.NameOrOrdinal(&textOrdinal);
        in.Skip(in.Get<WORD>()); // creation data
        result.controls.push_back(control);
    }
    result.found = true;
    return result;
}

} // namespace harness
