#include "e2e/driver/Driver.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace driver
{
namespace
{

const DWORD kPollMs = 50;
const UINT kSendTimeoutMs = 5000;

// Every process started by this driver, to kill what a failed test left.
std::vector<HANDLE>& Started()
{
    static std::vector<HANDLE> handles;
    return handles;
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0)
{
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutA(hwnd, msg, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result))
        return static_cast<LRESULT>(-1);
    return static_cast<LRESULT>(result);
}

LRESULT SendWide(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0)
{
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(hwnd, msg, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result))
        return static_cast<LRESULT>(-1);
    return static_cast<LRESULT>(result);
}

// Wide text to the ANSI code page the program works in.
std::string Narrow(const wchar_t* text)
{
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return std::string();
    std::string narrow(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, &narrow[0], size, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(size) - 1);
    return narrow;
}

DWORD ProcessOf(HWND hwnd)
{
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    return pid;
}

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// The pixels of a screen rectangle, as 32-bit BGRX values row by row.
std::vector<DWORD> CaptureScreen(const RECT& rect)
{
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ::SelectObject(memory, old);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    for (DWORD& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

// A system icon drawn over the background colour, as the icon static shows it.
std::vector<DWORD> RenderIcon(LPCSTR iconId, int width, int height, int margin, DWORD background)
{
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    std::fill(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + pixels.size(), background);
    ::DrawIconEx(memory, margin, margin, ::LoadIconA(nullptr, iconId), 0, 0, 0, nullptr, DI_NORMAL);
    ::GdiFlush();
    std::copy(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + pixels.size(), pixels.begin());
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    for (DWORD& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

// Which system icon the static shows: its pixels on screen against each icon
// drawn over the same background. Unknown until it has been painted.
Icon ClassifyIcon(HWND iconStatic)
{
    const int margin = 2;
    RECT rect;
    ::GetWindowRect(iconStatic, &rect);
    ::InflateRect(&rect, margin, margin);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 2 * margin || height <= 2 * margin)
        return Icon::Unknown;
    const std::vector<DWORD> shown = CaptureScreen(rect);
    const DWORD background = shown[0];
    const struct {
        LPCSTR id;
        Icon icon;
    } candidates[] = {{IDI_HAND, Icon::Stop},
                      {IDI_QUESTION, Icon::Question},
                      {IDI_EXCLAMATION, Icon::Exclamation},
                      {IDI_ASTERISK, Icon::Information}};
    Icon best = Icon::Unknown;
    size_t bestDiff = SIZE_MAX;
    for (const auto& candidate : candidates) {
        const std::vector<DWORD> expected = RenderIcon(candidate.id, width, height, margin, background);
        size_t diff = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            diff += shown[i] != expected[i];
        if (diff < bestDiff) {
            bestDiff = diff;
            best = candidate.icon;
        }
    }
    // Allow a few pixels of difference (a focus or border pixel), no more.
    return bestDiff * 20 <= shown.size() ? best : Icon::Unknown;
}

HWND IconStatic(HWND box)
{
    for (HWND child : Children(box)) {
        if (GetClass(child) == "Static" && ::IsWindowVisible(child) &&
            (::GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            return child;
    }
    return nullptr;
}

void SendKey(UINT virtualKey, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(virtualKey);
    input.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ::SendInput(1, &input, sizeof(input));
}

} // namespace

std::string KorvaldPath()
{
    return KORVALD_BIN_DIR "\\Korvald.exe";
}

const char kMainTitle[] = "Windows NT Service Installer/Uninstaller/Controller................";

bool WaitUntil(const std::function<bool()>& predicate, DWORD timeoutMs)
{
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (predicate())
            return true;
        if (::GetTickCount64() >= deadline)
            return predicate();
        ::Sleep(kPollMs);
    }
}

Process::Process(const std::string& path)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    std::string commandLine = "\"" + path + "\"";
    if (!::CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return;
    ::CloseHandle(info.hThread);
    m_process = info.hProcess;
    m_id = info.dwProcessId;
    HANDLE copy = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), m_process, ::GetCurrentProcess(), &copy, 0, FALSE,
                          DUPLICATE_SAME_ACCESS))
        Started().push_back(copy);
}

Process::~Process()
{
    if (!m_process)
        return;
    Kill();
    ::CloseHandle(m_process);
}

