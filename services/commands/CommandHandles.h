#pragma once
// The SCM handles of one command. A window keeps them in its fields while the
// command runs (the control and properties windows are handed them); this
// object owns them, so they are closed and the fields null again on every way
// out of the command. korvaldc's commands keep no fields.
#include <utility>

#include "platform/Scm.h"

namespace commands
{
class CommandHandles
{
  public:
    CommandHandles() = default;
    CommandHandles(SC_HANDLE& scManagerField, SC_HANDLE& serviceField)
        : m_scManagerField(&scManagerField), m_serviceField(&serviceField)
    {
    }
    ~CommandHandles() { Close(); }
    CommandHandles(const CommandHandles&) = delete;
    CommandHandles& operator=(const CommandHandles&) = delete;

    // Each takes the owner (empty when the open failed) and returns its handle.
    SC_HANDLE SetScManager(platform::ScHandle handle)
    {
        m_scManager = std::move(handle);
        Mirror(m_scManagerField, m_scManager.get());
        return m_scManager.get();
    }
    SC_HANDLE SetService(platform::ScHandle handle)
    {
        m_service = std::move(handle);
        Mirror(m_serviceField, m_service.get());
        return m_service.get();
    }

    SC_HANDLE ScManager() const { return m_scManager.get(); }
    SC_HANDLE Service() const { return m_service.get(); }

    // The SCM first, then the service.
    void Close()
    {
        m_scManager.reset();
        Mirror(m_scManagerField, nullptr);
        m_service.reset();
        Mirror(m_serviceField, nullptr);
    }

  private:
    static void Mirror(SC_HANDLE* field, SC_HANDLE handle)
    {
        if (field)
            *field = handle;
    }

    SC_HANDLE* m_scManagerField = nullptr;
    SC_HANDLE* m_serviceField = nullptr;
    platform::ScHandle m_scManager;
    platform::ScHandle m_service;
};

} // namespace commands
