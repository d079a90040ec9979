#include "platform/KeptConfig.h"

// The test variant of the platform layer only; the program compiles none of it.
#ifdef KORVALD_TEST_SEAMS

#include <cstring>

namespace platform
{
namespace
{
// A text's room in the block: none for an empty one, which reads back as null.
DWORD TextSize(const std::string& text)
{
    return text.empty() ? 0 : static_cast<DWORD>(text.size() + 1);
}

// Copies a non-empty text to `at` and returns where it went; null for an empty one.
LPSTR PutText(const std::string& text, BYTE*& at)
{
    if (text.empty())
        return nullptr;
    memcpy(at, text.c_str(), text.size() + 1);
    LPSTR placed = reinterpret_cast<LPSTR>(at);
    at += text.size() + 1;
    return placed;
}

DWORD LayOutFailureActions(const KeptConfig& kept, BYTE* buffer, DWORD size)
{
    const DWORD actionsSize = static_cast<DWORD>(kept.actions.size() * sizeof(SC_ACTION));
    // The record's size keeps the actions that follow it aligned.
    const DWORD needed = static_cast<DWORD>(sizeof(SERVICE_FAILURE_ACTIONSA)) + actionsSize +
                         TextSize(kept.rebootMessage) + TextSize(kept.command);
    if (size < needed || !buffer)
        return needed;
    memset(buffer, 0, needed);
    auto* record = reinterpret_cast<SERVICE_FAILURE_ACTIONSA*>(buffer);
    BYTE* at = buffer + sizeof(SERVICE_FAILURE_ACTIONSA);
    record->dwResetPeriod = kept.resetPeriod;
    record->cActions = static_cast<DWORD>(kept.actions.size());
    if (!kept.actions.empty()) {
        record->lpsaActions = reinterpret_cast<SC_ACTION*>(at);
        memcpy(at, kept.actions.data(), actionsSize);
        at += actionsSize;
    }
    record->lpRebootMsg = PutText(kept.rebootMessage, at);
    record->lpCommand = PutText(kept.command, at);
    return needed;
}

DWORD LayOutFlag(bool value, BYTE* buffer, DWORD size)
{
    // SERVICE_DELAYED_AUTO_START_INFO and SERVICE_FAILURE_ACTIONS_FLAG are one BOOL each.
    const BOOL flag = value ? TRUE : FALSE;
    if (size >= sizeof(flag) && buffer)
        memcpy(buffer, &flag, sizeof(flag));
    return sizeof(flag);
}
} // namespace

bool IsKeptLevel(DWORD infoLevel)
{
    return infoLevel == SERVICE_CONFIG_FAILURE_ACTIONS || infoLevel == SERVICE_CONFIG_DELAYED_AUTO_START_INFO ||
           infoLevel == SERVICE_CONFIG_FAILURE_ACTIONS_FLAG;
}

void ChangeKeptConfig(DWORD infoLevel, const void* info, KeptConfig* kept)
{
    switch (infoLevel) {
    case SERVICE_CONFIG_FAILURE_ACTIONS: {
        const auto* change = static_cast<const SERVICE_FAILURE_ACTIONSA*>(info);
        if (change->lpRebootMsg)
            kept->rebootMessage = change->lpRebootMsg;
        if (change->lpCommand)
            kept->command = change->lpCommand;
        if (change->lpsaActions) {
            kept->actions.assign(change->lpsaActions, change->lpsaActions + change->cActions);
            kept->resetPeriod = change->cActions == 0 ? 0 : change->dwResetPeriod;
        }
        break;
    }
    case SERVICE_CONFIG_DELAYED_AUTO_START_INFO:
        kept->delayedAutoStart = static_cast<const SERVICE_DELAYED_AUTO_START_INFO*>(info)->fDelayedAutostart != FALSE;
        break;
    case SERVICE_CONFIG_FAILURE_ACTIONS_FLAG:
        kept->failureActionsOnNonCrashFailures =
            static_cast<const SERVICE_FAILURE_ACTIONS_FLAG*>(info)->fFailureActionsOnNonCrashFailures != FALSE;
        break;
    }
}

DWORD LayOutKeptConfig(DWORD infoLevel, const KeptConfig& kept, BYTE* buffer, DWORD size)
{
    switch (infoLevel) {
    case SERVICE_CONFIG_FAILURE_ACTIONS: return LayOutFailureActions(kept, buffer, size);
    case SERVICE_CONFIG_DELAYED_AUTO_START_INFO: return LayOutFlag(kept.delayedAutoStart, buffer, size);
    case SERVICE_CONFIG_FAILURE_ACTIONS_FLAG: return LayOutFlag(kept.failureActionsOnNonCrashFailures, buffer, size);
    }
    return 0;
}

} // namespace platform

#endif // KORVALD_TEST_SEAMS
