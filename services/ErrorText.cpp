#include "services/ErrorText.h"

CString StepErrorText(const CString& step, const CString& reason)
{
    return step + "\rError type:\r\t" + reason;
}

CString StepErrorText(const CString& step, const CString& reason, const CString& after)
{
    return StepErrorText(step, reason) + "\r" + after;
}

std::string FlattenMessage(const std::string& text)
{
    std::string line;
    bool pendingBlank = false;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '\t') {
            pendingBlank = true;
            continue;
        }
        if (pendingBlank && !line.empty())
            line += ' ';
        pendingBlank = false;
        line += c;
    }
    return line;
}

StepMessages::StepMessages(const char* step, const ErrorReason* table, size_t count, const char* fallbackStep,
                           const char* fallbackReason)
    : m_fallback(StepErrorText(fallbackStep, fallbackReason).str())
{
    for (size_t i = 0; i < count; ++i)
        m_texts.emplace_back(table[i].error, StepErrorText(step, table[i].reason).str());
}

const char* StepMessages::For(DWORD error) const
{
    for (const auto& text : m_texts)
        if (text.first == error)
            return text.second.c_str();
    return m_fallback.c_str();
}
