// The event hooks' pure rules: the pairs the host runs and how they are
// named, and the variables a hook is given, under NSSM's names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HookRules.h"
#include "services/hosting/HostControls.h"
#include "services/hosting/Hooks.h"

namespace
{

TEST(HookRulesTest, ThePairsAreNssmsAndAreFoundInAnyCase)
{
    std::vector<std::string> texts;
    for (const hosted::HookName& name : hosted::HookNames())
        texts.push_back(hosted::HookText(name));
    EXPECT_EQ((std::vector<std::string>{"Start/Pre", "Start/Post", "Stop/Pre", "Exit/Post", "Power/Change",
                                        "Power/Resume", "Rotate/Pre", "Rotate/Post"}),
              texts);
    const struct {
        const char* text;
        const char* found; // null: none
    } rows[] = {
        {"Start/Pre", "Start/Pre"},
        {"rotate/post", "Rotate/Post"},
        {"POWER/RESUME", "Power/Resume"},
        {"Stop/Post", nullptr},
        {"Start\\Pre", nullptr},
        {"Start/Pre ", nullptr},
        {"Start", nullptr},
        {"", nullptr},
        {"/", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const hosted::HookName* name = hosted::FindHook(row.text);
        EXPECT_EQ(row.found != nullptr, name != nullptr);
        if (name && row.found) {
            EXPECT_EQ(row.found, hosted::HookText(*name));
        }
    }
}

TEST(HookRulesTest, AHookIsGivenNssmsVariablesInOrder)
{
    host::HookContext context;
    context.event = "Exit";
    context.action = "Post";
    context.trigger = "EXIT";
    context.lastControl = "START";
    context.hostPath = "C:\\Program Files\\Korvald\\korvaldc.exe";
    context.hostPid = 40;
    context.serviceName = "Web";
    context.displayName = "Web site";
    context.commandLine = "\"C:\\web\\web.exe\" --port 80";
    context.programPid = 0;
    context.startRequests = 1;
    context.starts = 2;
    context.throttles = 1;
    context.exits = 2;
    context.exited = true;
    context.exitCode = 3;
    context.serviceMs = 5000;
    context.programMs = 120;
    EXPECT_EQ((std::vector<std::string>{
                  "NSSM_HOOK_VERSION=1",
                  "NSSM_EXE=C:\\Program Files\\Korvald\\korvaldc.exe",
                  "NSSM_PID=40",
                  "NSSM_DEADLINE=60000",
                  "NSSM_SERVICE_NAME=Web",
                  "NSSM_SERVICE_DISPLAYNAME=Web site",
                  "NSSM_COMMAND_LINE=\"C:\\web\\web.exe\" --port 80",
                  "NSSM_APPLICATION_PID=",
                  "NSSM_EVENT=Exit",
                  "NSSM_ACTION=Post",
                  "NSSM_TRIGGER=EXIT",
                  "NSSM_LAST_CONTROL=START",
                  "NSSM_START_REQUESTED_COUNT=1",
                  "NSSM_START_COUNT=2",
                  "NSSM_THROTTLE_COUNT=1",
                  "NSSM_EXIT_COUNT=2",
                  "NSSM_EXITCODE=3",
                  "NSSM_RUNTIME=5000",
                  "NSSM_APPLICATION_RUNTIME=120",
              }),
              host::HookVariables(context));
    // Before the program's first end there is no exit code; while it runs, its process.
    context.exited = false;
    context.programPid = 77;
    const std::vector<std::string> running = host::HookVariables(context);
    EXPECT_EQ("NSSM_APPLICATION_PID=77", running[7]);
    EXPECT_EQ("NSSM_EXITCODE=", running[16]);
}

TEST(HookRulesTest, ControlsAreNamedAsNssmNamesThem)
{
    const std::pair<DWORD, const char*> rows[] = {
        {SERVICE_CONTROL_STOP, "STOP"},
        {SERVICE_CONTROL_SHUTDOWN, "SHUTDOWN"},
        {SERVICE_CONTROL_PRESHUTDOWN, "PRESHUTDOWN"},
        {SERVICE_CONTROL_POWEREVENT, "POWEREVENT"},
        {hosted::kRotateControl, "ROTATE"},
        {200, "200"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.second, host::ControlName(row.first));
}

} // namespace
