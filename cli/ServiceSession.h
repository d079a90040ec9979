#pragma once
// The SCM and one service, opened for a verb; a failure to open is reported
// as the windows report it.
#include <windows.h>

#include <functional>
#include <string>

#include "platform/Scm.h"

struct ServiceSession {
    platform::ScHandle scManager;
    platform::ScHandle service;
};

// The window's text for a failed OpenServiceA, by the code.
using OpenErrorText = std::function<std::string(DWORD)>;

// Opens the SCM (the active database of this machine) and then the service.
// Returns ERROR_SUCCESS, or prints "Error while opening Service Control
// Manager." or the text for the service's open and returns the code. A name
// no service can have fails as the SCM fails it, with ERROR_INVALID_NAME.
DWORD OpenServiceSession(const std::string& name, DWORD scmAccess, DWORD serviceAccess,
                         const OpenErrorText& openErrorText, ServiceSession& session);

// Opens only the SCM; the same report on failure.
DWORD OpenScm(DWORD access, platform::ScHandle& scManager);
