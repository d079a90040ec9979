#pragma once
// The SCM handles of one command. The window keeps them in its fields while the
// command runs; this object owns them, so they are closed and the fields null
// again on every way out of the command.
#include "platform/Scm.h"

class CommandHandles
{
  public:
    CommandHandles(SC_HANDLE& scManagerField, SC_HANDLE& serviceField)
        : m_scManagerField(scManagerField), m_serviceField(serviceField)
    {
    }
    ~CommandHandles() { Close(); }
    CommandHandles(const CommandHandles&) = delete;
    CommandHandles& operator=(const CommandHandles&) = delete;

    // Each takes the handle (null when the open failed) and returns it.
    SC_HANDLE SetScManager(SC_HANDLE handle)
    {
        m_scManager.reset(handle);
        m_scManagerField = handle;
        return handle;
    }
    SC_HANDLE SetService(SC_HANDLE handle)
    {
        m_service.reset(handle);
        m_serviceField = handle;
        return handle;
    }

    // The SCM first, then the service.
    void Close()
    {
        m_scManager.reset();
        m_scManagerField = nullptr;
        m_service.reset();
        m_serviceField = nullptr;
    }

  private:
    SC_HANDLE& m_scManagerField;
    SC_HANDLE& m_serviceField;
    platform::ScHandle m_scManager;
    platform::ScHandle m_service;
};
