#pragma once
// A service configuration as the SCM reports it when every item could be read:
// an own-process service on demand start under LocalSystem, with a
// description, no delayed start and no recovery. Tests change what they need.
#include "services/scm/ServiceConfig.h"

inline scm::ServiceConfig SampleConfig()
{
    scm::ServiceConfig config;
    config.serviceType = SERVICE_WIN32_OWN_PROCESS;
    config.startType = SERVICE_DEMAND_START;
    config.errorControl = SERVICE_ERROR_NORMAL;
    config.binaryPath = "C:\\svc\\svc.exe";
    config.account = "LocalSystem";
    config.displayName = "Sample";
    config.description = {scm::ItemState::Read, 0, "text"};
    config.delayedAutoStart = {scm::ItemState::Read, 0, false};
    scm::FailureActions failure;
    failure.actions = {{SC_ACTION_NONE, 0}};
    config.failureActions = {scm::ItemState::Read, 0, failure};
    config.failureActionsOnNonCrashFailures = {scm::ItemState::Read, 0, false};
    return config;
}
