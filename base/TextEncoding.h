#pragma once
// The encoding of the narrow text a shared routine is handed and hands back.
// The windows and korvaldc's verbs hold the ANSI code page's text and make the
// narrow calls with it, as they always have; the services file holds UTF-8,
// which may name characters outside that code page, so its routines make the
// wide calls with that text as UTF-16.
namespace base
{

enum class TextEncoding {
    Ansi, // the narrow calls, the text as it is
    Utf8, // the wide calls, the text through Utf8ToWide and WideToUtf8
};

} // namespace base
