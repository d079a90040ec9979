#include "services/hosting/ProcessRules.h"

namespace hosted
{

const std::vector<PriorityName>& PriorityNames()
{
    static const std::vector<PriorityName> names = {
        {REALTIME_PRIORITY_CLASS, "realtime"},         {HIGH_PRIORITY_CLASS, "high"},
        {ABOVE_NORMAL_PRIORITY_CLASS, "above-normal"}, {NORMAL_PRIORITY_CLASS, "normal"},
        {BELOW_NORMAL_PRIORITY_CLASS, "below-normal"}, {IDLE_PRIORITY_CLASS, "idle"},
    };
    return names;
}

bool ParsePriorityWord(const std::string& word, DWORD* priorityClass)
{
    for (const PriorityName& name : PriorityNames()) {
        if (lstrcmpiA(word.c_str(), name.word) == 0) {
            *priorityClass = name.priorityClass;
            return true;
        }
    }
    return false;
}

const char* PriorityWord(DWORD priorityClass)
{
    for (const PriorityName& name : PriorityNames())
        if (name.priorityClass == priorityClass)
            return name.word;
    return nullptr;
}

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A processor number at `at`, blanks around it skipped.
bool ReadProcessor(const std::string& text, size_t* at, unsigned* number)
{
    while (*at < text.size() && IsBlank(text[*at]))
        ++*at;
    const size_t first = *at;
    unsigned value = 0;
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') {
        value = value * 10 + static_cast<unsigned>(text[*at] - '0');
        if (value >= kMaxProcessors)
            return false;
        ++*at;
    }
    if (*at == first)
        return false;
    while (*at < text.size() && IsBlank(text[*at]))
        ++*at;
    *number = value;
    return true;
}
} // namespace

bool ParseAffinity(const std::string& text, ULONGLONG* mask)
{
    ULONGLONG bits = 0;
    size_t at = 0;
    for (;;) {
        unsigned first = 0;
        if (!ReadProcessor(text, &at, &first))
            return false;
        unsigned last = first;
        if (at < text.size() && text[at] == '-') {
            ++at;
            if (!ReadProcessor(text, &at, &last) || last < first)
                return false;
        }
        for (unsigned cpu = first; cpu <= last; ++cpu)
            bits |= 1ULL << cpu;
        if (at == text.size())
            break;
        if (text[at] != ',')
            return false;
        ++at;
    }
    *mask = bits;
    return true;
}

std::string AffinityText(ULONGLONG mask)
{
    std::string text;
    for (unsigned cpu = 0; cpu < kMaxProcessors; ++cpu) {
        if (!(mask >> cpu & 1))
            continue;
        unsigned last = cpu;
        while (last + 1 < kMaxProcessors && (mask >> (last + 1) & 1))
            ++last;
        text += (text.empty() ? "" : ",") + std::to_string(cpu);
        if (last > cpu)
            text += "-" + std::to_string(last);
        cpu = last;
    }
    return text;
}

const std::vector<StopStep>& StopSteps()
{
    static const std::vector<StopStep> steps = {
        {kSkipConsole, "console"}, // Ctrl+C to the program's console
        {kSkipWindow, "window"},   // WM_CLOSE to its windows
        {kSkipThreads, "threads"}, // WM_QUIT to its threads
        {kSkipTerminate, "terminate"},
    };
    return steps;
}

bool ParseStopSkip(const std::string& text, DWORD* bits)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    if (lstrcmpiA(text.substr(first, last - first).c_str(), "none") == 0) {
        *bits = 0;
        return true;
    }
    DWORD found = 0;
    size_t at = 0;
    while (true) {
        const size_t comma = text.find(',', at);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        size_t wordFirst = at;
        size_t wordLast = end;
        while (wordFirst < wordLast && IsBlank(text[wordFirst]))
            ++wordFirst;
        while (wordLast > wordFirst && IsBlank(text[wordLast - 1]))
            --wordLast;
        const std::string word = text.substr(wordFirst, wordLast - wordFirst);
        bool known = false;
        for (const StopStep& step : StopSteps()) {
            if (!word.empty() && lstrcmpiA(word.c_str(), step.word) == 0) {
                found |= step.skipBit;
                known = true;
            }
        }
        if (!known)
            return false;
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    *bits = found;
    return true;
}

std::vector<std::string> StopSkipWords(DWORD bits)
{
    std::vector<std::string> words;
    for (const StopStep& step : StopSteps())
        if (bits & step.skipBit)
            words.push_back(step.word);
    return words;
}

DWORD AddSaturated(DWORD a, DWORD b)
{
    return a > MAXDWORD - b ? MAXDWORD : a + b;
}

DWORD StopStepsTime(DWORD skip, DWORD consoleWait, DWORD windowWait, DWORD threadsWait)
{
    const std::pair<DWORD, DWORD> steps[] = {{kSkipConsole, consoleWait},
                                             {kSkipWindow, windowWait},
                                             {kSkipThreads, threadsWait},
                                             {kSkipTerminate, kTerminateWait}};
    DWORD total = kStopMargin;
    for (const auto& step : steps)
        if (!(skip & step.first))
            total = AddSaturated(total, step.second < kMaxStopStepWait ? step.second : kMaxStopStepWait);
    return total;
}

} // namespace hosted