bool Process::Running() const
{
    return m_process && ::WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

bool Process::WaitForExit(DWORD timeoutMs)
{
    return m_process && ::WaitForSingleObject(m_process, timeoutMs) == WAIT_OBJECT_0;
}

DWORD Process::ExitCode() const
{
    DWORD code = STILL_ACTIVE;
    if (m_process)
        ::GetExitCodeProcess(m_process, &code);
    return code;
}

void Process::Kill()
{
    if (Running()) {
        ::TerminateProcess(m_process, 255);
        ::WaitForSingleObject(m_process, kDefaultTimeoutMs);
    }
}

void KillLeftovers()
{
    for (HANDLE process : Started()) {
        if (::WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process, 255);
            ::WaitForSingleObject(process, kDefaultTimeoutMs);
        }
        ::CloseHandle(process);
    }
    Started().clear();
}

HWND StartToMainWindow(const Process& korvald)
{
    if (!korvald.Valid())
        return nullptr;
    if (!AnswerMessageBox(korvald.Id(), IDOK).hwnd)
        return nullptr;
    return WaitForTopWindow(korvald.Id(), kMainTitle);
}

std::vector<HWND> TopWindows(DWORD pid)
{
    struct Search {
        DWORD pid;
        std::vector<HWND> found;
    } search{pid, {}};
    ::EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (ProcessOf(hwnd) == s->pid && ::IsWindowVisible(hwnd))
                s->found.push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindTopWindow(DWORD pid, const std::string& title)
{
    for (HWND hwnd : TopWindows(pid)) {
        if (GetText(hwnd) == title)
            return hwnd;
    }
    return nullptr;
}

HWND WaitForTopWindow(DWORD pid, const std::string& title, DWORD timeoutMs)
{
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindTopWindow(pid, title)) != nullptr; }, timeoutMs);
    return found;
}

std::string GetText(HWND hwnd)
{
    const LRESULT length = SendWide(hwnd, WM_GETTEXTLENGTH);
    if (length <= 0)
        return std::string();
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = SendWide(hwnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(&buffer[0]));
    return copied > 0 ? Narrow(buffer.c_str()) : std::string();
}

std::string GetClass(HWND hwnd)
{
    char name[256] = {};
    ::GetClassNameA(hwnd, name, sizeof(name));
    return name;
}

const char* IconName(Icon icon)
{
    switch (icon) {
    case Icon::None: return "none";
    case Icon::Stop: return "stop";
    case Icon::Question: return "question";
    case Icon::Exclamation: return "exclamation";
    case Icon::Information: return "information";
    default: return "unknown";
    }
}

HWND FindMessageBox(DWORD pid, const std::string& caption)
{
    for (HWND hwnd : TopWindows(pid)) {
        if (GetClass(hwnd) == "#32770" && GetText(hwnd) == caption && ::GetDlgItem(hwnd, 0xFFFF))
            return hwnd;
    }
    return nullptr;
}

MessageBoxInfo WaitForMessageBox(DWORD pid, DWORD timeoutMs)
{
    HWND box = nullptr;
    WaitUntil([&] { return (box = FindMessageBox(pid)) != nullptr; }, timeoutMs);
    return box ? ReadMessageBox(box) : MessageBoxInfo();
}

MessageBoxInfo ReadMessageBox(HWND box)
{
    MessageBoxInfo info;
    info.hwnd = box;
    info.owner = ::GetWindow(box, GW_OWNER);
    info.text = GetText(::GetDlgItem(box, 0xFFFF));
    std::vector<std::pair<LONG, int>> buttons;
    for (HWND child : Children(box)) {
        if (GetClass(child) == "Button" && ::IsWindowVisible(child)) {
            RECT rect;
            ::GetWindowRect(child, &rect);
            buttons.emplace_back(rect.left, ::GetDlgCtrlID(child));
        }
    }
    std::sort(buttons.begin(), buttons.end());
    for (const auto& button : buttons)
        info.buttons.push_back(button.second);
    if (HWND icon = IconStatic(box)) {
        // The box may not be painted yet: look again until it is.
        WaitUntil([&] { return (info.icon = ClassifyIcon(icon)) != Icon::Unknown; }, 5000);
    }
    return info;
}

