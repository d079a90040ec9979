#include "integration/Harness.h"

#include <atomic>

namespace harness
{

MessageRecorder::MessageRecorder()
{
    m_previous = SetMessageBoxHandler([this](const CString& text, UINT style) {
        m_shown.push_back({text.str(), style});
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        return (style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageBoxHandler(std::move(m_previous));
}

std::string UniqueName(const char* prefix)
{
    static std::atomic<int> counter{0};
    return std::string(prefix) + "_" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(++counter);
}

std::string BinDir()
{
    return KORVALD_BIN_DIR;
}

bool CreateRawService(const std::string& name, DWORD type, DWORD start, const std::string& path,
                      const char* dependencies, const char* displayName)
{
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm)
        return false;
    std::wstring wname(name.begin(), name.end()), wpath(path.begin(), path.end());
    std::wstring wdisplay = displayName ? std::wstring(displayName, displayName + strlen(displayName)) : wname;
    std::wstring wdeps;
    if (dependencies) {
        const char* p = dependencies;
        while (*p)
            p += strlen(p) + 1;
        wdeps.assign(dependencies, p + 1);
    }
    SC_HANDLE service =
        ::CreateServiceW(scm, wname.c_str(), wdisplay.c_str(), SERVICE_ALL_ACCESS, type, start, SERVICE_ERROR_IGNORE,
                         wpath.c_str(), nullptr, nullptr, dependencies ? wdeps.c_str() : nullptr, nullptr, nullptr);
    if (service)
        ::CloseServiceHandle(service);
    ::CloseServiceHandle(scm);
    return service != nullptr;
}

void DeleteRawService(const std::string& name)
{
    SC_HANDLE scm = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm)
        return;
    if (SC_HANDLE service = ::OpenServiceA(scm, name.c_str(), SERVICE_ALL_ACCESS)) {
        SERVICE_STATUS status;
        ::ControlService(service, SERVICE_CONTROL_STOP, &status);
        ::DeleteService(service);
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(scm);
}

namespace
{
bool ReadServiceValue(const std::string& name, const char* value, DWORD* type, std::vector<BYTE>* data)
{
    const std::string path = "System\\CurrentControlSet\\Services\\" + name;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    LONG result = ::RegQueryValueExA(key, value, nullptr, type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        data->assign(size, 0);
        result = ::RegQueryValueExA(key, value, nullptr, type, data->data(), &size);
        data->resize(size);
    }
    ::RegCloseKey(key);
    return result == ERROR_SUCCESS;
}
} // namespace

bool ReadServiceDword(const std::string& name, const char* value, DWORD* out)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadServiceValue(name, value, &type, &data) || type != REG_DWORD || data.size() != 4)
        return false;
    memcpy(out, data.data(), 4);
    return true;
}

bool ReadServiceString(const std::string& name, const char* value, std::string* out)
{
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadServiceValue(name, value, &type, &data) || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    out->assign(reinterpret_cast<const char*>(data.data()), data.size());
    out->erase(out->find_last_not_of('\0') + 1);
    return true;
}

std::vector<std::string> ReadServiceMultiString(const std::string& name, const char* value)
{
    std::vector<std::string> entries;
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!ReadServiceValue(name, value, &type, &data) || type != REG_MULTI_SZ)
        return entries;
    std::string current;
    for (BYTE b : data) {
        if (b) {
            current += static_cast<char>(b);
        } else if (!current.empty()) {
            entries.push_back(current);
            current.clear();
        }
    }
    return entries;
}

std::vector<std::string> ComboItems(HWND combo)
{
    std::vector<std::string> items;
    const int count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const int length = static_cast<int>(::SendMessageA(combo, CB_GETLBTEXTLEN, i, 0));
        std::string text(static_cast<size_t>(length) + 1, '\0');
        ::SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(static_cast<size_t>(length));
        items.push_back(text);
    }
    return items;
}

ComboHost::ComboHost(DWORD comboStyle)
{
    m_parent = ::CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    m_combo = ::CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | comboStyle, 0, 0, 200, 200, m_parent, nullptr, nullptr,
                                nullptr);
}

ComboHost::~ComboHost()
{
    ::DestroyWindow(m_parent);
}

void PlatformTest::SetUp()
{
    platform::ClearFaults();
    platform::ResetCallLog();
    ASSERT_EQ(0, platform::OpenScHandleCount());
    ASSERT_EQ(0, platform::OpenRegKeyCount());
}

void PlatformTest::TearDown()
{
    platform::ClearFaults();
    EXPECT_EQ(0, platform::OpenScHandleCount()) << "service handles left open";
    EXPECT_EQ(0, platform::OpenRegKeyCount()) << "registry keys left open";
    EXPECT_EQ(0, platform::OpenSecurityDescriptorCount()) << "security descriptors left allocated";
}

} // namespace harness
