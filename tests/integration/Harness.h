#pragma once
// Shared pieces of the in-process tests: message boxes answered and recorded,
// services made and removed straight through advapi32 (not through the layer
// under test), registry values read back, and handle counts.
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "framework/MessageBox.h"
#include "platform/Faults.h"

namespace harness
{

struct ShownMessage {
    std::string text;
    UINT style;
};

// Records every AfxMessageBox and answers from a queue (IDOK/IDYES by default
// for OK and Yes/No boxes when the queue is empty).
class MessageRecorder
{
  public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void Answer(int button) { m_answers.push_back(button); }
    const std::vector<ShownMessage>& Shown() const { return m_shown; }
    void Clear() { m_shown.clear(); }

  private:
    std::vector<ShownMessage> m_shown;
    std::deque<int> m_answers;
    MessageBoxHandler m_previous;
};

// A name no other test run uses: prefix, process id and a counter.
std::string UniqueName(const char* prefix);

// Directory (Windows path) where the built programs and fixtures are.
std::string BinDir();

// Creates a service directly (no fault injection, no counting); returns false on failure.
bool CreateRawService(const std::string& name, DWORD type, DWORD start, const std::string& path,
                      const char* dependencies = nullptr, const char* displayName = nullptr);
// Stops (best effort) and deletes the service if it exists.
void DeleteRawService(const std::string& name);

// Reads HKLM\System\CurrentControlSet\Services\<name> values.
bool ReadServiceDword(const std::string& name, const char* value, DWORD* out);
bool ReadServiceString(const std::string& name, const char* value, std::string* out);
// A REG_MULTI_SZ as its entries; empty when missing.
std::vector<std::string> ReadServiceMultiString(const std::string& name, const char* value);

// Every item of a combo box, in order.
std::vector<std::string> ComboItems(HWND combo);

// A hidden parent window with one child combo box, for routines that fill a box.
class ComboHost
{
  public:
    explicit ComboHost(DWORD comboStyle = CBS_DROPDOWN | WS_VSCROLL);
    ~ComboHost();
    HWND combo() const { return m_combo; }

  private:
    HWND m_parent = nullptr;
    HWND m_combo = nullptr;
};

// Resets the platform layer's bookkeeping and checks at the end that every
// handle opened through it was closed.
class PlatformTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    MessageRecorder messages;
};

} // namespace harness
