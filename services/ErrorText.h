#pragma once
// How a failed step is told, in every window and in korvaldc: the step, then
// "Error type:", then the reason indented, the lines parted by a bare carriage
// return as the message boxes show them; korvaldc prints the same message on
// one line.
#include <windows.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "framework/String.h"

// "<step>\rError type:\r\t<reason>", and "\r<after>" when `after` is given.
CString StepErrorText(const CString& step, const CString& reason);
CString StepErrorText(const CString& step, const CString& reason, const CString& after);

// A window's message as one line: each run of line breaks and tabs becomes a
// single blank, and none is left at either end.
std::string FlattenMessage(const std::string& text);

// The reason a table gives for an error code.
struct ErrorReason {
    DWORD error;
    const char* reason;
};

// One step's messages, built once from its table so that a caller may keep
// the text: the row's reason for a code it lists, else the fallback step and
// reason (a few old texts name their step differently there).
class StepMessages
{
  public:
    template <size_t N>
    StepMessages(const char* step, const ErrorReason (&table)[N], const char* fallbackStep, const char* fallbackReason)
        : StepMessages(step, table, N, fallbackStep, fallbackReason)
    {
    }
    StepMessages(const char* step, const ErrorReason* table, size_t count, const char* fallbackStep,
                 const char* fallbackReason);

    const char* For(DWORD error) const;

  private:
    std::vector<std::pair<DWORD, std::string>> m_texts;
    std::string m_fallback;
};