UINT StyleOf(const MessageBoxInfo& box)
{
    UINT style = 0;
    switch (box.icon) {
    case Icon::Stop: style |= MB_ICONSTOP; break;
    case Icon::Question: style |= MB_ICONQUESTION; break;
    case Icon::Exclamation: style |= MB_ICONEXCLAMATION; break;
    case Icon::Information: style |= MB_ICONINFORMATION; break;
    default: break;
    }
    const std::vector<int>& b = box.buttons;
    auto is = [&](std::initializer_list<int> ids) { return b == std::vector<int>(ids); };
    if (is({IDOK}))
        style |= MB_OK;
    else if (is({IDOK, IDCANCEL}))
        style |= MB_OKCANCEL;
    else if (is({IDABORT, IDRETRY, IDIGNORE}))
        style |= MB_ABORTRETRYIGNORE;
    else if (is({IDYES, IDNO, IDCANCEL}))
        style |= MB_YESNOCANCEL;
    else if (is({IDYES, IDNO}))
        style |= MB_YESNO;
    else if (is({IDRETRY, IDCANCEL}))
        style |= MB_RETRYCANCEL;
    else
        style |= 0xF; // no standard set of buttons
    return style;
}

void PressButton(HWND dialog, int id)
{
    // A click on the button itself: it takes the focus, toggles if it is a
    // check box or radio button, and notifies the dialog.
    ::PostMessageA(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

MessageBoxInfo AnswerMessageBox(DWORD pid, int button, DWORD timeoutMs)
{
    MessageBoxInfo box = WaitForMessageBox(pid, timeoutMs);
    if (!box.hwnd)
        return box;
    PressButton(box.hwnd, button);
    WaitUntil([&] { return !::IsWindow(box.hwnd) || !::IsWindowVisible(box.hwnd); }, timeoutMs);
    return box;
}

HWND Control(HWND dialog, int id)
{
    return ::GetDlgItem(dialog, id);
}

std::string ControlText(HWND dialog, int id)
{
    return GetText(Control(dialog, id));
}

void SetControlText(HWND dialog, int id, const std::string& text)
{
    Send(Control(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TypeText(HWND dialog, int id, const std::string& text)
{
    HWND target = Control(dialog, id);
    if (GetClass(target) == "ComboBox") {
        if (HWND edit = ::FindWindowExA(target, nullptr, "Edit", nullptr))
            target = edit;
    }
    for (char c : text)
        ::PostMessageA(target, WM_CHAR, static_cast<unsigned char>(c), 1);
}

void PressKey(HWND window, UINT virtualKey)
{
    HWND top = ::GetAncestor(window, GA_ROOT);
    if (::GetForegroundWindow() != top) {
        ::SetForegroundWindow(top);
        WaitUntil([&] { return ::GetForegroundWindow() == top; }, 5000);
    }
    SendKey(virtualKey, false);
    SendKey(virtualKey, true);
}

bool IsChecked(HWND dialog, int id)
{
    return Send(Control(dialog, id), BM_GETCHECK) == BST_CHECKED;
}

bool IsEnabled(HWND dialog, int id)
{
    return ::IsWindowEnabled(Control(dialog, id)) != FALSE;
}

bool IsVisible(HWND dialog, int id)
{
    return ::IsWindowVisible(Control(dialog, id)) != FALSE;
}

std::vector<std::string> ComboItems(HWND dialog, int id)
{
    // Wide messages: wine cuts the ANSI item text short across processes.
    HWND combo = Control(dialog, id);
    std::vector<std::string> items;
    const LRESULT count = Send(combo, CB_GETCOUNT);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendWide(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
        std::wstring buffer(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
        SendWide(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&buffer[0]));
        items.push_back(Narrow(buffer.c_str()));
    }
    return items;
}

std::vector<std::string> ListItems(HWND list)
{
    // Wide messages, as for combo boxes.
    std::vector<std::string> items;
    const LRESULT count = Send(list, LB_GETCOUNT);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendWide(list, LB_GETTEXTLEN, static_cast<WPARAM>(i));
        std::wstring buffer(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
        SendWide(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&buffer[0]));
        items.push_back(Narrow(buffer.c_str()));
    }
    return items;
}

int ComboSelection(HWND dialog, int id)
{
    return static_cast<int>(Send(Control(dialog, id), CB_GETCURSEL));
}

void PickComboItem(HWND dialog, int id, int index)
{
    HWND combo = Control(dialog, id);
    Send(combo, CB_SETCURSEL, static_cast<WPARAM>(index));
    Send(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    Send(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

HWND FileNameField(HWND fileDialog)
{
    for (int id : {0x47C, 0x480}) { // cmb13 (a combo with its edit), edt1
        HWND field = ::GetDlgItem(fileDialog, id);
        if (!field || !::IsWindowVisible(field))
            continue;
        if (HWND edit = ::FindWindowExA(field, nullptr, "Edit", nullptr))
            return edit;
        return field;
    }
    return nullptr;
}

bool ChooseFileInOpenDialog(DWORD pid, const std::string& path, DWORD timeoutMs)
{
    HWND open = WaitForTopWindow(pid, "Open", timeoutMs);
    HWND field = nullptr;
    if (!open || !WaitUntil([&] { return (field = FileNameField(open)) != nullptr; }, timeoutMs))
        return false;
    Send(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PressButton(open, IDOK);
    return WaitUntil([&] { return !::IsWindow(open); }, timeoutMs);
}

void PostCommand(HWND hwnd, int id, UINT code)
{
    ::PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, id)));
}

void PostSysCommand(HWND hwnd, UINT command)
{
    ::PostMessageA(hwnd, WM_SYSCOMMAND, command, 0);
}

bool SendSysCommand(HWND hwnd, UINT command)
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutA(hwnd, WM_SYSCOMMAND, command, 0, SMTO_ABORTIFHUNG, kDefaultTimeoutMs, &result) != 0;
}

HWND FocusedWindow(HWND hwnd)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(hwnd, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

int FocusedControlId(HWND dialog)
{
    HWND focus = FocusedWindow(dialog);
    if (!focus)
        return 0;
    HWND parent = ::GetParent(focus);
    if (parent && parent != dialog && GetClass(parent) == "ComboBox")
        focus = parent;
    if (::GetParent(focus) != dialog)
        return 0;
    return ::GetDlgCtrlID(focus);
}

bool Sync(HWND hwnd)
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutA(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kDefaultTimeoutMs, &result) != 0;
}

void MouseClick(HWND control)
{
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::SetCursorPos(rect.left + 2, (rect.top + rect.bottom) / 2);
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, inputs, sizeof(INPUT));
}

} // namespace driver

namespace driver
{
namespace
{
// A block of memory in the process that owns a window, for the control
// messages whose pointers the system does not carry across processes.
class RemoteBuffer
{
  public:
    RemoteBuffer(HWND window, SIZE_T size)
    {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        m_process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (m_process)
            m_address = static_cast<char*>(
                ::VirtualAllocEx(m_process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    ~RemoteBuffer()
    {
        if (m_address)
            ::VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
        if (m_process)
            ::CloseHandle(m_process);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    bool Valid() const { return m_address != nullptr; }
    char* Address(SIZE_T offset = 0) const { return m_address + offset; }
    bool Write(SIZE_T offset, const void* data, SIZE_T size)
    {
        return ::WriteProcessMemory(m_process, m_address + offset, data, size, nullptr) != FALSE;
    }
    bool Read(SIZE_T offset, void* data, SIZE_T size) const
    {
        return ::ReadProcessMemory(m_process, m_address + offset, data, size, nullptr) != FALSE;
    }

  private:
    HANDLE m_process = nullptr;
    char* m_address = nullptr;
};

const SIZE_T kCellTextSize = 1024;
} // namespace

std::vector<std::vector<std::string>> ListViewRows(HWND list, int columns)
{
    std::vector<std::vector<std::string>> rows;
    RemoteBuffer remote(list, sizeof(LVITEMA) + kCellTextSize);
    if (!remote.Valid())
        return rows;
    const int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < columns; ++column) {
            LVITEMA item = {};
            item.iSubItem = column;
            item.pszText = remote.Address(sizeof(LVITEMA));
            item.cchTextMax = static_cast<int>(kCellTextSize);
            char text[kCellTextSize] = {};
            remote.Write(sizeof(LVITEMA), text, sizeof(text));
            remote.Write(0, &item, sizeof(item));
            ::SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(remote.Address()));
            remote.Read(sizeof(LVITEMA), text, sizeof(text) - 1);
            cells.push_back(text);
        }
        rows.push_back(cells);
    }
    return rows;
}

bool SelectListViewRow(HWND list, int row)
{
    RemoteBuffer remote(list, sizeof(LVITEMA));
    if (!remote.Valid())
        return false;
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    remote.Write(0, &item, sizeof(item));
    return ::SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(remote.Address())) != FALSE;
}

} // namespace driver
